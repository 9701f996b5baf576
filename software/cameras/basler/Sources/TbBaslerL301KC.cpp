// The L301KC: keys, limits, creator, reading the camera, the update and its pixel types.
#include "TbBaslerL301KC.h"

#include "TbBaslerCam.h"
#include "TbBaslerL301KCKeys.h"
#include "TbBaslerLineTimers.h"
#include "TbBaslerVendor.h"
#include "TbCameraSetting.h"
#include "TbGrabber.h"
#include "TbModelCreator.h"
#include "TbPixelType.h"
#include "TbPixelTypeFactory.h"
#include "TbPixelTypeID.h"
#include "TbResultCodes.h"
#include "Win32Error.h"

using tbcamlib::ReadSetting;
using tbcamlib::StoreSetting;

// These strings name the XML elements, and the last two are also the names that SetParameter and
// GetParameter compare. Changing one makes settings saved under the old name unreadable.
const TbString sKeyBaslerL301KC("basler_L301KC");
const TbString sKeySpatialCorrectionStartingLine("spatial_correction_starting_line");
const TbString sKeySpatialCorrectionDelay("spatial_correction_delay");

namespace {

using ID = TbPixelTypeID;

// Handed to WriteTimingAndLine on each update; it is why the line rate read back afterwards can
// differ from the one requested.
constexpr double MIN_REST = 35.0;
// Inclusive: 16 is accepted and 17 refused. The page repeats this bound as a literal in its range
// check and its spin range, so all three have to change together.
constexpr UCHAR MAX_DELAY = 16;
// Channels 1 red, 2 green, 3 blue.
constexpr TbBaslerSerialCamera::TbChannelRegisters CHANNELS[] = {{0x80, 0x84}, {0x81, 0x85}, {0x82, 0x86}};

// The lambda returns a new heap object, so whoever invokes the creator takes over its ownership.
const TbModelCreator<> sL301KCCreator("Basler L301KC", BASLER_VENDOR_NAME, [](TbGrabber* aGrabber) {
  return new (__FILE__, __LINE__) TbBaslerL301KC(aGrabber);
});

}  // namespace

// Evaluated as an argument of the base-class constructor, before this class's members exist, so it
// must not use object state. The settings page repeats the exposure, rate, gain and offset bounds
// as literals; a change here has to be made there too.
TbCameraLimits TbBaslerL301KC::Limits() {
  TbCameraLimits lLimits;
  lLimits.mSupportedImageTypes[0] = 1;
  lLimits.mSupportedImageTypes[1] = 0;
  lLimits.mMinSizeX = 1;
  lLimits.mMaxSizeX = 2098;
  lLimits.mMinSizeY = 1;
  lLimits.mMaxSizeY = 16383;
  lLimits.mMinOffsetX = 0;
  lLimits.mMaxOffsetX = 2096;
  lLimits.mMinOffsetY = 0;
  lLimits.mMaxOffsetY = 16383;
  lLimits.mMinDecimationX = 1;
  lLimits.mMaxDecimationX = 1;
  lLimits.mMinDecimationY = 1;
  lLimits.mMaxDecimationY = 1;
  lLimits.mMinDecimationBlockX = 1;
  lLimits.mMaxDecimationBlockX = 1;
  lLimits.mMinDecimationBlockY = 1;
  lLimits.mMaxDecimationBlockY = 1;
  lLimits.mMinTapQuantity = 1;
  lLimits.mMaxTapQuantity = 2;
  lLimits.mGainQuantity = 3;
  lLimits.mMinGain = 96;
  lLimits.mMaxGain = 1023;
  lLimits.mMinOffset = 0;
  lLimits.mMaxOffset = 255;
  lLimits.mMinDigitalShift = 0;
  lLimits.mMaxDigitalShift = 3;
  // The loop variable is a reference, so the array itself is written and each synchronization mode
  // is marked as supported.
  for (ULONG& lMode : lLimits.mSupportedSyncModes) lMode = 1;
  lLimits.mMinExposureTime = 2;
  // What timer 1 holds in sixteenths of a µs.
  lLimits.mMaxExposureTime = tbbasler::MAX_TIMER_MICROSECONDS;
  // Lines per second: the lowest rate is one line in about 33.6 s, the highest one in about 66 µs.
  lLimits.mMinFrameRate = 0.0298;
  lLimits.mMaxFrameRate = 15151.0;
  // Counts "no test image" as well: the values 0 to 6 match the seven entries of the page's combo
  // box.
  lLimits.mTestPatternCount = 7;
  lLimits.mImageFlipSupported = 0;
  lLimits.mLimitFlag1 = 1;
  lLimits.mLimitFlag2 = 1;
  // The camera's own formats: RGB 24 and the three-line colour formats.
  lLimits.ClearPixelTypes();
  lLimits.AddPixelTypeInfo(TbString("RGB 24, 1 taps"), ID::RGB_24, 1);
  // An entry joins one format to one tap count, so a format that runs with either count is listed
  // twice. At 10 bits the format itself changes with the taps: RGB for one, RGBX for two.
  lLimits.AddPixelTypeInfo(TbString("RGB Line 8, 1 taps"), ID::RGB_8_LINE, 1);
  lLimits.AddPixelTypeInfo(TbString("RGB Line 8, 2 taps"), ID::RGB_8_LINE, 2);
  lLimits.AddPixelTypeInfo(TbString("RGB Line 10, 1 taps"), ID::RGB_10_LINE, 1);
  lLimits.AddPixelTypeInfo(TbString("RGBX Line 10, 2 taps"), ID::RGBX_10_LINE, 2);
  return lLimits;
}

// Brings the object up in steps and reports failure through the error info, as a constructor has
// no return code. The parameters are added before the multicast test, so a slave has them too,
// although it opens no command object and keeps the initial settings.
TbBaslerL301KC::TbBaslerL301KC(TbGrabber* aGrabber)
    : TbBaslerSerialCamera(aGrabber, Limits()),
      mSpatialCorrectionStartingLine(RED_LINE),
      mSpatialCorrectionDelay(0),
      mPage(nullptr) {
  // An error left by the base constructor must survive for the creator's caller to see, so nothing
  // more is done and nothing is cleared.
  if (GetErrorInfo(nullptr) != TB_RESULT_OK) return;
  AddParameter(sKeySpatialCorrectionStartingLine, TB_PARAMETER_UCHAR, DEFAULT_AUTOMATIC_ID, TbString());
  AddParameter(sKeySpatialCorrectionDelay, TB_PARAMETER_UCHAR, DEFAULT_AUTOMATIC_ID, TbString());
  if (GetGrabber().IsMulticastSlave()) {
    ClearErrorInfo();
    return;
  }
  // ReadCamera dereferences mBaslerCam and may run only once this has succeeded. On failure the
  // return skips ClearErrorInfo, so a recorded error is kept.
  if (!OpenCommandObject()) return;
  SetImageType(0);
  ReadCamera();
  // A single value that could not be read or stored in ReadCamera does not count as a failed
  // construction.
  ClearErrorInfo();
}

TbBaslerL301KC::~TbBaslerL301KC() = default;

// Turns the camera's timers back into exposure time and line rate. It serves both the first read
// and the end of LocalUpdate, so the settings follow what the camera really runs with. If timer 2
// cannot be read, the stored rate stays as it was.
void TbBaslerL301KC::ReadTimers() {
  const TbBaslerCam& lCam = *mBaslerCam;
  const TbCameraLimits& lLimits = GetLimits();
  const double lExposure = tbbasler::ReadExposure(lCam, *this);
  ULONG lTimer = 0;
  if (lCam.GetTimer2(lTimer) != TB_RESULT_OK) return;
  // What the timers give may lie just beyond the limits (a rest raised to its minimum, a
  // period cut to the timer): the line rate is held within them.
  double lRate = tbbasler::LineRateOf(lTimer, lExposure);
  // For example, 15200 is stored as 15151 and 0.02 as 0.0298.
  if (lRate > lLimits.mMaxFrameRate) lRate = lLimits.mMaxFrameRate;
  if (lRate < lLimits.mMinFrameRate) lRate = lLimits.mMinFrameRate;
  SetFrameRate(lRate);
}

// Copies the camera's state into the settings, one group after another. A value that cannot be
// read directly here is skipped, keeping its earlier setting, and the remaining groups are still
// read.
void TbBaslerL301KC::ReadCamera() {
  // The object has a name so that it lives until the function returns and spans all the reads
  // below; an unnamed temporary would be destroyed at the end of this statement.
  const tbcamlib::TbCameraSilence::Sequence lSequence(mBaslerCam->Silence());
  const TbBaslerCam& lCam = *mBaslerCam;
  TbGrabber& lGrabber = GetGrabber();
  TbBaslerCam::VideoDataOutputMode lMode{};
  // A mode outside this range leaves both tap quantity and pixel type alone. The test relies on
  // the RGB modes lying between these two enumerators.
  if (lCam.GetVideoDataOutputMode(lMode) == TB_RESULT_OK && lMode >= TbBaslerCam::SINGLE_20MHZ_8_BIT_RGB &&
      lMode <= TbBaslerCam::DUAL_40MHZ_10_BIT) {
    LONGLONG lPixelType = ID::RGB_24;
    UCHAR lTaps = 1;
    // The reverse of the choice in LocalUpdate; a new mode has to be added in both. The 20 MHz RGB
    // mode takes the default branch and keeps RGB 24 with one tap.
    switch (lMode) {
      case TbBaslerCam::SINGLE_60MHZ_8_BIT: lPixelType = ID::RGB_8_LINE; break;
      case TbBaslerCam::DUAL_40MHZ_8_BIT: lPixelType = ID::RGB_8_LINE; lTaps = 2; break;
      case TbBaslerCam::SINGLE_60MHZ_10_BIT: lPixelType = ID::RGB_10_LINE; break;
      case TbBaslerCam::DUAL_40MHZ_10_BIT: lPixelType = ID::RGBX_10_LINE; lTaps = 2; break;
      default: break;
    }
    // The camera's mode says nothing about the layout in memory, so that part comes from the
    // grabber. At most one flag is added, and packed wins if both tests hold.
    if (lGrabber.IsPacked()) {
      lPixelType += ID::FLAG_PACKED;
    } else if (lGrabber.IsNormalized()) {
      lPixelType += ID::FLAG_NORMALIZED;
    }
    SetTapQuantity(lTaps);
    SetPixelType(lPixelType);
  }
  tbbasler::ReadControlMode(lCam, *this);
  ReadTimers();
  tbbasler::ReadLine(lCam, *this);
  // Not read from the camera: the limits allow no decimation other than 1.
  SetDecimationX(1);
  SetDecimationY(1);
  TbBaslerCam::DigitalShift lShift{};
  if (lCam.GetDigitalShift(lShift) == TB_RESULT_OK) SetDigitalShift(lShift);
  ReadChannels(CHANNELS, 3, GetLimits().mMinGain);
  TbBaslerCam::TestImage lImage{};
  if (lCam.GetTestImage(lImage) == TB_RESULT_OK) SetTestPattern(lImage);
  TbBaslerCam::StartingLine lLine{};
  if (lCam.GetSpatialCorrectionStartingLine(lLine) == TB_RESULT_OK) {
    // The cast relies on both enumerations using the same numbers, as does the opposite cast in
    // LocalUpdate. The setter refuses anything but red and blue.
    SetSpatialCorrectionStartingLine(static_cast<SpatialCorrectionStartingLine>(lLine));
  }
  UCHAR lDelay = 0;
  if (lCam.GetSpatialCorrectionDelay(lDelay) == TB_RESULT_OK) SetSpatialCorrectionDelay(lDelay);
}

ULONG TbBaslerL301KC::SetSpatialCorrectionStartingLine(SpatialCorrectionStartingLine aLine) {
  // Callers cast plain numbers from XML, parameters and the page to this enumeration, so other
  // values can arrive. A refused one leaves the stored line unchanged.
  if (aLine != RED_LINE && aLine != BLUE_LINE) {
    return SetErrorInfo("Invalid spatial correction starting line", TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__,
                        GetLastError());
  }
  return StoreSetting(mSpatialCorrectionStartingLine, aLine);
}

ULONG TbBaslerL301KC::GetSpatialCorrectionStartingLine(SpatialCorrectionStartingLine& aLine) const {
  return ReadSetting(mSpatialCorrectionStartingLine, aLine);
}

ULONG TbBaslerL301KC::SetSpatialCorrectionDelay(UCHAR aDelay) {
  if (aDelay > MAX_DELAY) {
    return SetErrorInfo("Invalid spatial correction delay", TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  }
  return StoreSetting(mSpatialCorrectionDelay, aDelay);
}

ULONG TbBaslerL301KC::GetSpatialCorrectionDelay(UCHAR& aDelay) const {
  return ReadSetting(mSpatialCorrectionDelay, aDelay);
}

// RGB 24 with one tap; the 8-bit line format with one or two taps (the camera sends it either
// way); the 10-bit line formats in three words with one tap and in four with two.
bool TbBaslerL301KC::SupportsPixelType(const LONGLONG& aPixelType, UCHAR aTaps) const {
  if (!TbCameraLink::SupportsPixelType(aPixelType, aTaps)) return false;
  // GetPixelType is asked only for types the factory knows; LocalUpdate keeps the same order.
  if (!TbPixelTypeFactory::HasPixelType(aPixelType)) return false;
  const TbPixelType& lType = TbPixelTypeFactory::GetPixelType(aPixelType);
  // Keeps the low 19 bits, so a variant of RGB 24 that differs only in higher bits still matches
  // the comparison below.
  const LONGLONG lLow = aPixelType & 0x7FFFF;
  if ((lLow & ID::FAMILY_COLOR) == 0) return false;
  switch (lType.GetPixelBitSize()) {
    case 8:
      // The byte size tells how many components a pixel has. At 8 bits each takes one byte, giving
      // 3 or 4; at 10 bits each takes two, giving 6 or 8.
      if (lType.GetPixelByteSize() == 4) return aTaps == 2;
      if (lType.GetPixelByteSize() == 3) return aTaps == 1 || aTaps == 2;
      return false;
    case 10:
      if (lType.GetPixelByteSize() == 8) return aTaps == 2;
      if (lType.GetPixelByteSize() == 6) return aTaps == 1;
      return false;
    case 24: return aTaps == 1 && lLow == ID::RGB_24;
    default: return false;
  }
}

// Sends the settings to the camera and stops at the first failure, so whatever was sent before it
// remains in force there. A multicast slave sends nothing and reports success. Although const, it
// finally stores the exposure and rate the camera's timers give.
ULONG TbBaslerL301KC::LocalUpdate(bool) const {
  if (GetGrabber().IsMulticastSlave()) return TB_RESULT_OK;
  if (mBaslerCam == nullptr) return TB_RESULT_NOT_ENOUGH_MEMORY;
  const TbBaslerCam& lCam = *mBaslerCam;
  ULONG lResult = TB_RESULT_OK;
  LONGLONG lPixelType = 0;
  if ((lResult = GetPixelType(lPixelType)) != TB_RESULT_OK) return lResult;
  if (!TbPixelTypeFactory::HasPixelType(lPixelType)) {
    return SetErrorInfo("Invalid Pixel Type", TB_RESULT_STATE_ERROR, __FILE__, __LINE__, 0);
  }
  const USHORT lBits = TbPixelTypeFactory::GetPixelType(lPixelType).GetPixelBitSize();
  UCHAR lTaps = 0;
  if ((lResult = GetTapQuantity(lTaps)) != TB_RESULT_OK) return lResult;
  bool lKnown = true;
  TbBaslerCam::VideoDataOutputMode lMode = TbBaslerCam::SINGLE_20MHZ_8_BIT_RGB;
  // Bit size and taps pick the mode: 10 bits with two taps gives DUAL_40MHZ_10_BIT. Sizes of 24
  // and 32 keep the initial RGB mode. With any other size the camera's output mode is left alone
  // and the remaining settings are still sent.
  if (lBits == 8) {
    lMode = lTaps == 1 ? TbBaslerCam::SINGLE_60MHZ_8_BIT : TbBaslerCam::DUAL_40MHZ_8_BIT;
  } else if (lBits == 10) {
    lMode = lTaps == 1 ? TbBaslerCam::SINGLE_60MHZ_10_BIT : TbBaslerCam::DUAL_40MHZ_10_BIT;
  } else if (lBits != 24 && lBits != 32) {
    lKnown = false;
  }
  if (lKnown && (lResult = lCam.SetVideoDataOutputMode(lMode)) != TB_RESULT_OK) return lResult;
  if ((lResult = tbbasler::WriteTimingAndLine(lCam, *this, MIN_REST)) != TB_RESULT_OK) return lResult;
  USHORT lValue = 0;
  if ((lResult = GetDigitalShift(lValue)) != TB_RESULT_OK) return lResult;
  if ((lResult = lCam.SetDigitalShift(static_cast<TbBaslerCam::DigitalShift>(lValue))) != TB_RESULT_OK) return lResult;
  if ((lResult = WriteChannels(CHANNELS, 3)) != TB_RESULT_OK) return lResult;
  if ((lResult = GetTestPattern(lValue)) != TB_RESULT_OK) return lResult;
  if ((lResult = lCam.SetTestImage(static_cast<TbBaslerCam::TestImage>(lValue))) != TB_RESULT_OK) return lResult;
  SpatialCorrectionStartingLine lLine = RED_LINE;
  UCHAR lDelay = 0;
  // The results are not examined, which is why both variables start with usable values.
  GetSpatialCorrectionStartingLine(lLine);
  GetSpatialCorrectionDelay(lDelay);
  if ((lResult = lCam.SetSpatialCorrectionStartingLine(static_cast<TbBaslerCam::StartingLine>(lLine))) !=
      TB_RESULT_OK) {
    return lResult;
  }
  if ((lResult = lCam.SetSpatialCorrectionDelay(lDelay)) != TB_RESULT_OK) return lResult;
  // What the camera made of the timers; a failed read-back leaves the settings as they are and
  // is no failure of the update.
  const_cast<TbBaslerL301KC*>(this)->ReadTimers();
  return TB_RESULT_OK;
}

// The offset X is the camera's AOI offset: the grabber takes the line from its start.
ULONG TbBaslerL301KC::InternalUpdate(bool aFlag) const {
  // The camera is set up first; if that fails, the base update is not run.
  const ULONG lLocal = LocalUpdate(aFlag);
  if (lLocal != TB_RESULT_OK) {
    return SetErrorInfo("Could not send settings to camera", lLocal, __FILE__, __LINE__, GetLastError());
  }
  TbBaslerL301KC& lSelf = const_cast<TbBaslerL301KC&>(*this);
  USHORT lOffsetX = 0;
  GetOffsetX(lOffsetX);
  // The base update must see offset 0, or the AOI offset would be applied a second time by the
  // grabber. With an offset of 100 it works with 0, and 100 is stored again afterwards whatever
  // its result, so no return may be placed between the two calls.
  lSelf.SetOffsetX(0);
  const ULONG lBase = TbBaslerSerialCamera::InternalUpdate(aFlag);
  lSelf.SetOffsetX(lOffsetX);
  return lBase;
}
