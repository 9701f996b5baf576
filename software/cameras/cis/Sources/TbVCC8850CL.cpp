// The VCC8850CL: registration, limits, the command exchange, the reading at construction, the
// setters and the update.
#include "TbVCC8850CL.h"

#include <algorithm>
#include <iterator>

#include "TbAnswerReader.h"
#include "TbCISAnswer.h"
#include "TbDevice.h"
#include "TbGrabber.h"
#include "TbModelCreator.h"
#include "TbResultCodes.h"
#include "TbShortAnswer.h"
#include "TbVCC8850CLKeys.h"
#include "Win32Clock.h"
#include "Win32Error.h"

// The element and setting names, then the creator: the creator registers with the names
// constructed.
const TbString sKeyCISVCC8850CL("CIS_VCC8850CL");
// These texts are both the parameter names and the XML element names. Changing one means that the
// load no longer finds that setting in documents already saved.
const TbString sKeyCISGainMode("GainMode");
const TbString sKeyCISEShutterMode("EShutterMode");
const TbString sKeyCISWhiteBalanceMode("WhiteBalanceMode");
const TbString sKeyCISInputTriggerMode("InputTriggerMode");
const TbString sKeyCISManualShutterHigh("ManualShutterHigh");
const TbString sKeyCISManualShutterLow("ManualShutterLow");

namespace {

const TbModelCreator<> sVCC8850CLCreator("CIS Corporation VCC8850CL", "CIS Corporation", [](TbGrabber* aGrabber) {
  return new (__FILE__, __LINE__) TbVCC8850CL(aGrabber);
});

constexpr ULONG PORT = 1;
constexpr const char* LINE = "8N1-9600";
constexpr DWORD SEND_WAIT_MS = 10;
// Ten polls of 50 ms give the camera about half a second to answer one command.
constexpr UINT POLLS = 10;
constexpr DWORD POLL_MS = 50;
constexpr UINT CAPACITY = 1024;
// "000000C009123": six characters, 'C' and two three-digit numbers.
constexpr UINT ANSWER_LENGTH = 13;

// This register has a name because its value is translated, not copied: the camera knows 0 and 1
// where the class uses the modes 0 and 3.
constexpr USHORT SYNC_REGISTER = 4;
constexpr USHORT CONFIG_REGISTER = 0;

// An answer is whole at its carriage return, or once it holds the thirteen characters of a
// full answer: one that comes in pieces is gathered, one that never ends is taken by size.
tbcamlib::AnswerRule AnswerRule() {
  tbcamlib::AnswerRule lRule;
  // The result is the number of bytes that make up the answer, or 0 while more are needed.
  // "000000C009123" with its carriage return gives 14, and the same text without it gives 13. A
  // return that arrives late is dropped when the next exchange resets the queue.
  lRule.mWhole = [](const UCHAR* aBytes, UINT aSize) -> UINT {
    for (UINT lAt = 0; lAt < aSize; ++lAt) {
      if (aBytes[lAt] == '\r') return lAt + 1;
    }
    return aSize >= ANSWER_LENGTH ? aSize : 0;
  };
  return lRule;
}

TbCameraLimits Limits() {
  TbCameraLimits lLimits;
  lLimits.mSupportedImageTypes[0] = 0;
  lLimits.mSupportedImageTypes[1] = 1;
  lLimits.mMinSizeX = 1;
  lLimits.mMaxSizeX = 1628;
  lLimits.mMinSizeY = 1;
  lLimits.mMaxSizeY = 1236;
  lLimits.mMinOffsetX = 0;
  // The largest offsets are one less than the largest sizes, 1627 against 1628 and 1235 against
  // 1236, so an offset always points inside the image.
  lLimits.mMaxOffsetX = 1627;
  lLimits.mMinOffsetY = 0;
  lLimits.mMaxOffsetY = 1235;
  lLimits.mMinDecimationX = lLimits.mMaxDecimationX = 1;
  lLimits.mMinDecimationY = lLimits.mMaxDecimationY = 1;
  lLimits.mMinDecimationBlockX = lLimits.mMinDecimationBlockY = 1;
  lLimits.mMaxDecimationBlockX = lLimits.mMaxDecimationBlockY = 16;
  lLimits.mMinTapQuantity = lLimits.mMaxTapQuantity = 1;
  lLimits.mMinBlackLevel = lLimits.mMaxBlackLevel = 0;
  // The three gains are not in consecutive registers: channel 1 is register 8, channel 2 is
  // register 11 and channel 3 is register 12.
  lLimits.mGainQuantity = 3;
  lLimits.mMinGain = 0;
  lLimits.mMaxGain = 255;
  lLimits.mMinOffset = lLimits.mMaxOffset = 0;
  lLimits.mMinDigitalShift = lLimits.mMaxDigitalShift = 0;
  // The ones stand at positions 0 and 3, the only two synchronization modes that this class sets
  // from the camera or from its page.
  const ULONG lModes[] = {1, 0, 0, 1, 0};
  std::copy(std::begin(lModes), std::end(lModes), lLimits.mSupportedSyncModes);
  lLimits.mMinExposureTime = 1000;
  lLimits.mMaxExposureTime = 255000;
  lLimits.mMinFrameRate = 1.0;
  lLimits.mMaxFrameRate = 30.0;
  lLimits.mTestPatternCount = 0;
  lLimits.mImageFlipSupported = 0;
  lLimits.mLimitFlag1 = 1;
  lLimits.mLimitFlag2 = 1;
  lLimits.ClearPixelTypes();
  lLimits.AddPixelTypeInfo(TbString("RGB24, 1 taps"), 0x420002, 1);
  return lLimits;
}

}  // namespace

// A constructor has no result, so success or failure is left in the error record, which is clear
// only when the whole start-up went well. The defaults are set before the first exchange, so an
// object whose camera does not answer still holds usable settings.
TbVCC8850CL::TbVCC8850CL(TbGrabber* aGrabber)
    : TbCameraLink(aGrabber, Limits(), false, true, 1, true, false, true, false, true, false, true, false, true, false,
                   true, false, 0, true, 0, true),
      mGainMode(GainMode{0}),
      mEShutterMode(EShutterMode{0}),
      mWhiteBalanceMode(WhiteBalanceMode{0}),
      mInputTriggerMode(InputTriggerMode{0}),
      mManualShutterHigh(0),
      mManualShutterLow(0),
      mPage(nullptr) {
  for (const TbString* lKey : {&sKeyCISGainMode, &sKeyCISEShutterMode, &sKeyCISWhiteBalanceMode,
                               &sKeyCISInputTriggerMode, &sKeyCISManualShutterHigh, &sKeyCISManualShutterLow}) {
    AddParameter(*lKey, TB_PARAMETER_UCHAR, DEFAULT_AUTOMATIC_ID, TbString());
  }
  SetImageType(1);
  SetSizeX(1600);
  SetSizeY(1200);
  SetOffsetX(128);
  SetOffsetY(10);
  SetExposureTime(20000);
  SetFrameRate(15.0);
  // A multicast slave does not talk to the camera. It keeps the defaults and counts as a success;
  // LocalUpdate and OnApply make the same test.
  if (GetGrabber().IsMulticastSlave()) {
    ClearErrorInfo();
    return;
  }
  // The line has to be configured before the first exchange below can work.
  GetGrabber().GetDevice().ConfigPort(PORT, TbString(LINE));
  if (WriteCameraRegister(CONFIG_REGISTER, 1) != TB_RESULT_OK) {
    SetErrorInfo("Error configuring camera", TB_RESULT_NETWORK_ERROR, __FILE__, __LINE__, 0);
    return;
  }
  // The error record from the failed read is left standing. Registers read before the failure have
  // already replaced their defaults; the others keep them.
  if (ReadCamera() != TB_RESULT_OK) return;
  // Clears refusals that the setters may have recorded during the reading, since those do not
  // count as a failed start.
  ClearErrorInfo();
}

TbVCC8850CL::~TbVCC8850CL() = default;

// Reads the registers one by one and stops at the first failed exchange. The results of the
// setters are ignored: if register 2 answered 200, SetEShutterMode would refuse it as above 16,
// the old mode would stay and the reading would go on.
ULONG TbVCC8850CL::ReadCamera() {
  USHORT lValue = 0;
  ULONG lResult = TB_RESULT_OK;
  if ((lResult = ReadCameraRegister(1, lValue)) != TB_RESULT_OK) return lResult;
  SetGainMode(GainMode{lValue});
  if ((lResult = ReadCameraRegister(2, lValue)) != TB_RESULT_OK) return lResult;
  SetEShutterMode(EShutterMode{lValue});
  if ((lResult = ReadCameraRegister(3, lValue)) != TB_RESULT_OK) return lResult;
  SetWhiteBalanceMode(WhiteBalanceMode{lValue});
  if ((lResult = ReadCameraRegister(SYNC_REGISTER, lValue)) != TB_RESULT_OK) return lResult;
  // Anything but 0 becomes mode 3. LocalUpdate turns that back into 1, so a camera that answered 2
  // would be written 1 at the next update.
  SetSynchronizationMode(lValue == 0 ? 0 : 3);
  if ((lResult = ReadCameraRegister(5, lValue)) != TB_RESULT_OK) return lResult;
  SetInputTriggerMode(InputTriggerMode{lValue});
  if ((lResult = ReadCameraRegister(8, lValue)) != TB_RESULT_OK) return lResult;
  SetGain(1, lValue);
  if ((lResult = ReadCameraRegister(9, lValue)) != TB_RESULT_OK) return lResult;
  SetManualShutterHigh(lValue);
  if ((lResult = ReadCameraRegister(10, lValue)) != TB_RESULT_OK) return lResult;
  SetManualShutterLow(lValue);
  if ((lResult = ReadCameraRegister(11, lValue)) != TB_RESULT_OK) return lResult;
  SetGain(2, lValue);
  if ((lResult = ReadCameraRegister(12, lValue)) != TB_RESULT_OK) return lResult;
  SetGain(3, lValue);
  return TB_RESULT_OK;
}

// One command and its answer, the only way this class reaches a camera register. The outputs are
// filled by the parser and mean something only when the result is TB_RESULT_OK.
ULONG TbVCC8850CL::Exchange(char aLetter, USHORT aRegister, USHORT aValue, USHORT& aAnswerRegister,
                            USHORT& aAnswerValue) const {
  TbDevice& lDevice = GetGrabber().GetDevice();
  // Emptied before sending, so that bytes left from an earlier command are not taken for the
  // answer to this one.
  lDevice.ResetAnswerQueue(PORT);
  const std::string lCommand = tbcis::CommandOf(aLetter, aRegister, aValue);
  Sleep(SEND_WAIT_MS);
  // The size leaves out the closing zero, so a usual command is 14 bytes, the carriage return
  // included.
  const ULONG lSent = lDevice.SendCommand(PORT, lCommand.data(), static_cast<UINT>(lCommand.size()), 0);
  if (lSent != TB_RESULT_OK) return tbcamlib::CopyDeviceError(*this, lDevice, lSent);
  UCHAR lAnswer[CAPACITY];
  UINT lReceived = 0;
  const ULONG lCode = tbcamlib::PollFirstChunk(lDevice, PORT, lAnswer, CAPACITY, POLLS, POLL_MS, lReceived, AnswerRule());
  // A timeout is not yet an error here. The next test decides by what was received: nothing at
  // all, or text that does not parse, is reported as a communication error.
  if (lCode != TB_RESULT_OK && lCode != TB_RESULT_TIMEOUT) return tbcamlib::CopyDeviceError(*this, lDevice, lCode);
  if (lReceived == 0 || !tbcis::ParseAnswer(lAnswer, lReceived, aAnswerRegister, aAnswerValue)) {
    return SetErrorInfo("Error communicating with camera", TB_RESULT_NETWORK_ERROR, __FILE__, __LINE__, 0);
  }
  return TB_RESULT_OK;
}

// A write succeeds when a well-formed answer comes back. The register and value in that answer are
// read but not compared with what was sent.
ULONG TbVCC8850CL::WriteCameraRegister(USHORT aRegister, USHORT aValue) const {
  USHORT lRegister = 0, lValue = 0;
  return Exchange('W', aRegister, aValue, lRegister, lValue);
}

// Only an answer naming the register read gives its value: an answer to another command is
// not this register's.
ULONG TbVCC8850CL::ReadCameraRegister(USHORT aRegister, USHORT& aValue) const {
  USHORT lRegister = 0, lValue = 0;
  // A read carries 0 in the value field, so reading register 9 sends "000000R009000".
  const ULONG lResult = Exchange('R', aRegister, 0, lRegister, lValue);
  if (lResult != TB_RESULT_OK) return lResult;
  if (lRegister != aRegister) {
    return SetErrorInfo("Error communicating with camera", TB_RESULT_NETWORK_ERROR, __FILE__, __LINE__, 0);
  }
  // Assigned only after the register has matched, so the caller's variable keeps its old value on
  // every failure.
  aValue = lValue;
  return TB_RESULT_OK;
}

namespace {

// Shared by the setters for the modes and the manual shutter. The value is compared as an unsigned
// number, so only an upper limit is needed, and a refused value leaves the member untouched. With
// a maximum of 16, 16 is stored and 17 is refused.
template <typename T>
ULONG Store(const TbVCC8850CL& aCamera, T& aMember, T aValue, ULONG aMaximum, const char* aRefusal) {
  if (static_cast<ULONG>(aValue) > aMaximum) {
    return aCamera.SetErrorInfo(aRefusal, TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, GetLastError());
  }
  aMember = aValue;
  return TB_RESULT_OK;
}

}  // namespace

// The maximum of each mode is the last index of its combo box on the page: 3 for four gain modes,
// 16 for seventeen shutter modes. OnApply casts an index straight to the mode, so the list and the
// maximum have to change together.
ULONG TbVCC8850CL::SetGainMode(GainMode aValue) { return Store(*this, mGainMode, aValue, 3, "Invalid Gain Mode"); }
ULONG TbVCC8850CL::GetGainMode(GainMode& aValue) const {
  aValue = mGainMode;
  return TB_RESULT_OK;
}
ULONG TbVCC8850CL::SetEShutterMode(EShutterMode aValue) {
  return Store(*this, mEShutterMode, aValue, 16, "Invalid E-Shutter Mode");
}
ULONG TbVCC8850CL::GetEShutterMode(EShutterMode& aValue) const {
  aValue = mEShutterMode;
  return TB_RESULT_OK;
}
ULONG TbVCC8850CL::SetWhiteBalanceMode(WhiteBalanceMode aValue) {
  return Store(*this, mWhiteBalanceMode, aValue, 4, "Invalid White balance mode");
}
ULONG TbVCC8850CL::GetWhiteBalanceMode(WhiteBalanceMode& aValue) const {
  aValue = mWhiteBalanceMode;
  return TB_RESULT_OK;
}
ULONG TbVCC8850CL::SetInputTriggerMode(InputTriggerMode aValue) {
  return Store(*this, mInputTriggerMode, aValue, 1, "Invalid Input Trigger Mode");
}
ULONG TbVCC8850CL::GetInputTriggerMode(InputTriggerMode& aValue) const {
  aValue = mInputTriggerMode;
  return TB_RESULT_OK;
}
// The limit of 255 is also NUMBER_MAX on the page, whose values OnApply stores without calling
// this setter.
ULONG TbVCC8850CL::SetManualShutterHigh(USHORT aValue) {
  return Store(*this, mManualShutterHigh, aValue, 255, "Invalid Manual Shutter High");
}
ULONG TbVCC8850CL::GetManualShutterHigh(USHORT& aValue) const {
  aValue = mManualShutterHigh;
  return TB_RESULT_OK;
}
ULONG TbVCC8850CL::SetManualShutterLow(USHORT aValue) {
  return Store(*this, mManualShutterLow, aValue, 255, "Invalid Manual Shutter Low");
}
ULONG TbVCC8850CL::GetManualShutterLow(USHORT& aValue) const {
  aValue = mManualShutterLow;
  return TB_RESULT_OK;
}

// The six settings of this model are tried first, and every other name goes to the base class.
// InternalLoad comes through here too, so loaded values meet the same range checks as values set
// by a caller. The braces allow no narrowing, so a value is not cut short before it is checked.
ULONG TbVCC8850CL::SetParameter(const TbString& aName, USHORT aValue) {
  if (aName == sKeyCISGainMode) return SetGainMode(GainMode{aValue});
  if (aName == sKeyCISEShutterMode) return SetEShutterMode(EShutterMode{aValue});
  if (aName == sKeyCISWhiteBalanceMode) return SetWhiteBalanceMode(WhiteBalanceMode{aValue});
  if (aName == sKeyCISInputTriggerMode) return SetInputTriggerMode(InputTriggerMode{aValue});
  if (aName == sKeyCISManualShutterHigh) return SetManualShutterHigh(aValue);
  if (aName == sKeyCISManualShutterLow) return SetManualShutterLow(aValue);
  return TbCameraLink::SetParameter(aName, aValue, false);
}

// Mirrors SetParameter: a setting added there needs a branch here as well, or reading it by name
// falls through to the base class.
ULONG TbVCC8850CL::GetParameter(const TbString& aName, USHORT& aValue) const {
  if (aName == sKeyCISGainMode) {
    aValue = static_cast<USHORT>(mGainMode);
  } else if (aName == sKeyCISEShutterMode) {
    aValue = static_cast<USHORT>(mEShutterMode);
  } else if (aName == sKeyCISWhiteBalanceMode) {
    aValue = static_cast<USHORT>(mWhiteBalanceMode);
  } else if (aName == sKeyCISInputTriggerMode) {
    aValue = static_cast<USHORT>(mInputTriggerMode);
  } else if (aName == sKeyCISManualShutterHigh) {
    return GetManualShutterHigh(aValue);
  } else if (aName == sKeyCISManualShutterLow) {
    return GetManualShutterLow(aValue);
  } else {
    return TbCameraLink::GetParameter(aName, aValue);
  }
  return TB_RESULT_OK;
}

// Writes all ten registers from the stored settings, changed or not. The first failure ends the
// update, and the registers written before it keep their new values. The flag is not used.
ULONG TbVCC8850CL::LocalUpdate(bool) const {
  if (GetGrabber().IsMulticastSlave()) return TB_RESULT_OK;
  TbDevice& lDevice = GetGrabber().GetDevice();
  lDevice.ConfigPort(PORT, TbString(LINE));
  lDevice.ResetAnswerQueue(PORT);
  ULONG lMode = 0;
  GetSynchronizationMode(lMode);
  USHORT lGains[3] = {0, 0, 0};
  // Channels count from 1 and the array from 0, so channel 3 lands in lGains[2] and goes to
  // register 12.
  for (USHORT lChannel = 1; lChannel <= 3; ++lChannel) GetGain(lChannel, lGains[lChannel - 1]);
  const std::pair<USHORT, USHORT> lWrites[] = {{1, static_cast<USHORT>(mGainMode)},
                                               {2, static_cast<USHORT>(mEShutterMode)},
                                               {3, static_cast<USHORT>(mWhiteBalanceMode)},
                                               {SYNC_REGISTER, static_cast<USHORT>(lMode != 0 ? 1 : 0)},
                                               {5, static_cast<USHORT>(mInputTriggerMode)},
                                               {8, lGains[0]},
                                               {9, mManualShutterHigh},
                                               {10, mManualShutterLow},
                                               {11, lGains[1]},
                                               {12, lGains[2]}};
  for (const auto& [lRegister, lValue] : lWrites) {
    if (WriteCameraRegister(lRegister, lValue) != TB_RESULT_OK) {
      return SetErrorInfo("Error communicating with camera", TB_RESULT_NETWORK_ERROR, __FILE__, __LINE__, 0);
    }
  }
  return TB_RESULT_OK;
}

// The base class update runs only after every register of the camera has been written. OnApply
// calls LocalUpdate alone and leaves the base part out.
ULONG TbVCC8850CL::InternalUpdate(bool aFlag) const {
  const ULONG lResult = LocalUpdate(aFlag);
  if (lResult != TB_RESULT_OK) return lResult;
  return TbCameraLink::InternalUpdate(aFlag);
}
