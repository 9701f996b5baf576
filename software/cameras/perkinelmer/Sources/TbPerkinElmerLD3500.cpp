// The LD3500: registration, limits, the set/get protocol, the reading at construction, the
// update and the reset.
#include "TbPerkinElmerLD3500.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "TbAnswerReader.h"
#include "TbAnswerScan.h"
#include "TbDevice.h"
#include "TbGrabber.h"
#include "TbModelCreator.h"
#include "TbResultCodes.h"
#include "Win32Clock.h"

namespace {

// The name used for registration; GetVendor answers with the shorter "Perkin Elmer".
constexpr const char* VENDOR = "Perkin Elmer, Inc.";

// The 8-bit model registers first.
const TbModelCreator<> s8BitCreator("PerkinElmer LD3500 - 8Bit", VENDOR, [](TbGrabber* aGrabber) {
  return new (__FILE__, __LINE__) TbPerkinElmerLD3500(aGrabber, true, false);
});
// Objects of one source file are initialised in the order they are written, so swapping the two
// creators would also swap their registration.
const TbModelCreator<> s10BitCreator("PerkinElmer LD3500 - 10Bit", VENDOR, [](TbGrabber* aGrabber) {
  return new (__FILE__, __LINE__) TbPerkinElmerLD3500(aGrabber, false, true);
});

constexpr ULONG PORT = 1;
constexpr const char* LINE = "8N1-9600";
// At 9600 baud and ten bits a character, 25 ms is time for 24 characters. An answer such as "S EM
// S\rOK.\r" has 11.
constexpr DWORD ANSWER_WAIT_MS = 25;
constexpr UINT CAPACITY = 511;
// The protocol's own code for a failed exchange.
constexpr ULONG PROTOCOL_ERROR = 33;
constexpr const char* SEND_ERROR = "Error sending data to the camera";
constexpr const char* ANSWER_ERROR = "Invalid response from camera";

// A free function because its result is an argument of the base class constructor, which runs
// before the camera object has any members.
TbCameraLimits Limits(bool a8Bit, bool a10Bit) {
  TbCameraLimits lLimits;
  lLimits.mSupportedImageTypes[0] = 1;
  lLimits.mSupportedImageTypes[1] = 0;
  lLimits.mMinSizeX = 1;
  lLimits.mMaxSizeX = 2048;
  lLimits.mMinSizeY = 1;
  lLimits.mMaxSizeY = 16384;
  lLimits.mMinOffsetX = 0;
  lLimits.mMaxOffsetX = 508;
  lLimits.mMinOffsetY = 0;
  lLimits.mMaxOffsetY = 16383;
  lLimits.mMinDecimationX = lLimits.mMaxDecimationX = 1;
  lLimits.mMinDecimationY = lLimits.mMaxDecimationY = 1;
  lLimits.mMinDecimationBlockX = lLimits.mMaxDecimationBlockX = 1;
  lLimits.mMinDecimationBlockY = lLimits.mMaxDecimationBlockY = 1;
  lLimits.mMinTapQuantity = lLimits.mMaxTapQuantity = 1;
  lLimits.mMinBlackLevel = lLimits.mMaxBlackLevel = 0;
  lLimits.mGainQuantity = 1;
  lLimits.mMinGain = 0;
  lLimits.mMaxGain = 7;
  lLimits.mMinOffset = 0;
  lLimits.mMaxOffset = 7;
  lLimits.mMinDigitalShift = lLimits.mMaxDigitalShift = 0;
  // The position is the mode's number: modes 0 and 2 are supported, the same two that LocalUpdate
  // can translate for the camera.
  const ULONG lModes[] = {1, 0, 1, 0, 0};
  std::copy(std::begin(lModes), std::end(lModes), lLimits.mSupportedSyncModes);
  lLimits.mMinExposureTime = 0;
  lLimits.mMaxExposureTime = 0xFFFFFFFF;
  lLimits.mMinFrameRate = 0.1;
  lLimits.mMaxFrameRate = 30.0;
  lLimits.mTestPatternCount = 0;
  lLimits.mImageFlipSupported = 0;
  lLimits.mLimitFlag1 = 1;
  lLimits.mLimitFlag2 = 1;
  // Empties the list first, so it holds only the types added below for the model's flags.
  lLimits.ClearPixelTypes();
  if (a8Bit) lLimits.AddPixelTypeInfo(TbString("Grayscale 8, 1 tap"), 0x10001, 1);
  if (a10Bit) {
    lLimits.AddPixelTypeInfo(TbString("Grayscale 10, 1 tap"), 0x10002, 1);
    lLimits.AddPixelTypeInfo(TbString("Grayscale 10, 1 tap, Normalized"), 0x110002, 1);
    lLimits.AddPixelTypeInfo(TbString("Grayscale 10, 1 tap, Packed"), 0x410002, 1);
  }
  return lLimits;
}

// The protocol's one look after its fixed wait; an answer found begun is gathered to its
// "OK." or until the line falls quiet. False when the device failed the read.
bool ReadAfterWait(TbDevice& aDevice, std::string& aAnswer) {
  Sleep(ANSWER_WAIT_MS);
  UCHAR lBuffer[CAPACITY + 1];
  // The last argument is the present moment, so there is no second wait: an answer that has not
  // begun after the 25 ms counts as silence. One that has begun is still read to its end.
  const tbcamlib::AnswerResult lAnswer =
      tbcamlib::ReadAnswer(aDevice, PORT, lBuffer, CAPACITY, tbcamlib::TerminatedBy("OK."), tbplatform::Clock::Now());
  aAnswer.assign(reinterpret_cast<const char*>(lBuffer), lAnswer.mSize);
  // An empty or broken-off answer also gives true here; the callers turn it away when it does not
  // fit their pattern.
  return lAnswer.mEnd != tbcamlib::AnswerEnd::DeviceFailed;
}

}  // namespace

// Sets the defaults first, then reads control mode, gain and offset in that order. The first
// failure ends the reading with its error kept, and the values not yet read stay as they were.
TbPerkinElmerLD3500::TbPerkinElmerLD3500(TbGrabber* aGrabber, bool a8Bit, bool a10Bit)
    : TbCameraLink(aGrabber, Limits(a8Bit, a10Bit), true, true, 1, true, false, true, false, true, false, true, false,
                   true, false, true, false, 0, true, 0, true),
      mPage(nullptr) {
  SetImageType(0);
  SetSizeX(512);
  SetSizeY(512);
  SetExposureTime(20000);
  SetFrameRate(15.0);
  // A slave leaves the port alone and goes on with the defaults above.
  if (GetGrabber().IsMulticastSlave()) return;
  GetGrabber().GetDevice().ConfigPort(PORT, TbString(LINE));
  UCHAR lValue = 0;
  // ReadSetting has already recorded the error, so returning is enough.
  if (ReadSetting("EM", &lValue, false) != TB_RESULT_OK) return;
  if (lValue == 'M') {
    SetSynchronizationMode(0);
  } else if (lValue == 'S') {
    SetSynchronizationMode(2);
  } else {
    SetErrorInfo("Invalid synchronization mode from camera", TB_RESULT_NETWORK_ERROR, __FILE__, __LINE__, 0);
    return;
  }
  if (ReadSetting("G", &lValue, true) != TB_RESULT_OK) return;
  SetGain(1, lValue);
  if (ReadSetting("OS", &lValue, true) != TB_RESULT_OK) return;
  SetOffset(1, lValue);
  // Reached only when the three readings have succeeded, so the constructed camera reports no
  // error.
  ClearErrorInfo();
}

TbPerkinElmerLD3500::~TbPerkinElmerLD3500() = default;

// The echo is taken as it comes: only its form and the status word are looked at. Every text
// field has a bound, so no part of the camera's answer runs past it.
ULONG TbPerkinElmerLD3500::WriteSetting(const char* aName, UCHAR aValue, bool aNumeric) const {
  TbDevice& lDevice = GetGrabber().GetDevice();
  // Drops what is left of an earlier exchange, such as an answer that came after its wait; it
  // would otherwise be read as the answer to this command.
  lDevice.ResetAnswerQueue(PORT);
  // WriteSetting("G", 5, true) sends "S G 5\r", and WriteSetting("EM", 'S', false) sends "S EM
  // S\r".
  const std::string lCommand = std::string("S ") + aName + " " +
                               (aNumeric ? std::to_string(aValue) : std::string(1, static_cast<char>(aValue))) + "\r";
  if (lDevice.SendCommand(PORT, lCommand.data(), static_cast<UINT>(lCommand.size()), 0) != TB_RESULT_OK) {
    return SetErrorInfo(SEND_ERROR, PROTOCOL_ERROR, __FILE__, __LINE__, 0);
  }
  std::string lAnswer;
  std::vector<LONG> lValues;
  std::vector<std::string> lTexts;
  // The order matters: lTexts[1] exists only once the pattern has matched. For "S EM S\rOK.\r"
  // lTexts holds "EM" and "OK.", and the echoed 'S' goes to lValues, which is not looked at.
  if (!ReadAfterWait(lDevice, lAnswer) ||
      !tbcamlib::ScanAnswer(lAnswer, aNumeric ? "S %15s %d\r%15s" : "S %15s %c\r%15s", lValues, lTexts) ||
      lTexts[1] != "OK.") {
    return SetErrorInfo(ANSWER_ERROR, PROTOCOL_ERROR, __FILE__, __LINE__, 0);
  }
  return TB_RESULT_OK;
}

// The closing "OK." is not needed; a number keeps its low eight bits.
ULONG TbPerkinElmerLD3500::ReadSetting(const char* aName, UCHAR* aValue, bool aNumeric) const {
  // aValue is written only after an answer has matched; on an error the caller's variable keeps
  // its old content.
  TbDevice& lDevice = GetGrabber().GetDevice();
  lDevice.ResetAnswerQueue(PORT);
  const std::string lCommand = std::string("G ") + aName + "\r";
  if (lDevice.SendCommand(PORT, lCommand.data(), static_cast<UINT>(lCommand.size()), 0) != TB_RESULT_OK) {
    return SetErrorInfo(SEND_ERROR, PROTOCOL_ERROR, __FILE__, __LINE__, 0);
  }
  std::string lAnswer;
  std::vector<LONG> lValues;
  std::vector<std::string> lTexts;
  // "G EM\rValue: S\rOK.\r" gives the texts "G" and "EM", which are not compared, and the code of
  // 'S' as lValues[0]. With aNumeric the value is read as a decimal number instead.
  if (!ReadAfterWait(lDevice, lAnswer) ||
      !tbcamlib::ScanAnswer(lAnswer, aNumeric ? "%15s %15s\rValue: %d" : "%15s %15s\rValue: %c", lValues, lTexts)) {
    return SetErrorInfo(ANSWER_ERROR, PROTOCOL_ERROR, __FILE__, __LINE__, 0);
  }
  *aValue = static_cast<UCHAR>(lValues[0]);
  return TB_RESULT_OK;
}

// Sends the control mode and then the gain, and stops at the first that fails. The offset is not
// sent.
ULONG TbPerkinElmerLD3500::LocalUpdate(bool) const {
  if (GetGrabber().IsMulticastSlave()) return TB_RESULT_OK;
  ULONG lMode = 0;
  GetSynchronizationMode(lMode);
  // Tested before anything is sent, so an unusable mode leaves the camera's gain untouched too.
  if (lMode != 0 && lMode != 2) {
    return SetErrorInfo("Invalid synchronization mode to send to camera", TB_RESULT_NETWORK_ERROR, __FILE__, __LINE__,
                        0);
  }
  if (WriteSetting("EM", lMode == 0 ? 'M' : 'S', false) != TB_RESULT_OK) return GetErrorInfo(nullptr);
  USHORT lGain = 0;
  GetGain(1, lGain);
  // The gain's limit of 7 fits the eight bits of the cast.
  if (WriteSetting("G", static_cast<UCHAR>(lGain), true) != TB_RESULT_OK) return GetErrorInfo(nullptr);
  return TB_RESULT_OK;
}

ULONG TbPerkinElmerLD3500::InternalUpdate(bool aFlag) const {
  // The camera comes first: when it does not take its settings, the base class's update is not
  // run.
  const ULONG lResult = LocalUpdate(aFlag);
  if (lResult != TB_RESULT_OK) return lResult;
  return TbCameraLink::InternalUpdate(aFlag);
}

// Sent also on a multicast slave: a reset is asked for, not part of an update.
ULONG TbPerkinElmerLD3500::ResetCamera() {
  TbDevice& lDevice = GetGrabber().GetDevice();
  lDevice.ResetAnswerQueue(PORT);
  // The length 2 leaves out the string's closing zero. No answer is awaited; one that comes is
  // dropped when the next command empties the queue.
  if (lDevice.SendCommand(PORT, "R\r", 2, 0) != TB_RESULT_OK) {
    return SetErrorInfo("Error resetting the camera", PROTOCOL_ERROR, __FILE__, __LINE__, 0);
  }
  return TB_RESULT_OK;
}

ULONG TbPerkinElmerLD3500::GetVendor(TbString& aValue) const {
  aValue = TbString("Perkin Elmer");
  return TB_RESULT_OK;
}
ULONG TbPerkinElmerLD3500::GetCameraModel(TbString& aValue) const {
  aValue = TbString("LD3500 Camera Link");
  return TB_RESULT_OK;
}
// The camera is not asked for an identifier: the text is empty and the call still succeeds.
ULONG TbPerkinElmerLD3500::GetProductID(TbString& aValue) const {
  aValue = TbString();
  return TB_RESULT_OK;
}
ULONG TbPerkinElmerLD3500::GetSerialNumber(TbString& aValue) const {
  aValue = TbString("N/A");
  return TB_RESULT_OK;
}
