// The CV-A33CL: registration, limits, constructor, setters and the camera update.
#include "TbJAICVA33CL.h"

#include <cstdio>
#include <cstring>

#include "TbCameraSetting.h"
#include "TbDevice.h"
#include "TbGrabber.h"
#include "TbJAIAscii.h"
#include "TbJAICVA33CLKeys.h"
#include "TbJAILimits.h"
#include "TbJAIVendor.h"
#include "TbModelCreator.h"
#include "TbResultCodes.h"
#include "Win32Error.h"

using tbcamlib::ReadSetting;
using tbcamlib::StoreSetting;

// Key statics, then the creator: the creator registers with the keys constructed.
const TbString sKeyJAICVA33CL("jai_cva33cl");
const TbString sKeyAutoTriggerMode("auto_trigger_mode");
const TbString sKeyAutoTrigger("auto_trigger");
const TbString sKeyTriggerInput("trigger_input");
const TbString sKeyTriggerPolarity("trigger_polarity");
const TbString sKeyShutterMode("shutter_mode");
const TbString sKeyShutterSpeed("shutter_speed");
const TbString sKeyCalibrateSensor("calibrate_sensor");

namespace {

// The lambda creates the camera for a given grabber and keeps no pointer to it, so the object
// belongs to whoever calls the creator.
const TbModelCreator<> sJAIA33CCreator("Jai CV A33CL", JAI_VENDOR_NAME, [](TbGrabber* aGrabber) {
  return new (__FILE__, __LINE__) TbJAICVA33CL(aGrabber);
});

// Inclusive bounds for the auto trigger value. The upper one is also the member's starting value.
constexpr USHORT AUTO_TRIGGER_MIN = 3;
constexpr USHORT AUTO_TRIGGER_MAX = 493;
// One exposure line of the camera: 16.8 µs, in tenths of a microsecond.
constexpr LONGLONG LINE_TENTHS_US = 168;
// The bits of a pixel type that name its packing and normalisation.
constexpr LONGLONG PIXEL_FORMAT_FLAGS = 0x0FF00000;

// Collects the ranges handed to the base class at construction. InternalUpdate later widens the
// horizontal offset range for a moment, starting from the 657 set here.
TbCameraLimits CVA33CLLimits() {
  TbCameraLimits lLimits = tbjai::AreaLimits(656, 493);
  lLimits.mMinSizeX = 4;
  lLimits.mMinSizeY = 3;
  lLimits.mMaxOffsetX = 657;
  lLimits.mMaxOffsetY = 490;
  lLimits.mMaxBlackLevel = 31;
  lLimits.mGainQuantity = 1;
  lLimits.mMinGain = 1;
  lLimits.mMaxGain = 11;
  lLimits.mMaxOffset = 31;
  lLimits.mMaxDigitalShift = 30;
  lLimits.mMinExposureTime = 17;
  lLimits.mMaxExposureTime = 8266;
  lLimits.mMaxFrameRate = 30.0;
  // The low part of each code tells 8-bit (0x10001) from 10-bit (0x10002). Normalised adds
  // 0x100000 and packed adds 0x400000, the same amounts that ReadCamera adds.
  lLimits.AddPixelTypeInfo(TbString("Grayscale 8, 1 taps"), 0x10001, 1);
  lLimits.AddPixelTypeInfo(TbString("Grayscale 10, 1 taps"), 0x10002, 1);
  lLimits.AddPixelTypeInfo(TbString("Grayscale 10 Normalized, 1 taps"), 0x110002, 1);
  lLimits.AddPixelTypeInfo(TbString("Packed Grayscale 10, 1 taps"), 0x410002, 1);
  return lLimits;
}

// A macro and not a function, so that file, line and last system error are those of the failing
// place. It calls SetErrorInfo unqualified and therefore works only inside methods of the camera,
// where its value is returned as the result.
#define TB_JAI_FAIL(aText, aCode) SetErrorInfo((aText), (aCode), __FILE__, __LINE__, GetLastError())

}  // namespace

// Sets defaults first and then replaces them with what the camera reports, so the object starts
// out matching the device. Failure shows in the recorded error, as a constructor has no result.
TbJAICVA33CL::TbJAICVA33CL(TbGrabber* aGrabber)
    : TbCameraLink(aGrabber, CVA33CLLimits(), false, true, 1, true, false, true, false, true, false,
                   true, false, true, false, true, false, 0, true, 0, true),
      mAutoTriggerMode(false),
      mAutoTriggerValue(AUTO_TRIGGER_MAX),
      mTriggerInput(CAMERA_LINK_CC1),
      mTriggerPolarity(NEGATIVE),
      mShutterMode(SHUTTER_MODE_NORMAL),
      mShutterSpeed(SHUTTER_SPEED_OFF),
      mPage(nullptr) {
  // If the base class has failed, its error is kept and neither the parameters nor the port are
  // touched.
  if (GetErrorInfo(nullptr) != TB_RESULT_OK) return;
  AddParameter(sKeyAutoTriggerMode, TB_PARAMETER_BOOL, DEFAULT_AUTOMATIC_ID, TbString());
  AddParameter(sKeyAutoTrigger, TB_PARAMETER_USHORT, DEFAULT_AUTOMATIC_ID, TbString());
  AddParameter(sKeyTriggerInput, TB_PARAMETER_UCHAR, DEFAULT_AUTOMATIC_ID, TbString());
  AddParameter(sKeyTriggerPolarity, TB_PARAMETER_UCHAR, DEFAULT_AUTOMATIC_ID, TbString());
  AddParameter(sKeyShutterMode, TB_PARAMETER_UCHAR, DEFAULT_AUTOMATIC_ID, TbString());
  AddParameter(sKeyShutterSpeed, TB_PARAMETER_UCHAR, DEFAULT_AUTOMATIC_ID, TbString());
  AddParameter(sKeyCalibrateSensor, TB_PARAMETER_BOOL, DEFAULT_AUTOMATIC_ID, TbString());
  SetSizeX(640);
  SetSizeY(480);
  SetPixelType(0x10001);
  SetImageType(1);
  SetTapQuantity(1);
  SetSynchronizationMode(0);
  // The full sensor size replaces the 640 by 480 above. It stays in force when the camera reports
  // its window as off, since ReadCamera then reads no size.
  SetSizeX(656);
  SetSizeY(493);
  // A multicast slave does not talk to the camera and keeps the defaults; LocalUpdate makes the
  // same exception.
  if (GetGrabber().IsMulticastSlave()) {
    ClearErrorInfo();
    return;
  }
  ResetCamera();
  if (ReadCamera() != TB_RESULT_OK) return;
  // Reached when all required queries were answered. Errors noted on the way, such as a refused
  // value or a missing exposure answer, are dropped here.
  ClearErrorInfo();
}

TbJAICVA33CL::~TbJAICVA33CL() = default;

// The queries of the constructor; the first that fails ends the reading with its error left
// recorded, except the exposure, after which the reading ends anyway.
ULONG TbJAICVA33CL::ReadCamera() {
  int lValue = 0;
  ULONG lResult = SendQueryCommand("BA?\r\n", 5, lValue);
  if (lResult != TB_RESULT_OK) return lResult;
  // Nonzero means 8-bit output. LocalUpdate uses the same coding when it sends BA.
  if (lValue != 0) {
    SetPixelType(0x10001);
  } else {
    // 10-bit data takes its variant from the grabber, and normalised is tested before packed:
    // 0x10002 becomes 0x110002 or 0x410002, or stays as it is.
    LONGLONG lPixelType = 0x10002;
    if (GetGrabber().IsNormalized()) {
      lPixelType += 0x100000;
    } else if (GetGrabber().IsPacked()) {
      lPixelType += 0x400000;
    }
    SetPixelType(lPixelType);
  }
  if ((lResult = SendQueryCommand("GA?\r\n", 5, lValue)) != TB_RESULT_OK) return lResult;
  SetGain(1, static_cast<LONG>(lValue));
  if ((lResult = SendQueryCommand("BL?\r\n", 5, lValue)) != TB_RESULT_OK) return lResult;
  SetBlackLevel(static_cast<USHORT>(lValue));
  if ((lResult = SendQueryCommand("WS?\r\n", 5, lValue)) != TB_RESULT_OK) return lResult;
  // The four window values are asked for only while the camera's window is switched on.
  if (lValue != 0) {
    if ((lResult = SendQueryCommand("WX?\r\n", 5, lValue)) != TB_RESULT_OK) return lResult;
    SetOffsetX(static_cast<ULONG>(lValue));
    if ((lResult = SendQueryCommand("WY?\r\n", 5, lValue)) != TB_RESULT_OK) return lResult;
    SetOffsetY(static_cast<ULONG>(lValue));
    if ((lResult = SendQueryCommand("WW?\r\n", 5, lValue)) != TB_RESULT_OK) return lResult;
    // Rounds the width down to a multiple of 4, for example 655 to 652.
    SetSizeX(static_cast<ULONG>(lValue - lValue % 4));
    if ((lResult = SendQueryCommand("WH?\r\n", 5, lValue)) != TB_RESULT_OK) return lResult;
    SetSizeY(static_cast<ULONG>(lValue));
  }
  if ((lResult = SendQueryCommand("TR?\r\n", 5, lValue)) != TB_RESULT_OK) return lResult;
  ULONG lMode = 0;
  bool lAuto = false;
  // One camera number carries two settings: 3, for instance, becomes synchronization mode 3 with
  // the auto trigger on.
  SettingsOfTriggerMode(lValue, lMode, lAuto);
  SetSynchronizationMode(lMode);
  SetAutoTriggerMode(lAuto);
  if ((lResult = SendQueryCommand("AT?\r\n", 5, lValue)) != TB_RESULT_OK) return lResult;
  SetAutoTriggerValue(static_cast<USHORT>(lValue));
  if ((lResult = SendQueryCommand("TI?\r\n", 5, lValue)) != TB_RESULT_OK) return lResult;
  // The cast does not check the number. The setter does, and a value it refuses leaves the default
  // in place while the reading goes on, because its result is not used.
  SetTriggerInput(static_cast<TriggerInput>(lValue));
  if ((lResult = SendQueryCommand("TP?\r\n", 5, lValue)) != TB_RESULT_OK) return lResult;
  SetTriggerPolarity(static_cast<Polarity>(lValue));
  if ((lResult = SendQueryCommand("SM?\r\n", 5, lValue)) != TB_RESULT_OK) return lResult;
  SetShutterMode(static_cast<ShutterMode>(lValue));
  if ((lResult = SendQueryCommand("SH?\r\n", 5, lValue)) != TB_RESULT_OK) return lResult;
  // The speed has just come from the camera, so false keeps it from being sent straight back.
  SetShutterSpeed(static_cast<ShutterSpeed>(lValue), false);
  if (SendQueryCommand("PE?\r\n", 5, lValue) == TB_RESULT_OK) {
    // The camera counts exposure in lines, so the number is converted to microseconds and held
    // within the limits.
    SetExposureTime(ExposureOfLines(lValue, GetLimits().mMinExposureTime, GetLimits().mMaxExposureTime));
  }
  return TB_RESULT_OK;
}

// Folds mode and auto trigger into the camera's single number. Modes 2 and 3 both give 3 with the
// auto trigger on, so that number cannot tell them apart; modes not listed give 0.
int TbJAICVA33CL::TriggerModeOf(ULONG aSynchronizationMode, bool aAutoTrigger) {
  switch (aSynchronizationMode) {
    case 0: return 0;
    case 2: return aAutoTrigger ? 3 : 2;
    case 3: return aAutoTrigger ? 3 : 1;
    default: return 0;
  }
}

// The way back from TriggerModeOf. Number 3 is read as mode 3, so mode 2 with the auto trigger on
// returns as mode 3. Both outputs are set in every branch, unknown numbers included.
void TbJAICVA33CL::SettingsOfTriggerMode(int aTriggerMode, ULONG& aSynchronizationMode, bool& aAutoTrigger) {
  switch (aTriggerMode) {
    case 1: aSynchronizationMode = 3; aAutoTrigger = false; break;
    case 2: aSynchronizationMode = 2; aAutoTrigger = false; break;
    case 3: aSynchronizationMode = 3; aAutoTrigger = true; break;
    default: aSynchronizationMode = 0; aAutoTrigger = false; break;
  }
}

// Converts lines to whole microseconds, dropping the fraction: 6 lines are 1008 tenths, hence 100.
// Results outside the range move to its nearest end, so 1 line (16) becomes 17 and 500 lines
// (8400) become 8266 with this camera's limits.
ULONG TbJAICVA33CL::ExposureOfLines(LONGLONG aLines, ULONG aMinimum, ULONG aMaximum) {
  const LONGLONG lExposure = aLines * LINE_TENTHS_US / 10;
  if (lExposure < aMinimum) return aMinimum;
  if (lExposure > aMaximum) return aMaximum;
  return static_cast<ULONG>(lExposure);
}

ULONG TbJAICVA33CL::LinesOfExposure(ULONG aExposure) {
  // Rounds up, which makes up for the fraction dropped by ExposureOfLines: 100 gives (1000 + 167)
  // / 168 = 6 lines again. Rounding down would give 5. The 64-bit product keeps large exposures
  // from overflowing.
  return static_cast<ULONG>((LONGLONG{aExposure} * 10 + LINE_TENTHS_US - 1) / LINE_TENTHS_US);
}

// Changes only the member. The camera learns of it in LocalUpdate, where it is combined with the
// synchronization mode into the TR number.
ULONG TbJAICVA33CL::SetAutoTriggerMode(bool aValue) { return StoreSetting(mAutoTriggerMode, aValue); }
ULONG TbJAICVA33CL::GetAutoTriggerMode(bool& aValue) const { return ReadSetting(mAutoTriggerMode, aValue); }
ULONG TbJAICVA33CL::SetAutoTriggerValue(USHORT aValue) {
  // A refused value is recorded as an error and the stored one stays; 3 and 493 themselves are
  // accepted.
  if (aValue < AUTO_TRIGGER_MIN || aValue > AUTO_TRIGGER_MAX) {
    return TB_JAI_FAIL("Invalid auto trigger value", TB_RESULT_INVALID_ARGUMENT);
  }
  return StoreSetting(mAutoTriggerValue, aValue);
}
ULONG TbJAICVA33CL::GetAutoTriggerValue(USHORT& aValue) const { return ReadSetting(mAutoTriggerValue, aValue); }
ULONG TbJAICVA33CL::SetTriggerInput(TriggerInput aValue) {
  // Callers may pass a number cast from a camera answer, so the enum type alone does not guarantee
  // one of the two inputs.
  if (aValue != CAMERA_LINK_CC1 && aValue != HIROSE_CONNECTOR) {
    return TB_JAI_FAIL("Invalid trigger input", TB_RESULT_INVALID_ARGUMENT);
  }
  return StoreSetting(mTriggerInput, aValue);
}
ULONG TbJAICVA33CL::GetTriggerInput(TriggerInput& aValue) const { return ReadSetting(mTriggerInput, aValue); }
ULONG TbJAICVA33CL::SetTriggerPolarity(Polarity aValue) {
  if (aValue != POSITIVE && aValue != NEGATIVE) {
    return TB_JAI_FAIL("Invalid trigger polarity", TB_RESULT_INVALID_ARGUMENT);
  }
  return StoreSetting(mTriggerPolarity, aValue);
}
ULONG TbJAICVA33CL::GetTriggerPolarity(Polarity& aValue) const { return ReadSetting(mTriggerPolarity, aValue); }
ULONG TbJAICVA33CL::SetShutterMode(ShutterMode aValue) {
  if (aValue != SHUTTER_MODE_NORMAL && aValue != SHUTTER_MODE_PROGRAMMABLE_EXPOSURE) {
    return TB_JAI_FAIL("Invalid shutter mode", TB_RESULT_INVALID_ARGUMENT);
  }
  return StoreSetting(mShutterMode, aValue);
}
ULONG TbJAICVA33CL::GetShutterMode(ShutterMode& aValue) const { return ReadSetting(mShutterMode, aValue); }
// With aSendNow the speed goes to the camera at once, without waiting for an update.
ULONG TbJAICVA33CL::SetShutterSpeed(ShutterSpeed aValue, bool aSendNow) {
  if (aValue < SHUTTER_SPEED_OFF || aValue > SHUTTER_SPEED_20000) {
    return TB_JAI_FAIL("Invalid shutter speed", TB_RESULT_INVALID_ARGUMENT);
  }
  // Stored before sending, so the new speed stays in the member even if the camera does not
  // confirm it, and the next LocalUpdate sends it again.
  mShutterSpeed = aValue;
  return aSendNow ? SendSetting("SH", aValue) : TB_RESULT_OK;
}
ULONG TbJAICVA33CL::GetShutterSpeed(ShutterSpeed& aValue) const { return ReadSetting(mShutterSpeed, aValue); }

// Acts on the camera directly and stores nothing here. Success means that the camera answered with
// COMPLETE.
ULONG TbJAICVA33CL::CalibrateSensor() const { return SendSetCommand("CB=0\r\n", 6); }

ULONG TbJAICVA33CL::GetVendor(TbString& aVendor) const {
  aVendor = "Jai A-S";
  return TB_RESULT_OK;
}
// Asks the camera on every call, as do the two queries below, so each may block for the whole
// answer wait when the camera is silent.
ULONG TbJAICVA33CL::GetCameraModel(TbString& aModel) const { return TextQuery("MD?\r\n", aModel); }
ULONG TbJAICVA33CL::GetProductID(TbString& aProductID) const { return TextQuery("VN?\r\n", aProductID); }
ULONG TbJAICVA33CL::GetSerialNumber(TbString& aSerialNumber) const { return TextQuery("ID?\r\n", aSerialNumber); }

ULONG TbJAICVA33CL::TextQuery(const char* aCommand, TbString& aText) const {
  char lAnswer[tbjai::ANSWER_BUFFER_SIZE];
  const ULONG lResult = tbjai::SendTextQuery(*this, GetGrabber().GetDevice(), aCommand,
                                             static_cast<UINT>(std::strlen(aCommand)), lAnswer, sizeof lAnswer);
  // The caller's string changes only on success.
  if (lResult == TB_RESULT_OK) aText = lAnswer;
  return lResult;
}

// Prepares the serial port and sends no command to the camera. Unlike tbjai::OpenPort it records a
// failure and returns it.
ULONG TbJAICVA33CL::ResetCamera() {
  TbDevice& lDevice = GetGrabber().GetDevice();
  if (lDevice.ConfigPort(tbjai::PORT, "8N1-9600") != TB_RESULT_OK) return SetErrorInfo(lDevice);
  if (lDevice.ResetAnswerQueue(tbjai::PORT) != TB_RESULT_OK) return SetErrorInfo(lDevice);
  return TB_RESULT_OK;
}

// These wrappers pass the camera itself as the place for errors and fetch the device from the
// grabber on each call.
ULONG TbJAICVA33CL::SendBytes(const char* aText, UINT aCount) const {
  return tbjai::SendBytes(*this, GetGrabber().GetDevice(), aText, aCount);
}
ULONG TbJAICVA33CL::SendSetCommand(const char* aText, UINT aCount) const {
  return tbjai::SendSetCommand(*this, GetGrabber().GetDevice(), aText, aCount);
}
ULONG TbJAICVA33CL::SendQueryCommand(const char* aText, UINT aCount, int& aValue) const {
  return tbjai::SendQueryCommand(*this, GetGrabber().GetDevice(), aText, aCount, aValue);
}

ULONG TbJAICVA33CL::SendSetting(const char* aCommand, LONGLONG aValue) const {
  char lCommand[32];
  // A two-letter command with any 64-bit value takes at most 25 characters, so the buffer suffices
  // and the length is passed on unchecked.
  const int lLength = std::snprintf(lCommand, sizeof lCommand, "%s=%lld\r\n", aCommand, static_cast<long long>(aValue));
  return SendSetCommand(lCommand, static_cast<UINT>(lLength));
}

// Sends the stored settings one command at a time, each waiting for its confirmation. The first
// failure ends the sequence, and commands already confirmed stay in effect in the camera. The flag
// is not used.
ULONG TbJAICVA33CL::LocalUpdate(bool) const {
  if (GetGrabber().IsMulticastSlave()) return TB_RESULT_OK;
  TbDevice& lDevice = GetGrabber().GetDevice();
  if (lDevice.ResetAnswerQueue(tbjai::PORT) != TB_RESULT_OK) return SetErrorInfo(lDevice);
  ULONG lResult = TB_RESULT_OK;
  LONGLONG lPixelType = 0;
  if ((lResult = GetPixelType(lPixelType)) != TB_RESULT_OK) return lResult;
  // The mask removes the packing and normalisation bits before the comparison: 0x110002 is reduced
  // to 0x10002, which sends 0 for 10-bit.
  if ((lResult = SendSetting("BA", (lPixelType & ~PIXEL_FORMAT_FLAGS) == 0x10001 ? 1 : 0)) != TB_RESULT_OK) {
    return lResult;
  }
  SHORT lGain = 0;
  if ((lResult = GetGain(1, lGain)) != TB_RESULT_OK) return lResult;
  if ((lResult = SendSetting("GA", lGain)) != TB_RESULT_OK) return lResult;
  USHORT lBlackLevel = 0;
  if ((lResult = GetBlackLevel(lBlackLevel)) != TB_RESULT_OK) return lResult;
  if ((lResult = SendSetting("BL", lBlackLevel)) != TB_RESULT_OK) return lResult;
  if ((lResult = SendSetting("TI", mTriggerInput)) != TB_RESULT_OK) return lResult;
  if ((lResult = SendSetting("TP", mTriggerPolarity)) != TB_RESULT_OK) return lResult;
  ULONG lMode = 0;
  if ((lResult = GetSynchronizationMode(lMode)) != TB_RESULT_OK) return lResult;
  // The camera has one trigger number for both settings, so a change to either of them is sent
  // through this line.
  if ((lResult = SendSetting("TR", TriggerModeOf(lMode, mAutoTriggerMode))) != TB_RESULT_OK) return lResult;
  if ((lResult = SendSetting("SM", mShutterMode)) != TB_RESULT_OK) return lResult;
  if ((lResult = SendSetting("SH", mShutterSpeed)) != TB_RESULT_OK) return lResult;
  ULONG lExposure = 0;
  if ((lResult = GetExposureTime(lExposure)) != TB_RESULT_OK) return lResult;
  // The camera expects lines: the longest exposure of 8266 becomes 493.
  if ((lResult = SendSetting("PE", LinesOfExposure(lExposure))) != TB_RESULT_OK) return lResult;
  // Switches the window on even for the full sensor, so the sizes and offsets that follow describe
  // the image in either case.
  if ((lResult = SendSetCommand("WS=1\r\n", 6)) != TB_RESULT_OK) return lResult;
  USHORT lValue = 0;
  if ((lResult = GetSizeX(lValue)) != TB_RESULT_OK) return lResult;
  if ((lResult = SendSetting("WW", lValue)) != TB_RESULT_OK) return lResult;
  if ((lResult = GetSizeY(lValue)) != TB_RESULT_OK) return lResult;
  if ((lResult = SendSetting("WH", lValue)) != TB_RESULT_OK) return lResult;
  if ((lResult = GetOffsetX(lValue)) != TB_RESULT_OK) return lResult;
  if ((lResult = SendSetting("WX", lValue)) != TB_RESULT_OK) return lResult;
  if ((lResult = GetOffsetY(lValue)) != TB_RESULT_OK) return lResult;
  // The last command's result is the result of the whole update.
  return SendSetting("WY", lValue);
}

// Sends the settings to the camera first and then lets the base class update with shifted offsets.
// The order matters: LocalUpdate reads the stored offsets, and after the shift it would send the
// grabber's values to the camera.
ULONG TbJAICVA33CL::InternalUpdate(bool aFlag) const {
  const ULONG lLocal = LocalUpdate(aFlag);
  // Keeps the code of the failed step and gives it a general message. The base class is not
  // updated in that case.
  if (lLocal != TB_RESULT_OK) return TB_JAI_FAIL("Could not send settings to camera", lLocal);
  // The grabber takes the window 7 pixels further right and from the first line, while the
  // camera's window commands carry the user's offsets.
  auto& lSelf = const_cast<TbJAICVA33CL&>(*this);
  // The user's offsets are saved before the shift, as they are the only copy from which they can
  // be restored.
  USHORT lOffsetX = 0;
  USHORT lOffsetY = 0;
  ULONG lResult = GetOffsetX(lOffsetX);
  if (lResult == TB_RESULT_OK) lResult = GetOffsetY(lOffsetY);
  if (lResult != TB_RESULT_OK) return lResult;
  // The shifted offset may lie past the camera's own range: the range widens for the grabber's
  // share and narrows again afterwards.
  LONGLONG lMinimum = 0;
  LONGLONG lMaximum = 0;
  GetParameterRange(TB_CAMERA_OFFSET_X, lMinimum, lMaximum);
  // Has to precede the shift: a stored offset of 657 becomes 664, which the unwidened range would
  // not admit.
  lSelf.SetParameterRange(TB_CAMERA_OFFSET_X, lMinimum, lMaximum + 7);
  lResult = lSelf.SetOffsetX(ULONG{lOffsetX} + 7);
  if (lResult == TB_RESULT_OK) lResult = lSelf.SetOffsetY(0);
  // Runs only if both shifted offsets were accepted. During this call the offset getters return
  // the grabber's values, not the user's.
  if (lResult == TB_RESULT_OK) lResult = TbCameraLink::InternalUpdate(aFlag);
  // The offsets are put back whether or not the update succeeded, and before the range narrows, so
  // the shifted value never stands outside the range in force.
  lSelf.SetOffsetX(lOffsetX);
  lSelf.SetOffsetY(lOffsetY);
  lSelf.SetParameterRange(TB_CAMERA_OFFSET_X, lMinimum, lMaximum);
  // On failure the recorded error code is returned instead of lResult.
  return lResult == TB_RESULT_OK ? TB_RESULT_OK : GetErrorInfo(nullptr);
}
