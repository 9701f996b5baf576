#include "DeviceInfo.h"

#include <new>

#include "ComBstr.h"
#include "ComRuntime.h"
#include "TrabonStatusMessage.h"
#include "Win32Trace.h"

using DeviceEntry = TbDeviceFinder::DeviceEntry;

HRESULT DeviceInfo::FinalConstruct() {
  OutputDebugString("DeviceInfo::FinalConstruct()\n");
  BindKeeper(Self());
  return ObjectRoot::FinalConstruct();
}

void DeviceInfo::FinalRelease() {
  ObjectRoot::FinalRelease();
  ReleaseObject();
  OutputDebugString("DeviceInfo::FinalRelease()\n");
}

HRESULT DeviceInfo::SetError(ULONG aCode, const char* aText) {
  return ReportError(aCode, aText, "TbComComp.TbDeviceInfo.1");
}

HRESULT DeviceInfo::SetError(ULONG aCode) { return aCode == 0 ? S_OK : SetError(aCode, TrabonStatusMessage(aCode)); }

DeviceEntry* DeviceInfo::HeldEntry() {
  DeviceEntry* lEntry = GetObject();
  if (lEntry == nullptr) SetError(28, "Object is not initialized");
  return lEntry;
}

HRESULT DeviceInfo::Byte(LONG* aValue, UCHAR DeviceEntry::*aField) {
  if (aValue == nullptr) return E_POINTER;
  DeviceEntry* lEntry = HeldEntry();
  if (lEntry == nullptr) return TbHResultOfCode(28);
  *aValue = lEntry->*aField;
  return S_OK;
}

HRESULT DeviceInfo::get_AccessMode(LONG* aValue) {
  if (aValue == nullptr) return E_POINTER;
  DeviceEntry* lEntry = HeldEntry();
  if (lEntry == nullptr) return TbHResultOfCode(28);
  *aValue = static_cast<LONG>(lEntry->mAccessMode);
  return S_OK;
}

HRESULT DeviceInfo::get_AddressIP(BSTR* aValue) {
  if (aValue == nullptr) return E_POINTER;
  DeviceEntry* lEntry = HeldEntry();
  if (lEntry == nullptr) return TbHResultOfCode(28);
  *aValue = tbcom::BstrFromString(lEntry->mAddressIP);
  return S_OK;
}

HRESULT DeviceInfo::get_AddressMAC(BSTR* aValue) {
  if (aValue == nullptr) return E_POINTER;
  DeviceEntry* lEntry = HeldEntry();
  if (lEntry == nullptr) return TbHResultOfCode(28);
  *aValue = tbcom::BstrFromString(lEntry->mAddressMAC);
  return S_OK;
}

HRESULT DeviceInfo::get_DeviceID(LONG* aValue) { return Byte(aValue, &DeviceEntry::mDeviceID); }
HRESULT DeviceInfo::get_ModuleID(LONG* aValue) { return Byte(aValue, &DeviceEntry::mModuleID); }
HRESULT DeviceInfo::get_SoftVerMaj(LONG* aValue) { return Byte(aValue, &DeviceEntry::mSoftVerMaj); }
HRESULT DeviceInfo::get_SoftVerMin(LONG* aValue) { return Byte(aValue, &DeviceEntry::mSoftVerMin); }
HRESULT DeviceInfo::get_SubID(LONG* aValue) { return Byte(aValue, &DeviceEntry::mSubID); }
HRESULT DeviceInfo::get_VendorID(LONG* aValue) { return Byte(aValue, &DeviceEntry::mVendorID); }

HRESULT DeviceInfo::get_AdapterID(BSTR* aValue) {
  if (aValue == nullptr) return E_POINTER;
  DeviceEntry* lEntry = HeldEntry();
  if (lEntry == nullptr) return TbHResultOfCode(28);
  *aValue = tbcom::BstrFromString(lEntry->mAdapterID.GetIdentifier());
  return S_OK;
}

// Without an entry there is no address to read: 28 like the other gets.
HRESULT DeviceInfo::get_MulticastAddress(BSTR* aValue) {
  if (aValue == nullptr) return E_POINTER;
  DeviceEntry* lEntry = HeldEntry();
  if (lEntry == nullptr) return TbHResultOfCode(28);
  *aValue = tbcom::BstrFromString(lEntry->mMulticastAddress);
  return S_OK;
}

// The handle is a token: one that names no live entry (0 included) changes nothing.
HRESULT DeviceInfo::Initialize(LONG aHandle) {
  auto* lSource = static_cast<DeviceEntry*>(tbcom::HandleTable::Instance().Find(aHandle, HandleClass()));
  if (aHandle == 0 || lSource == nullptr) return SetError(18, "Invalid object");
  auto* lCopy = new (std::nothrow) DeviceEntry();
  if (lCopy == nullptr) return SetError(24, "Not enough memory");
  *lCopy = *lSource;
  return Attach(lCopy);
}

HRESULT DeviceInfo::MakeFor(DeviceEntry& aEntry, ITbDeviceInfo** aValue) {
  MULTI_QI lWanted{&ITbDeviceInfo::Iid(), nullptr, S_OK};
  HRESULT lResult = CoCreateInstanceEx(CLSID_TbDeviceInfo, nullptr, 0x17, nullptr, 1, &lWanted);
  if (FAILED(lResult) || FAILED(lWanted.hr) || lWanted.pItf == nullptr) return E_OUTOFMEMORY;
  auto* lInfo = static_cast<ITbDeviceInfo*>(lWanted.pItf);
  tbcom::HandleTable& lTable = tbcom::HandleTable::Instance();
  const bool lListed = lTable.TokenOf(&aEntry) != 0;
  const LONG lToken = lTable.Add(&aEntry, HandleClass());
  lResult = lInfo->Initialize(lToken);
  if (!lListed) lTable.Withdraw(lToken);
  if (FAILED(lResult)) {
    lInfo->Release();
    return lResult;
  }
  *aValue = lInfo;
  return S_OK;
}
