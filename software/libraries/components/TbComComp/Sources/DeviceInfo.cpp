/*
 * Serves the fields of one found device to COM clients from a private copy of its entry. The copy
 * arrives through Initialize, which finds the source by its token in the handle table; MakeFor
 * wraps that step for callers that hold a native entry. Until an entry is attached, the gets
 * record error 28 and return its HRESULT. The entry can also be turned into a new configuration
 * component, whose native object is reached by token in the same way.
 */
#include "DeviceInfo.h"

#include <new>

#include "ComBstr.h"
#include "ComRuntime.h"
#include "TbConfig.h"
#include "TbErrorInfo.h"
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

// The error is recorded here, but only a pointer comes back, so callers that see NULL must return
// TbHResultOfCode(28) themselves.
DeviceEntry* DeviceInfo::HeldEntry() {
  DeviceEntry* lEntry = GetObject();
  if (lEntry == nullptr) SetError(28, "Object is not initialized");
  return lEntry;
}

// Shared by the numeric gets that differ only in the field: aField selects the member of the held
// entry. The byte is unsigned, so it widens without a sign: 0xFF reads as 255, not -1.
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
  // The copy is complete before it is attached, so a bad handle or a lack of memory leaves the
  // entry held so far in place. The source may be destroyed once this returns.
  auto* lCopy = new (std::nothrow) DeviceEntry();
  if (lCopy == nullptr) return SetError(24, "Not enough memory");
  *lCopy = *lSource;
  return Attach(lCopy);
}

// A new configuration with one entry that reaches this device: its access mode, adapter,
// address and multicast group; name, MAC address and time-outs keep the entry's defaults.
HRESULT DeviceInfo::get_Config2(ITbConfig** aValue) {
  if (aValue == nullptr) return E_POINTER;
  *aValue = nullptr;
  DeviceEntry* lEntry = HeldEntry();
  if (lEntry == nullptr) return TbHResultOfCode(28);
  MULTI_QI lWanted{&ITbConfig::Iid(), nullptr, S_OK};
  HRESULT lResult = CoCreateInstanceEx(CLSID_TbConfig, nullptr, 0x17, nullptr, 1, &lWanted);
  // The call and the single requested interface each carry a result of their own, so both are
  // tested along with the pointer. Any failure to create the component is reported as 24.
  if (FAILED(lResult) || FAILED(lWanted.hr) || lWanted.pItf == nullptr) return SetError(24, "Not enough memory");
  auto* lComponent = static_cast<ITbConfig*>(lWanted.pItf);
  LONG lToken = 0;
  TbConfig* lConfig = nullptr;
  // The settings below are made on the native TbConfig, not through the COM interface, so the
  // component's token is resolved to its object. A failed call, a zero token or an unknown one all
  // end as 17.
  if (SUCCEEDED(lComponent->GetPrivateHandle(&lToken)) && lToken != 0) {
    lConfig = static_cast<TbConfig*>(tbcom::HandleTable::Instance().Find(lToken, Wrapper<TbConfig>::HandleClass()));
  }
  if (lConfig == nullptr) {
    // The reference from the creation is still owned here, so each failure path must release it;
    // on success it passes to the caller.
    lComponent->Release();
    return SetError(17, "Invalid object state");
  }
  // The device entry is added before its settings are written. The first non-zero code skips the
  // remaining steps: if SetAdapterID fails, neither address is set.
  ULONG lCode = lConfig->AddDevice();
  if (lCode == 0) lCode = lConfig->SetAccessMode(lEntry->mAccessMode);
  if (lCode == 0) lCode = lConfig->SetAdapterID(lEntry->mAdapterID.GetIdentifier().c_str_ascii());
  if (lCode == 0) lCode = lConfig->SetAddress(lEntry->mAddressIP.c_str_ascii());
  if (lCode == 0) lCode = lConfig->SetMulticastAddress(lEntry->mMulticastAddress.c_str_ascii());
  if (lCode != 0) {
    // The message is fetched before the component is released, since the configuration may go with
    // it. The record is a local, so its text is still there for SetError.
    TbErrorInfo lRecord;
    lCode = lConfig->GetErrorInfo(&lRecord);
    lComponent->Release();
    return SetError(lCode, lRecord.mMessage);
  }
  // A device without a multicast address skips this block, and its transmission mode stays as
  // AddDevice left it.
  if (!lEntry->mMulticastAddress.empty()) {
    // A slave of the group: the address is written again after the mode, as the mode's
    // change may reset it. These two may fail without ending the member.
    lConfig->SetMulticast(true, false);
    lConfig->SetMulticastAddress(lEntry->mMulticastAddress.c_str_ascii());
  }
  *aValue = lComponent;
  return S_OK;
}

HRESULT DeviceInfo::get_Config(IUnknown** aValue) {
  if (aValue == nullptr) return E_POINTER;
  // Stays NULL when get_Config2 fails, and that NULL is what the caller receives.
  ITbConfig* lConfig = nullptr;
  const HRESULT lResult = get_Config2(&lConfig);
  *aValue = lConfig;
  return lResult;
}

HRESULT DeviceInfo::MakeFor(DeviceEntry& aEntry, ITbDeviceInfo** aValue) {
  MULTI_QI lWanted{&ITbDeviceInfo::Iid(), nullptr, S_OK};
  HRESULT lResult = CoCreateInstanceEx(CLSID_TbDeviceInfo, nullptr, 0x17, nullptr, 1, &lWanted);
  if (FAILED(lResult) || FAILED(lWanted.hr) || lWanted.pItf == nullptr) return E_OUTOFMEMORY;
  auto* lInfo = static_cast<ITbDeviceInfo*>(lWanted.pItf);
  tbcom::HandleTable& lTable = tbcom::HandleTable::Instance();
  // This must be asked before Add, which lists the entry. An entry that already had a token
  // belongs to another user of the table, so its token must survive this call.
  const bool lListed = lTable.TokenOf(&aEntry) != 0;
  const LONG lToken = lTable.Add(&aEntry, HandleClass());
  lResult = lInfo->Initialize(lToken);
  // Initialize has made its copy by now, so a token added here can go whether or not it succeeded.
  // For the local entry of the finder's dialog, a token left behind would name a dead stack
  // object.
  if (!lListed) lTable.Withdraw(lToken);
  if (FAILED(lResult)) {
    // Gives up the only reference held here, so a component without an entry is not handed out.
    lInfo->Release();
    return lResult;
  }
  *aValue = lInfo;
  return S_OK;
}
