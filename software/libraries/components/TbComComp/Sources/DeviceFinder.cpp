/*
 * Turns calls from COM clients into calls on one TbDeviceFinder, which FinalConstruct makes and
 * FinalRelease lets go. Arguments are tested and converted from BSTR first, then the native call
 * runs, and its code passes through SetError to become the HRESULT. A device picked in the dialog
 * leaves as a new info component, while a search writes straight into the native list behind the
 * caller's list component.
 */
#include "DeviceFinder.h"

#include <new>

#include "ComBstr.h"
#include "DeviceInfo.h"
#include "TrabonStatusMessage.h"
#include "Win32Trace.h"

HRESULT DeviceFinder::FinalConstruct() {
  OutputDebugString("DeviceFinder::FinalConstruct()\n");
  BindKeeper(Self());
  if (HRESULT lResult = ObjectRoot::FinalConstruct(); FAILED(lResult)) return lResult;
  return Attach(new TbDeviceFinder());  // TbObject's new: NULL when out of memory
}

void DeviceFinder::FinalRelease() {
  ReleaseObject();
  ObjectRoot::FinalRelease();
  OutputDebugString("DeviceFinder::FinalRelease()\n");
}

HRESULT DeviceFinder::SetError(ULONG aCode, const char* aText) {
  return ReportError(aCode, aText, "TbComComp.TbDeviceFinder.1");
}

// Code 0 records nothing and gives S_OK, so the result of a native call can be passed in directly.
HRESULT DeviceFinder::SetError(ULONG aCode) { return aCode == 0 ? S_OK : SetError(aCode, TrabonStatusMessage(aCode)); }

HRESULT DeviceFinder::SelectDevice2(ITbDeviceInfo** aValue) {
  if (aValue == nullptr) return E_POINTER;
  TbDeviceFinder* lFinder = GetObject();
  if (lFinder == nullptr) return SetError(28, "Object is not initialized");
  TbDeviceFinder::DeviceEntry lEntry;
  if (ULONG lResult = lFinder->SelectDevice(lEntry, nullptr, nullptr); lResult != 0) return SetError(lResult);
  // lEntry lives on this stack frame; MakeFor gives the component its own copy, so the component
  // stays usable after the return.
  HRESULT lResult = DeviceInfo::MakeFor(lEntry, aValue);
  // MakeFor returns a bare E_OUTOFMEMORY when no component could be made, so the error is recorded
  // here as 24; other results pass unchanged.
  return lResult == E_OUTOFMEMORY ? SetError(24, "Not enough memory") : lResult;
}

HRESULT DeviceFinder::SelectDevice(IUnknown** aValue) {
  if (aValue == nullptr) return E_POINTER;
  // Starts as NULL and is handed over even on failure, so the caller then gets NULL rather than an
  // old pointer.
  ITbDeviceInfo* lInfo = nullptr;
  HRESULT lResult = SelectDevice2(&lInfo);
  *aValue = lInfo;
  return lResult;
}

// The list is the caller's for the whole search: it holds its reference through the call.
HRESULT DeviceFinder::Find(LONG aMode, IUnknown* aList, LONG aTimeOut, LONG aFlushList) {
  TbDeviceFinder::DeviceList* lList = nullptr;
  if (HRESULT lResult = TbTakePartner<ITbDeviceList>(*this, aList, "Invalid output list", true, lList); FAILED(lResult)) {
    return lResult;
  }
  return SetError(GetObject()->Find(static_cast<ULONG>(aMode), *lList, static_cast<ULONG>(aTimeOut), aFlushList != 0,
                                    nullptr, nullptr));
}

HRESULT DeviceFinder::Find2(LONG aMode, ITbDeviceList* aList, LONG aTimeOut, LONG aFlushList) {
  return Find(aMode, aList, aTimeOut, aFlushList);
}

HRESULT DeviceFinder::SetIP(LONG aMode, BSTR aAdapterID, BSTR aMAC, BSTR aIP) {
  if (aMAC == nullptr) return SetError(18, "Invalid MAC address");
  if (aIP == nullptr) return SetError(18, "Invalid IP address");
  TbDeviceFinder* lFinder = GetObject();
  if (lFinder == nullptr) return SetError(28, "Object is not initialized");
  // The adapter is optional, unlike the MAC and IP addresses: NULL is passed on as an empty text
  // instead of failing with 18.
  const TbString lAdapterText = aAdapterID != nullptr ? tbcom::StringFromBstr(aAdapterID) : TbString();
  const TbAdapterID lAdapter(lAdapterText);
  return SetError(lFinder->SetIP(static_cast<ULONG>(aMode), lAdapter, tbcom::StringFromBstr(aMAC),
                                 tbcom::StringFromBstr(aIP), TbString(), TbString()));
}

HRESULT DeviceFinder::SetName(BSTR aMAC, BSTR aName) {
  if (aMAC == nullptr) return SetError(18, "Invalid MAC address");
  if (aName == nullptr) return SetError(18, "Invalid name");
  return SetError(GetObject()->SetName(tbcom::StringFromBstr(aMAC), tbcom::StringFromBstr(aName)));
}

// aName is an input: the name the finder reports is not handed back.
HRESULT DeviceFinder::GetName(BSTR aMAC, BSTR aName) {
  if (aMAC == nullptr) return SetError(18, "Invalid MAC address");
  if (aName == nullptr) return SetError(18, "Invalid name");
  TbString lName;
  return SetError(GetObject()->GetName(tbcom::StringFromBstr(aMAC), lName));
}
