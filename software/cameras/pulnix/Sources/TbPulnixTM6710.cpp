// The TM-6710CL: registration, limits, constructor, commands, setters and the update.
#include "TbPulnixTM6710.h"

#include <cstdio>
#include <string>
#include <vector>

#include "TbAnswerReader.h"
#include "TbAnswerScan.h"
#include "TbModelCreator.h"
#include "TbDevice.h"
#include "TbErrorInfo.h"
#include "TbGrabber.h"
#include "TbPulnixKeys.h"
#include "TbPulnixScan.h"
#include "TbPulnixLimits.h"
#include "TbPulnixVendor.h"
#include "TbResultCodes.h"
#include "Win32Clock.h"
#include "Win32Error.h"

namespace {

// Pause in milliseconds both before a command goes out and before its answer is first looked for.
constexpr DWORD SETTLE_MS = 25;
// How long the acknowledgement and the configuration reply may take, from the first look.
constexpr DWORD ANSWER_WAIT_MS = 450;
constexpr UCHAR ACK = 0x06;
// Size of the payload buffer in ReadCamera; ReadConfig adds a few bytes to it for the raw reply.
constexpr ULONG CONFIG_CAPACITY = 1024;
// Twice the sensor's limits, 2 * 640 and 2 * 639, for the doubled lines that InternalUpdate hands
// to the grabber.
constexpr USHORT GRABBER_MAX_SIZE_X = 1280;
constexpr USHORT GRABBER_MAX_OFFSET_X = 1278;

// Static initialization registers the model name together with a function that builds the camera.
// The limits are produced afresh for each camera, so the temporary changes in InternalUpdate
// affect that one object only.
const TbModelCreator<> sTM6710Creator("Pulnix TM-6710CL", PULNIX_VENDOR_NAME, [](TbGrabber* aGrabber) {
  const TbCameraLimits lLimits = PulnixTM6710Limits();
  return new (__FILE__, __LINE__) TbPulnixTM6710(aGrabber, lLimits);
});

}  // namespace

// Starts from the common area-camera limits and overrides what differs; fields not named here keep
// the common values.
TbCameraLimits PulnixTM6710Limits() {
  TbCameraLimits lLimits = PulnixAreaLimits();
  lLimits.mMinSizeX = 1;
  lLimits.mMaxSizeX = 640;
  lLimits.mMinSizeY = 1;
  lLimits.mMaxSizeY = 480;
  // The largest offset is one less than the size, so that at least one pixel remains.
  lLimits.mMaxOffsetX = 639;
  lLimits.mMaxOffsetY = 479;
  lLimits.mMaxDecimationX = 2;
  lLimits.mMaxDecimationY = 2;
  // Minimum and maximum are equal, which fixes the number of taps at two.
  lLimits.mMinTapQuantity = 2;
  lLimits.mMaxTapQuantity = 2;
  lLimits.mMaxBlackLevel = 255;
  // Also the upper bound of the channel loop in LocalUpdate, which sends both a gain and an offset
  // for each channel.
  lLimits.mGainQuantity = 3;
  lLimits.mMinGain = 0;
  // 255 is the largest value that fits the two hexadecimal digits SendChannel sends.
  lLimits.mMaxGain = 255;
  lLimits.mMinOffset = 0;
  lLimits.mMaxOffset = 255;
  lLimits.mMinExposureTime = 1;
  lLimits.mMaxExposureTime = 2;
  lLimits.mMaxFrameRate = 1.0;
  // Drops the inherited pixel types, leaving the one added below. The constructor selects the same
  // code, so the two must agree.
  lLimits.ClearPixelTypes();
  lLimits.AddPixelTypeInfo(TbString("Grayscale 8, 2 taps"), 0x10010001, 2);
  return lLimits;
}

TbPulnixTM6710::TbPulnixTM6710(TbGrabber* aGrabber, const TbCameraLimits& aLimits)
    : TbCameraLink(aGrabber, aLimits, false, true, 1, true, false, true, false, true, false, true, false, true,
                   false, true, false, 0, true, 0, true),
      mAsyncShutterMode(false),
      mShutterValue(0),
      mHalfClock(false),
      mScanMode(SCAN_NORMAL),
      mAsyncSyncOut(false) {
  // If the base class has already recorded an error, the object is left as it is and the camera is
  // not contacted.
  if (GetErrorInfo(nullptr) != TB_RESULT_OK) return;
  AddParameter(sKeyAsyncShutter, TB_PARAMETER_BOOL, DEFAULT_AUTOMATIC_ID, TbString());
  AddParameter(sKeyShutterValue, TB_PARAMETER_UCHAR, DEFAULT_AUTOMATIC_ID, TbString());
  AddParameter(sKeyHalfClock, TB_PARAMETER_BOOL, DEFAULT_AUTOMATIC_ID, TbString());
  AddParameter(sKeyScanMode, TB_PARAMETER_UCHAR, DEFAULT_AUTOMATIC_ID, TbString());
  AddParameter(sKeyAsyncSyncOut, TB_PARAMETER_BOOL, DEFAULT_AUTOMATIC_ID, TbString());
  // Gives the image geometry and format fixed starting values; the configuration read afterwards
  // covers gains, offsets, shutter, clock and scan settings, but not these.
  SetOffsetX(0);
  SetOffsetY(0);
  SetSizeX(640);
  SetSizeY(480);
  SetPixelType(0x10010001);
  SetImageType(1);
  SetTapQuantity(2);
  // A multicast slave never opens the dialogue with the camera, so it ends here with the error
  // state cleared.
  if (GetGrabber().IsMulticastSlave()) {
    ClearErrorInfo();
    return;
  }
  // The port must be configured before ReadCamera sends its first command through it.
  GetGrabber().GetDevice().ConfigPort(tbpulnix::PORT, tbpulnix::PORT_SETTINGS);
  if (ReadCamera() != TB_RESULT_OK) return;
  // Reached only after a complete reading. It lets LocalUpdate skip partial updates, since the
  // stored values and the camera's are then the same.
  mCameraMatches = true;
  ClearErrorInfo();
}

TbPulnixTM6710::~TbPulnixTM6710() = default;

// The configuration as the camera reports it; the first failure ends the reading with its
// error left recorded.
ULONG TbPulnixTM6710::ReadCamera() {
  char lPayload[CONFIG_CAPACITY];
  // Passed in as the buffer's capacity and returned as the length of the payload.
  ULONG lSize = sizeof lPayload;
  ULONG lResult = ReadConfig(lPayload, lSize);
  if (lResult != TB_RESULT_OK) return lResult;
  std::vector<LONG> lNumbers;
  std::string lPattern;
  // The payload is a run of two-digit hexadecimal numbers, so the pattern repeats once per number.
  // Indexes up to 9 are used below, which requires CONFIG_NUMBERS to be at least 10.
  for (ULONG lNumber = 0; lNumber < CONFIG_NUMBERS; ++lNumber) lPattern += "%02X";
  // The length is given explicitly because ReadConfig does not terminate the payload with a zero.
  if (!tbcamlib::ScanAnswer(std::string(lPayload, lSize), lPattern.c_str(), lNumbers)) {
    return SetErrorInfo("Invalid response from camera in ReadConfig", TB_RESULT_NETWORK_ERROR, __FILE__, __LINE__, 0);
  }
  // Pairs each channel with its position in the reply. The base class's setters are called by
  // name, since this class's own would send the values straight back to the camera.
  const std::pair<USHORT, size_t> lGains[] = {{sMainGain, 0}, {sChannelAGain, 1}, {sChannelBGain, 2}};
  for (const auto& lGain : lGains) {
    if ((lResult = TbCameraInterface::SetGain(lGain.first, lNumbers[lGain.second])) != TB_RESULT_OK) return lResult;
  }
  const std::pair<USHORT, size_t> lOffsets[] = {{sChannelAOffset, 3}, {sChannelBOffset, 4}, {sVTopOffset, 6}};
  for (const auto& lOffset : lOffsets) {
    if ((lResult = TbCameraInterface::SetOffset(lOffset.first, lNumbers[lOffset.second])) != TB_RESULT_OK) {
      return lResult;
    }
  }
  // One byte carries four settings. For example, 0xA3 is 1010 0011 in binary: bits 0, 1 and 5
  // switch on half clock, sync output and asynchronous shutter, and the top two bits, 10, give
  // scan mode 2.
  const LONG lFlags = lNumbers[8];
  mHalfClock = (lFlags & 0x01) != 0;
  mAsyncSyncOut = (lFlags & 0x02) != 0;
  mAsyncShutterMode = (lFlags & 0x20) != 0;
  mScanMode = static_cast<ScanMode>((lFlags >> 6) & 0x03);
  // As the camera holds it, also above 9.
  mShutterValue = static_cast<UCHAR>(lNumbers[9]);
  return TB_RESULT_OK;
}

// Sends one command and waits for its three-byte answer: a colon, the result byte and a carriage
// return. aOperation is used only in the error text.
ULONG TbPulnixTM6710::ExecuteCommand(const char* aCommand, UINT aSize, const char* aOperation) const {
  if (aCommand == nullptr || aSize == 0 || aOperation == nullptr) {
    return SetErrorInfo("Invalid camera command", TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  }
  TbDevice& lDevice = GetGrabber().GetDevice();
  // Once the camera counts as silent, a command ends with a timeout before the port is touched,
  // which spares a series of commands the full wait for each one.
  if (mSilence.IsSilent()) return tbcamlib::CopyDeviceError(*this, lDevice, TB_RESULT_TIMEOUT);
  // Discards bytes left from an earlier exchange, which could otherwise be taken for the answer to
  // this command.
  if (lDevice.ResetAnswerQueue(tbpulnix::PORT) != TB_RESULT_OK) return SetErrorInfo(lDevice);
  Sleep(SETTLE_MS);
  if (lDevice.SendCommand(tbpulnix::PORT, aCommand, aSize, 0) != TB_RESULT_OK) return SetErrorInfo(lDevice);
  UCHAR lAnswer[3] = {};
  UINT lReceived = 0;
  Sleep(SETTLE_MS);
  const ULONG lResult = tbcamlib::ReceiveJoined(lDevice, tbpulnix::PORT, lAnswer, 3, lReceived, ANSWER_WAIT_MS);
  // Only a timeout counts as silence; other device errors do not affect how later commands are
  // treated.
  if (lResult == TB_RESULT_TIMEOUT) mSilence.NoteNoAnswer();
  if (lResult != TB_RESULT_OK) return tbcamlib::CopyDeviceError(*this, lDevice, lResult);
  // A well-formed answer with any byte other than ACK is reported as a refusal, while a wrong
  // length or frame is reported as an invalid response.
  if (lReceived == 3 && lAnswer[0] == ':' && lAnswer[2] == '\r') {
    if (lAnswer[1] == ACK) return TB_RESULT_OK;
    const std::string lText = std::string("NACK from camera in ") + aOperation;
    return SetErrorInfo(lText.c_str(), TB_RESULT_NETWORK_ERROR, __FILE__, __LINE__, 0);
  }
  const std::string lText = std::string("Invalid Response from camera in ") + aOperation;
  return SetErrorInfo(lText.c_str(), TB_RESULT_NETWORK_ERROR, __FILE__, __LINE__, 0);
}

ULONG TbPulnixTM6710::SendNumber(const char* aPrefix, ULONG aValue, bool aHex, const char* aOperation) const {
  // Large enough for the longest case: a three-character prefix, ten decimal digits, the carriage
  // return and the closing zero take 15 bytes.
  char lCommand[16];
  const int lLength = aHex ? std::snprintf(lCommand, sizeof lCommand, "%s%02X\r", aPrefix, static_cast<unsigned>(aValue))
                           : std::snprintf(lCommand, sizeof lCommand, "%s%u\r", aPrefix, static_cast<unsigned>(aValue));
  // snprintf returns the length without the closing zero, so the zero is not sent.
  return ExecuteCommand(lCommand, static_cast<UINT>(lLength), aOperation);
}

// Requests the configuration and copies out its payload without a closing zero. aResponseSize is
// the capacity on entry and the payload length on success; on failure it is left unchanged.
ULONG TbPulnixTM6710::ReadConfig(char* aResponse, ULONG& aResponseSize) const {
  if (aResponse == nullptr) {
    return SetErrorInfo("No configuration buffer", TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  }
  TbDevice& lDevice = GetGrabber().GetDevice();
  if (lDevice.ResetAnswerQueue(tbpulnix::PORT) != TB_RESULT_OK) return SetErrorInfo(lDevice);
  Sleep(SETTLE_MS);
  if (lDevice.SendCommand(tbpulnix::PORT, ":RR\r", 4, 0) != TB_RESULT_OK) return SetErrorInfo(lDevice);
  Sleep(SETTLE_MS);
  // Somewhat larger than the payload capacity, because the raw reply holds more than the payload
  // that ParseConfigReply takes from it.
  char lReply[CONFIG_CAPACITY + 5];
  const tbcamlib::AnswerResult lAnswer =
      tbcamlib::ReadAnswerWithin(lDevice, tbpulnix::PORT, reinterpret_cast<UCHAR*>(lReply), sizeof lReply,
                                 tbcamlib::TerminatedBy("\r"), ANSWER_WAIT_MS);
  // The device's own failure is tested first so that its error is passed on instead of a message
  // about the reply's format.
  if (lAnswer.mEnd == tbcamlib::AnswerEnd::DeviceFailed) return SetErrorInfo(lDevice);
  std::string lPayload;
  if (lAnswer.mEnd == tbcamlib::AnswerEnd::Overlong) {
    return SetErrorInfo("Configuration reply too long in ReadConfig", TB_RESULT_NETWORK_ERROR, __FILE__, __LINE__, 0);
  }
  if (!lAnswer.IsWhole() || !tbpulnix::ParseConfigReply(lReply, lAnswer.mSize, lPayload)) {
    return SetErrorInfo("Invalid Response from camera in ReadConfig", TB_RESULT_NETWORK_ERROR, __FILE__, __LINE__, 0);
  }
  // The raw buffer can hold a payload larger than the caller's, so the size is checked again
  // before copying.
  if (lPayload.size() > aResponseSize) {
    return SetErrorInfo("Configuration reply too long in ReadConfig", TB_RESULT_NETWORK_ERROR, __FILE__, __LINE__, 0);
  }
  lPayload.copy(aResponse, lPayload.size());
  aResponseSize = static_cast<ULONG>(lPayload.size());
  return TB_RESULT_OK;
}

// Stores the channel's new value (its range checked), sends it and puts the old value back
// when the camera did not take it.
ULONG TbPulnixTM6710::SendChannel(bool aGain, USHORT aChannel, SHORT aValue) {
  SHORT lOld = 0;
  // The old value has to be fetched before the new one is stored. If there was none to read, a
  // later failure has nothing to restore.
  const bool lHadOld = (aGain ? GetGain(aChannel, lOld) : GetOffset(aChannel, lOld)) == TB_RESULT_OK;
  ULONG lResult = aGain ? TbCameraInterface::SetGain(aChannel, aValue) : TbCameraInterface::SetOffset(aChannel, aValue);
  // A value out of range is not sent. Channel 0 and channels above 3 have no command, so for them
  // the base class's result is final; the test also guards the table index below.
  if (lResult != TB_RESULT_OK || aChannel == 0 || aChannel > 3) return lResult;
  static const char* const sGainCommands[] = {":GM", ":GA", ":GB"};
  static const char* const sOffsetCommands[] = {":VA", ":VB", ":VT"};
  // Channel numbers start at 1 and the tables at 0. SetGain(2, 10) picks ":GA" and sends ":GA0A"
  // followed by a carriage return.
  const char* lPrefix = aGain ? sGainCommands[aChannel - 1] : sOffsetCommands[aChannel - 1];
  lResult = SendNumber(lPrefix, static_cast<UCHAR>(aValue), true, aGain ? "SetGain" : "SetOffset");
  if (lResult != TB_RESULT_OK && lHadOld) {
    if (aGain) {
      // Restored through the base class, so the old value is stored without another command.
      TbCameraInterface::SetGain(aChannel, lOld);
    } else {
      TbCameraInterface::SetOffset(aChannel, lOld);
    }
  }
  return lResult;
}

ULONG TbPulnixTM6710::SetGain(USHORT aChannel, SHORT aValue) { return SendChannel(true, aChannel, aValue); }
ULONG TbPulnixTM6710::SetOffset(USHORT aChannel, SHORT aValue) { return SendChannel(false, aChannel, aValue); }

ULONG TbPulnixTM6710::SetAsyncShutterMode(bool aValue) {
  // The camera takes mode and shutter value in a single command: the prefix selects the mode and
  // the number is the value. Changing the mode therefore repeats the current value; switching on
  // with value 5 sends ":SA5".
  const ULONG lResult = SendNumber(aValue ? ":SA" : ":SM", mShutterValue, false, "SetAsyncShutterMode");
  // The member follows only after the acknowledgement, so a refused change leaves the stored state
  // as it was. The other setters below keep to the same rule.
  if (lResult == TB_RESULT_OK) mAsyncShutterMode = aValue;
  return lResult;
}
ULONG TbPulnixTM6710::GetAsyncShutterMode(bool& aValue) const {
  aValue = mAsyncShutterMode;
  return TB_RESULT_OK;
}

ULONG TbPulnixTM6710::CheckShutterValue(UCHAR aValue) const {
  if (aValue <= 9) return TB_RESULT_OK;
  return SetErrorInfo("Invalid shutter value, must be from 0 to 9", TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
}
ULONG TbPulnixTM6710::SetShutterValue(UCHAR aValue) {
  ULONG lResult = CheckShutterValue(aValue);
  if (lResult != TB_RESULT_OK) return lResult;
  // The prefix repeats the current mode, because the wrong one would switch the mode along with
  // the value.
  lResult = SendNumber(mAsyncShutterMode ? ":SA" : ":SM", aValue, false, "SetShutterValue");
  if (lResult == TB_RESULT_OK) mShutterValue = aValue;
  return lResult;
}
ULONG TbPulnixTM6710::GetShutterValue(UCHAR& aValue) const {
  aValue = mShutterValue;
  return TB_RESULT_OK;
}

ULONG TbPulnixTM6710::SetHalfClock(bool aValue) {
  const ULONG lResult = SendNumber(":C", aValue ? 1 : 0, false, "SetHalfClock");
  if (lResult == TB_RESULT_OK) mHalfClock = aValue;
  return lResult;
}
ULONG TbPulnixTM6710::GetHalfClock(bool& aValue) const {
  aValue = mHalfClock;
  return TB_RESULT_OK;
}

ULONG TbPulnixTM6710::CheckScanMode(ScanMode aValue) const {
  // Accepts the span between the two named enumerators, so their numeric order matters.
  if (aValue >= SCAN_NORMAL && aValue <= SCAN_TWO_ROW_BINNING) return TB_RESULT_OK;
  return SetErrorInfo("Invalid scan mode", TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
}
ULONG TbPulnixTM6710::SetScanMode(ScanMode aValue) {
  ULONG lResult = CheckScanMode(aValue);
  if (lResult != TB_RESULT_OK) return lResult;
  // The enumerator's number is what goes to the camera, so the enumeration's values are part of
  // the protocol.
  lResult = SendNumber(":N", static_cast<ULONG>(aValue), false, "SetScanMode");
  if (lResult == TB_RESULT_OK) mScanMode = aValue;
  return lResult;
}
ULONG TbPulnixTM6710::GetScanMode(ScanMode& aValue) const {
  aValue = mScanMode;
  return TB_RESULT_OK;
}

ULONG TbPulnixTM6710::SetAsyncSyncOut(bool aValue) {
  const ULONG lResult = SendNumber(":O", aValue ? 1 : 0, false, "SetAsyncSyncOut");
  if (lResult == TB_RESULT_OK) mAsyncSyncOut = aValue;
  return lResult;
}
ULONG TbPulnixTM6710::GetAsyncSyncOut(bool& aValue) const {
  aValue = mAsyncSyncOut;
  return TB_RESULT_OK;
}

// A full update (aFlag true) sends every setting again through its setter. Each command stands
// on its own, so one the camera refuses does not keep the others from it; the first failure is
// returned. Every setter sends at once, so a partial update has nothing to send, unless the
// camera's configuration could not be read: then the camera may hold anything, and the update
// is a full one.
ULONG TbPulnixTM6710::LocalUpdate(bool aFlag) const {
  if (GetGrabber().IsMulticastSlave() || (!aFlag && mCameraMatches)) return TB_RESULT_OK;
  // Lives until the function returns and so spans all the commands below.
  const tbcamlib::TbCameraSilence::Sequence lSequence(mSilence);
  // The setters are not const because they store the value; here they are given what is already
  // stored.
  auto& lSelf = const_cast<TbPulnixTM6710&>(*this);
  ULONG lFirst = TB_RESULT_OK;
  TbErrorInfo lFirstError;
  // Copies the first error at once, since a later setter may record its own over it. The copy is
  // recorded again at the end.
  const auto lNote = [&](ULONG aResult) {
    if (aResult != TB_RESULT_OK && lFirst == TB_RESULT_OK) {
      lFirst = aResult;
      GetErrorInfo(&lFirstError);
    }
  };
  for (USHORT lChannel = 1; lChannel <= GetLimits().mGainQuantity; ++lChannel) {
    SHORT lValue = 0;
    // A channel whose value cannot be read is passed over and does not count as a failure.
    if (GetGain(lChannel, lValue) == TB_RESULT_OK) lNote(lSelf.SetGain(lChannel, lValue));
    if (GetOffset(lChannel, lValue) == TB_RESULT_OK) lNote(lSelf.SetOffset(lChannel, lValue));
  }
  // Also carries the asynchronous mode in its prefix, so that mode needs no call of its own.
  lNote(lSelf.SetShutterValue(mShutterValue));
  lNote(lSelf.SetHalfClock(mHalfClock));
  lNote(lSelf.SetScanMode(mScanMode));
  lNote(lSelf.SetAsyncSyncOut(mAsyncSyncOut));
  if (lFirst != TB_RESULT_OK) return SetErrorInfo(lFirstError);
  // Set only when every command was accepted; after a failure the flag keeps its former value.
  mCameraMatches = true;
  return TB_RESULT_OK;
}

// Sends the camera's settings, then runs the base class's update with the image geometry
// temporarily converted to the grabber's view, and finally puts the sensor's geometry back.
ULONG TbPulnixTM6710::InternalUpdate(bool aFlag) const {
  const ULONG lLocal = LocalUpdate(aFlag);
  if (lLocal != TB_RESULT_OK) {
    return SetErrorInfo("Could not send settings to camera", lLocal, __FILE__, __LINE__, GetLastError());
  }
  auto& lSelf = const_cast<TbPulnixTM6710&>(*this);
  USHORT lSizeX = 0;
  USHORT lSizeY = 0;
  USHORT lOffsetX = 0;
  USHORT lOffsetY = 0;
  // All four values are read before anything is changed, so a failure here needs no restoring.
  ULONG lResult = GetSizeX(lSizeX);
  if (lResult == TB_RESULT_OK) lResult = GetSizeY(lSizeY);
  if (lResult == TB_RESULT_OK) lResult = GetOffsetX(lOffsetX);
  if (lResult == TB_RESULT_OK) lResult = GetOffsetY(lOffsetY);
  if (lResult != TB_RESULT_OK) return lResult;
  // The grabber takes two sensor lines as one line of twice the width.
  TbCameraLimits& lLimits = lSelf.GetLimits();
  // The doubled values exceed the sensor's limits, so those are raised for the four setters and
  // put back directly afterwards.
  const ULONG lMaxSizeX = lLimits.mMaxSizeX;
  const ULONG lMaxOffsetX = lLimits.mMaxOffsetX;
  lLimits.mMaxSizeX = GRABBER_MAX_SIZE_X;
  lLimits.mMaxOffsetX = GRABBER_MAX_OFFSET_X;
  lSelf.SetSizeX(2u * lSizeX);
  // Halves are rounded up so that an odd last line is not lost: 640 by 480 becomes 1280 by 240,
  // and a height of 479 also gives 240.
  lSelf.SetSizeY((lSizeY + 1u) / 2u);
  lSelf.SetOffsetX(2u * lOffsetX);
  lSelf.SetOffsetY((lOffsetY + 1u) / 2u);
  lLimits.mMaxSizeX = lMaxSizeX;
  lLimits.mMaxOffsetX = lMaxOffsetX;
  lResult = TbCameraLink::InternalUpdate(aFlag);
  // The error code is fetched before the geometry is restored, as the setters below could change
  // the recorded error.
  const ULONG lCode = lResult == TB_RESULT_OK ? TB_RESULT_OK : GetErrorInfo(nullptr);
  // Runs whether or not the update succeeded, so callers see sensor coordinates again in both
  // cases and the next update does not double values already doubled.
  lSelf.SetSizeX(lSizeX);
  lSelf.SetSizeY(lSizeY);
  lSelf.SetOffsetX(lOffsetX);
  lSelf.SetOffsetY(lOffsetY);
  return lCode;
}
