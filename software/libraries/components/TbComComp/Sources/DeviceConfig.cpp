#include "DeviceConfig.h"

#include "ComBstr.h"
#include "ComHandleTable.h"
#include "TrabonStatusMessage.h"
#include "Win32Trace.h"

namespace {

// A bound text get reads into a buffer of this size; a longer text fails with 4.
constexpr ULONG TEXT_BUFFER_SIZE = 512;

LONGLONG Value(TbConfig& aConfig, ULONG aIdentifier) {
  LONGLONG lValue = 0;
  aConfig.GetParameterByIndex(aConfig.GetIndex(aIdentifier), lValue);
  return lValue;
}

}  // namespace

HRESULT DeviceConfig::FinalConstruct() {
  OutputDebugString("DeviceConfig::FinalConstruct()\n");
  return ObjectRoot::FinalConstruct();
}

void DeviceConfig::FinalRelease() {
  mKeeper.Drop();
  ObjectRoot::FinalRelease();
  OutputDebugString("DeviceConfig::FinalRelease()\n");
}

HRESULT DeviceConfig::SetError(ULONG aCode, const char* aText) {
  return ReportError(aCode, aText, "TbComComp.TbDeviceConfig.1");
}

// Failures of the configuration too are told by the code's status message.
HRESULT DeviceConfig::SetError(ULONG aCode) { return aCode == 0 ? S_OK : SetError(aCode, TrabonStatusMessage(aCode)); }

// The configuration is looked up by its token each time: once its owner has deleted or replaced
// it the token names nothing.
TbConfig* DeviceConfig::Selected(HRESULT& aResult) {
  auto* lConfig = static_cast<TbConfig*>(tbcom::HandleTable::Instance().Find(mConfig, Wrapper<TbConfig>::HandleClass()));
  if (lConfig == nullptr) {
    aResult = SetError(18, "Invalid object");
    return nullptr;
  }
  // The list takes a negative index as "no entry"; here it is an index out of range.
  if (mIndex < 0) {
    aResult = SetError(18, "Device index is out of range");
    return nullptr;
  }
  aResult = SetError(lConfig->SetParameter(ULONG{TbConfig::ID_CURRENT}, static_cast<ULONG>(mIndex), false));
  return SUCCEEDED(aResult) ? lConfig : nullptr;
}

HRESULT DeviceConfig::Initialize(LONG aCfg, LONG aIndex) {
  if (aCfg == 0) return SetError(18, "Invalid config handle");
  const char* lClass = Wrapper<TbConfig>::HandleClass();
  if (tbcom::HandleTable::Instance().Find(aCfg, lClass) == nullptr) return SetError(18, "Invalid object");
  mKeeper.KeepHolderOf(aCfg, lClass);
  mConfig = aCfg;
  mIndex = aIndex;
  return S_OK;
}

HRESULT DeviceConfig::GetNumber(ULONG aIdentifier, ULONG aOwn, LONG* aValue) {
  if (aValue == nullptr) return E_POINTER;
  if (!Bound()) {
    *aValue = static_cast<LONG>(aOwn);
    return S_OK;
  }
  HRESULT lResult = S_OK;
  TbConfig* lConfig = Selected(lResult);
  if (lConfig == nullptr) return lResult;
  ULONG lValue = 0;
  lResult = SetError(lConfig->GetParameter(aIdentifier, lValue));
  if (SUCCEEDED(lResult)) *aValue = static_cast<LONG>(lValue);
  return lResult;
}

HRESULT DeviceConfig::PutNumber(ULONG aIdentifier, ULONG& aOwn, LONG aValue) {
  aOwn = static_cast<ULONG>(aValue);
  if (!Bound()) return S_OK;
  HRESULT lResult = S_OK;
  TbConfig* lConfig = Selected(lResult);
  if (lConfig == nullptr) return lResult;
  return SetError(lConfig->SetParameter(aIdentifier, static_cast<ULONG>(aValue), false));
}

// The out text is made in every case, empty when the read failed.
HRESULT DeviceConfig::GetText(TextGetter aGet, const TbString& aOwn, BSTR* aValue) {
  if (aValue == nullptr) return E_POINTER;
  if (!Bound()) {
    *aValue = tbcom::BstrFromString(aOwn);
    return S_OK;
  }
  HRESULT lResult = S_OK;
  TbConfig* lConfig = Selected(lResult);
  char lBuffer[TEXT_BUFFER_SIZE] = {};
  if (lConfig != nullptr) lResult = SetError((lConfig->*aGet)(lBuffer, TEXT_BUFFER_SIZE));
  *aValue = tbcom::BstrFromAnsi(lBuffer);
  return lResult;
}

HRESULT DeviceConfig::PutText(TextSetter aSet, TbString& aOwn, BSTR aValue, const char* aNullText) {
  if (aValue == nullptr) return SetError(18, aNullText);
  aOwn = tbcom::StringFromBstr(aValue);
  if (!Bound()) return S_OK;
  HRESULT lResult = S_OK;
  TbConfig* lConfig = Selected(lResult);
  if (lConfig == nullptr) return lResult;
  return SetError((lConfig->*aSet)(aOwn.c_str_ascii()));
}

HRESULT DeviceConfig::get_Name(BSTR* aValue) {
  return GetText(static_cast<TextGetter>(&TbConfig::GetName), mName, aValue);
}

HRESULT DeviceConfig::put_Name(BSTR aValue) { return PutText(&TbConfig::SetName, mName, aValue, "Invalid name"); }

// The entry's adapter read as an identity: a read that fails leaves the default adapter.
HRESULT DeviceConfig::get_AdapterID(BSTR* aValue) {
  if (aValue == nullptr) return E_POINTER;
  if (!Bound()) {
    *aValue = tbcom::BstrFromString(mAdapter.GetIdentifier());
    return S_OK;
  }
  HRESULT lResult = S_OK;
  TbConfig* lConfig = Selected(lResult);
  if (lConfig == nullptr) return lResult;
  TbAdapterID lAdapter;
  lConfig->GetAdapterID(&lAdapter);
  *aValue = tbcom::BstrFromString(lAdapter.GetIdentifier());
  return S_OK;
}

// The configuration receives the identifier text the identity gives, not the text as written.
HRESULT DeviceConfig::put_AdapterID(BSTR aValue) {
  const TbAdapterID lAdapter(tbcom::StringFromBstr(aValue));
  if (!Bound()) {
    mAdapter = lAdapter;
    return S_OK;
  }
  HRESULT lResult = S_OK;
  TbConfig* lConfig = Selected(lResult);
  if (lConfig == nullptr) return lResult;
  return SetError(lConfig->SetParameter(ULONG{TbConfig::ID_ADAPTER_ID}, lAdapter.GetIdentifier(), false));
}

HRESULT DeviceConfig::get_MulticastEnabled(LONG* aValue) {
  if (aValue == nullptr) return E_POINTER;
  if (!Bound()) {
    *aValue = mMulticastEnabled;
    return S_OK;
  }
  HRESULT lResult = S_OK;
  TbConfig* lConfig = Selected(lResult);
  if (lConfig == nullptr) return lResult;
  *aValue = Value(*lConfig, TbConfig::ID_TRANSMISSION_MODE) == 1 ? 1 : 0;
  return S_OK;
}

HRESULT DeviceConfig::get_MulticastMaster(LONG* aValue) {
  if (aValue == nullptr) return E_POINTER;
  if (!Bound()) {
    *aValue = mMulticastMaster;
    return S_OK;
  }
  HRESULT lResult = S_OK;
  TbConfig* lConfig = Selected(lResult);
  if (lConfig == nullptr) return lResult;
  *aValue = Value(*lConfig, TbConfig::ID_MULTICAST_MASTER) != 0 ? 1 : 0;
  return S_OK;
}

// Unbound, both values are kept as given (a configuration copying them tests them for 0).
HRESULT DeviceConfig::SetMulticast(LONG aEnabled, LONG aMaster) {
  if (!Bound()) {
    mMulticastEnabled = aEnabled;
    mMulticastMaster = aMaster;
    return S_OK;
  }
  HRESULT lResult = S_OK;
  TbConfig* lConfig = Selected(lResult);
  if (lConfig == nullptr) return lResult;
  return SetError(lConfig->SetMulticast(aEnabled != 0, aMaster != 0));
}
