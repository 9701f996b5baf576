/*
 * Turns calls on a COM interface into calls on one held TbDevice, converting numbers, texts and
 * arrays on the way. FinalConstruct makes a device of its own, and SetPrivateHandle can swap it
 * for one named by a token. A typical member checks its pointers, fetches the device through Held,
 * calls the library and gives the returned code to SetError, which makes the HRESULT. The device's
 * configuration is lent out by token, so that token must leave the shared handle table before an
 * owned device goes.
 */
#include "Device.h"

#include <cstring>
#include <vector>

#include "ComBstr.h"
#include "ComRuntime.h"
#include "TbComponentErrors.h"
#include "TbConfig.h"
#include "TrabonStatusMessage.h"
#include "Win32Trace.h"

// The device of the component, or the member's end with 28.
#define TB_HELD_DEVICE(aName)                   \
  TbDevice* aName = Held();                     \
  if (aName == nullptr) return TbHResultOfCode(28)

namespace {

// COM callers get booleans as exactly 1 or 0.
LONG Flag(bool aValue) { return aValue ? 1 : 0; }
// Keeps the low 8 bits without a range check: 255 stays 255, 256 becomes 0 and -1 becomes 255.
UCHAR U8(LONG aValue) { return static_cast<UCHAR>(aValue); }
// The same for 16 bits: 65535 stays as it is and 65536 becomes 0.
USHORT U16(LONG aValue) { return static_cast<USHORT>(aValue); }

// The byte count a Bin member passes: aSize, at most the array's bytes, negative as 0.
UINT Clipped(LONG aSize, LONGLONG aBytes) {
  // The sign is tested first, because -3 cast to unsigned would be a huge count. With 4 bytes in
  // the array, a size of 10 gives 4 and a size of 3 gives 3.
  if (aSize <= 0) return 0;
  return static_cast<UINT>(aSize < aBytes ? aSize : aBytes);
}

}  // namespace

HRESULT Device::FinalConstruct() {
  OutputDebugString("Device::FinalConstruct()\n");
  BindKeeper(Self());
  // A failed base construction returns before a device is allocated.
  if (HRESULT lResult = ObjectRoot::FinalConstruct(); FAILED(lResult)) return lResult;
  return Attach(new TbDevice());  // TbObject's new: NULL when out of memory
}

void Device::FinalRelease() {
  // Has to run before ReleaseObject, because it reaches the configuration through the device that
  // ReleaseObject lets go.
  WithdrawOwnConfig();
  ReleaseObject();
  ObjectRoot::FinalRelease();
  OutputDebugString("Device::FinalRelease()\n");
}

HRESULT Device::SetError(ULONG aCode, const char* aText) { return ReportError(aCode, aText, "TbComComp.TbDevice.1"); }

HRESULT Device::SetError(ULONG aCode) { return TbObjectError(*this, aCode); }

TbDevice* Device::Held() { return TbHeldObject(*this); }

void Device::WithdrawOwnConfig() {
  // Applies to an owned device only. The configuration lives inside the device, so its token would
  // name freed memory afterwards. A device that is merely borrowed goes on living elsewhere, and
  // so may the tokens for its configuration.
  if (mDelete && mObj != nullptr) tbcom::HandleTable::Instance().WithdrawObject(&mObj->GetConfig());
}

// The held device goes when the handle names another live device or none (0, 0).
HRESULT Device::SetPrivateHandle(LONG aHandle, LONG aDelete) {
  // Three cases count as a replacement or not: handle 0 with delete 0 gives the device up, a token
  // of another live device replaces it, and a token of the same device or an unknown token does
  // not. In the last case the views handed out on the configuration keep working.
  TbDevice* lBefore = GetObject();
  const bool lReplaced =
      (aHandle == 0 && aDelete == 0) ||
      (aHandle != 0 && tbcom::HandleTable::Instance().Find(aHandle, HandleClass()) != nullptr &&
       tbcom::HandleTable::Instance().Find(aHandle, HandleClass()) != lBefore);
  // Done before SetHandle, which may change both the held device and the ownership flag that
  // WithdrawOwnConfig reads.
  if (lReplaced) WithdrawOwnConfig();
  return SetHandle(aHandle, aDelete);
}

LONG Device::ConfigToken(TbDevice& aDevice) {
  tbcom::HandleTable& lTable = tbcom::HandleTable::Instance();
  TbConfig& lConfig = aDevice.GetConfig();
  const char* lClass = Wrapper<TbConfig>::HandleClass();
  // For an owned device the entry is registered with this component as its keeper, and
  // WithdrawOwnConfig takes it out again later.
  if (mDelete) return lTable.Add(&lConfig, lClass, Self());
  const LONG lKnown = lTable.TokenOf(&lConfig);
  // A borrowed device's configuration may already be registered by someone else, and that token is
  // reused. The class is compared too, because an address alone does not tell which type it was
  // registered as.
  if (lKnown != 0 && lTable.ClassOf(lKnown) == lClass) return lKnown;
  return lTable.Add(&lConfig, lClass);
}

// --- connection, identity, flags ---

HRESULT Device::get_IsConnected(LONG* aValue) {
  if (aValue == nullptr) return E_POINTER;
  // The macro can return from the method, so the pointer check stands before it: a null pointer
  // gives E_POINTER even when no device is held.
  TB_HELD_DEVICE(lDevice);
  *aValue = Flag(lDevice->IsConnected());
  return S_OK;
}

HRESULT Device::GetId(LONG* aDevId, LONG* aModId, LONG* aSubId) {
  if (aDevId == nullptr || aModId == nullptr || aSubId == nullptr) return E_POINTER;
  TB_HELD_DEVICE(lDevice);
  // Zeroed, because the three numbers are copied out even when the call fails, next to the error.
  UCHAR lId[3] = {};
  const ULONG lResult = lDevice->GetId(&lId[0], &lId[1], &lId[2], nullptr);
  *aDevId = lId[0];
  *aModId = lId[1];
  *aSubId = lId[2];
  return SetError(lResult);
}

// A view on the device's own configuration (the one it was connected with), made in this
// process only; it answers 28 once the device is gone.
HRESULT Device::get_Config2(ITbConfig** aValue) {
  if (aValue == nullptr) return E_POINTER;
  *aValue = nullptr;
  TB_HELD_DEVICE(lDevice);
  void* lMade = nullptr;
  // Either a failed creation or a missing pointer is reported as 24, so the view is known to exist
  // below.
  if (FAILED(CoCreateInstance(CLSID_TbConfig, nullptr, CLSCTX_INPROC_SERVER, ITbConfig::Iid(), &lMade)) ||
      lMade == nullptr) {
    return SetError(24, "Not enough memory");
  }
  auto* lView = static_cast<ITbConfig*>(lMade);
  // The second argument 0 tells the view not to delete what it holds: the configuration is part of
  // the device. ConfigToken supplies the name under which the view finds it.
  const HRESULT lResult = lView->SetPrivateHandle(ConfigToken(*lDevice), 0);
  // A failed view is no result for the caller to release.
  if (FAILED(lResult)) {
    lView->Release();
    return lResult;
  }
  *aValue = lView;
  return S_OK;
}

HRESULT Device::get_Config(IUnknown** aValue) {
  if (aValue == nullptr) return E_POINTER;
  // Stays null when get_Config2 fails, so the caller gets a null IUnknown along with the error.
  ITbConfig* lConfig = nullptr;
  const HRESULT lResult = get_Config2(&lConfig);
  *aValue = lConfig;
  return lResult;
}

HRESULT Device::get_IsStatusChanged(LONG* aValue) {
  if (aValue == nullptr) return E_POINTER;
  TB_HELD_DEVICE(lDevice);
  *aValue = Flag(lDevice->GetChangedStatus());
  return S_OK;
}

// The configuration is asked for by its interface identifier and its handle read by name, so
// any configuration component with that interface serves; the handle is a token of a TbConfig.
HRESULT Device::Connect(IUnknown* aConfig, LONG aIndex, LONG aFlags) {
  if (aConfig == nullptr) return SetError(18, "Invalid configuration list");
  TB_HELD_DEVICE(lDevice);
  TbConfig* lConfig = nullptr;
  if (HRESULT lResult = TbTakePartnerByName(*this, aConfig, ITbConfig::Iid(), "Invalid configuration list",
                                            true, lConfig);
      FAILED(lResult)) {
    return lResult;
  }
  // The index is written into the caller's configuration, which therefore keeps the change after
  // this call. A refusal is that object's failure, so code and text come from its error record and
  // not from the device's.
  if (lConfig->SetParameter(ULONG{1}, aIndex, false) != 0) {
    TbErrorInfo lRecord;
    const ULONG lCode = lConfig->GetErrorInfo(&lRecord);
    return SetError(lCode, lRecord.mMessage);
  }
  // The flags pass through as bits; the FLAG_ properties below give their values to COM callers.
  return SetError(lDevice->Connect(*lConfig, static_cast<ULONG>(aFlags)));
}

HRESULT Device::Disconnect() {
  TB_HELD_DEVICE(lDevice);
  return SetError(lDevice->Disconnect());
}

HRESULT Device::Reset() {
  TB_HELD_DEVICE(lDevice);
  return SetError(lDevice->Reset());
}

HRESULT Device::ResetLink() {
  TB_HELD_DEVICE(lDevice);
  return SetError(lDevice->ResetLink());
}

HRESULT Device::ResetModule() {
  TB_HELD_DEVICE(lDevice);
  return SetError(lDevice->ResetModule());
}

// A device has nothing to flush per channel: always refused.
HRESULT Device::FlushData(IUnknown*) { return SetError(18, "Invalid channel information"); }
HRESULT Device::FlushData2(ITbChannel*) { return SetError(18, "Invalid channel information"); }

// A parameter that cannot be read makes no slave.
HRESULT Device::get_IsMulticastSlave(LONG* aValue) {
  if (aValue == nullptr) return E_POINTER;
  TB_HELD_DEVICE(lDevice);
  LONGLONG lMode = 0;
  LONGLONG lMaster = 0;
  // Both reads must succeed, since a master value that was never read would still be 0 and look
  // like a slave. Mode 1 with master 0 gives 1; mode 1 with master 1 gives 0, and so does mode 0.
  // These are the values Config::CopyInto writes for a multicast entry.
  const bool lRead = lDevice->GetParameter(ULONG{TbDevice::ID_TRANSMISSION_MODE}, lMode) == 0 &&
                     lDevice->GetParameter(ULONG{TbDevice::ID_MULTICAST_MASTER}, lMaster) == 0;
  *aValue = Flag(lRead && lMode == 1 && lMaster == 0);
  return S_OK;
}

HRESULT Device::get_ChannelCount(LONG* aValue) {
  if (aValue == nullptr) return E_POINTER;
  TB_HELD_DEVICE(lDevice);
  *aValue = lDevice->GetChannelCount();
  return S_OK;
}

HRESULT Device::get_FLAG_COMMAND_ONLY(LONG* aValue) {
  // The four flag getters return constants and do not ask for the device, so they answer even when
  // none is held.
  if (aValue == nullptr) return E_POINTER;
  *aValue = static_cast<LONG>(TbDevice::FLAG_COMMAND_ONLY);
  return S_OK;
}

HRESULT Device::get_FLAG_SET_IP_ON_CONNECT(LONG* aValue) {
  if (aValue == nullptr) return E_POINTER;
  *aValue = static_cast<LONG>(TbDevice::FLAG_SET_IP_ON_CONNECT);
  return S_OK;
}

HRESULT Device::get_FLAG_MULTICAST_NO_DATA(LONG* aValue) {
  if (aValue == nullptr) return E_POINTER;
  *aValue = static_cast<LONG>(TbDevice::FLAG_MULTICAST_NO_DATA);
  return S_OK;
}

HRESULT Device::get_FLAG_NO_DATA_LINK_CHECK_ON_ERROR(LONG* aValue) {
  if (aValue == nullptr) return E_POINTER;
  *aValue = static_cast<LONG>(TbDevice::FLAG_NO_DATA_LINK_CHECK_ON_ERROR);
  return S_OK;
}

// --- connection parameters ---

HRESULT Device::GetUlong(ULONG aIdentifier, LONG* aValue) {
  if (aValue == nullptr) return E_POINTER;
  TB_HELD_DEVICE(lDevice);
  ULONG lValue = 0;
  // The library's code is dropped here: a parameter that cannot be read comes back as the initial
  // 0 with S_OK. Getters built on this method therefore report a null pointer or a missing device,
  // but no read failure.
  lDevice->GetParameter(aIdentifier, lValue);
  *aValue = static_cast<LONG>(lValue);
  return S_OK;
}

HRESULT Device::PutUlong(ULONG aIdentifier, LONG aValue) {
  TB_HELD_DEVICE(lDevice);
  // Unlike the read side, a refused write is reported. A negative value arrives unsigned, so -1 is
  // offered as 4294967295 and it is left to the library to accept or refuse it.
  return SetError(lDevice->SetParameter(aIdentifier, static_cast<ULONG>(aValue), false));
}

HRESULT Device::get_PacketSize(LONG* aValue) {
  if (aValue == nullptr) return E_POINTER;
  TB_HELD_DEVICE(lDevice);
  ULONG lValue = 0;
  // Asks the device's own method and not the parameter that put_PacketSize writes, so the value
  // read need not be the one last written. A failure reads as 0.
  lDevice->GetPacketSize(&lValue);
  *aValue = static_cast<LONG>(lValue);
  return S_OK;
}

HRESULT Device::put_PacketSize(LONG aValue) { return PutUlong(TbDevice::ID_PACKET_SIZE, aValue); }
// The time-out and retry members from here on only choose an identifier; checks, casts and error
// handling are in GetUlong and PutUlong.
HRESULT Device::get_AnswerTimeOut(LONG* aValue) { return GetUlong(TbDevice::ID_ANSWER_TIMEOUT, aValue); }
HRESULT Device::put_AnswerTimeOut(LONG aValue) { return PutUlong(TbDevice::ID_ANSWER_TIMEOUT, aValue); }
HRESULT Device::get_FirstPacketTimeOut(LONG* aValue) { return GetUlong(TbDevice::ID_FIRST_PACKET_TIMEOUT, aValue); }
HRESULT Device::put_FirstPacketTimeOut(LONG aValue) { return PutUlong(TbDevice::ID_FIRST_PACKET_TIMEOUT, aValue); }
HRESULT Device::get_PacketTimeOut(LONG* aValue) { return GetUlong(TbDevice::ID_PACKET_TIMEOUT, aValue); }
HRESULT Device::put_PacketTimeOut(LONG aValue) { return PutUlong(TbDevice::ID_PACKET_TIMEOUT, aValue); }
HRESULT Device::get_RequestTimeOut(LONG* aValue) { return GetUlong(TbDevice::ID_REQUEST_TIMEOUT, aValue); }
HRESULT Device::put_RequestTimeOut(LONG aValue) { return PutUlong(TbDevice::ID_REQUEST_TIMEOUT, aValue); }
HRESULT Device::get_CommandRetryCount(LONG* aValue) { return GetUlong(TbDevice::ID_COMMAND_RETRY_COUNT, aValue); }
HRESULT Device::put_CommandRetryCount(LONG aValue) { return PutUlong(TbDevice::ID_COMMAND_RETRY_COUNT, aValue); }

HRESULT Device::get_DataGenEnable(LONG* aValue) {
  if (aValue == nullptr) return E_POINTER;
  TB_HELD_DEVICE(lDevice);
  bool lEnabled = false;
  const ULONG lResult = lDevice->IsDataGeneratorEnabled(&lEnabled);
  *aValue = Flag(lEnabled);
  // The flag has been written by now, as 0 if the call left it alone, so the HRESULT decides
  // whether it means anything.
  return SetError(lResult);
}

HRESULT Device::put_DataGenEnable(LONG aValue) {
  TB_HELD_DEVICE(lDevice);
  // The comparison makes a bool, so 1, 2 and -1 all switch the generator on.
  return SetError(lDevice->SetParameter(ULONG{TbDevice::ID_DATA_GENERATOR}, aValue != 0, false));
}

// --- ports ---

HRESULT Device::ConfigPort(LONG aPort, BSTR aConfig) {
  // Comes before the device check, so a null text is reported as 18 even when no device is held.
  if (aConfig == nullptr) return SetError(18, "Invalid config");
  TB_HELD_DEVICE(lDevice);
  return SetError(lDevice->ConfigPort(static_cast<ULONG>(aPort), tbcom::StringFromBstr(aConfig)));
}

HRESULT Device::ResetAnswerQueue(LONG aPort) {
  TB_HELD_DEVICE(lDevice);
  return SetError(lDevice->ResetAnswerQueue(static_cast<ULONG>(aPort)));
}

// The converted text's own length goes out: a BSTR holding a zero sends what precedes it,
// never bytes past the converted text.
HRESULT Device::SendCommand(LONG aPort, BSTR aCmd, LONG aInfo) {
  TB_HELD_DEVICE(lDevice);
  // Held in a named variable because lBytes points into it; a temporary would be gone before the
  // command is sent.
  const TbString lText = tbcom::StringFromBstr(aCmd);
  const char* lBytes = lText.c_str_ascii();
  // The terminating zero is not counted, so the text "ab" goes out as 2 bytes.
  return SetError(lDevice->SendCommand(static_cast<ULONG>(aPort), lBytes, static_cast<UINT>(std::strlen(lBytes)),
                                       static_cast<ULONG>(aInfo)));
}

// A size of 0 or less reads nothing: 24, as no buffer can be had for it.
HRESULT Device::ReceiveAnswer(LONG aPort, LONG aSize, LONG aInfo, BSTR* aValue) {
  if (aValue == nullptr) return E_POINTER;
  TB_HELD_DEVICE(lDevice);
  if (aSize <= 0) return SetError(24, "Not enough memory");
  // One byte more than asked for leaves room for the terminator: a size of 16 makes 17 bytes, and
  // index 16 is still inside.
  std::vector<char> lBuffer(static_cast<size_t>(aSize) + 1, '\0');
  // Goes in as the room available and comes back as the count received.
  UINT lSize = static_cast<UINT>(aSize);
  const ULONG lResult = lDevice->ReceiveAnswer(static_cast<ULONG>(aPort), lBuffer.data(), &lSize,
                                               static_cast<ULONG>(aInfo), 0);
  // On a failure aValue is not written.
  if (lResult != 0) return SetError(lResult);
  // Keeps the terminator inside the buffer, whatever count comes back.
  if (lSize > static_cast<UINT>(aSize)) lSize = static_cast<UINT>(aSize);
  // The answer is converted as a zero-terminated text, so it ends at its first zero byte. Binary
  // answers need ReceiveAnswerBin.
  lBuffer[lSize] = '\0';
  *aValue = tbcom::BstrFromAnsi(lBuffer.data());
  return S_OK;
}

HRESULT Device::SendCommandBin(LONG aPort, SAFEARRAY* aData, LONG aSize, LONG aInfo) {
  TB_HELD_DEVICE(lDevice);
  const LONGLONG lBytes = tbcom::ByteArraySize(aData);
  // A negative size marks an array that cannot be used as bytes. It is refused with the bare
  // E_INVALIDARG, without an error text.
  if (lBytes < 0) return E_INVALIDARG;
  void* lData = nullptr;
  if (HRESULT lLocked = SafeArrayAccessData(aData, &lData); FAILED(lLocked)) return lLocked;
  // The result is kept instead of returned at once, because the array must be unlocked first. The
  // count is clipped, so the library is not told to read past the array.
  const ULONG lResult = lDevice->SendCommand(static_cast<ULONG>(aPort), lData, Clipped(aSize, lBytes),
                                             static_cast<ULONG>(aInfo));
  SafeArrayUnaccessData(aData);
  return SetError(lResult);
}

HRESULT Device::ReceiveAnswerBin(LONG aPort, SAFEARRAY** aData, LONG* aSize, LONG aInfo) {
  if (aData == nullptr || aSize == nullptr) return E_POINTER;
  TB_HELD_DEVICE(lDevice);
  const LONGLONG lBytes = tbcom::ByteArraySize(*aData);
  if (lBytes < 0) return E_INVALIDARG;
  void* lData = nullptr;
  if (HRESULT lLocked = SafeArrayAccessData(*aData, &lData); FAILED(lLocked)) return lLocked;
  // The caller's size is a wish and the array is the limit: 256 asked for with a 100-byte array
  // offers 100. The array is not enlarged.
  UINT lSize = Clipped(*aSize, lBytes);
  const ULONG lResult = lDevice->ReceiveAnswer(static_cast<ULONG>(aPort), lData, &lSize, static_cast<ULONG>(aInfo), 0);
  // Unlocked on success and failure alike, before the code is reported. The size is then written
  // in both cases, so it has to be read together with the HRESULT.
  SafeArrayUnaccessData(*aData);
  *aSize = static_cast<LONG>(lSize);
  return SetError(lResult);
}

HRESULT Device::get_AnswerQueueSize(LONG aPort, LONG* aValue) {
  if (aValue == nullptr) return E_POINTER;
  TB_HELD_DEVICE(lDevice);
  *aValue = static_cast<LONG>(lDevice->GetAnswerQueueSize(static_cast<ULONG>(aPort)));
  return S_OK;
}

HRESULT Device::EnableSystemSerialPort(LONG aPort, LONG aSystemPort, BSTR aConfig) {
  if (aConfig == nullptr) return SetError(18, "Invalid config");
  TB_HELD_DEVICE(lDevice);
  // The system port number is cut to 16 bits while the device port goes through as a full unsigned
  // value.
  return SetError(
      lDevice->EnableSystemSerialPort(static_cast<ULONG>(aPort), U16(aSystemPort), tbcom::StringFromBstr(aConfig)));
}

HRESULT Device::DisableSystemSerialPort() {
  TB_HELD_DEVICE(lDevice);
  return SetError(lDevice->DisableSystemSerialPort());
}

HRESULT Device::get_SystemSerialPortEnabled(LONG* aValue) {
  if (aValue == nullptr) return E_POINTER;
  TB_HELD_DEVICE(lDevice);
  *aValue = Flag(lDevice->IsSystemSerialPortEnabled());
  return S_OK;
}

// --- GPIO port and blocks ---

HRESULT Device::Has(ULONG aType, LONG* aValue) {
  // Serves the Supports and CanEnable properties, each of which passes one extension type. A
  // missing extension is the answer 0, not an error.
  if (aValue == nullptr) return E_POINTER;
  TB_HELD_DEVICE(lDevice);
  *aValue = Flag(lDevice->HasExtension(aType));
  return S_OK;
}

HRESULT Device::CountOf(ULONG aBase, LONG* aValue) {
  // Serves the Count properties of the pulse generators, rescalers, delayers and counters, each
  // with its own extension type.
  if (aValue == nullptr) return E_POINTER;
  TB_HELD_DEVICE(lDevice);
  *aValue = static_cast<LONG>(lDevice->GetExtensionCountByType(aBase));
  return S_OK;
}

HRESULT Device::WriteGPIO(LONG aSet, LONG aClear) {
  TB_HELD_DEVICE(lDevice);
  // The last argument is the broadcast choice and the one difference from WriteGPIOBroadcast. Both
  // masks keep their low 16 bits.
  return SetError(lDevice->WriteGPIO(U16(aSet), U16(aClear), false));
}

HRESULT Device::WriteGPIOBroadcast(LONG aSet, LONG aClear) {
  TB_HELD_DEVICE(lDevice);
  return SetError(lDevice->WriteGPIO(U16(aSet), U16(aClear), true));
}

HRESULT Device::ReadGPIO(LONG* aCtrl, LONG* aIn) {
  if (aCtrl == nullptr || aIn == nullptr) return E_POINTER;
  TB_HELD_DEVICE(lDevice);
  USHORT lControl = 0, lInputs = 0;
  // The library's code is not looked at: when the read fails, both values are whatever the call
  // left, 0 at the start, and the result is S_OK.
  lDevice->ReadGPIO(&lControl, &lInputs);
  *aCtrl = lControl;
  *aIn = lInputs;
  return S_OK;
}

HRESULT Device::get_PulseGeneratorCount(LONG* aValue) { return CountOf(TbDeviceExtension::TYPE_PULSE_GENERATOR, aValue); }

HRESULT Device::GetPulseGenerator2(LONG aIndex, LONG* aDelay, LONG* aWidth, LONG* aGranularity, LONG* aPeriodic,
                                   LONG* aTriggerMode) {
  // Checked together before the device is touched, so a null in any position means that nothing is
  // written.
  if (!aDelay || !aWidth || !aGranularity || !aPeriodic || !aTriggerMode) return E_POINTER;
  TB_HELD_DEVICE(lDevice);
  ULONG lDelay = 0, lWidth = 0, lGranularity = 0;
  bool lPeriodic = false;
  UCHAR lMode = 0;
  // Delay, width and granularity come back in 32-bit variables and are cut below to the widths
  // SetPulseGenerator2 sends: 16 bits for the first two and 8 for the granularity.
  const ULONG lResult = lDevice->GetPulseGenerator(U16(aIndex), &lDelay, &lWidth, &lGranularity, &lPeriodic, &lMode);
  *aDelay = static_cast<USHORT>(lDelay);
  *aWidth = static_cast<USHORT>(lWidth);
  *aGranularity = static_cast<UCHAR>(lGranularity);
  *aPeriodic = Flag(lPeriodic);
  *aTriggerMode = lMode;
  return SetError(lResult);
}

HRESULT Device::GetPulseGenerator(LONG aIndex, LONG* aDelay, LONG* aWidth, LONG* aGranularity, LONG* aPeriodic,
                                  LONG* aLevelTriggered) {
  // Checked here because GetPulseGenerator2 is given the local lMode and so cannot notice a null
  // aLevelTriggered.
  if (aLevelTriggered == nullptr) return E_POINTER;
  LONG lMode = 0;
  const HRESULT lResult = GetPulseGenerator2(aIndex, aDelay, aWidth, aGranularity, aPeriodic, &lMode);
  // With these two results the mode was not read, so the flag is left unwritten. After other
  // failures it is written, just as GetPulseGenerator2 writes its own outputs. Mode 1 gives 1 and
  // mode 2 gives 0.
  if (lResult == E_POINTER || lResult == TbHResultOfCode(28)) return lResult;
  *aLevelTriggered = Flag(lMode == 1);
  return lResult;
}

HRESULT Device::SetPulseGenerator2(LONG aIndex, LONG aDelay, LONG aWidth, LONG aGranularity, LONG aPeriodic,
                                   LONG aTriggerMode) {
  TB_HELD_DEVICE(lDevice);
  return SetError(lDevice->SetPulseGenerator(U16(aIndex), U16(aDelay), U16(aWidth), U8(aGranularity), aPeriodic != 0,
                                             U8(aTriggerMode)));
}

HRESULT Device::SetPulseGenerator(LONG aIndex, LONG aDelay, LONG aWidth, LONG aGranularity, LONG aPeriodic,
                                  LONG aLevelTriggered) {
  // The counterpart of the getter: a nonzero flag becomes trigger mode 1 and zero becomes mode 0.
  // Other modes can be set through SetPulseGenerator2 only.
  return SetPulseGenerator2(aIndex, aDelay, aWidth, aGranularity, aPeriodic, aLevelTriggered != 0 ? 1 : 0);
}

HRESULT Device::SetGPIOLookUpTable(BSTR aProgram) {
  if (aProgram == nullptr) return SetError(18, "Invalid program");
  TB_HELD_DEVICE(lDevice);
  return SetError(lDevice->SetGPIOLookUpTable(tbcom::StringFromBstr(aProgram)));
}

HRESULT Device::SetGPIOConfiguration(LONG aLI0, LONG aLI1, LONG aLI2, LONG aLI3, LONG aLI4, LONG aLI5, LONG aLI6,
                                     LONG aLI7) {
  TB_HELD_DEVICE(lDevice);
  // The eight values are cut to 8 bits each and sent in one call, so a caller who wants to change
  // a single one has to read the others first.
  return SetError(lDevice->SetGPIOConfiguration(U8(aLI0), U8(aLI1), U8(aLI2), U8(aLI3), U8(aLI4), U8(aLI5), U8(aLI6),
                                                U8(aLI7)));
}

HRESULT Device::GetGPIOConfiguration(LONG* aLI0, LONG* aLI1, LONG* aLI2, LONG* aLI3, LONG* aLI4, LONG* aLI5,
                                     LONG* aLI6, LONG* aLI7) {
  // Gathering the pointers in an array lets one loop check them and another fill them, in the same
  // order as v. No value is written unless all eight are usable.
  LONG* const lOut[8] = {aLI0, aLI1, aLI2, aLI3, aLI4, aLI5, aLI6, aLI7};
  for (LONG* lValue : lOut) {
    if (lValue == nullptr) return E_POINTER;
  }
  TB_HELD_DEVICE(lDevice);
  UCHAR v[8] = {};
  const ULONG lResult = lDevice->GetGPIOConfiguration(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7]);
  // Runs after a failure too; zeros from the initialisation then stand where the library wrote
  // nothing.
  for (int lAt = 0; lAt < 8; ++lAt) *lOut[lAt] = v[lAt];
  return SetError(lResult);
}

HRESULT Device::SetGPIOFunction2(LONG aGPIO0, LONG aGPIO1, LONG aGPIO2, LONG aGPIO3, LONG aGPIO4, LONG aGPIO5,
                                 LONG aGPIO6, LONG aGPIO7, LONG aGPIO8, LONG aGPIO9, LONG aGPIO10, LONG aGPIO11,
                                 LONG aCC1, LONG aCC2, LONG aCC3, LONG aCC4) {
  TB_HELD_DEVICE(lDevice);
  return SetError(lDevice->SetGPIOFunction(U8(aGPIO0), U8(aGPIO1), U8(aGPIO2), U8(aGPIO3), U8(aGPIO4), U8(aGPIO5),
                                           U8(aGPIO6), U8(aGPIO7), U8(aGPIO8), U8(aGPIO9), U8(aGPIO10), U8(aGPIO11),
                                           U8(aCC1), U8(aCC2), U8(aCC3), U8(aCC4)));
}

HRESULT Device::SetGPIOFunction(LONG aGPIO0, LONG aGPIO1, LONG aGPIO2, LONG aGPIO3) {
  // The other twelve functions are sent as 0 and not left alone, so this short form overwrites
  // GPIO4 to GPIO11 and CC1 to CC4.
  return SetGPIOFunction2(aGPIO0, aGPIO1, aGPIO2, aGPIO3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
}

HRESULT Device::GetGPIOFunction2(LONG* aGPIO0, LONG* aGPIO1, LONG* aGPIO2, LONG* aGPIO3, LONG* aGPIO4, LONG* aGPIO5,
                                 LONG* aGPIO6, LONG* aGPIO7, LONG* aGPIO8, LONG* aGPIO9, LONG* aGPIO10,
                                 LONG* aGPIO11, LONG* aCC1, LONG* aCC2, LONG* aCC3, LONG* aCC4) {
  // The order must match v below: positions 0 to 11 are the GPIO outputs and 12 to 15 are CC1 to
  // CC4.
  LONG* const lOut[16] = {aGPIO0, aGPIO1, aGPIO2, aGPIO3, aGPIO4,  aGPIO5, aGPIO6, aGPIO7,
                          aGPIO8, aGPIO9, aGPIO10, aGPIO11, aCC1, aCC2,   aCC3,   aCC4};
  for (LONG* lValue : lOut) {
    if (lValue == nullptr) return E_POINTER;
  }
  TB_HELD_DEVICE(lDevice);
  UCHAR v[16] = {};
  const ULONG lResult = lDevice->GetGPIOFunction(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9],
                                                 &v[10], &v[11], &v[12], &v[13], &v[14], &v[15]);
  for (int lAt = 0; lAt < 16; ++lAt) *lOut[lAt] = v[lAt];
  return SetError(lResult);
}

HRESULT Device::GetGPIOFunction(LONG* aGPIO0, LONG* aGPIO1, LONG* aGPIO2, LONG* aGPIO3) {
  // GetGPIOFunction2 refuses null pointers, so the twelve values not wanted here need a place to
  // go: 4 and 12 make its 16.
  LONG lRest[12] = {};
  return GetGPIOFunction2(aGPIO0, aGPIO1, aGPIO2, aGPIO3, &lRest[0], &lRest[1], &lRest[2], &lRest[3], &lRest[4],
                          &lRest[5], &lRest[6], &lRest[7], &lRest[8], &lRest[9], &lRest[10], &lRest[11]);
}

HRESULT Device::get_SupportsGPIOFunctionSelect(LONG* aValue) { return Has(TbDeviceExtension::TYPE_GPIO_FUNCTION, aValue); }
HRESULT Device::get_SupportsDebouncing(LONG* aValue) { return Has(TbDeviceExtension::TYPE_INPUT_DEBOUNCING, aValue); }

HRESULT Device::SetDebouncingEx(LONG aInput0, LONG aInput1, LONG aInput2, LONG aInput3) {
  TB_HELD_DEVICE(lDevice);
  // Each value is cut to 16 bits, so 65536 would be sent as 0.
  return SetError(lDevice->SetDebouncing(U16(aInput0), U16(aInput1), U16(aInput2), U16(aInput3)));
}

// Inputs 2 and 3 are written as 0, not kept. Use SetDebouncingEx to preserve them.
HRESULT Device::SetDebouncing(LONG aInput0, LONG aInput1) { return SetDebouncingEx(aInput0, aInput1, 0, 0); }

HRESULT Device::GetDebouncingEx(LONG* aInput0, LONG* aInput1, LONG* aInput2, LONG* aInput3) {
  if (!aInput0 || !aInput1 || !aInput2 || !aInput3) return E_POINTER;
  TB_HELD_DEVICE(lDevice);
  USHORT v[4] = {};
  // The zeros in v are what the caller sees for values the library does not fill in; the failure
  // itself is in the HRESULT.
  const ULONG lResult = lDevice->GetDebouncing(&v[0], &v[1], &v[2], &v[3]);
  *aInput0 = v[0];
  *aInput1 = v[1];
  *aInput2 = v[2];
  *aInput3 = v[3];
  return SetError(lResult);
}

HRESULT Device::GetDebouncing(LONG* aInput0, LONG* aInput1) {
  // Takes the values of inputs 2 and 3, which are read and then dropped.
  LONG lRest[2] = {};
  return GetDebouncingEx(aInput0, aInput1, &lRest[0], &lRest[1]);
}

HRESULT Device::get_RescalerCount(LONG* aValue) { return CountOf(TbDeviceExtension::TYPE_RESCALER, aValue); }

HRESULT Device::SetRescaler(LONG aIndex, LONG aGranularity, LONG aMultiplicator, LONG aDivider, LONG aInput,
                            LONG aBackupEnabled, LONG aBackupInput, LONG aBackupWindow) {
  TB_HELD_DEVICE(lDevice);
  // The divider keeps 16 bits and the multiplicator 8, so a divider of 65536 would go out as 0.
  // The backup flag is on for any nonzero value.
  return SetError(lDevice->SetRescaler(U16(aIndex), U8(aGranularity), U8(aMultiplicator), U16(aDivider), U8(aInput),
                                       aBackupEnabled != 0, U8(aBackupInput), U16(aBackupWindow)));
}

HRESULT Device::GetRescaler(LONG aIndex, LONG* aGranularity, LONG* aMultiplicator, LONG* aDivider, LONG* aInput,
                            LONG* aBackupEnabled, LONG* aBackupInput, LONG* aBackupWindow) {
  if (!aGranularity || !aMultiplicator || !aDivider || !aInput || !aBackupEnabled || !aBackupInput || !aBackupWindow) {
    return E_POINTER;
  }
  TB_HELD_DEVICE(lDevice);
  UCHAR lGranularity = 0, lMultiplicator = 0, lInput = 0, lBackupInput = 0;
  // The library returns the divider as 32 bits, wider than SetRescaler sends it.
  ULONG lDivider = 0;
  bool lBackup = false;
  USHORT lWindow = 0;
  const ULONG lResult = lDevice->GetRescaler(U16(aIndex), &lGranularity, &lMultiplicator, &lDivider, &lInput, &lBackup,
                                             &lBackupInput, &lWindow);
  *aGranularity = lGranularity;
  *aMultiplicator = lMultiplicator;
  *aDivider = static_cast<LONG>(lDivider);
  *aInput = lInput;
  *aBackupEnabled = Flag(lBackup);
  *aBackupInput = lBackupInput;
  *aBackupWindow = lWindow;
  return SetError(lResult);
}

HRESULT Device::GetRescalerInputFrequency(LONG aIndex, DOUBLE* aFrequency) {
  if (aFrequency == nullptr) return E_POINTER;
  TB_HELD_DEVICE(lDevice);
  double lFrequency = 0;
  // Starting from 0, the frequency is written even when the call fails, so a 0 needs the HRESULT
  // beside it to be understood.
  const ULONG lResult = lDevice->GetRescalerInputFrequency(U16(aIndex), &lFrequency);
  *aFrequency = lFrequency;
  return SetError(lResult);
}

HRESULT Device::GetBestRescalerSettings(LONG aIndex, DOUBLE aTargetFrequency, LONG* aGranularity,
                                        LONG* aMultiplicator, LONG* aDivider) {
  if (!aGranularity || !aMultiplicator || !aDivider) return E_POINTER;
  TB_HELD_DEVICE(lDevice);
  UCHAR lGranularity = 0, lMultiplicator = 0;
  ULONG lDivider = 0;
  // The settings are handed back to the caller; this method makes no SetRescaler call, so applying
  // them is a separate step.
  const ULONG lResult =
      lDevice->GetBestRescalerSettings(U16(aIndex), aTargetFrequency, &lGranularity, &lMultiplicator, &lDivider);
  *aGranularity = lGranularity;
  *aMultiplicator = lMultiplicator;
  *aDivider = static_cast<LONG>(lDivider);
  return SetError(lResult);
}

HRESULT Device::get_RescalerSize(LONG* aValue) {
  if (aValue == nullptr) return E_POINTER;
  TB_HELD_DEVICE(lDevice);
  *aValue = static_cast<LONG>(lDevice->GetRescalerSize());
  return S_OK;
}

HRESULT Device::get_DelayerCount(LONG* aValue) { return CountOf(TbDeviceExtension::TYPE_DELAYER, aValue); }

HRESULT Device::SetDelayer(LONG aIndex, LONG aDelay, LONG aReference, LONG aInput) {
  TB_HELD_DEVICE(lDevice);
  // Index and delay keep 16 bits, reference and input 8.
  return SetError(lDevice->SetDelayer(U16(aIndex), U16(aDelay), U8(aReference), U8(aInput)));
}

HRESULT Device::GetDelayer(LONG aIndex, LONG* aDelay, LONG* aReference, LONG* aInput) {
  if (!aDelay || !aReference || !aInput) return E_POINTER;
  TB_HELD_DEVICE(lDevice);
  USHORT lDelay = 0;
  UCHAR lReference = 0, lInput = 0;
  // Uses locals of the library's narrow types, since a LONG pointer could not be passed for them;
  // the values are widened on the way out.
  const ULONG lResult = lDevice->GetDelayer(U16(aIndex), &lDelay, &lReference, &lInput);
  *aDelay = lDelay;
  *aReference = lReference;
  *aInput = lInput;
  return SetError(lResult);
}

HRESULT Device::get_CounterCount(LONG* aValue) { return CountOf(TbDeviceExtension::TYPE_COUNTER, aValue); }

HRESULT Device::SetCounter(LONG aIndex, LONG aUpEvent, LONG aDownEvent, LONG aClearEvent, LONG aClearInput) {
  TB_HELD_DEVICE(lDevice);
  // The index selects one of the counters that get_CounterCount reports, and it keeps its low 16
  // bits; the three events and the input keep 8 each.
  return SetError(lDevice->SetCounter(U16(aIndex), U8(aUpEvent), U8(aDownEvent), U8(aClearEvent), U8(aClearInput)));
}

HRESULT Device::GetCounter(LONG aIndex, LONG* aUpEvent, LONG* aDownEvent, LONG* aClearEvent, LONG* aClearInput) {
  if (!aUpEvent || !aDownEvent || !aClearEvent || !aClearInput) return E_POINTER;
  TB_HELD_DEVICE(lDevice);
  UCHAR v[4] = {};
  const ULONG lResult = lDevice->GetCounter(U16(aIndex), &v[0], &v[1], &v[2], &v[3]);
  *aUpEvent = v[0];
  *aDownEvent = v[1];
  *aClearEvent = v[2];
  *aClearInput = v[3];
  return SetError(lResult);
}

HRESULT Device::SetCounterCompareValue(LONG aIndex, ULONG aValue) {
  TB_HELD_DEVICE(lDevice);
  // The value is unsigned in the interface as well, so all 32 bits go through without a cast.
  return SetError(lDevice->SetCounterCompareValue(U16(aIndex), aValue));
}

HRESULT Device::GetCounterCompareValue(LONG aIndex, ULONG* aValue) {
  if (aValue == nullptr) return E_POINTER;
  TB_HELD_DEVICE(lDevice);
  ULONG lValue = 0;
  // Reads the value set for comparison; the running count comes from GetCurrentCounterValue.
  const ULONG lResult = lDevice->GetCounterCompareValue(U16(aIndex), &lValue);
  *aValue = lValue;
  return SetError(lResult);
}

HRESULT Device::GetCurrentCounterValue(LONG aIndex, ULONG* aValue) {
  if (aValue == nullptr) return E_POINTER;
  TB_HELD_DEVICE(lDevice);
  ULONG lValue = 0;
  const ULONG lResult = lDevice->GetCurrentCounterValue(U16(aIndex), &lValue);
  *aValue = lValue;
  return SetError(lResult);
}

HRESULT Device::get_SupportsTimestampCounter(LONG* aValue) { return Has(TbDeviceExtension::TYPE_TIMESTAMP_COUNTER, aValue); }
HRESULT Device::get_SupportsTimestampTriggers(LONG* aValue) { return Has(TbDeviceExtension::TYPE_TIMESTAMP_TRIGGERS, aValue); }

HRESULT Device::get_TimestampTriggerFIFOFull(LONG* aValue) {
  if (aValue == nullptr) return E_POINTER;
  TB_HELD_DEVICE(lDevice);
  *aValue = Flag(lDevice->IsTimestampTriggerFIFOFull());
  return S_OK;
}

HRESULT Device::get_TimestampTriggerFIFOEmpty(LONG* aValue) {
  if (aValue == nullptr) return E_POINTER;
  TB_HELD_DEVICE(lDevice);
  *aValue = Flag(lDevice->IsTimestampTriggerFIFOEmpty());
  return S_OK;
}

HRESULT Device::SetTimestampCounter(LONG aGranularity, LONG aSetMode, LONG aSetInput, LONG aClearMode,
                                    LONG aClearInput, LONG aCounterSelect, LONG aBroadcast) {
  TB_HELD_DEVICE(lDevice);
  // Broadcast is an argument here, whereas the set value has two separate properties for it. Any
  // nonzero value turns it on.
  return SetError(lDevice->SetTimestampCounter(U8(aGranularity), U8(aSetMode), U8(aSetInput), U8(aClearMode),
                                               U8(aClearInput), U8(aCounterSelect), aBroadcast != 0));
}

HRESULT Device::GetTimestampCounter(LONG* aGranularity, LONG* aSetMode, LONG* aSetInput, LONG* aClearMode,
                                    LONG* aClearInput, LONG* aCounterSelect) {
  LONG* const lOut[6] = {aGranularity, aSetMode, aSetInput, aClearMode, aClearInput, aCounterSelect};
  for (LONG* lValue : lOut) {
    if (lValue == nullptr) return E_POINTER;
  }
  TB_HELD_DEVICE(lDevice);
  UCHAR v[6] = {};
  const ULONG lResult = lDevice->GetTimestampCounter(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
  // Copies by position, so lOut and the argument order of the call must stay in step.
  for (int lAt = 0; lAt < 6; ++lAt) *lOut[lAt] = v[lAt];
  return SetError(lResult);
}

HRESULT Device::get_TimestampCounterSetValue(LONG* aValue) {
  if (aValue == nullptr) return E_POINTER;
  TB_HELD_DEVICE(lDevice);
  ULONG lValue = 0;
  // The value is unsigned in the library and signed in the interface: 4294967295 comes out as -1,
  // and a caller casts it back for the real count.
  const ULONG lResult = lDevice->GetTimestampCounterSetValue(&lValue);
  *aValue = static_cast<LONG>(lValue);
  return SetError(lResult);
}

HRESULT Device::put_TimestampCounterSetValue(LONG aValue) {
  TB_HELD_DEVICE(lDevice);
  // False keeps the write to this device; the Broadcast property below makes the same call with
  // true.
  return SetError(lDevice->SetTimestampCounterValue(static_cast<ULONG>(aValue), false));
}

HRESULT Device::put_TimestampCounterSetValueBroadcast(LONG aValue) {
  TB_HELD_DEVICE(lDevice);
  return SetError(lDevice->SetTimestampCounterValue(static_cast<ULONG>(aValue), true));
}

HRESULT Device::get_TimestampCounterCurrentValue(LONG* aValue) {
  if (aValue == nullptr) return E_POINTER;
  TB_HELD_DEVICE(lDevice);
  ULONG lValue = 0;
  const ULONG lResult = lDevice->GetTimestampCounterCurrentValue(&lValue);
  *aValue = static_cast<LONG>(lValue);
  return SetError(lResult);
}

// The time is the trigger block's 32-bit parameter: carried whole.
HRESULT Device::SetTimestampTrigger(LONG aMask, LONG aCounter, LONG aTime) {
  TB_HELD_DEVICE(lDevice);
  // The mask is cut to 16 bits and the counter to 8, unlike the time.
  return SetError(lDevice->SetTimestampTrigger(U16(aMask), U8(aCounter), static_cast<ULONG>(aTime)));
}

HRESULT Device::ClearTimestampTriggers() {
  TB_HELD_DEVICE(lDevice);
  return SetError(lDevice->ClearTimestampTriggers());
}

HRESULT Device::get_CanEnableGPIOInterrupts(LONG* aValue) { return Has(TbDeviceExtension::TYPE_GPIO_INTERRUPTS, aValue); }

HRESULT Device::get_GPIOInterrupts(LONG* aValue) {
  if (aValue == nullptr) return E_POINTER;
  TB_HELD_DEVICE(lDevice);
  USHORT lMask = 0;
  const ULONG lResult = lDevice->GetGPIOInterrupts(&lMask);
  // Written on success only, so after a failure the caller's variable keeps its old content. Most
  // getters here write their outputs in either case.
  if (lResult == 0) *aValue = lMask;
  return SetError(lResult);
}

HRESULT Device::put_GPIOInterrupts(LONG aValue) {
  TB_HELD_DEVICE(lDevice);
  return SetError(lDevice->SetGPIOInterrupts(U16(aValue)));
}

HRESULT Device::get_InterPacketDelay(LONG* aValue) {
  if (aValue == nullptr) return E_POINTER;
  TB_HELD_DEVICE(lDevice);
  USHORT lDelay = 0;
  const ULONG lResult = lDevice->GetInterPacketDelay(&lDelay);
  *aValue = lDelay;
  return SetError(lResult);
}

HRESULT Device::put_InterPacketDelay(LONG aValue) {
  TB_HELD_DEVICE(lDevice);
  // Only 16 bits are sent, so 70000 would arrive as 4464.
  return SetError(lDevice->SetInterPacketDelay(U16(aValue)));
}
