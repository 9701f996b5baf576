/*
 * Offers a TbConfig device list through COM, with entries read and written as device configuration
 * components. The list has one current entry, and its parameters and deletion act on that entry,
 * so members select an index first and then work. That selection is shared state: a device
 * configuration component bound to the same list can move it in the middle of a copy. Library
 * codes become HRESULTs in SetError, with the text taken from the list's own error record.
 */
#include "Config.h"

#include "ComBstr.h"
#include "ComRuntime.h"
#include "TbAdapterID.h"
#include "TbComponentErrors.h"
#include "TbErrorInfo.h"
#include "TbXMLDocument.h"
#include "Win32Trace.h"

namespace {

// The value of an integer parameter read through its index, 0 when unreadable.
LONGLONG Value(TbConfig& aConfig, ULONG aIdentifier) {
  // The result of the read is dropped, so this starting 0 is what a failed read returns. Callers
  // cannot tell it from a real 0.
  LONGLONG lValue = 0;
  aConfig.GetParameterByIndex(aConfig.GetIndex(aIdentifier), lValue);
  return lValue;
}

}  // namespace

HRESULT Config::FinalConstruct() {
  OutputDebugString("Config::FinalConstruct()\n");
  BindKeeper(Self());
  // A failed base construction returns before a configuration is allocated.
  if (HRESULT lResult = ObjectRoot::FinalConstruct(); FAILED(lResult)) return lResult;
  // The library's allocator gives NULL when out of memory: 24, and the creation fails.
  return Attach(new TbConfig());
}

void Config::FinalRelease() {
  ReleaseObject();
  ObjectRoot::FinalRelease();
  OutputDebugString("Config::FinalRelease()\n");
}

HRESULT Config::SetError(ULONG aCode, const char* aText) { return ReportError(aCode, aText, "TbComComp.TbConfig.1"); }

// The text of a library failure is the configuration's own error record.
HRESULT Config::SetError(ULONG aCode) {
  if (aCode == 0) return S_OK;
  TbErrorInfo lInfo;
  // The record is read at this moment, so SetError has to follow the failing library call
  // directly, before another call on the list can replace the text.
  if (TbConfig* lConfig = GetObject(); lConfig != nullptr) lConfig->GetErrorInfo(&lInfo);
  return SetError(aCode, lInfo.mMessage);
}

TbConfig* Config::Held() { return TbHeldObject(*this); }

// The list takes a negative index as "no entry"; here it is an index out of range.
HRESULT Config::Select(TbConfig& aConfig, LONG aIndex) {
  if (aIndex < 0) return SetError(18, "Device index is out of range");
  // The selection stays after the call returns; it is not put back. The cast is sound because
  // negative values were turned away above: -1 would otherwise become 4294967295.
  return SetError(aConfig.SetParameter(ULONG{TbConfig::ID_CURRENT}, static_cast<ULONG>(aIndex), false));
}

HRESULT Config::get_Item(LONG aIndex, IUnknown** aValue) {
  if (aValue == nullptr) return E_POINTER;
  *aValue = nullptr;
  // Starts as null, so a refusal inside get_Item2 reaches the caller as a null IUnknown.
  ITbDeviceConfig* lItem = nullptr;
  HRESULT lResult = get_Item2(aIndex, &lItem);
  *aValue = lItem;
  return lResult;
}

HRESULT Config::get_Item2(LONG aIndex, ITbDeviceConfig** aValue) {
  if (aValue == nullptr) return E_POINTER;
  *aValue = nullptr;
  TbConfig* lConfig = Held();
  if (lConfig == nullptr) return TbHResultOfCode(28);
  if (HRESULT lResult = Select(*lConfig, aIndex); FAILED(lResult)) return lResult;
  MULTI_QI lWanted{&ITbDeviceConfig::Iid(), nullptr, S_OK};
  HRESULT lResult = CoCreateInstanceEx(CLSID_TbDeviceConfig, nullptr, 0x17, nullptr, 1, &lWanted);
  if (FAILED(lResult) || FAILED(lWanted.hr) || lWanted.pItf == nullptr) {
    // A creation can report overall success and still deliver no interface. The interface's own
    // failure code is taken then, or E_NOINTERFACE, so that this path cannot return a success
    // code.
    if (SUCCEEDED(lResult)) lResult = FAILED(lWanted.hr) ? lWanted.hr : E_NOINTERFACE;
    SetError(24, "Not enough memory");
    return lResult;
  }
  auto* lItem = static_cast<ITbDeviceConfig*>(lWanted.pItf);
  *aValue = lItem;
  LONG lToken = 0;
  GetHandle(&lToken);
  // The new component gets the list's token and the index, not a copy of the settings, so it works
  // on this very list.
  return lItem->Initialize(lToken, aIndex);
}

HRESULT Config::put_Item(LONG aIndex, IUnknown* aValue) {
  if (aValue == nullptr) return SetError(18, "Invalid device config");
  TbConfig* lConfig = Held();
  if (lConfig == nullptr) return TbHResultOfCode(28);
  // Selecting first also checks the index, so a bad one is refused before the source is read.
  if (HRESULT lResult = Select(*lConfig, aIndex); FAILED(lResult)) return lResult;
  // What was written before a failure stays in the entry.
  return CopyInto(*lConfig, aIndex, aValue);
}

HRESULT Config::get_Count(LONG* aValue) {
  if (aValue == nullptr) return E_POINTER;
  TbConfig* lConfig = Held();
  if (lConfig == nullptr) return TbHResultOfCode(28);
  *aValue = static_cast<LONG>(Value(*lConfig, TbConfig::ID_COUNT));
  return S_OK;
}

// A copy that fails takes the appended entry away again, so a retry leaves one entry, not two.
HRESULT Config::AddDevice(IUnknown* aValue) {
  if (aValue == nullptr) return SetError(18, "The name cannot be null");
  TbConfig* lConfig = Held();
  if (lConfig == nullptr) return TbHResultOfCode(28);
  // Appending makes the new entry current, so the old selection has to be noted beforehand for the
  // way back.
  const LONG lPrevious = static_cast<LONG>(Value(*lConfig, TbConfig::ID_CURRENT));
  if (HRESULT lResult = SetError(lConfig->AddDevice()); FAILED(lResult)) return lResult;
  const LONG lAdded = static_cast<LONG>(Value(*lConfig, TbConfig::ID_CURRENT));
  HRESULT lResult = CopyInto(*lConfig, lAdded, aValue);
  if (FAILED(lResult)) {
    // DeleteDevice removes whichever entry is current, and the copy may have moved the selection,
    // so the added entry is selected again first. With lPrevious 0 and lAdded 2, entry 2 is
    // deleted and entry 0 becomes current again. The caller still gets the copy's error.
    lConfig->SetCurrentIndex(lAdded);
    lConfig->DeleteDevice();
    lConfig->SetCurrentIndex(lPrevious);
  }
  return lResult;
}

HRESULT Config::DeleteDevice(LONG aIndex) {
  TbConfig* lConfig = Held();
  if (lConfig == nullptr) return TbHResultOfCode(28);
  // The library deletes the current entry and takes no index, so a failed selection must stop here
  // or another entry would be lost.
  if (HRESULT lResult = Select(*lConfig, aIndex); FAILED(lResult)) return lResult;
  return SetError(lConfig->DeleteDevice());
}

HRESULT Config::FindDeviceByName(BSTR aName, LONG* aIndex) {
  if (aIndex == nullptr) return E_POINTER;
  if (aName == nullptr) return SetError(18, "Invalid name");
  TbConfig* lConfig = Held();
  if (lConfig == nullptr) return TbHResultOfCode(28);
  // A successful search leaves the found entry current, which is how its index is read below. A
  // failed search leaves aIndex unwritten.
  if (HRESULT lResult = SetError(lConfig->FindDeviceByName(tbcom::StringFromBstr(aName))); FAILED(lResult)) {
    return lResult;
  }
  *aIndex = static_cast<LONG>(Value(*lConfig, TbConfig::ID_CURRENT));
  return S_OK;
}

HRESULT Config::Xml(IUnknown* aDocument, bool aSave) {
  TbXMLDocument* lDocument = nullptr;
  if (HRESULT lResult = TbTakePartner<ITbXMLDocument>(*this, aDocument, "Invalid XML document object", true, lDocument);
      FAILED(lResult)) {
    return lResult;
  }
  TbConfig* lConfig = GetObject();
  // Both directions report through SetError, so the text comes from the configuration that did the
  // work.
  return SetError(aSave ? lConfig->SaveToXML(*lDocument, false) : lConfig->LoadFromXML(*lDocument));
}

// The source's properties are read one by one, each written to the target entry as it comes.
// A source bound to this same configuration selects its own entry as it is read, so the target
// is selected again before each write; otherwise its values would land back in its own entry.
HRESULT Config::CopyInto(TbConfig& aConfig, LONG aTarget, IUnknown* aSource) {
  void* lQueried = nullptr;
  if (HRESULT lResult = aSource->QueryInterface(ITbDeviceConfig::Iid(), &lQueried); FAILED(lResult)) return lResult;
  auto* lSource = static_cast<ITbDeviceConfig*>(lQueried);
  auto lWrite = [&](ULONG aIdentifier, auto aValue) -> HRESULT {
    // Tested before each write because the getter that just ran may have moved the selection.
    if (Value(aConfig, TbConfig::ID_CURRENT) != aTarget) {
      if (HRESULT lResult = Select(aConfig, aTarget); FAILED(lResult)) return lResult;
    }
    return SetError(aConfig.SetParameter(aIdentifier, aValue, false));
  };
  auto lNumber = [&](HRESULT (ITbDeviceConfig::*aGet)(LONG*), ULONG aIdentifier) -> HRESULT {
    LONG lValue = 0;
    if (HRESULT lResult = (lSource->*aGet)(&lValue); FAILED(lResult)) return lResult;
    return lWrite(aIdentifier, static_cast<ULONG>(lValue));
  };
  // A NULL text is refused with aNullText, or stored as the empty text when there is none.
  auto lText = [&](HRESULT (ITbDeviceConfig::*aGet)(BSTR*), ULONG aIdentifier, const char* aNullText) -> HRESULT {
    BSTR lValue = nullptr;
    if (HRESULT lResult = (lSource->*aGet)(&lValue); FAILED(lResult)) return lResult;
    // Nothing needs freeing on this return, as the string is null.
    if (lValue == nullptr && aNullText != nullptr) return SetError(18, aNullText);
    TbString lString = tbcom::StringFromBstr(lValue);
    SysFreeString(lValue);
    // The text is passed through TbAdapterID, so the entry stores the identifier in the form that
    // class gives back.
    if (aIdentifier == TbConfig::ID_ADAPTER_ID) lString = TbAdapterID(lString).GetIdentifier();
    return lWrite(aIdentifier, lString);
  };
  auto lMulticast = [&]() -> HRESULT {
    LONG lEnabled = 0;
    LONG lMaster = 0;
    // Both values are read before either is written, so a failed read changes neither parameter.
    // Enabled 5 with master 0 is written as mode 1 and master false; enabled 0 is written as mode
    // 0 and master true, whatever the source's master says.
    if (HRESULT lResult = lSource->get_MulticastEnabled(&lEnabled); FAILED(lResult)) return lResult;
    if (HRESULT lResult = lSource->get_MulticastMaster(&lMaster); FAILED(lResult)) return lResult;
    if (HRESULT lResult = lWrite(TbConfig::ID_TRANSMISSION_MODE, LONG{lEnabled != 0 ? 1 : 0}); FAILED(lResult)) {
      return lResult;
    }
    return lWrite(TbConfig::ID_MULTICAST_MASTER, lEnabled != 0 ? lMaster != 0 : true);
  };
  // The first failure makes the remaining steps skip themselves instead of returning, so that
  // control still reaches the Release below.
  HRESULT lResult = S_OK;
  if (SUCCEEDED(lResult)) lResult = lNumber(&ITbDeviceConfig::get_AccessMode, TbConfig::ID_ACCESS_MODE);
  if (SUCCEEDED(lResult)) lResult = lText(&ITbDeviceConfig::get_AdapterID, TbConfig::ID_ADAPTER_ID, nullptr);
  if (SUCCEEDED(lResult)) {
    lResult = lText(&ITbDeviceConfig::get_Address, TbConfig::ID_ADDRESS, "The address cannot be null");
  }
  if (SUCCEEDED(lResult)) lResult = lNumber(&ITbDeviceConfig::get_AnswerTimeOut, TbConfig::ID_ANSWER_TIMEOUT);
  if (SUCCEEDED(lResult)) lResult = lText(&ITbDeviceConfig::get_DeviceType, TbConfig::ID_DEVICE_TYPE, nullptr);
  if (SUCCEEDED(lResult)) {
    lResult = lNumber(&ITbDeviceConfig::get_FirstPacketTimeOut, TbConfig::ID_FIRST_PACKET_TIMEOUT);
  }
  if (SUCCEEDED(lResult)) lResult = lMulticast();
  if (SUCCEEDED(lResult)) {
    lResult = lText(&ITbDeviceConfig::get_MulticastAddress, TbConfig::ID_MULTICAST_ADDRESS, nullptr);
  }
  if (SUCCEEDED(lResult)) lResult = lText(&ITbDeviceConfig::get_Name, TbConfig::ID_NAME, "The name cannot be null");
  if (SUCCEEDED(lResult)) lResult = lNumber(&ITbDeviceConfig::get_PacketSize, TbConfig::ID_PACKET_SIZE);
  if (SUCCEEDED(lResult)) lResult = lNumber(&ITbDeviceConfig::get_PacketTimeOut, TbConfig::ID_PACKET_TIMEOUT);
  if (SUCCEEDED(lResult)) lResult = lNumber(&ITbDeviceConfig::get_RequestTimeOut, TbConfig::ID_REQUEST_TIMEOUT);
  // Balances the QueryInterface at the top; an early return between the two would leak a
  // reference.
  lSource->Release();
  return lResult;
}
