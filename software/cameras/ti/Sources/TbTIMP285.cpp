// The TI-MC285SPD: registration, limits, the line protocol, the read-back at construction, the
// setters and the update.
#include "TbTIMP285.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "TbAnswerReader.h"
#include "TbAnswerScan.h"
#include "TbDevice.h"
#include "TbGrabber.h"
#include "TbModelCreator.h"
#include "TbResultCodes.h"
#include "TbTIMP285Keys.h"
#include "Win32Clock.h"

// The element and setting names, then the creator: the creator registers with the names
// constructed.
const TbString sKeyTIMC285SPD("TI_MC285SPD");
const TbString sKeyTIShutterSelection("ShutterSelection");
const TbString sKeyTIShutterSpeedControl("ShutterSpeedControl");
const TbString sKeyTIBinningMode("BinningMode");
const TbString sKeyTIAveragingMode("AveragingMode");
const TbString sKeyTIFanControl("FanControl");

namespace {

// A static object, so the model is registered when the library is loaded; the lambda runs only
// when a camera is to be made.
const TbModelCreator<TbCameraLVDS> sTIMP285Creator("Texas Instruments TI-MC285SPD", "Texas Instruments",
                                                   [](TbGrabber* aGrabber) {
                                                     return new (__FILE__, __LINE__) TbTIMP285(aGrabber);
                                                   });

constexpr ULONG PORT = 1;
constexpr const char* LINE = "8N1-9600";
// Spent on every exchange, whether or not the answer comes sooner: the seven writes of an update
// sleep for about 525 ms in total.
constexpr DWORD ANSWER_WAIT_MS = 75;
// Holds the command first and its answer afterwards. The longest value, as in "sh,65535" with its
// line end, needs 10 characters and the terminator.
constexpr UINT WRITE_CAPACITY = 64;
constexpr UINT MODE_CAPACITY = 1024;
constexpr const char* COMMUNICATION_ERROR = "Error communicating with camera";
// The seven settings of the read-back; the closing "OK" line is not needed.
constexpr const char* MODE_PATTERN = "sh,%d\r\nga,%d\r\nav,%d\r\nbn,%d\r\nfa,%d\r\nvi,%d\r\nss,%d";

TbCameraLimits Limits() {
  TbCameraLimits lLimits;
  lLimits.mSupportedImageTypes[0] = 0;
  lLimits.mSupportedImageTypes[1] = 1;
  lLimits.mMinSizeX = 1;
  lLimits.mMaxSizeX = 1040;
  lLimits.mMinSizeY = 1;
  lLimits.mMaxSizeY = 1018;
  lLimits.mMinOffsetX = 0;
  lLimits.mMaxOffsetX = 1036;
  lLimits.mMinOffsetY = 0;
  lLimits.mMaxOffsetY = 1017;
  // An equal minimum and maximum pins a setting to one value; the same is done below for the taps,
  // black level, offset and digital shift.
  lLimits.mMinDecimationX = lLimits.mMaxDecimationX = 1;
  lLimits.mMinDecimationY = lLimits.mMaxDecimationY = 1;
  lLimits.mMinDecimationBlockX = lLimits.mMaxDecimationBlockX = 1;
  lLimits.mMinDecimationBlockY = lLimits.mMaxDecimationBlockY = 1;
  lLimits.mMinTapQuantity = lLimits.mMaxTapQuantity = 1;
  lLimits.mMinBlackLevel = lLimits.mMaxBlackLevel = 0;
  lLimits.mGainQuantity = 1;
  lLimits.mMinGain = 0;
  lLimits.mMaxGain = 255;
  lLimits.mMinOffset = lLimits.mMaxOffset = 0;
  lLimits.mMinDigitalShift = lLimits.mMaxDigitalShift = 0;
  // Indexed by synchronization mode: modes 0 and 2 are supported, the two that ReadMode and
  // LocalUpdate translate to and from the camera's "vi" values 0 and 1.
  const ULONG lModes[] = {1, 0, 1, 0, 0};
  std::copy(std::begin(lModes), std::end(lModes), lLimits.mSupportedSyncModes);
  lLimits.mMinExposureTime = 30;
  lLimits.mMaxExposureTime = 4335000;
  lLimits.mMinFrameRate = 0.1;
  lLimits.mMaxFrameRate = 30.0;
  lLimits.mTestPatternCount = 0;
  lLimits.mImageFlipSupported = 0;
  lLimits.mLimitFlag1 = 1;
  lLimits.mLimitFlag2 = 1;
  lLimits.ClearPixelTypes();
  lLimits.AddPixelTypeInfo(TbString("Grayscale 12, 1 taps"), 0x10003, 1);
  lLimits.AddPixelTypeInfo(TbString("Grayscale 12 Normalized, 1 taps"), 0x110003, 1);
  // Packed 12-bit grey on one tap, labelled as its identifier and tap count say.
  lLimits.AddPixelTypeInfo(TbString("Packed Grayscale 12, 1 taps"), 0x410003, 1);
  return lLimits;
}

// The protocol's one look after its fixed wait; an answer found begun is gathered to its end.
tbcamlib::AnswerResult ReadAfterWait(TbDevice& aDevice, char* aBuffer, UINT aCapacity, const tbcamlib::AnswerRule& aRule) {
  // The reader's deadline is the moment of its call, so the sleep has to come first: an answer
  // that has not begun by then counts as none.
  Sleep(ANSWER_WAIT_MS);
  return tbcamlib::ReadAnswer(aDevice, PORT, reinterpret_cast<UCHAR*>(aBuffer), aCapacity, aRule,
                              tbplatform::Clock::Now());
}

}  // namespace

// Sets defaults through the setters, then overwrites them with what the camera reports. When the
// read fails the object still exists with its defaults, and the error is left in place for the
// caller to find with GetErrorInfo.
TbTIMP285::TbTIMP285(TbGrabber* aGrabber)
    : TbCameraLVDS(aGrabber, Limits(), false, true, 0, true, false, true, false, true, false, true, false, true, false,
                   true, false),
      mShutterSpeedControl(0),
      mAveragingMode(AveragingMode{0}),
      mBinningMode(BinningMode{0}),
      mFanControlMode(FanControlMode{0}),
      mShutterSelection(ShutterSelection{0}),
      mPage(nullptr) {
  // Registered as unsigned shorts, the type of the named access that reaches the members, so a
  // host that sets them by their type reaches the camera.
  for (const TbString* lKey : {&sKeyTIShutterSelection, &sKeyTIShutterSpeedControl, &sKeyTIBinningMode,
                               &sKeyTIAveragingMode, &sKeyTIFanControl}) {
    AddParameter(*lKey, TB_PARAMETER_USHORT, DEFAULT_AUTOMATIC_ID, TbString());
  }
  // The default window fits the sensor limits: 36 + 1000 = 1036 of 1040 columns, and 18 + 1000 =
  // 1018, exactly the last permitted line.
  SetImageType(1);
  SetSizeX(1000);
  SetSizeY(1000);
  SetOffsetX(36);
  SetOffsetY(18);
  SetExposureTime(30);
  SetFrameRate(30.0);
  SetGain(1, 0);
  SetShutterSpeedControl(0);
  SetAveragingMode(AveragingMode{0});
  SetBinningMode(BinningMode{0});
  SetFanControlMode(FanControlMode{0});
  SetShutterSelection(ShutterSelection{0});
  // A multicast slave neither configures the port nor queries the camera, and LocalUpdate leaves
  // early in the same way. Its settings stay at the defaults given above until a host changes
  // them.
  if (GetGrabber().IsMulticastSlave()) {
    ClearErrorInfo();
    return;
  }
  // The line settings must be in place before ReadMode sends its query.
  GetGrabber().GetDevice().ConfigPort(PORT, TbString(LINE));
  if (ReadMode() != TB_RESULT_OK) return;
  // ReadMode can succeed although single values were refused, and each refusal has recorded an
  // error. With "sh,200" the speed control stays at 0, and this line removes the trace of it.
  ClearErrorInfo();
}

TbTIMP285::~TbTIMP285() = default;

// Sends one setting as text, a gain of 200 as "ga,200" with a line end, and succeeds only when the
// camera answers "OK". On failure the error is recorded in the object as well as returned, which
// LocalUpdate relies on.
ULONG TbTIMP285::WriteRegister(const char* aName, USHORT aValue) const {
  TbDevice& lDevice = GetGrabber().GetDevice();
  // Drops what is left of earlier answers, so a late "OK" is not taken as the reply to this
  // command.
  lDevice.ResetAnswerQueue(PORT);
  char lBuffer[WRITE_CAPACITY];
  std::snprintf(lBuffer, sizeof lBuffer, "%s,%d\r\n", aName, static_cast<int>(aValue));
  const UINT lLength = static_cast<UINT>(std::strlen(lBuffer));
  const ULONG lSent = lDevice.SendCommand(PORT, lBuffer, lLength, 0);
  if (lSent != TB_RESULT_OK) return tbcamlib::CopyDeviceError(*this, lDevice, lSent);
  // A device that fails the read is a camera that did not answer.
  const tbcamlib::AnswerResult lAnswer = ReadAfterWait(lDevice, lBuffer, WRITE_CAPACITY, tbcamlib::TerminatedBy("\r\n"));
  // The size is tested first because the answer shares the buffer with the command: after a short
  // answer the rest still holds the bytes that were sent. The "OK" must stand at the very start.
  if (lAnswer.mSize < 4 || std::memcmp(lBuffer, "OK\r\n", 4) != 0) {
    return SetErrorInfo(COMMUNICATION_ERROR, TB_RESULT_NETWORK_ERROR, __FILE__, __LINE__, 0);
  }
  return TB_RESULT_OK;
}

// Asks for all settings at once and stores them through the checked setters. The result covers the
// exchange, the scan and the synchronization mode, but not a refusal of one of the other values.
ULONG TbTIMP285::ReadMode() {
  TbDevice& lDevice = GetGrabber().GetDevice();
  lDevice.ResetAnswerQueue(PORT);
  static const char QUERY[] = "mode?\r\n";
  // One less than the array size leaves the terminating null off the wire, so seven bytes are
  // sent.
  const ULONG lSent = lDevice.SendCommand(PORT, QUERY, sizeof QUERY - 1, 0);
  if (lSent != TB_RESULT_OK) return tbcamlib::CopyDeviceError(*this, lDevice, lSent);
  // One byte more than the capacity, so the answer is always a terminated text.
  std::vector<char> lBuffer(MODE_CAPACITY + 1, '\0');
  // Ends at the closing "OK" and not at the first line end, since each of the seven settings has a
  // line of its own.
  const tbcamlib::AnswerResult lAnswer = ReadAfterWait(lDevice, lBuffer.data(), MODE_CAPACITY, tbcamlib::TerminatedBy("OK\r\n"));
  if (lAnswer.mSize == 0) {
    // With no byte received, a failed device gives its own code and a silent camera gives a
    // timeout. An answer that is merely incomplete goes on to the scan and is judged there.
    const ULONG lCode = lAnswer.mEnd == tbcamlib::AnswerEnd::DeviceFailed ? lAnswer.mDeviceCode : TB_RESULT_TIMEOUT;
    return tbcamlib::CopyDeviceError(*this, lDevice, lCode);
  }
  std::vector<LONG> lValues;
  // The fixed indices below depend on this check: they follow the order of MODE_PATTERN, from 0
  // for "sh" to 6 for "ss".
  if (!tbcamlib::ScanAnswer(std::string(lBuffer.data(), lAnswer.mSize), MODE_PATTERN, lValues)) {
    return SetErrorInfo(COMMUNICATION_ERROR, TB_RESULT_NETWORK_ERROR, __FILE__, __LINE__, 0);
  }
  // Each value on its own: one the camera holds out of this side's range leaves that setting
  // alone and the others are taken.
  SetShutterSpeedControl(static_cast<USHORT>(lValues[0]));
  SetGain(1, static_cast<USHORT>(lValues[1]));
  // A negative number turns into a very large one in the cast, so the setter's upper limit refuses
  // it too.
  SetAveragingMode(AveragingMode(static_cast<ULONG>(lValues[2])));
  SetBinningMode(BinningMode(static_cast<ULONG>(lValues[3])));
  SetFanControlMode(FanControlMode(static_cast<ULONG>(lValues[4])));
  SetShutterSelection(ShutterSelection(static_cast<ULONG>(lValues[6])));
  // Left to the end because it decides the result. The camera's 0 and 1 become modes 0 and 2; any
  // other value fails the read, though the settings above have been stored by then.
  if (lValues[5] == 0) return SetSynchronizationMode(0);
  if (lValues[5] == 1) return SetSynchronizationMode(2);
  return SetErrorInfo("Invalid synchronization mode from camera", TB_RESULT_NETWORK_ERROR, __FILE__, __LINE__, 0);
}

namespace {

// The common body of the setters. Comparing as ULONG lets one upper limit serve enumerations and
// plain numbers alike. A refused value leaves the member as it was: with a limit of 127, 127 is
// stored and 128 is an invalid argument.
template <typename T>
ULONG Store(const TbTIMP285& aCamera, T& aMember, T aValue, ULONG aMaximum, const char* aRefusal) {
  if (static_cast<ULONG>(aValue) > aMaximum) {
    return aCamera.SetErrorInfo(aRefusal, TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  }
  aMember = aValue;
  return TB_RESULT_OK;
}

// Cannot fail; it returns a code so that the getters have the same form as the setters.
template <typename T>
ULONG Copy(const T& aMember, T& aValue) {
  aValue = aMember;
  return TB_RESULT_OK;
}

}  // namespace

// This setter and the four below change only the member. The camera learns of the new value when
// LocalUpdate next sends it.
ULONG TbTIMP285::SetShutterSelection(ShutterSelection aValue) {
  return Store(*this, mShutterSelection, aValue, 1, "Invalid shutter selection");
}
ULONG TbTIMP285::GetShutterSelection(ShutterSelection& aValue) const { return Copy(mShutterSelection, aValue); }
ULONG TbTIMP285::SetShutterSpeedControl(USHORT aValue) {
  return Store(*this, mShutterSpeedControl, aValue, 127, "Invalid Shutter Speed Control");
}
ULONG TbTIMP285::GetShutterSpeedControl(USHORT& aValue) const { return Copy(mShutterSpeedControl, aValue); }
ULONG TbTIMP285::SetBinningMode(BinningMode aValue) {
  return Store(*this, mBinningMode, aValue, 3, "Invalid binning mode");
}
ULONG TbTIMP285::GetBinningMode(BinningMode& aValue) const { return Copy(mBinningMode, aValue); }
ULONG TbTIMP285::SetAveragingMode(AveragingMode aValue) {
  return Store(*this, mAveragingMode, aValue, 3, "Invalid averaging mode");
}
ULONG TbTIMP285::GetAveragingMode(AveragingMode& aValue) const { return Copy(mAveragingMode, aValue); }
ULONG TbTIMP285::SetFanControlMode(FanControlMode aValue) {
  return Store(*this, mFanControlMode, aValue, 3, "Invalid fan control mode");
}
ULONG TbTIMP285::GetFanControlMode(FanControlMode& aValue) const { return Copy(mFanControlMode, aValue); }

// Names the settings held in this class, which the UCHAR overloads use to choose between the class
// and its base. A new setting has to be added here, in both USHORT overloads and in the
// constructor's registration.
bool TbTIMP285::IsOwnSetting(const TbString& aName) {
  return aName == sKeyTIShutterSelection || aName == sKeyTIShutterSpeedControl || aName == sKeyTIBinningMode ||
         aName == sKeyTIAveragingMode || aName == sKeyTIFanControl;
}

// Own names go through the checked setters, so access by name keeps the same ranges as a direct
// call; other names are passed to the base class.
ULONG TbTIMP285::SetParameter(const TbString& aName, USHORT aValue) {
  if (aName == sKeyTIShutterSelection) return SetShutterSelection(ShutterSelection{aValue});
  if (aName == sKeyTIShutterSpeedControl) return SetShutterSpeedControl(aValue);
  if (aName == sKeyTIBinningMode) return SetBinningMode(BinningMode{aValue});
  if (aName == sKeyTIAveragingMode) return SetAveragingMode(AveragingMode{aValue});
  if (aName == sKeyTIFanControl) return SetFanControlMode(FanControlMode{aValue});
  return TbCameraLVDS::SetParameter(aName, aValue, false);
}

ULONG TbTIMP285::GetParameter(const TbString& aName, USHORT& aValue) const {
  if (aName == sKeyTIShutterSelection) {
    aValue = static_cast<USHORT>(mShutterSelection);
  } else if (aName == sKeyTIShutterSpeedControl) {
    aValue = mShutterSpeedControl;
  } else if (aName == sKeyTIBinningMode) {
    aValue = static_cast<USHORT>(mBinningMode);
  } else if (aName == sKeyTIAveragingMode) {
    aValue = static_cast<USHORT>(mAveragingMode);
  } else if (aName == sKeyTIFanControl) {
    aValue = static_cast<USHORT>(mFanControlMode);
  } else {
    return TbCameraLVDS::GetParameter(aName, aValue);
  }
  return TB_RESULT_OK;
}

// Lets a host that holds one of these settings as a byte reach the USHORT overload. Widening loses
// nothing, and the range check follows there.
ULONG TbTIMP285::SetParameter(const TbString& aName, UCHAR aValue) {
  if (IsOwnSetting(aName)) return SetParameter(aName, static_cast<USHORT>(aValue));
  return TbCameraLVDS::SetParameter(aName, aValue);
}

// Reads the USHORT and narrows it. The value fits a byte, since the largest limit among the five
// settings is 127.
ULONG TbTIMP285::GetParameter(const TbString& aName, UCHAR& aValue) const {
  if (!IsOwnSetting(aName)) return TbCameraLVDS::GetParameter(aName, aValue);
  USHORT lValue = 0;
  const ULONG lResult = GetParameter(aName, lValue);
  if (lResult == TB_RESULT_OK) aValue = static_cast<UCHAR>(lValue);
  return lResult;
}

// Sends all seven settings whatever the flag says, since the argument is not used. It stops at the
// first failure, and the settings sent before it remain in the camera.
ULONG TbTIMP285::LocalUpdate(bool) const {
  if (GetGrabber().IsMulticastSlave()) return TB_RESULT_OK;
  // Gain and synchronization mode are kept by the base class, unlike the five members, and so are
  // fetched through its getters.
  USHORT lGain = 0;
  GetGain(1, lGain);
  ULONG lMode = 0;
  GetSynchronizationMode(lMode);
  const std::pair<const char*, USHORT> lFirst[] = {{"sh", mShutterSpeedControl},
                                                   {"ga", lGain},
                                                   {"av", static_cast<USHORT>(mAveragingMode)},
                                                   {"bn", static_cast<USHORT>(mBinningMode)},
                                                   {"fa", static_cast<USHORT>(mFanControlMode)}};
  for (const auto& [lName, lValue] : lFirst) {
    // WriteRegister has recorded its error in this object, so the code handed up is the recorded
    // one.
    if (WriteRegister(lName, lValue) != TB_RESULT_OK) return GetErrorInfo(nullptr);
  }
  // Only modes 0 and 2 have a "vi" value. Another mode is reported here, after the five writes
  // above have already gone out.
  if (lMode != 0 && lMode != 2) {
    return SetErrorInfo("Invalid synchronization mode to send to camera", TB_RESULT_NETWORK_ERROR, __FILE__, __LINE__,
                        0);
  }
  // The reverse of the translation in ReadMode: mode 2 is sent as 1 and mode 0 as 0.
  if (WriteRegister("vi", lMode == 2 ? 1 : 0) != TB_RESULT_OK) return GetErrorInfo(nullptr);
  if (WriteRegister("ss", static_cast<USHORT>(mShutterSelection)) != TB_RESULT_OK) return GetErrorInfo(nullptr);
  return TB_RESULT_OK;
}

// The camera's registers come first; the base class update runs only after the camera has
// acknowledged each of them, or at once on a multicast slave.
ULONG TbTIMP285::InternalUpdate(bool aFlag) const {
  const ULONG lResult = LocalUpdate(aFlag);
  if (lResult != TB_RESULT_OK) return lResult;
  return TbCameraLVDS::InternalUpdate(aFlag);
}
