// The Brantel 2: registration, limits, the constructor with its read-back of the dump, and the
// camera update.
#include "TbVolmoBrantel2.h"

#include <cmath>
#include <cstdio>

#include "TbDevice.h"
#include "TbGrabber.h"
#include "TbModelCreator.h"
#include "TbParameterTypes.h"
#include "TbResultCodes.h"
#include "TbStartingLimits.h"
#include "TbVolmoExposureModes.h"
#include "TbVolmoVendor.h"
#include "Win32Error.h"

using tbvolmo::PORT;

namespace {

const TbModelCreator<> sBrantel2Creator("Volmo Brantel 2", VOLMO_VENDOR_NAME, [](TbGrabber* aGrabber) {
  return new (__FILE__, __LINE__) TbVolmoBrantel2(aGrabber);
});

// What the line period keeps from the exposure, in thousandths of a µs.
constexpr ULONGLONG LINE_PERIOD_RESERVE = 300;

// The gain range is shared by both gains, so it has to admit the negative analog tenths as well as
// the digital values; the property page applies a narrower range to each. The pixel types listed
// here are the ones ReadCamera can select, and the two must stay in step.
TbCameraLimits Brantel2Limits() {
  const TbCameraLimits lDefaults;
  TbCameraLimits lLimits = tbcamlib::StartingLimits(true);
  lLimits.mMinSizeX = 1;
  lLimits.mMaxSizeX = 8192;
  lLimits.mMinSizeY = 1;
  lLimits.mMaxSizeY = 16384;
  lLimits.mMaxOffsetX = 8188;
  lLimits.mMaxOffsetY = 16383;
  lLimits.mMinDecimationX = lLimits.mMaxDecimationX = 1;
  lLimits.mMinDecimationY = lLimits.mMaxDecimationY = 1;
  lLimits.mGainQuantity = 2;
  lLimits.mMinGain = -10;
  lLimits.mMaxGain = 1007;
  lLimits.mMinOffset = 0;
  lLimits.mMaxOffset = 1023;
  lLimits.mMinDigitalShift = lDefaults.mMinDigitalShift;
  lLimits.mMaxDigitalShift = lDefaults.mMaxDigitalShift;
  lLimits.mMinExposureTime = 2;
  lLimits.mMaxExposureTime = 3264;
  lLimits.mMinFrameRate = 306.0;
  lLimits.mMaxFrameRate = 65000.0;
  lLimits.mTestPatternCount = 3;
  lLimits.ClearPixelTypes();
  lLimits.AddPixelTypeInfo(TbString("Grayscale 8-bit, 1 taps"), 0x10001, 1);
  lLimits.AddPixelTypeInfo(TbString("Grayscale 10-bit, 1 taps"), 0x10002, 1);
  lLimits.AddPixelTypeInfo(TbString("Normalized Grayscale 10-bit, 1 taps"), 0x110002, 1);
  lLimits.AddPixelTypeInfo(TbString("Packed Grayscale 10-bit, 1 taps"), 0x410002, 1);
  return lLimits;
}

const TbCameraLimits sBrantel2Limits = Brantel2Limits();

}  // namespace

// Puts in defaults first and lets ReadCamera overwrite those the dump reports, so a key absent
// from the dump leaves its default standing. The default exposure of 197 µs fits the 200 µs line
// period of the default 5000 lines per second. If the read fails, the error information stays set;
// a multicast slave skips the read and keeps the defaults.
TbVolmoBrantel2::TbVolmoBrantel2(TbGrabber* aGrabber)
    : TbVolmoLineScanCamera(aGrabber, sBrantel2Limits, "Volmo_Brantel2", "Volmo Brantel2"), mPage(nullptr) {
  if (GetErrorInfo(nullptr) != TB_RESULT_OK) return;
  AddParameter(sKeyExternalPixelReset, TB_PARAMETER_BOOL, DEFAULT_AUTOMATIC_ID, TbString());
  SetGain(sAnalogGainIndex, 0);
  SetGain(sDigitalGainIndex, 0);
  SetOffset(sAnalogOffsetIndex, 0);
  SetImageType(0);
  SetExposureTime(197);
  SetFrameRate(5000.0);
  SetTapQuantity(1);
  SetOffsetX(0);
  SetOffsetY(0);
  SetSizeX(512);
  SetSizeY(480);
  if (!GetGrabber().IsMulticastSlave() && ReadCamera() != TB_RESULT_OK) return;
  ClearErrorInfo();
}

TbVolmoBrantel2::~TbVolmoBrantel2() = default;

// Copies the camera's state into this object from a single dump. A missing key is skipped, but a
// key whose value is not a number ends the read with an invalid response, and settings taken
// before that point stay changed.
ULONG TbVolmoBrantel2::ReadCamera() {
  TbString lDump;
  const ULONG lResult = ReadDump(lDump);
  if (lResult != TB_RESULT_OK) return lResult;
  TbString lValue;
  unsigned lNumber = 0;
  if (tbvolmo::GetAnswerValue(lDump, TbString("Analog Gain (dB)"), lValue) == TB_RESULT_OK) {
    double lGain = 0.0;
    if (std::sscanf(lValue.c_str_ascii(), "%lf", &lGain) != 1) return InvalidResponse();
    SetGain(sAnalogGainIndex, tbvolmo::GainTenths(lGain));
  }
  if (tbvolmo::GetAnswerValue(lDump, TbString("Analog Offset"), lValue) == TB_RESULT_OK) {
    if (std::sscanf(lValue.c_str_ascii(), "%u", &lNumber) != 1) return InvalidResponse();
    SetOffset(sAnalogOffsetIndex, static_cast<USHORT>(lNumber));
  }
  if (tbvolmo::GetAnswerValue(lDump, TbString("Data Mode"), lValue) == TB_RESULT_OK) {
    if (std::sscanf(lValue.c_str_ascii(), "%u", &lNumber) != 1) return InvalidResponse();
    LONGLONG lPixelType = 0x10001;
    // Data mode 0 is 8-bit and any other value counts as 10-bit. The grabber then decides the
    // variant, packed before normalized: 0x10002 becomes 0x410002 when packed and 0x110002 when
    // normalized.
    if (lNumber != 0) {
      lPixelType = 0x10002;
      if (GetGrabber().IsPacked()) {
        lPixelType |= 0x400000;
      } else if (GetGrabber().IsNormalized()) {
        lPixelType |= 0x100000;
      }
    }
    SetPixelType(lPixelType);
  }
  return ReadExposureModes(lDump);
}

// Longest exposure, in thousandths of a µs, that fits one line at the given rate. At 5000 lines
// per second the period is 200000, and taking off the reserve of 300 leaves 199700, which is
// 199.700 µs.
ULONGLONG TbVolmoBrantel2::ExposureLimitThousandths(double aLineRate) {
  // Written as a negated comparison so that NaN, like zero and negative rates, gives the largest
  // value and therefore no limit.
  if (!(aLineRate > 0.0)) return ~ULONGLONG{0};
  const double lPeriod = std::floor(1.0e9 / aLineRate);
  // The comparison comes before the unsigned subtraction, which would wrap to a huge limit for a
  // period shorter than the reserve.
  return lPeriod > static_cast<double>(LINE_PERIOD_RESERVE)
             ? static_cast<ULONGLONG>(lPeriod) - LINE_PERIOD_RESERVE
             : 0;
}

// Sends the settings in a fixed order, and the first failing command ends the update with the
// earlier ones already in effect. SendModes has to run first because the video mode it returns
// decides whether offset and gains go out, and SendCameraMode has to precede the exposure because
// it supplies the mode and line rate the exposure depends on.
ULONG TbVolmoBrantel2::LocalUpdate(bool) const {
  if (GetGrabber().IsMulticastSlave()) return TB_RESULT_OK;
  USHORT lVideoMode = 0;
  ULONG lResult = SendModes(lVideoMode);
  if (lResult != TB_RESULT_OK) return lResult;
  bool lGainCalibration = false;
  bool lOffsetCalibration = false;
  GetAutomaticGainCalibration(lGainCalibration);
  GetAutomaticOffsetCalibration(lOffsetCalibration);
  // The offset is left alone under a test pattern, and also while automatic calibration is on,
  // where sending the stored value would replace the one the camera found.
  if (lVideoMode != VIDEO_TEST_PATTERN && !lOffsetCalibration) {
    SHORT lOffset = 0;
    if ((lResult = GetOffset(sAnalogOffsetIndex, lOffset)) != TB_RESULT_OK ||
        (lResult = Command(false, "sao %u %u\r", 1u, unsigned{static_cast<USHORT>(lOffset)})) != TB_RESULT_OK) {
      return lResult;
    }
  }
  ULONG lCameraMode = 0;
  double lLineRate = 0.0;
  if ((lResult = SendCameraMode(lCameraMode, lLineRate)) != TB_RESULT_OK) return lResult;
  // Only the two programmable modes take an exposure time from here; in the others no set command
  // is sent.
  if (lCameraMode == MODE_FREE_RUN_PROGRAMMABLE || lCameraMode == MODE_EXTERNAL_PROGRAMMABLE) {
    ULONG lExposure = 0;
    if ((lResult = GetExposureTime(lExposure)) != TB_RESULT_OK) return lResult;
    ULONG lDecimal = 0;
    GetExposureTimeDecimal(lDecimal);
    // The whole exposure, thousandths included, must fit the line period.
    ULONGLONG lThousandths = ULONGLONG{lExposure} * 1000 + lDecimal;
    const ULONGLONG lLimit = ExposureLimitThousandths(lLineRate);
    // An exposure that is too long is shortened without an error, and only in the command: the
    // stored setting keeps its value.
    if (lThousandths > lLimit) lThousandths = lLimit;
    // The fraction is padded to three digits because 197050 has to go out as 197.050; without the
    // padding it would read 197.50.
    if ((lResult = Command(false, "set %llu.%03llu\r", static_cast<unsigned long long>(lThousandths / 1000),
                           static_cast<unsigned long long>(lThousandths % 1000))) != TB_RESULT_OK) {
      return lResult;
    }
  }
  // Analog gain is stored in tenths and sent with one decimal, so -10 goes out as -1.0. The gain
  // calibration flag holds back the digital gain too, not just the analog one.
  if (lVideoMode != VIDEO_TEST_PATTERN && !lGainCalibration) {
    SHORT lAnalog = 0;
    USHORT lDigital = 0;
    if ((lResult = GetGain(sAnalogGainIndex, lAnalog)) != TB_RESULT_OK ||
        (lResult = GetGain(sDigitalGainIndex, lDigital)) != TB_RESULT_OK ||
        (lResult = Command(false, "sg %u %.1f\r", 1u, lAnalog / 10.0)) != TB_RESULT_OK ||
        (lResult = Command(false, "ssg %u %u\r", 1u, unsigned{lDigital})) != TB_RESULT_OK) {
      return lResult;
    }
  }
  return TB_RESULT_OK;
}
