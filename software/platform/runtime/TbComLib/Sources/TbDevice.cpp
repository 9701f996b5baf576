// Connection, identification, parameters, registers, actions, interrupts and the flash save.
#include "TbDevice.h"

#include <cstring>
#include <string>

#include "TbAddressText.h"
#include "TbErrorInfo.h"
#include "TbComAssert.h"
#include "TbConfigEntries.h"
#include "TbStreamRecords.h"
#include "TbDeviceProtocol.h"
#include "TbCommandHeader.h"
#include "TbAdapterID.h"
#include "TbDeviceFinder.h"
#include "TbParameterAccess.h"
#include "TbSystemSerialLink.h"
#include "TbDataChannel.h"
#include "TbDriverLink.h"
#include "TbFilterLink.h"
#include "TbMulticastGroup.h"
#include "TbUdpLink.h"

// Opens and closes the link to one device and carries commands over it, keeping the device's
// values in the inherited parameter repository. Connect checks the entry, picks a link for the
// access mode, then identifies and describes the device before it counts as connected. Requests
// are built by CommandPacket and sent through the link, and their errors land in the device's own
// error record. Parameter changes reach the hardware through OnParameterSet, while interrupts come
// back through OnInterrupt. Disconnect undoes this in a fixed order, because channels and blocks
// depend on the link.
#define TB_DEVICE_FAIL(aText, aCode) SetErrorInfo((aText), (aCode), __FILE__, __LINE__, 0)

// The flags are single bits and can be combined: 0x1 | 0x8 = 0x9 sets the address first and then
// connects for commands only.
const ULONG TbDevice::FLAG_SET_IP_ON_CONNECT = 0x1;
const ULONG TbDevice::FLAG_NO_DATA_LINK_CHECK_ON_ERROR = 0x2;
const ULONG TbDevice::FLAG_MULTICAST_NO_DATA = 0x4;
// Connect then skips the group reception and the packet size write, and DataChannel refuses to
// open a channel.
const ULONG TbDevice::FLAG_COMMAND_ONLY = 0x8;

namespace {

// One row of the repository's set-up. The constructor gives each parameter a minimum of 0, so only
// the maximum and the default are kept here.
struct DeviceParameter {
  ULONG mIdentifier;
  const char* mName;
  ULONG mType;
  LONGLONG mMaximum;
  LONGLONG mDefault;
};

// Held as LONGLONG because the repository's limits are signed 64-bit; in a signed 32-bit type this
// value would not fit.
constexpr LONGLONG kULongMax = 0xFFFFFFFFLL;

// Connect overwrites the time-outs, retry count, packet size, transmission mode and master flag
// from the entry, so their defaults only hold until then. The three port parameters are not in the
// entry copy: a caller sets them before the connection, and 0 is their default.
const DeviceParameter kParameters[] = {
    {TbDevice::ID_MODULE_TYPE, "ModuleType", TB_PARAMETER_UCHAR, 255, 0},
    {TbDevice::ID_CAPABILITIES, "Capabilities", TB_PARAMETER_UCHAR, 255, 0},
    {TbDevice::ID_ANSWER_TIMEOUT, "AnswerTimeout", TB_PARAMETER_ULONG, kULongMax, 500},
    {TbDevice::ID_FIRST_PACKET_TIMEOUT, "FirstPacketTimeout", TB_PARAMETER_ULONG, kULongMax, 2000},
    {TbDevice::ID_PACKET_TIMEOUT, "PacketTimeout", TB_PARAMETER_ULONG, kULongMax, 100},
    {TbDevice::ID_REQUEST_TIMEOUT, "RequestTimeout", TB_PARAMETER_ULONG, kULongMax, 10000},
    {TbDevice::ID_COMMAND_RETRY_COUNT, "CommandRetryCount", TB_PARAMETER_ULONG, kULongMax, 3},
    {TbDevice::ID_PACKET_SIZE, "PacketSize", TB_PARAMETER_ULONG, kULongMax, 1440},
    {TbDevice::ID_TRANSMISSION_MODE, "TransmissionMode", TB_PARAMETER_ULONG, kULongMax, 0},
    {TbDevice::ID_MULTICAST_MASTER, "MulticastMaster", TB_PARAMETER_BOOL, 1, 1},
    {TbDevice::ID_CHANNEL_COUNT, "ChannelCount", TB_PARAMETER_USHORT, 0xFFFF, 1},
    {TbDevice::ID_DATA_GENERATOR, "DataGenerator", TB_PARAMETER_BOOL, 1, 0},
    {TbDevice::ID_PROMPTED_ANSWERS, "PromptedAnswers", TB_PARAMETER_BOOL, 1, 0},
    {TbDevice::ID_PC_COMMAND_PORT, "CommandPort", TB_PARAMETER_USHORT, 0xFFFF, 0},
    {TbDevice::ID_PC_INTERRUPT_PORT, "InterruptPort", TB_PARAMETER_USHORT, 0xFFFF, 0},
    {TbDevice::ID_PC_DATA_PORT, "DataPort", TB_PARAMETER_USHORT, 0xFFFF, 0},
    {TbDevice::ID_PAIR_MEMBER, "PairMember", TB_PARAMETER_BOOL, 1, 0},
};

// The identify answer's fields this library reads.
constexpr ULONG kIdentifySize = 62;
// Four bytes, in the order GetId hands them out: device, module, sub and vendor.
constexpr ULONG kIdentifyDevice = 10;
constexpr ULONG kIdentifyMac = 16;
// The answer holds the number of channels less one, so a byte of 3 means 4 channels.
constexpr ULONG kIdentifyChannels = 28;
constexpr ULONG kIdentifyGroup = 26;  // G & 0xFF, then G >> 8

// The header's length field is passed apart from the payload size because the two can differ: a
// register read announces 4 bytes but carries none, while a register write announces 4 and carries
// 4.
std::vector<UCHAR> CommandPacket(UCHAR aType, ULONG aAddress, USHORT aLength,
                                 const UCHAR* aPayload, ULONG aSize) {
  std::vector<UCHAR> lPacket(Hdr_Command::SIZE + aSize);
  Hdr_Command lHeader;
  lHeader.mType = aType;
  lHeader.mFlags = TB_CMD_FLAGS_REQUEST;
  lHeader.mLength = aLength;
  lHeader.mAddress = aAddress;
  TbWriteCommandHeader(lHeader, lPacket.data());
  // The guard lets callers pass a null payload with size 0, which memcpy does not allow for its
  // source.
  if (aSize != 0) std::memcpy(lPacket.data() + Hdr_Command::SIZE, aPayload, aSize);
  return lPacket;
}

}  // namespace

// Registers the whole table up front, so that parameters can be set and read before there is a
// connection.
TbDevice::TbDevice() : TbParameterRepository("TbDevice", 0) {
  for (const DeviceParameter& lParameter : kParameters) {
    TbParameterRepository::AddParameter(lParameter.mName, lParameter.mType, LONGLONG{0},
                                        lParameter.mMaximum, lParameter.mIdentifier,
                                        lParameter.mDefault);
  }
  mMissing = std::make_unique<TbDeviceExtension>(nullptr, 0xFFFFFFFFu);
}

// The link holds a callback that captures this object, so it has to be closed before the members
// go. The error that Disconnect returns for an unconnected device is ignored.
TbDevice::~TbDevice() { Disconnect(); }

TbConfig& TbDevice::GetConfig() { return mConfig; }

bool TbDevice::IsConnected() const { return mConnected; }

ULONG TbDevice::CheckConnected() const {
  if (!mConnected) return TB_DEVICE_FAIL("Device is not connected", TB_RESULT_NOT_CONNECTED);
  return TB_RESULT_OK;
}

// Up to the creation of the link, a refused entry returns at once with nothing to undo. From Open
// onwards the steps pass lResult along, and one block at the end tears down whatever was built.
ULONG TbDevice::Connect(const TbConfig& aConfig, ULONG aFlags) {
  if (mConnected) return TB_DEVICE_FAIL("Device is already connected", TB_RESULT_STATE_ERROR);
  if (!aConfig.IsDeviceSelected()) {
    return TB_DEVICE_FAIL("No device selected", TB_RESULT_NO_SELECTED_ITEM);
  }
  TbConfig::CopyConfig(aConfig, mConfig);
  ULONG lMode = 0;
  mConfig.GetAccessMode(&lMode);
  if (lMode != TbConfig::MODE_UDP && lMode != TbConfig::MODE_DRV &&
      lMode != TbConfig::MODE_FILTER) {
    return TB_DEVICE_FAIL("The access mode is not available on this platform",
                          TB_RESULT_NOT_SUPPORTED);
  }
  // What the dialogs refuse would connect and then time out every grab without a hint; a
  // connection for commands only sends no images.
  const ULONG lEntryPacketSize = TbGetParameterValue(mConfig, TbConfig::ID_PACKET_SIZE);
  // Yields the name of the refused field, or null when the values are acceptable. For a
  // commands-only connection the smallest stream packet size stands in for the entry's, so an odd
  // size there does not block it.
  if (const char* lField = tbconfig::RefusedConnectionField(
          TbGetParameterValue(mConfig, TbConfig::ID_ANSWER_TIMEOUT),
          (aFlags & FLAG_COMMAND_ONLY) != 0 ? TB_STREAM_MIN_PACKET_SIZE : lEntryPacketSize)) {
    return SetErrorInfo((std::string("Invalid ") + lField + " of the device entry").c_str(),
                        TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  }
  TbString lAddressText;
  mConfig.GetParameter(ULONG{TbConfig::ID_ADDRESS}, lAddressText);
  TbLinkSettings lSettings;
  try {
    UCHAR lOctets[4];
    // Failure is thrown here, unlike the result codes used elsewhere, so the catch below turns it
    // into the device's error record and a code.
    ResolveAddress(lAddressText.c_str_ascii(), lOctets);
    // Copies the octets in array order, so the bytes of the address lie in the same order in
    // memory on any host.
    std::memcpy(&lSettings.mDeviceAddress, lOctets, 4);
  } catch (const TbErrorInfo& aError) {
    return SetErrorInfo(aError);
  }
  if ((aFlags & FLAG_SET_IP_ON_CONNECT) != 0) {
    // The device takes the entry's address from a BOOTP answer to its MAC first.
    TbString lMac, lAdapter;
    mConfig.GetParameter(ULONG{TbConfig::ID_MAC_ADDRESS}, lMac);
    mConfig.GetParameter(ULONG{TbConfig::ID_ADAPTER_ID}, lAdapter);
    TbDeviceFinder lFinder;
    if (lFinder.SetIP(lMode, TbAdapterID(lAdapter), lMac, lAddressText, TbString(), TbString()) !=
        TB_RESULT_OK) {
      // Takes over the finder's error, since callers look for the reason in the device and the
      // finder is gone after the return.
      return SetErrorInfo(lFinder);
    }
  }
  // The entry's connection values become the device's parameters.
  const struct {
    ULONG mConfig, mDevice;
  } kCopies[] = {{TbConfig::ID_ANSWER_TIMEOUT, ID_ANSWER_TIMEOUT},
                 {TbConfig::ID_FIRST_PACKET_TIMEOUT, ID_FIRST_PACKET_TIMEOUT},
                 {TbConfig::ID_PACKET_TIMEOUT, ID_PACKET_TIMEOUT},
                 {TbConfig::ID_REQUEST_TIMEOUT, ID_REQUEST_TIMEOUT},
                 {TbConfig::ID_COMMAND_RETRY_COUNT, ID_COMMAND_RETRY_COUNT},
                 {TbConfig::ID_PACKET_SIZE, ID_PACKET_SIZE},
                 {TbConfig::ID_TRANSMISSION_MODE, ID_TRANSMISSION_MODE}};
  for (const auto& lCopy : kCopies) {
    // The first mConfig is the device's copy of the entry, the second the row's identifier. As
    // mConnected is still false, OnParameterSet sends nothing for these values.
    TbParameterRepository::SetParameter(lCopy.mDevice, TbGetParameterValue(mConfig, lCopy.mConfig),
                                        false);
  }
  TbParameterRepository::SetParameter(
      ULONG{ID_MULTICAST_MASTER}, TbGetParameterValue(mConfig, TbConfig::ID_MULTICAST_MASTER) != 0,
      false);
  // The mode and the master flag are fixed here for the life of the connection; OnParameterSet
  // does not update them when the parameters change later.
  mTransmissionMode = TbGetParameterValue(mConfig, TbConfig::ID_TRANSMISSION_MODE);
  mMaster = TbGetParameterValue(mConfig, TbConfig::ID_MULTICAST_MASTER) != 0;
  USHORT lEntryGroup = 0;
  if (mTransmissionMode == 1) {
    TbString lGroupText;
    mConfig.GetParameter(ULONG{TbConfig::ID_MULTICAST_ADDRESS}, lGroupText);
    // An empty address is allowed and leaves the group at 0. Only text that is present but
    // unreadable refuses the connection.
    if (!lGroupText.empty() && !TbReadMulticastGroup(lGroupText, lEntryGroup)) {
      return TB_DEVICE_FAIL("Invalid multicasting address", TB_RESULT_INVALID_ARGUMENT);
    }
  }
  // Read back from the device's parameters, not from the entry, because the two local ports exist
  // only there.
  lSettings.mAnswerTimeout = TbGetParameterValue(*this, ID_ANSWER_TIMEOUT);
  lSettings.mRetryCount = TbGetParameterValue(*this, ID_COMMAND_RETRY_COUNT);
  lSettings.mCommandPort = static_cast<USHORT>(TbGetParameterValue(*this, ID_PC_COMMAND_PORT));
  lSettings.mInterruptPort =
      static_cast<USHORT>(TbGetParameterValue(*this, ID_PC_INTERRUPT_PORT));

  // The driver modes reach the device through the entry's adapter, by address and MAC.
  TbString lAdapterText, lMacText;
  mConfig.GetParameter(ULONG{TbConfig::ID_ADAPTER_ID}, lAdapterText);
  mConfig.GetParameter(ULONG{TbConfig::ID_MAC_ADDRESS}, lMacText);
  lSettings.mAdapter = TbAdapterID(lAdapterText);
  const TbAdapterID lDeviceMac(lMacText);
  // The MAC is optional at this point: without a valid one the link is told so through
  // mHasDeviceMac rather than given a made-up address.
  if (lDeviceMac.IsValid()) {
    std::memcpy(lSettings.mDeviceMac, lDeviceMac.GetMAC(), 6);
    lSettings.mHasDeviceMac = true;
  }

  mDeviceAddress = lSettings.mDeviceAddress;
  mFlags = aFlags;
  // GrabNic takes the group at connect; a group that only the identify answer names makes the
  // link connect again once it is known.
  if (lMode == TbConfig::MODE_DRV && mTransmissionMode == 1 && (aFlags & FLAG_COMMAND_ONLY) == 0 &&
      !(mMaster && (aFlags & FLAG_MULTICAST_NO_DATA) != 0)) {
    // Not set for the other modes, for commands only, or for a master that asked for no data, as
    // none of these takes the group's stream through this link.
    lSettings.mGroup = lEntryGroup;
  }
  if (lMode == TbConfig::MODE_DRV) {
    mLink = std::make_unique<TbDriverLink>();
  } else if (lMode == TbConfig::MODE_FILTER) {
    mLink = std::make_unique<TbFilterLink>();
  } else {
    mLink = std::make_unique<TbUdpLink>();
  }
  // The callback captures this object, so the link must not outlive the device. The device is also
  // passed in as the place for the link's errors.
  ULONG lResult = mLink->Open(
      lSettings,
      [this](USHORT aSource, ULONG aStatus, ULONG aTime) { OnInterrupt(aSource, aStatus, aTime); },
      *this);
  // Each step runs only if the ones before it succeeded. Identify comes first because it sets the
  // module type, the channel count and the identified group; Describe may then replace the channel
  // count and adds the capabilities and blocks.
  if (lResult == TB_RESULT_OK) lResult = Identify();
  if (lResult == TB_RESULT_OK) lResult = Describe();
  if (lResult == TB_RESULT_OK) lResult = TakeSerialStreams();
  if (lResult == TB_RESULT_OK) lResult = StartMulticast(lEntryGroup);
  if (lResult == TB_RESULT_OK && ReceivesGroup() && (aFlags & FLAG_COMMAND_ONLY) == 0) {
    lResult = mLink->ReceiveGroup(mGroup, *this);
    // The filter takes the group's frames as it takes the device's others (they come from the
    // device's address and data ports); the stack's membership lets them onto the adapter.
    if (lResult == TB_RESULT_OK && lMode == TbConfig::MODE_FILTER) lResult = JoinGroup(0);
  }
  const ULONG lPacketSize = TbGetParameterValue(*this, ID_PACKET_SIZE);
  // A slave's stream is the master's: it took the device's packet size instead.
  const bool lSlave = mTransmissionMode == 1 && !mMaster;
  // A packet size of 0 is not sent, which leaves the device's own setting in place.
  if (lResult == TB_RESULT_OK && (aFlags & FLAG_COMMAND_ONLY) == 0 && lPacketSize != 0 && !lSlave) {
    // WriteRegister goes through CheckConnected, so the flag must be set before the write. If the
    // write fails, the block below takes it back.
    mConnected = true;
    lResult = WriteRegister(REGISTER_PACKET_SIZE, lPacketSize);
  }
  if (lResult != TB_RESULT_OK) {
    mConnected = false;
    // Lets go of the device when the failure came after the take; keeps the error's text.
    TbErrorInfo lError;
    GetErrorInfo(&lError);
    // Comes before the link is closed, in the same order as in Disconnect.
    StopMulticast();
    SetErrorInfo(lError);
    mLink->Close();
    mLink.reset();
    mExtensions.clear();
    return lResult;
  }
  mI2CRegister.clear();
  mConnected = true;
  mStatusChanged = true;
  return TB_RESULT_OK;
}

// Also accepts a link without a finished connection, so a partly built state can be taken down.
// After a successful call both are gone, and a second call reports TB_RESULT_NOT_CONNECTED.
ULONG TbDevice::Disconnect() {
  if (!mConnected && !mLink) return TB_DEVICE_FAIL("Device is not connected", TB_RESULT_NOT_CONNECTED);
  // The link's worker talks through the connection: it ends first.
  CloseSystemLink();
  if (mConnected) mStatusChanged = true;
  mConnected = false;
  {
    // DataChannel creates channels and AbortReceiveData uses them under this same lock. It is
    // released before the link is closed.
    std::lock_guard<std::mutex> lGuard(mChannelLock);
    mChannels.clear();  // pending receives end with 1
  }
  StopMulticast();
  // The channels were opened by this link, so they are destroyed above before it is closed and
  // released.
  if (mLink) mLink->Close();
  mLink.reset();
  mExtensions.clear();
  mCapabilities = 0;
  mSystemSerialPort = false;
  return TB_RESULT_OK;
}

// Sends one action and unpacks its answer: header, a 32-bit result word, then the payload. With 12
// bytes after the header, the first 4 are the result and the caller gets 8. Pass null for
// aAnswerPayload when only the result matters.
ULONG TbDevice::Action(USHORT aAction, const UCHAR* aPayload, ULONG aSize,
                       std::vector<UCHAR>* aAnswerPayload, ULONG aAttempts) {
  // Tests the link and not mConnected, because Describe uses this during Connect, before the
  // device counts as connected.
  if (!mLink) return TB_DEVICE_FAIL("Device is not connected", TB_RESULT_NOT_CONNECTED);
  std::vector<UCHAR> lRequest =
      CommandPacket(TB_CMD_ACTION, aAction, static_cast<USHORT>(aSize), aPayload, aSize);
  std::vector<UCHAR> lAnswer;
  ULONG lResult = mLink->Command(lRequest, lAnswer, *this, aAttempts);
  if (lResult != TB_RESULT_OK) return lResult;
  Hdr_Command lHeader;
  // The answer must name the same action and be long enough for the result word, or the read below
  // would run past its end.
  if (!TbReadCommandHeader(lAnswer.data(), static_cast<ULONG>(lAnswer.size()), lHeader) ||
      lHeader.GetAction() != aAction || lAnswer.size() < Hdr_Command::SIZE + 4) {
    return TB_DEVICE_FAIL("Invalid answer from the device", TB_RESULT_DEVICE_ERROR);
  }
  const ULONG lDeviceResult = TbGetLE32(lAnswer.data() + Hdr_Command::SIZE);
  if (lDeviceResult != TB_RESULT_OK) {
    // The device's own code is passed on as the result, so callers can tell a refusal from a bad
    // or missing answer.
    return TB_DEVICE_FAIL("The device refused the request", lDeviceResult);
  }
  if (aAnswerPayload != nullptr) {
    aAnswerPayload->assign(lAnswer.begin() + Hdr_Command::SIZE + 4, lAnswer.end());
  }
  return TB_RESULT_OK;
}

// Sends the command itself instead of using Action, because this answer has fixed offsets and no
// leading result word is taken from it.
ULONG TbDevice::Identify() {
  std::vector<UCHAR> lRequest = CommandPacket(TB_CMD_ACTION, TB_ACTION_IDENTIFY, 0, nullptr, 0);
  std::vector<UCHAR> lAnswer;
  const ULONG lResult = mLink->Command(lRequest, lAnswer, *this);
  if (lResult != TB_RESULT_OK) return lResult;
  Hdr_Command lHeader;
  // The size check covers every offset read below, the highest being 28.
  if (!TbReadCommandHeader(lAnswer.data(), static_cast<ULONG>(lAnswer.size()), lHeader) ||
      lHeader.GetAction() != TB_ACTION_IDENTIFY || lAnswer.size() < kIdentifySize) {
    return TB_DEVICE_FAIL("Invalid answer from the device", TB_RESULT_DEVICE_ERROR);
  }
  std::memcpy(mIdentity, lAnswer.data() + kIdentifyDevice, 4);
  std::memcpy(mMac, lAnswer.data() + kIdentifyMac, 6);
  TbParameterRepository::SetParameter(ULONG{ID_MODULE_TYPE}, mIdentity[1], false);
  // Turns the stored value into a count: 0 gives 1 channel and 3 gives 4.
  TbParameterRepository::SetParameter(ULONG{ID_CHANNEL_COUNT},
                                      static_cast<USHORT>(lAnswer[kIdentifyChannels] + 1), false);
  // Low byte first: 0x34 followed by 0x12 gives group 0x1234.
  mIdentifiedGroup = static_cast<USHORT>(lAnswer[kIdentifyGroup] | (lAnswer[kIdentifyGroup + 1] << 8));
  return TB_RESULT_OK;
}

ULONG TbDevice::Describe() {
  std::vector<UCHAR> lPayload;
  // Blocks and capabilities of an earlier description go first, so a device that stays silent ends
  // up with none.
  mExtensions.clear();
  mCapabilities = 0;
  // A plain engine does not know the action and stays silent: one attempt.
  ULONG lResult = Action(TB_ACTION_DESCRIBE, nullptr, 0, &lPayload, 1);
  if (lResult == TB_RESULT_TIMEOUT) {
    // The silent device is a normal case, so the time-out's error must not remain in the record of
    // a successful connect.
    ClearErrorInfo();
    return TB_RESULT_OK;
  }
  if (lResult != TB_RESULT_OK) return lResult;
  tbprotocol::Description lDescription;
  if (!tbprotocol::ReadDescription(lPayload.data(), static_cast<ULONG>(lPayload.size()),
                                   lDescription)) {
    return TB_DEVICE_FAIL("Invalid answer from the device", TB_RESULT_DEVICE_ERROR);
  }
  mCapabilities = lDescription.mCapabilities;
  // The parameter is one byte wide and takes only the low 8 bits, for example 0xA3 from 0x1A3.
  // Code that tests capabilities uses mCapabilities, which keeps the full value.
  TbParameterRepository::SetParameter(ULONG{ID_CAPABILITIES},
                                      static_cast<UCHAR>(mCapabilities & 0xFF), false);
  TbParameterRepository::SetParameter(ULONG{ID_CHANNEL_COUNT}, lDescription.mChannelCount,
                                      false);
  for (ULONG lType : lDescription.mBlockTypes) {
    // A type listed twice gets a single block, since GetExtension could only ever find the first.
    if (!HasExtension(lType)) mExtensions.push_back(std::make_unique<TbDeviceExtension>(this, lType));
  }
  return TB_RESULT_OK;
}

ULONG TbDevice::Reset() {
  ULONG lResult = CheckConnected();
  if (lResult != TB_RESULT_OK) return lResult;
  std::vector<UCHAR> lRequest =
      CommandPacket(TB_CMD_ACTION, TB_ACTION_MODULE_RESET, 0, nullptr, 0);
  std::vector<UCHAR> lAnswer;
  lResult = mLink->Command(lRequest, lAnswer, *this);
  if (lResult != TB_RESULT_OK) return lResult;
  // Answers queued before the reset no longer belong to anything, so they are dropped, but only
  // once the command has succeeded.
  std::lock_guard<std::recursive_mutex> lGuard(mPortLock);
  for (SerialPort& lPort : mSerial) lPort.mQueue.clear();
  return TB_RESULT_OK;
}

ULONG TbDevice::ResetModule() { return Reset(); }

ULONG TbDevice::ResetLink() {
  ULONG lResult = CheckConnected();
  if (lResult != TB_RESULT_OK) return lResult;
  for (ULONG lPort = PORT_SERIAL_1; lPort <= PORT_SERIAL_2; ++lPort) {
    // Ports the device does not report are skipped, so a device without serial ports succeeds
    // without any reset. The first failing port ends the loop.
    if ((mCapabilities & (lPort == 1 ? TB_CAPABILITY_SERIAL_1 : TB_CAPABILITY_SERIAL_2)) == 0) {
      continue;
    }
    lResult = ResetAnswerQueue(lPort);
    if (lResult != TB_RESULT_OK) return lResult;
  }
  return TB_RESULT_OK;
}

// Answers from what Identify stored, without a command to the device. Null pointers are skipped,
// so a caller can ask for single values.
ULONG TbDevice::GetDeviceInfo(UCHAR* aDeviceId, UCHAR* aModuleId, UCHAR* aSubId, UCHAR* aVendor,
                              UCHAR* aMac0, UCHAR* aMac1, UCHAR* aMac2, UCHAR* aMac3,
                              UCHAR* aMac4, UCHAR* aMac5) {
  const ULONG lResult = GetId(aDeviceId, aModuleId, aSubId, aVendor);
  if (lResult != TB_RESULT_OK) return lResult;
  UCHAR* lMac[6] = {aMac0, aMac1, aMac2, aMac3, aMac4, aMac5};
  for (int i = 0; i < 6; ++i) {
    if (lMac[i] != nullptr) *lMac[i] = mMac[i];
  }
  return TB_RESULT_OK;
}

ULONG TbDevice::GetId(UCHAR* aDeviceId, UCHAR* aModuleId, UCHAR* aSubId, UCHAR* aVendor) {
  const ULONG lResult = CheckConnected();
  if (lResult != TB_RESULT_OK) return lResult;
  UCHAR* lOut[4] = {aDeviceId, aModuleId, aSubId, aVendor};
  for (int i = 0; i < 4; ++i) {
    if (lOut[i] != nullptr) *lOut[i] = mIdentity[i];
  }
  return TB_RESULT_OK;
}

// The registers are read one after the other, 4 bytes apart: from 0x100 the third one is at 0x108.
// On a failure the values already read stay in aValues and the rest are left untouched. With a
// count of 0 only the connection is checked.
ULONG TbDevice::ReadRegisters(ULONG aFirst, ULONG* aValues, USHORT aCount, ULONG) {
  TB_COM_ASSERT(aValues != 0 || aCount == 0);
  ULONG lResult = CheckConnected();
  for (USHORT i = 0; lResult == TB_RESULT_OK && i < aCount; ++i) {
    // A read command repeats one address: one command per register.
    std::vector<UCHAR> lRequest = CommandPacket(TB_CMD_REGISTER_READ, aFirst + 4u * i, 4, nullptr, 0);
    std::vector<UCHAR> lAnswer;
    lResult = mLink->Command(lRequest, lAnswer, *this);
    if (lResult != TB_RESULT_OK) break;
    if (lAnswer.size() < Hdr_Command::SIZE + 4) {
      return TB_DEVICE_FAIL("Invalid answer from the device", TB_RESULT_DEVICE_ERROR);
    }
    aValues[i] = TbGetLE32(lAnswer.data() + Hdr_Command::SIZE);
  }
  return lResult;
}

ULONG TbDevice::WriteRegister(ULONG aAddress, ULONG aValue, ULONG) {
  ULONG lResult = CheckConnected();
  if (lResult != TB_RESULT_OK) return lResult;
  UCHAR lValue[4];
  TbPutLE32(lValue, aValue);
  std::vector<UCHAR> lRequest = CommandPacket(TB_CMD_REGISTER_WRITE, aAddress, 4, lValue, 4);
  std::vector<UCHAR> lAnswer;
  lResult = mLink->Command(lRequest, lAnswer, *this);
  // A device with a master refuses a slave's write to a stream register with a result word.
  if (lResult == TB_RESULT_OK && lAnswer.size() >= Hdr_Command::SIZE + 4 &&
      TbGetLE16(lAnswer.data() + Hdr_Command::OFFSET_LENGTH) == 4 &&
      TbGetLE32(lAnswer.data() + Hdr_Command::SIZE) != TB_RESULT_OK) {
    return TB_DEVICE_FAIL("The device has a master: only it changes the stream",
                          TB_RESULT_STATE_ERROR);
  }
  return lResult;
}

// Carries a parameter change to the link, the device or the open channels. Without a connection it
// accepts the value and sends nothing; parameters not listed below need no action either.
ULONG TbDevice::OnParameterSet(ULONG, ULONG aIdentifier, const TbString&, bool aNotifyOnly,
                               const TbString&, LONGLONG aValue, double) {
  if (aNotifyOnly || !mConnected || !mLink) return TB_RESULT_OK;
  const ULONG lValue = static_cast<ULONG>(aValue);
  switch (aIdentifier) {
    case ID_ANSWER_TIMEOUT:
      // SetTimeouts takes both values together: the changed one comes from the argument, the other
      // from the repository.
      mLink->SetTimeouts(lValue, TbGetParameterValue(*this, ID_COMMAND_RETRY_COUNT));
      return TB_RESULT_OK;
    case ID_COMMAND_RETRY_COUNT:
      mLink->SetTimeouts(TbGetParameterValue(*this, ID_ANSWER_TIMEOUT), lValue);
      return TB_RESULT_OK;
    case ID_PACKET_SIZE: {
      // The device is asked first. If it refuses, the open channels keep their old size, so both
      // sides still agree. Channels opened later read the size from the parameter.
      const ULONG lResult = WriteRegister(REGISTER_PACKET_SIZE, lValue);
      if (lResult != TB_RESULT_OK) return lResult;
      std::lock_guard<std::mutex> lGuard(mChannelLock);
      for (const auto& lChannel : mChannels) {
        if (lChannel) lChannel->SetPacketSize(lValue);
      }
      return TB_RESULT_OK;
    }
    case ID_DATA_GENERATOR: {
      ULONG lRegister = 0;
      ULONG lResult = ReadRegisters(REGISTER_IMAGE_GENERATOR, &lRegister, 1);
      if (lResult != TB_RESULT_OK) return lResult;
      // Changes bit 0 only and keeps the others, which is why the register is read first: 0x6
      // becomes 0x7 when switched on and 0x6 again when switched off.
      lRegister = aValue != 0 ? (lRegister | 1u) : (lRegister & ~1u);
      return WriteRegister(REGISTER_IMAGE_GENERATOR, lRegister);
    }
    default:
      return TB_RESULT_OK;
  }
}

// Holds one callback at a time; a new one replaces the old, and null removes it together with its
// context.
ULONG TbDevice::RegisterCallback2(ULONG aId, TbDeviceCallback aCallback, void* aContext) {
  if (aId != CB_ON_INTERRUPT_GPIO) {
    return TB_DEVICE_FAIL("Invalid callback identifier", TB_RESULT_INVALID_ARGUMENT);
  }
  std::lock_guard<std::mutex> lGuard(mCallbackLock);
  mGpioCallback = aCallback;
  mGpioContext = aCallback != nullptr ? aContext : nullptr;
  return TB_RESULT_OK;
}

void TbDevice::OnInterrupt(USHORT aSource, ULONG aStatus, ULONG aTime) {
  if (aSource != TB_IRQ_SOURCE_GPIO) return;
  TbDeviceCallback lCallback = nullptr;
  void* lContext = nullptr;
  {
    // Function and context are copied as a pair under the lock and called after its release, so
    // the callback may itself call RegisterCallback2 without a deadlock. A call already copied can
    // still run after a removal, so the context must live long enough for it.
    std::lock_guard<std::mutex> lGuard(mCallbackLock);
    lCallback = mGpioCallback;
    lContext = mGpioContext;
  }
  // The time goes before the status here, the reverse of this method's own parameters.
  if (lCallback != nullptr) lCallback(lContext, CB_ON_INTERRUPT_GPIO, aTime, aStatus);
}

// Packs the address, name, configuration and state into one flash save action, whose result word
// decides the outcome.
ULONG TbDevice::SaveConfiguration(ULONG aAddress, const TbString& aName, ULONG aConfiguration,
                                  ULONG aState) {
  ULONG lResult = CheckConnected();
  if (lResult != TB_RESULT_OK) return lResult;
  if (!SupportsStaticConfiguration()) {
    return TB_DEVICE_FAIL("The device has no static configuration", TB_RESULT_NOT_SUPPORTED);
  }
  // A name of exactly TB_PROTOCOL_NAME_SIZE characters still fits; the check keeps the copy below
  // within mName.
  if (aName.size() > TB_PROTOCOL_NAME_SIZE) {
    return TB_DEVICE_FAIL("The device name is too long", TB_RESULT_ARGUMENT_TOO_LONG);
  }
  tbprotocol::FlashSave lSave;
  lSave.mAddress = aAddress;
  std::memcpy(lSave.mName, aName.c_str_ascii(), aName.size());
  lSave.mConfiguration = aConfiguration;
  lSave.mState = aState;
  UCHAR lPayload[64];
  const ULONG lSize = tbprotocol::WriteFlashSave(lPayload, sizeof(lPayload), lSave);
  return Action(TB_ACTION_FLASH_SAVE, lPayload, lSize, nullptr);
}

// Also false without a connection, whatever capabilities are stored.
bool TbDevice::SupportsStaticConfiguration() const {
  return mConnected && (mCapabilities & TB_CAPABILITY_FLASH) != 0;
}

bool TbDevice::HasExtension(ULONG aType) const {
  for (const auto& lBlock : mExtensions) {
    if (lBlock->GetType() == aType) return true;
  }
  return false;
}

TbDeviceExtension& TbDevice::GetExtension(ULONG aType) {
  for (const auto& lBlock : mExtensions) {
    if (lBlock->GetType() == aType) return *lBlock;
  }
  return *mMissing;
}

ULONG TbDevice::GetExtensionCount() const { return static_cast<ULONG>(mExtensions.size()); }

TbDeviceExtension& TbDevice::GetExtensionByIndex(ULONG aIndex) {
  return aIndex < mExtensions.size() ? *mExtensions[aIndex] : *mMissing;
}

// Counts types without a gap from aBase upwards: with aBase, aBase + 1 and aBase + 3 present the
// result is 2. FAMILY_SIZE caps it, so that the count does not run into the next family.
ULONG TbDevice::GetExtensionCountByType(ULONG aBase) const {
  ULONG lCount = 0;
  while (lCount < TbDeviceExtension::FAMILY_SIZE && HasExtension(aBase + lCount)) ++lCount;
  return lCount;
}

// Copies the block's error into the device's record and returns its code, so callers need to look
// at the device only.
ULONG TbDevice::BlockFailure(const TbDeviceExtension& aBlock) {
  SetErrorInfo(aBlock);
  return GetErrorInfo(nullptr);
}
