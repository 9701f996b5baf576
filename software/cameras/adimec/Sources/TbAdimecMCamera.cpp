// The 1000m and 2000m: limits, constructor, setters, conversions and the camera update.
#include "TbAdimecMCamera.h"

#include <cmath>
#include <string>

#include "TbDevice.h"
#include "TbGrabber.h"
#include "TbPixelTypeID.h"
#include "TbResultCodes.h"
#include "Win32Error.h"

namespace {

// Microseconds in a second, the factor between frames per second and the microsecond periods in
// FramePeriodOf and FrameRateOf.
constexpr double MICROSECONDS = 1000000.0;
// Exposure times are kept in nanoseconds, while the camera counts in units of mTimeBase
// microseconds; this factor bridges the two.
constexpr ULONG NS_PER_US = 1000;

}  // namespace

// The constructor calls this while its base class is still being built, so it may work from its
// arguments alone and must not touch members. The tap mode decides the tap count, the exposure
// range and the pixel type names.
TbCameraLimits TbAdimecMCamera::LimitsOf(const TbAdimecMModel& aModel, bool aDual) {
  TbCameraLimits lLimits;
  lLimits.mSupportedImageTypes[0] = 0;
  lLimits.mSupportedImageTypes[1] = 1;
  lLimits.mMinSizeX = 4;
  lLimits.mMaxSizeX = aModel.mMaxSizeX;
  lLimits.mMinSizeY = 128;
  lLimits.mMaxSizeY = aModel.mMaxSizeY;
  lLimits.mMinOffsetX = 0;
  lLimits.mMaxOffsetX = 1000;
  lLimits.mMinOffsetY = 0;
  lLimits.mMaxOffsetY = 1000;
  lLimits.mMinDecimationX = 1;
  lLimits.mMaxDecimationX = 1;
  lLimits.mMinDecimationY = 1;
  lLimits.mMaxDecimationY = 2;
  lLimits.mMinDecimationBlockX = 1;
  lLimits.mMaxDecimationBlockX = 16;
  lLimits.mMinDecimationBlockY = 1;
  lLimits.mMaxDecimationBlockY = 16;
  // Minimum and maximum are equal, which pins the tap quantity to the mode the object was built
  // for.
  lLimits.mMinTapQuantity = aDual ? 2 : 1;
  lLimits.mMaxTapQuantity = aDual ? 2 : 1;
  lLimits.mGainQuantity = 4;
  lLimits.mMinGain = -2047;
  lLimits.mMaxGain = 4095;
  lLimits.mMinOffset = -2047;
  lLimits.mMaxOffset = 4095;
  lLimits.mSupportedSyncModes[0] = 1;
  lLimits.mSupportedSyncModes[1] = 0;
  lLimits.mSupportedSyncModes[2] = 1;
  lLimits.mSupportedSyncModes[3] = 0;
  lLimits.mSupportedSyncModes[4] = 0;
  // These limits are nanoseconds: the 1000m's 10000 to 40000000 is the 10 to 40000 microseconds
  // that its property page accepts.
  lLimits.mMinExposureTime = aDual ? aModel.mMinExposureDual : aModel.mMinExposureSingle;
  lLimits.mMaxExposureTime = aDual ? aModel.mMaxExposureDual : aModel.mMaxExposureSingle;
  lLimits.mMinFrameRate = aModel.mMinFrameRate;
  lLimits.mMaxFrameRate = 100000.0;
  lLimits.mTestPatternCount = 2;
  lLimits.mImageFlipSupported = 1;
  lLimits.mLimitFlag1 = 1;
  lLimits.mLimitFlag2 = 1;
  const UCHAR lTaps = aDual ? 2 : 1;
  const std::string lSuffix = aDual ? ", 2 taps" : ", 1 taps";
  // The list is emptied first so that it holds just the four types added below. The normalized and
  // packed codes are the 10-bit code plus one flag bit, for example 0x10002 + 0x100000 = 0x110002;
  // SendOutput masks such flags off again.
  lLimits.ClearPixelTypes();
  lLimits.AddPixelTypeInfo(TbString(("Grayscale 8" + lSuffix).c_str()), 0x10001, lTaps);
  lLimits.AddPixelTypeInfo(TbString(("Grayscale 10" + lSuffix).c_str()), 0x10002, lTaps);
  lLimits.AddPixelTypeInfo(TbString(("Grayscale 10 Normalized" + lSuffix).c_str()), 0x110002, lTaps);
  lLimits.AddPixelTypeInfo(TbString(("Packed Grayscale 10" + lSuffix).c_str()), 0x410002, lTaps);
  return lLimits;
}

// The page file's static template registrations read mPageTemplate from this object during
// start-up. The fields must therefore stay compile-time constants: a member that needs a run-time
// constructor would make the registered id depend on the initialisation order between files.
const TbAdimecMModel TbAdimec1000m::sModel{"TbAdimec1000m", "adimec_1000m", 10, 10, 1004, 1004, 10000, 40000000,
                                           10000, 40000000, 25.0, 1600, true, 2, 108, 40000, 10, false};
const TbAdimecMModel TbAdimec2000m::sModel{"TbAdimec2000m", "adimec_2000m", 20, 10, 1980, 1080, 20000, 80000000,
                                           10000, 40000000, 1.0, 1920, false, 1, 109, 80000, 10, false};

// Loads a full set of defaults through the setters, then overwrites them with what the camera
// reports. The setter results are not checked here, and the ClearErrorInfo calls at the end drop
// what they may have recorded. If a size cannot be read, the constructor stops before the camera
// is queried.
TbAdimecMCamera::TbAdimecMCamera(TbGrabber* aGrabber, const TbAdimecMModel& aModel, bool aDual)
    : TbAdimecWindowedCamera(aGrabber, LimitsOf(aModel, aDual), aDual,
                             aDual ? aModel.mDualTimeBase : aModel.mSingleTimeBase),
      mModel(aModel),
      mAutomaticMaximum(false) {
  AddParameter(TbString("cc1_polarity"), TB_PARAMETER_BOOL, DEFAULT_AUTOMATIC_ID, TbString());
  SetImageType(1);
  TbCameraInterface::SetOffsetX(0);
  const TbCameraLimits& lLimits = GetLimits();
  // An inherited size may be larger than this model's sensor window, so it is cut down to the
  // limit before the other defaults follow. With mFixedSizeY, as on the 1000m, the height is not
  // compared but set to the maximum after the offset is 0.
  USHORT lSize = 0;
  if (GetSizeX(lSize) != TB_RESULT_OK) return;
  if (lSize > lLimits.mMaxSizeX) SetSizeX(lLimits.mMaxSizeX);
  if (!mModel.mFixedSizeY) {
    if (GetSizeY(lSize) != TB_RESULT_OK) return;
    if (lSize > lLimits.mMaxSizeY) SetSizeY(lLimits.mMaxSizeY);
  }
  SetOffsetY(0);
  if (mModel.mFixedSizeY) SetSizeY(lLimits.mMaxSizeY);
  SetBinningX(1);
  SetBinningY(mModel.mStartBinningY);
  SetDecimationX(1);
  SetDecimationY(1);
  // The two defaults match: 25 frames per second leave 40 ms for a frame, which is 40000000 ns.
  SetExposureTime(40000000);
  SetFrameRate(25.0);
  SetGain(sAnalogGain, 0);
  SetGain(sDigitalGain, 1);
  SetGain(sLeftBlackLevel, 20);
  SetGain(sRightBlackLevel, 20);
  SetImageFlip(false);
  SetPixelType(TbPixelTypeID::GRAYSCALE_8);
  SetTapQuantity(mDual ? 2 : 1);
  SetSynchronizationMode(0);
  // A multicast slave neither configures the port nor queries the camera, so it keeps the defaults
  // above.
  if (GetGrabber().IsMulticastSlave()) {
    ClearErrorInfo();
    return;
  }
  GetGrabber().GetDevice().ConfigPort(tbadimec::PORT, tbadimec::PORT_SETTINGS);
  // When a query or setter fails, its error information is kept, and the object holds the values
  // read so far with defaults for the rest.
  if (ReadCamera() == TB_RESULT_OK) ClearErrorInfo();
}

TbAdimecMCamera::~TbAdimecMCamera() = default;

// The constructor's queries; the first failing query or setter ends the reading.
ULONG TbAdimecMCamera::ReadCamera() {
  const char* lUser = mModel.mClassName;
  int lValue = 0;
  int lSecond = 0;
  ULONG lResult = QueryCamera("@MO?\r", lValue, lUser);
  if (lResult != TB_RESULT_OK) return lResult;
  // A mode the camera should not have: the defaults stay, and nothing is reported.
  if (lValue < 0 || lValue > 6) return TB_RESULT_OK;
  // Odd modes mean external sync, even ones free running; this reverses the sum that LocalUpdate
  // sends. Mode 5, two taps with external sync, becomes 2, and mode 4 becomes 0.
  if ((lResult = SetSynchronizationMode(lValue % 2 != 0 ? 2 : 0)) != TB_RESULT_OK) return lResult;
  if ((lResult = QueryCamera("@GA?\r", lValue, lUser)) != TB_RESULT_OK) return lResult;
  if ((lResult = SetGain(sDigitalGain, static_cast<SHORT>(lValue))) != TB_RESULT_OK) return lResult;
  if ((lResult = QueryCamera("@BL?\r", lValue, lSecond, lUser)) != TB_RESULT_OK) return lResult;
  if ((lResult = SetGain(sLeftBlackLevel, static_cast<SHORT>(lValue))) != TB_RESULT_OK) return lResult;
  if ((lResult = SetGain(sRightBlackLevel, static_cast<SHORT>(lSecond))) != TB_RESULT_OK) return lResult;
  if ((lResult = QueryCamera("@EP?\r", lValue, lUser)) != TB_RESULT_OK) return lResult;
  if ((lResult = SetCC1Polarity(lValue != 0)) != TB_RESULT_OK) return lResult;
  if ((lResult = ReadWindow(lUser)) != TB_RESULT_OK) return lResult;
  // The analog gain is queried in two-tap mode alone, the same condition under which SendGains
  // sends it.
  if (mDual) {
    if ((lResult = QueryCamera("@AG?\r", lValue, lUser)) != TB_RESULT_OK) return lResult;
    if ((lResult = SetGain(sAnalogGain, static_cast<SHORT>(lValue))) != TB_RESULT_OK) return lResult;
  }
  if ((lResult = QueryCamera("@FP?\r", lValue, lUser)) != TB_RESULT_OK) return lResult;
  // FP and IT answer in time base units, not in the units of the setters, so both pass through the
  // conversions below.
  if ((lResult = SetFrameRate(FrameRateOf(static_cast<ULONG>(lValue), mTimeBase))) != TB_RESULT_OK) return lResult;
  if ((lResult = QueryCamera("@IT?\r", lValue, lUser)) != TB_RESULT_OK) return lResult;
  if ((lResult = SetExposureTime(ExposureOf(static_cast<ULONG>(lValue), mTimeBase))) != TB_RESULT_OK) return lResult;
  if ((lResult = QueryCamera("@MI?\r", lValue, lUser)) != TB_RESULT_OK) return lResult;
  if ((lResult = SetImageFlip(lValue != 0)) != TB_RESULT_OK) return lResult;
  if ((lResult = ReadPixelType(lUser)) != TB_RESULT_OK) return lResult;
  return ReadIdentification(lUser);
}

// Converts a frame rate into time base units, rounded to the nearest. With a time base of 10, 25
// frames per second give 1000000 / 25 / 10 = 4000.
ULONG TbAdimecMCamera::FramePeriodOf(double aFrameRate, ULONG aTimeBase) {
  // The negated comparison also catches NaN, which would pass a plain test for <= 0.
  if (!(aFrameRate > 0.0) || aTimeBase == 0) return 0;
  const double lPeriod = MICROSECONDS / aFrameRate / static_cast<double>(aTimeBase);
  if (lPeriod >= 4294967295.0) return 0xFFFFFFFFu;
  return static_cast<ULONG>(std::lround(lPeriod));
}

// Reverse of FramePeriodOf: 4000 units of 10 microseconds are 40000 microseconds, or 25 frames per
// second. Rounding makes a round trip inexact: 30 becomes 3333 units and returns as about 30.003.
double TbAdimecMCamera::FrameRateOf(ULONG aFramePeriod, ULONG aTimeBase) {
  return 1.0 / (static_cast<double>(aFramePeriod) * static_cast<double>(aTimeBase)) * MICROSECONDS;
}

// Fractions are cut off, not rounded, so the camera never gets a longer exposure than asked for:
// 45000 ns with a time base of 10 is 4.5 units and is sent as 4.
ULONG TbAdimecMCamera::IntegrationTimeOf(ULONG aExposure, ULONG aTimeBase) {
  if (aTimeBase == 0) return 0;
  return static_cast<ULONG>(static_cast<double>(aExposure) / NS_PER_US / static_cast<double>(aTimeBase));
}

// The product is formed in 64 bits and then capped, because it can exceed a ULONG: 500000 units of
// 10 microseconds are 5000000000 ns, which returns 0xFFFFFFFF instead of wrapping.
ULONG TbAdimecMCamera::ExposureOf(ULONG aIntegrationTime, ULONG aTimeBase) {
  const ULONGLONG lExposure = ULONGLONG{aIntegrationTime} * aTimeBase * NS_PER_US;
  return lExposure > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<ULONG>(lExposure);
}

// The polarity lives in mCC1Polarity, which LocalUpdate sends and InternalSave writes. Its name is
// caught here so that setting the parameter changes that member.
ULONG TbAdimecMCamera::SetParameter(const TbString& aName, bool aValue) {
  if (aName == "cc1_polarity") return SetCC1Polarity(aValue);
  return TbCameraLink::SetParameter(aName, aValue);
}

ULONG TbAdimecMCamera::GetParameter(const TbString& aName, bool& aValue) const {
  if (aName == "cc1_polarity") return GetCC1Polarity(aValue);
  return GetRepositoryFlag(aName, aValue);
}

// Sends the stored settings one command at a time and stops at the first failure, so the camera
// may then hold a mix of new and old settings. A slave sends nothing and still reports success.
ULONG TbAdimecMCamera::LocalUpdate(bool) const {
  if (GetGrabber().IsMulticastSlave()) return TB_RESULT_OK;
  ULONG lResult = TB_RESULT_OK;
  if ((lResult = SendGains()) != TB_RESULT_OK) return lResult;
  if ((lResult = Send("EP", {mCC1Polarity ? 1 : 0})) != TB_RESULT_OK) return lResult;
  if ((lResult = SendWindow()) != TB_RESULT_OK) return lResult;
  double lFrameRate = 0.0;
  if ((lResult = GetFrameRate(lFrameRate)) != TB_RESULT_OK) return lResult;
  if ((lResult = Send("FP", {FramePeriodOf(lFrameRate, mTimeBase)})) != TB_RESULT_OK) return lResult;
  ULONG lExposure = 0;
  if ((lResult = GetExposureTime(lExposure)) != TB_RESULT_OK) return lResult;
  // The stored exposure is left as it is; the limit merely replaces it in the command, so
  // switching the automatic maximum off brings the stored value back.
  if (mAutomaticMaximum) lExposure = GetLimits().mMaxExposureTime;
  if ((lResult = Send("IT", {IntegrationTimeOf(lExposure, mTimeBase)})) != TB_RESULT_OK) return lResult;
  bool lFlip = false;
  if ((lResult = GetImageFlip(lFlip)) != TB_RESULT_OK) return lResult;
  if ((lResult = Send("MI", {lFlip ? 1 : 0})) != TB_RESULT_OK) return lResult;
  ULONG lMode = 0;
  if ((lResult = GetSynchronizationMode(lMode)) != TB_RESULT_OK) return lResult;
  // The mode is a sum: 1 for external sync plus 4 for two taps, so external sync on two taps sends
  // 5. ReadCamera relies on the lowest bit.
  if ((lResult = Send("MO", {(lMode == 2 ? 1 : 0) + (mDual ? 4 : 0)})) != TB_RESULT_OK) return lResult;
  int lAnswer = 0;
  QueryCamera("@MO?\r", lAnswer, mModel.mClassName);
  return SendOutput(mModel.mWideThreshold);
}

// The base class update runs after the camera has accepted the settings, and not at all when a
// command failed.
ULONG TbAdimecMCamera::InternalUpdate(bool aFlag) const {
  const ULONG lResult = LocalUpdate(aFlag);
  if (lResult != TB_RESULT_OK) return lResult;
  return TbCameraInterface::InternalUpdate(aFlag);
}
