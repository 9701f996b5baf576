// The Skelvor 2: registration, limits, constructor with its read-back, the exposure modes and
// the camera update.
#include "TbVolmoSkelvor2.h"

#include <cstdio>

#include "TbDevice.h"
#include "TbGrabber.h"
#include "TbModelCreator.h"
#include "TbResultCodes.h"
#include "TbStartingLimits.h"
#include "TbVolmoExposureModes.h"
#include "TbVolmoVendor.h"
#include "Win32Error.h"

using tbvolmo::PORT;

namespace {

// Built during static initialisation. The lambda is the factory for this model: it creates the
// camera on the heap for the grabber it is given.
const TbModelCreator<> sSkelvor2Creator("Volmo Skelvor 2", VOLMO_VENDOR_NAME, [](TbGrabber* aGrabber) {
  return new (__FILE__, __LINE__) TbVolmoSkelvor2(aGrabber);
});

// 100 tenths are 10.0 dB, the same bound that the property page checks in whole dB.
constexpr LONG ANALOG_GAIN_TENTHS_MAX = 100;
constexpr LONG DIGITAL_GAIN_MAX = 511;

// Starts from the common limits and overwrites what differs for this model. Where minimum and
// maximum are set equal, as for decimation and taps, the setting is fixed. The four gain channels
// are two analog and two digital ones.
TbCameraLimits Skelvor2Limits() {
  TbCameraLimits lLimits = tbcamlib::StartingLimits(true);
  lLimits.mMinSizeX = 1;
  lLimits.mMaxSizeX = 8192;
  lLimits.mMinSizeY = 1;
  lLimits.mMaxSizeY = 16384;
  lLimits.mMaxOffsetX = 8188;
  lLimits.mMaxOffsetY = 16383;
  lLimits.mMinDecimationX = lLimits.mMaxDecimationX = 1;
  lLimits.mMinDecimationY = lLimits.mMaxDecimationY = 1;
  lLimits.mMinTapQuantity = lLimits.mMaxTapQuantity = 2;
  lLimits.mGainQuantity = 4;
  lLimits.mMinGain = -10;
  lLimits.mMaxGain = 1007;
  lLimits.mMinOffset = 0;
  lLimits.mMaxOffset = 1023;
  lLimits.mMinExposureTime = 2;
  // The longest exposure just fits the slowest line rate: at 306 lines per second a line lasts
  // about 3268 µs.
  lLimits.mMaxExposureTime = 3264;
  lLimits.mMinFrameRate = 306.0;
  lLimits.mMaxFrameRate = 12461.0;
  lLimits.mTestPatternCount = 3;
  // Drops the pixel types that came with the starting limits, so that just the four below are
  // offered.
  lLimits.ClearPixelTypes();
  lLimits.AddPixelTypeInfo(TbString("Grayscale 8-bit, 2 taps"), 0x10001, 2);
  lLimits.AddPixelTypeInfo(TbString("Grayscale 10-bit, 2 taps"), 0x10002, 2);
  // The pixel type is a sum: 0x10002 plus 0x100000 for normalized gives 0x110002, and plus
  // 0x400000 for packed gives 0x410002. ReadCamera adds the same numbers.
  lLimits.AddPixelTypeInfo(TbString("Normalized Grayscale 10-bit, 2 taps"), 0x110002, 2);
  lLimits.AddPixelTypeInfo(TbString("Packed Grayscale 10-bit, 2 taps"), 0x410002, 2);
  return lLimits;
}

}  // namespace

// Sets defaults first and then overwrites them with what the camera reports. A constructor cannot
// return a code, so the error info left behind tells the creator whether it worked.
TbVolmoSkelvor2::TbVolmoSkelvor2(TbGrabber* aGrabber)
    : TbVolmoLineScanCamera(aGrabber, Skelvor2Limits(), "Volmo_Skelvor2", "Volmo Skelvor2"), mPropertyPage(nullptr) {
  // An error left by the base constructor ends the setup here and stays set for the creator to
  // find.
  if (GetErrorInfo(nullptr) != TB_RESULT_OK) return;
  AddParameter(sKeyExternalPixelReset, TB_PARAMETER_BOOL, DEFAULT_AUTOMATIC_ID, TbString());
  // The analog gains count tenths of a dB, the digital gains their own steps: each channel
  // gets its own range within the limits' common one.
  DescribeGain(sAnalogGain1Index, TbString("Analog gain tap 1 (0.1 dB)"), -ANALOG_GAIN_TENTHS_MAX,
               ANALOG_GAIN_TENTHS_MAX);
  DescribeGain(sAnalogGain2Index, TbString("Analog gain tap 2 (0.1 dB)"), -ANALOG_GAIN_TENTHS_MAX,
               ANALOG_GAIN_TENTHS_MAX);
  DescribeGain(sDigitalGain1Index, TbString("Digital gain tap 1"), 0, DIGITAL_GAIN_MAX);
  DescribeGain(sDigitalGain2Index, TbString("Digital gain tap 2"), 0, DIGITAL_GAIN_MAX);
  for (USHORT lChannel = 1; lChannel <= 4; ++lChannel) SetGain(lChannel, 0);
  SetOffset(sAnalogOffset1Index, 0);
  SetOffset(sAnalogOffset2Index, 0);
  SetImageType(0);
  // 197 µs fits the default rate below, where 5000 lines per second leave 200 µs for a line.
  SetExposureTime(197);
  SetFrameRate(5000.0);
  // A multicast slave does not query the camera and keeps the defaults. When the read-back fails,
  // the return skips ClearErrorInfo, so the error stays visible.
  if (!GetGrabber().IsMulticastSlave() && ReadCamera() != TB_RESULT_OK) return;
  ClearErrorInfo();
}

TbVolmoSkelvor2::~TbVolmoSkelvor2() = default;

// Takes one dump of the camera's settings and picks values out of it by their labels. A label that
// is absent leaves the current setting alone, while a value that is present but does not parse
// ends the read with an error. Settings taken over before that point stay.
ULONG TbVolmoSkelvor2::ReadCamera() {
  TbString lDump;
  const ULONG lResult = ReadDump(lDump);
  if (lResult != TB_RESULT_OK) return lResult;
  TbString lValue;
  if (tbvolmo::GetAnswerValue(lDump, TbString("Analog Gain (dB)"), lValue) == TB_RESULT_OK) {
    double lGain1 = 0.0;
    double lGain2 = 0.0;
    // A blank in a sscanf format matches any run of white space, so the number of blanks does not
    // matter. What counts is that both numbers are found.
    if (std::sscanf(lValue.c_str_ascii(), "%lf    %lf", &lGain1, &lGain2) != 2) return InvalidResponse();
    // Gains are stored in tenths of a dB, so 3.5 dB is kept as 35. LocalUpdate divides by 10 again
    // before sending.
    SetGain(sAnalogGain1Index, static_cast<SHORT>(tbvolmo::GainTenths(lGain1)));
    SetGain(sAnalogGain2Index, static_cast<SHORT>(tbvolmo::GainTenths(lGain2)));
  }
  if (tbvolmo::GetAnswerValue(lDump, TbString("Analog Offset"), lValue) == TB_RESULT_OK) {
    unsigned lOffset1 = 0;
    unsigned lOffset2 = 0;
    if (std::sscanf(lValue.c_str_ascii(), "%u     %u", &lOffset1, &lOffset2) != 2) return InvalidResponse();
    SetOffset(sAnalogOffset1Index, static_cast<USHORT>(lOffset1));
    SetOffset(sAnalogOffset2Index, static_cast<USHORT>(lOffset2));
  }
  unsigned lNumber = 0;
  if (tbvolmo::GetAnswerValue(lDump, TbString("Data Mode"), lValue) == TB_RESULT_OK) {
    if (std::sscanf(lValue.c_str_ascii(), "%u", &lNumber) != 1) return InvalidResponse();
    // Data mode 0 means 8 bits and any other number 10 bits. The grabber's own packing is then
    // added: a nonzero mode on a packed grabber gives 0x10002 + 0x400000 = 0x410002.
    LONGLONG lPixelType = lNumber != 0 ? 0x10002 : 0x10001;
    if (GetGrabber().IsPacked()) lPixelType += 0x400000;
    if (GetGrabber().IsNormalized()) lPixelType += 0x100000;
    SetPixelType(lPixelType);
  }
  return ReadExposureModes(lDump);
}

// Sends the stored settings to the camera in a fixed order: modes, offsets, camera mode, exposure,
// gains. The first failure ends the update, and the commands sent before it are not taken back.
ULONG TbVolmoSkelvor2::LocalUpdate(bool) const {
  if (GetGrabber().IsMulticastSlave()) return TB_RESULT_OK;
  USHORT lVideoMode = 0;
  // SendModes also hands back the video mode, which decides below whether offsets and gains are
  // sent.
  ULONG lResult = SendModes(lVideoMode);
  if (lResult != TB_RESULT_OK) return lResult;
  bool lGainCalibration = false;
  bool lOffsetCalibration = false;
  GetAutomaticGainCalibration(lGainCalibration);
  GetAutomaticOffsetCalibration(lOffsetCalibration);
  // Manual offsets are left out for the test pattern and while automatic calibration is on, so the
  // stored numbers do not replace the calibrated ones.
  if (lVideoMode != VIDEO_TEST_PATTERN && !lOffsetCalibration) {
    SHORT lOffset1 = 0;
    SHORT lOffset2 = 0;
    // The chain stops at the first step that fails, and lResult then holds that step's code. Both
    // offsets are fetched before the first one is sent.
    if ((lResult = GetOffset(sAnalogOffset1Index, lOffset1)) != TB_RESULT_OK ||
        (lResult = GetOffset(sAnalogOffset2Index, lOffset2)) != TB_RESULT_OK ||
        (lResult = Command(false, "sao %u %u\r", 1u, unsigned{static_cast<USHORT>(lOffset1)})) != TB_RESULT_OK ||
        (lResult = Command(false, "sao %u %u\r", 2u, unsigned{static_cast<USHORT>(lOffset2)})) != TB_RESULT_OK) {
      return lResult;
    }
  }
  ULONG lCameraMode = 0;
  double lLineRate = 0.0;
  if ((lResult = SendCameraMode(lCameraMode, lLineRate)) != TB_RESULT_OK) return lResult;
  // These two modes alone take a programmed exposure time; in the others no exposure is sent.
  if (lCameraMode == MODE_FREE_RUN_PROGRAMMABLE || lCameraMode == MODE_EXTERNAL_PROGRAMMABLE) {
    ULONG lExposure = 0;
    if ((lResult = GetExposureTime(lExposure)) != TB_RESULT_OK) return lResult;
    if (lLineRate > 0.0) {
      // The exposure is cut to one line period. At 3000 lines per second the period is 333 µs
      // after truncation, so 400 becomes 333. The test for a positive rate also keeps the division
      // from dividing by zero.
      const ULONG lLinePeriod = static_cast<ULONG>(1.0 / lLineRate * 1000000.0);
      if (lExposure > lLinePeriod) lExposure = lLinePeriod;
    }
    ULONG lDecimal = 0;
    GetExposureTimeDecimal(lDecimal);
    // The decimal part counts thousandths and needs its leading zeros: 197 and 50 are sent as
    // 197.050, where an unpadded 50 would read as half a microsecond.
    if ((lResult = Command(false, "set %lu.%03lu\r", static_cast<unsigned long>(lExposure),
                           static_cast<unsigned long>(lDecimal))) != TB_RESULT_OK) {
      return lResult;
    }
  }
  if (lVideoMode != VIDEO_TEST_PATTERN && !lGainCalibration) {
    SHORT lAnalog1 = 0;
    SHORT lAnalog2 = 0;
    USHORT lDigital1 = 0;
    USHORT lDigital2 = 0;
    // Analog gains go out in dB with one decimal, so a stored -35 is sent as -3.5. Digital gains
    // are sent as the plain step number.
    if ((lResult = GetGain(sAnalogGain1Index, lAnalog1)) != TB_RESULT_OK ||
        (lResult = GetGain(sAnalogGain2Index, lAnalog2)) != TB_RESULT_OK ||
        (lResult = GetGain(sDigitalGain1Index, lDigital1)) != TB_RESULT_OK ||
        (lResult = GetGain(sDigitalGain2Index, lDigital2)) != TB_RESULT_OK ||
        (lResult = Command(false, "sg %d %.1f\r", 1, lAnalog1 / 10.0)) != TB_RESULT_OK ||
        (lResult = Command(false, "sg %d %.1f\r", 2, lAnalog2 / 10.0)) != TB_RESULT_OK ||
        (lResult = Command(false, "ssg %u %u\r", 1u, unsigned{lDigital1})) != TB_RESULT_OK ||
        (lResult = Command(false, "ssg %u %u\r", 2u, unsigned{lDigital2})) != TB_RESULT_OK) {
      return lResult;
    }
  }
  return TB_RESULT_OK;
}
