/*
 * Gives COM clients counted and indexed access to the native device list that FinalConstruct
 * attaches. The methods work directly on that list, and an item leaves it as a separate info
 * component made by DeviceInfo::MakeFor.
 */
#include "DeviceList.h"

#include <new>

#include "DeviceInfo.h"
#include "TrabonStatusMessage.h"
#include "Win32Trace.h"

HRESULT DeviceList::FinalConstruct() {
  OutputDebugString("DeviceList::FinalConstruct()\n");
  BindKeeper(Self());
  if (HRESULT lResult = ObjectRoot::FinalConstruct(); FAILED(lResult)) return lResult;
  // Count, Clear and the item gets use the held list without testing for NULL, so they depend on
  // this attachment.
  return Attach(new (std::nothrow) TbDeviceFinder::DeviceList());
}

void DeviceList::FinalRelease() {
  ObjectRoot::FinalRelease();
  ReleaseObject();
  OutputDebugString("DeviceList::FinalRelease()\n");
}

HRESULT DeviceList::SetError(ULONG aCode, const char* aText) {
  return ReportError(aCode, aText, "TbComComp.TbDeviceList.1");
}

HRESULT DeviceList::SetError(ULONG aCode) { return aCode == 0 ? S_OK : SetError(aCode, TrabonStatusMessage(aCode)); }

HRESULT DeviceList::get_Count(LONG* aValue) {
  if (aValue == nullptr) return E_POINTER;
  *aValue = static_cast<LONG>(GetObject()->size());
  return S_OK;
}

HRESULT DeviceList::Clear() {
  GetObject()->clear();
  return S_OK;
}

// The new info component holds a copy: later changes of the list do not reach it.
HRESULT DeviceList::get_Item2(LONG aIndex, ITbDeviceInfo** aValue) {
  if (aValue == nullptr) return E_POINTER;
  TbDeviceFinder::DeviceList* lList = GetObject();
  // Valid indexes run from 0 to size - 1: with three entries, 2 is the last and 3 fails with 18.
  if (aIndex < 0 || static_cast<ULONG>(aIndex) >= lList->size()) return SetError(18, "Invalid index");
  TbDeviceFinder::DeviceList::Iterator lAt = lList->begin();
  // The entry is reached by stepping from the start, so the cost grows with the index.
  for (LONG lStep = 0; lStep < aIndex; ++lStep) ++lAt;
  HRESULT lResult = DeviceInfo::MakeFor(*lAt, aValue);
  return lResult == E_OUTOFMEMORY ? SetError(24, "Not enough memory") : lResult;
}

HRESULT DeviceList::get_Item(LONG aIndex, IUnknown** aValue) {
  if (aValue == nullptr) return E_POINTER;
  ITbDeviceInfo* lInfo = nullptr;
  HRESULT lResult = get_Item2(aIndex, &lInfo);
  *aValue = lInfo;
  return lResult;
}
