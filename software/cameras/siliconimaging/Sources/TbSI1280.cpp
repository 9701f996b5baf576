// The SI1280: registration, limits, constructor, setters and the camera update.
#include "TbSI1280.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "TbCameraSetting.h"
#include "TbCameraUpdate.h"
#include "TbDevice.h"
#include "TbGrabber.h"
#include "TbModelCreator.h"
#include "TbPixelConverter.h"
#include "TbResultCodes.h"
#include "TbSI1280Keys.h"
#include "TbSIClockRate.h"
#include "TbSICommand.h"
#include "TbSIVendor.h"
#include "Win32Error.h"

using tbcamlib::ReadSetting;
using tbcamlib::StoreSetting;

// Key statics, then the creators: the creators register with the keys constructed.
const TbString sKeySI1280("siliconimaging_si1280");
// These strings name both the by-name parameters and the XML elements, so changing one breaks
// saved documents as well as callers that use the name.
const TbString sKeySI1280DualSlope("dual_slope");
const TbString sKeySI1280KneePoint("dual_slope_knee_point");
const TbString sKeySI1280TimeBase("triggered_shutter_time_base");
const TbString sKeySI1280ClockRate("clock_rate");
const TbString sKeySI1280BlackLevelFine("black_level_fine");

namespace {

// Both model names build the same class. The flag passed here decides the pixel types, the default
// height, the row count sent to register 2, the binning word and the grabber offsets.
const TbModelCreator<> sColourCreator("Silicon Imaging SI1280RGB-CL", SI_VENDOR_NAME, [](TbGrabber* aGrabber) {
  return new (__FILE__, __LINE__) TbSI1280(aGrabber, true);
});
const TbModelCreator<> sMonoCreator("Silicon Imaging SI1280FM-CL", SI_VENDOR_NAME, [](TbGrabber* aGrabber) {
  return new (__FILE__, __LINE__) TbSI1280(aGrabber, false);
});

// The sensor's longest frame and exposure, in lines.
constexpr double MAX_LINES = 4095.0;
// Triggered mode (external sync, programmable).
constexpr ULONG MODE_TRIGGERED = 3;

// The largest offsets still leave room for the smallest window: 1276 + 4 = 1280 columns and 1023 +
// 1 = 1024 rows.
TbCameraLimits SI1280Limits(bool aColour) {
  TbCameraLimits lLimits;
  lLimits.mSupportedImageTypes[0] = 0;
  lLimits.mSupportedImageTypes[1] = 1;
  lLimits.mMinSizeX = 4;
  lLimits.mMaxSizeX = 1280;
  lLimits.mMinSizeY = 1;
  lLimits.mMaxSizeY = 1024;
  lLimits.mMinOffsetX = 0;
  lLimits.mMaxOffsetX = 1276;
  lLimits.mMinOffsetY = 0;
  lLimits.mMaxOffsetY = 1023;
  lLimits.mMinDecimationX = 1;
  lLimits.mMaxDecimationX = 2;
  lLimits.mMinDecimationY = 1;
  lLimits.mMaxDecimationY = 2;
  // Equal minimum and maximum pin a setting to one value, here and for the taps and the offset
  // below.
  lLimits.mMinDecimationBlockX = lLimits.mMaxDecimationBlockX = 1;
  lLimits.mMinDecimationBlockY = lLimits.mMaxDecimationBlockY = 1;
  lLimits.mMinTapQuantity = lLimits.mMaxTapQuantity = 1;
  lLimits.mMinBlackLevel = 0;
  lLimits.mMaxBlackLevel = 127;
  lLimits.mGainQuantity = 1;
  lLimits.mMinGain = 0;
  lLimits.mMaxGain = 17;
  lLimits.mMinOffset = lLimits.mMaxOffset = 0;
  lLimits.mMinDigitalShift = 0;
  lLimits.mMaxDigitalShift = 3;
  // The position is the mode number, so modes 0 (free run) and 3 (MODE_TRIGGERED) are supported.
  // The settings page offers the same two.
  const ULONG lModes[] = {1, 0, 0, 1, 0};
  std::copy(std::begin(lModes), std::end(lModes), lLimits.mSupportedSyncModes);
  lLimits.mMinExposureTime = 1;
  lLimits.mMaxExposureTime = 1000000;
  lLimits.mMinFrameRate = 1.0;
  lLimits.mMaxFrameRate = 5000.0;
  lLimits.mTestPatternCount = 0;
  lLimits.mImageFlipSupported = 0;
  lLimits.mLimitFlag1 = 1;
  lLimits.mLimitFlag2 = 1;
  if (aColour) {
    // The three variants share a base value: normalized adds 0x100000 and packed adds 0x400000.
    // The grayscale entries follow the same pattern.
    lLimits.AddPixelTypeInfo(TbString("Bayer RGB 12"), 0x20012, 1);
    lLimits.AddPixelTypeInfo(TbString("Bayer RGB 12 Normalized"), 0x120012, 1);
    lLimits.AddPixelTypeInfo(TbString("Bayer RGB 12 Packed"), 0x420012, 1);
  } else {
    lLimits.AddPixelTypeInfo(TbString("Grayscale 12"), 0x10003, 1);
    lLimits.AddPixelTypeInfo(TbString("Grayscale  12 Normalized"), 0x110003, 1);
    lLimits.AddPixelTypeInfo(TbString("Grayscale  12 Packed"), 0x410003, 1);
  }
  return lLimits;
}

// A macro rather than a function, so that __FILE__ and __LINE__ name the setter that refused the
// value.
#define TB_SI_FAIL(aText) SetErrorInfo((aText), TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0)

}  // namespace

TbSI1280::TbSI1280(TbGrabber* aGrabber, bool aColour)
    : TbCameraLink(aGrabber, SI1280Limits(aColour), true, true, 1, true, false, true, false, true, false, true,
                   false, true, true, true, true, 0, true, 0, true),
      mColour(aColour),
      mDualSlope(false),
      mDualSlopeKneePoint(1),
      mTriggeredShutterTimeBase(1),
      mClockRate(40.0f),
      mBlackLevelFine(50),
      mPage(nullptr) {
  // A failure in the base class must stay readable for the creator's caller; going on would reach
  // ClearErrorInfo below and erase it.
  if (GetErrorInfo(nullptr) != TB_RESULT_OK) return;
  SetBayerFilter(TbPixelConverter::FLAG_BAYER_GRBG, false);
  AddParameter(sKeySI1280DualSlope, TB_PARAMETER_BOOL, DEFAULT_AUTOMATIC_ID, TbString());
  AddParameter(sKeySI1280KneePoint, TB_PARAMETER_UCHAR, DEFAULT_AUTOMATIC_ID, TbString());
  AddParameter(sKeySI1280TimeBase, TB_PARAMETER_UCHAR, DEFAULT_AUTOMATIC_ID, TbString());
  AddParameter(sKeySI1280ClockRate, TB_PARAMETER_FLOAT, DEFAULT_AUTOMATIC_ID, TbString());
  AddParameter(sKeySI1280BlackLevelFine, TB_PARAMETER_USHORT, DEFAULT_AUTOMATIC_ID, TbString());
  SetImageType(1);
  SetSynchronizationMode(0);
  // The ID comes from the limits built for this variant, so the default follows aColour.
  SetPixelType(GetLimits().GetPixelTypeID(0));
  SetTapQuantity(1);
  SetExposureTime(20000);
  SetFrameRate(12.0);
  SetSizeX(1280);
  // The mono default is one row short because LocalUpdate sends at most 1023 rows for mono in free
  // run, the mode set above.
  SetSizeY(aColour ? 1024 : 1023);
  SetOffsetX(0);
  SetOffsetY(0);
  SetGain(1, 2);
  SetBlackLevel(55);
  SetTriggeredShutterTimeBase(4);
  // Drops whatever error the default setters may have left, so a newly built camera reports
  // success.
  ClearErrorInfo();
}

TbSI1280::~TbSI1280() = default;

ULONG TbSI1280::SetBlackLevelFine(USHORT aLevel) {
  if (aLevel > 127) return TB_SI_FAIL("Invalid fine black level value");
  return StoreSetting(mBlackLevelFine, aLevel);
}
ULONG TbSI1280::GetBlackLevelFine(USHORT& aLevel) const { return ReadSetting(mBlackLevelFine, aLevel); }
ULONG TbSI1280::SetDualSlope(bool aValue) { return StoreSetting(mDualSlope, aValue); }
ULONG TbSI1280::GetDualSlope(bool& aValue) const { return ReadSetting(mDualSlope, aValue); }
// The value is printed as a single digit in the mode command, and the page uses it less one as a
// list index.
ULONG TbSI1280::SetDualSlopeKneePoint(UCHAR aValue) {
  if (aValue < 1 || aValue > 3) return TB_SI_FAIL("Invalid dual slope kneepoint value, must be between 1 and 3");
  return StoreSetting(mDualSlopeKneePoint, aValue);
}
ULONG TbSI1280::GetDualSlopeKneePoint(UCHAR& aValue) const { return ReadSetting(mDualSlopeKneePoint, aValue); }
// The range keeps the mode command at its fixed length: 4 gives 4 * 4 - 4 = 12, the single hex
// digit c, while 5 would give 16 and need two digits.
ULONG TbSI1280::SetTriggeredShutterTimeBase(UCHAR aValue) {
  if (aValue < 1 || aValue > 4) {
    return TB_SI_FAIL("Invalid triggered shutter timebase value, must be between 1 and 4");
  }
  return StoreSetting(mTriggeredShutterTimeBase, aValue);
}
ULONG TbSI1280::GetTriggeredShutterTimeBase(UCHAR& aValue) const {
  return ReadSetting(mTriggeredShutterTimeBase, aValue);
}
// LocalUpdate divides by this rate to get the line time and looks up the clock command from it, so
// a stored zero would upset both.
ULONG TbSI1280::SetClockRate(float aRate) { return tbsi::StoreClockRate(*this, mClockRate, aRate); }
ULONG TbSI1280::GetClockRate(float& aRate) const { return ReadSetting(mClockRate, aRate); }

ULONG TbSI1280::SendCommand(const char* aCommand, size_t aSize) const {
  return tbsi::SendLenient(*this, GetGrabber().GetDevice(), aCommand, aSize);
}

// Programs the camera in one pass: port, clock, mode, window, exposure, binning, gain, black
// levels, then a closing command. The first failure ends the pass, and registers already sent keep
// their new values. Frame rate, exposure and unequal binning are adjusted to what the registers
// can express and stored back through const_cast, so the getters may return other values
// afterwards. A multicast slave leaves the camera untouched and reports success.
ULONG TbSI1280::LocalUpdate(bool) const {
  if (GetGrabber().IsMulticastSlave()) return TB_RESULT_OK;
  ULONG lResult = tbsi::SetupPort(*this, GetGrabber().GetDevice());
  if (lResult != TB_RESULT_OK) return lResult;
  auto lSend = [this](const tbsi::Command& aCommand) { return SendCommand(aCommand.mText, aCommand.mSize); };
  float lClockRate = 0.0f;
  GetClockRate(lClockRate);
  const char* lWord = tbsi::ClockWord(lClockRate);
  if ((lResult = SendCommand(lWord, std::strlen(lWord))) != TB_RESULT_OK) return lResult;

  ULONG lMode = 0;
  GetSynchronizationMode(lMode);
  tbsi::Command lModeCommand{};
  // Triggered mode takes precedence, so a set dual slope has no effect there. Time base 4 sends
  // ly00c4; in free run, knee point 2 sends ly0205.
  if (lMode == MODE_TRIGGERED) {
    lModeCommand = tbsi::Format("ly00%x4\r", mTriggeredShutterTimeBase * 4 - 4);
  } else if (mDualSlope) {
    lModeCommand = tbsi::Format("ly0%d05\r", mDualSlopeKneePoint);
  } else {
    lModeCommand = tbsi::Format("ly0005\r");
  }
  if ((lResult = lSend(lModeCommand)) != TB_RESULT_OK) return lResult;

  USHORT lSizeX = 0, lSizeY = 0, lOffsetX = 0, lOffsetY = 0;
  GetSizeX(lSizeX);
  GetSizeY(lSizeY);
  GetOffsetX(lOffsetX);
  GetOffsetY(lOffsetY);

  auto& lSelf = const_cast<TbSI1280&>(*this);
  const double lClock = lClockRate;
  // Microseconds per line, as the clock is in MHz: 1280 columns at 40 MHz give 1430 / 40 = 35.75.
  const double lLineTime = (lSizeX + 150) / lClock;
  double lFrameRate = 0.0;
  GetFrameRate(lFrameRate);
  // The period cannot be shorter than the time needed to read the window's rows, whatever frame
  // rate was asked for.
  const double lFramePeriod = std::max(1000000.0 / lFrameRate, lSizeY * lLineTime);
  // Whole lines per frame, at least four more than the window and at most 4095. At 35.75
  // microseconds a line, 12 frames per second give 83333.3 / 35.75, cut to 2331 lines. The upper
  // bound makes about 6.83 frames per second the slowest rate at that line time.
  const double lFrameLines =
      std::min(std::trunc(std::max(lFramePeriod / lLineTime, static_cast<double>(lSizeY) + 4)), MAX_LINES);
  lSelf.SetFrameRate(1.0 / (lFrameLines * lLineTime / 1000000.0));
  ULONG lRows = static_cast<ULONG>(lFrameLines);
  // Colour sends the frame length in lines as its row count; mono sends the window height, limited
  // by mode. SendExposure must get the same number, because it counts the exposure back from it.
  if (!mColour) {
    GetSizeY(lSizeY);
    lRows = std::min<ULONG>(lSizeY, lMode == MODE_TRIGGERED ? 1024 : 1023);
  }

  // Each command is the register digit followed by three hex digits. A width of 1280 gives 1280 /
  // 2 + 4 = 644, sent as ly1284. The horizontal offset is halved and rounded up, so 7 becomes 4,
  // and the vertical offset goes to registers 5 and 6 alike.
  const tbsi::Command lWindow[] = {tbsi::Format("ly1%03x\r", lSizeX / 2 + 4), tbsi::Format("ly2%03x\r", lRows),
                                   tbsi::Format("ly4%03x\r", (lOffsetX + 1) / 2), tbsi::Format("ly5%03x\r", lOffsetY),
                                   tbsi::Format("ly6%03x\r", lOffsetY)};
  for (const tbsi::Command& lCommand : lWindow) {
    if ((lResult = lSend(lCommand)) != TB_RESULT_OK) return lResult;
  }
  if ((lResult = SendExposure(lMode, lClock, lLineTime, lRows)) != TB_RESULT_OK) return lResult;

  USHORT lBinningX = 1, lBinningY = 1;
  GetBinningX(lBinningX);
  GetBinningY(lBinningY);
  // One register sets both directions, so unequal factors are raised to the larger: 1 and 2 become
  // 2 and 2. X is read back so that the command follows the stored value.
  if (lBinningX != lBinningY) {
    const USHORT lLarger = std::max(lBinningX, lBinningY);
    lSelf.SetBinningX(lLarger);
    lSelf.SetBinningY(lLarger);
    GetBinningX(lBinningX);
  }
  const char* lBinning = lBinningX == 1 ? "ly7000\r" : (mColour ? "ly7024\r" : "ly706c\r");
  if ((lResult = SendCommand(lBinning, std::strlen(lBinning))) != TB_RESULT_OK) return lResult;

  SHORT lGain = 0;
  GetGain(1, lGain);
  // Gains 1 to 17 map to 0x40 to 0x50, so the default 2 sends ly8041. Gain 0 has its own case and
  // sends 0x50.
  if ((lResult = lSend(tbsi::Format("ly8%03x\r", lGain == 0 ? 0x50 : lGain + 63))) != TB_RESULT_OK) return lResult;
  USHORT lBlackLevel = 0;
  GetBlackLevel(lBlackLevel);
  if ((lResult = lSend(tbsi::Format("ly9%03x\r", lBlackLevel))) != TB_RESULT_OK) return lResult;
  USHORT lFine = 0;
  GetBlackLevelFine(lFine);
  if ((lResult = lSend(tbsi::Format("lya%03x\r", lFine))) != TB_RESULT_OK) return lResult;
  // The closing command depends on the mode and follows the registers. Its size of 2 covers the
  // letter and the carriage return, without the terminator.
  const char* lClosing = lMode == MODE_TRIGGERED ? "f\r" : "c\r";
  return SendCommand(lClosing, 2);
}

// Register 3: in free run the exposure counts the rows left of the frame, in triggered mode
// units of the time base. The exposure parameter is written back as the time the register
// gives.
ULONG TbSI1280::SendExposure(ULONG aMode, double aClock, double aLineTime, ULONG aRows) const {
  auto& lSelf = const_cast<TbSI1280&>(*this);
  ULONG lExposure = 0;
  GetExposureTime(lExposure);
  double lRegister = 0.0;
  if (aMode != MODE_TRIGGERED) {
    // A window of one or two rows leaves no row for the exposure: it is never negative.
    const double lMostRows = std::max(static_cast<double>(aRows) - 2.0, 0.0);
    // At least two rows of the frame stay unexposed where it has that many. A mono frame of 1023
    // rows at 35.75 microseconds thus allows 1021 rows, and a longer request is stored back as
    // 36500 microseconds.
    const double lRows = std::min({lExposure / aLineTime, lMostRows, MAX_LINES});
    lSelf.SetExposureTime(static_cast<ULONG>(std::trunc(lRows * aLineTime)));
    // Rounding up keeps the exposure from exceeding the request. With 2331 rows and 20000
    // microseconds, 2331 - 559.44 gives 1772, sent as ly36ec.
    lRegister = std::ceil(aRows - lRows);
  } else {
    // The unit doubles with each time base step: at 40 MHz, base 1 is 0.8 microseconds and base 4
    // is 6.4.
    const double lUnit = std::pow(2.0, mTriggeredShutterTimeBase - 1) * 32.0 / aClock;
    // The register holds four counts on top of the exposure, which the write-back takes off again.
    // At base 4, 20000 / 6.4 + 4 = 3129, sent as ly3c39; at base 1 the count stops at 4095 and the
    // exposure is stored as 3272.
    const double lCount = std::min(lExposure / lUnit + 4.0, MAX_LINES);
    lSelf.SetExposureTime(static_cast<ULONG>(std::trunc((lCount - 4.0) * lUnit)));
    lRegister = std::ceil(lCount);
  }
  const tbsi::Command lCommand = tbsi::Format("ly3%03lx\r", static_cast<unsigned long>(lRegister));
  return SendCommand(lCommand.mText, lCommand.mSize);
}

// LocalUpdate is evaluated as an argument, so the camera's registers are sent before the helper
// can run the grabber part in the lambda.
ULONG TbSI1280::InternalUpdate(bool aFlag) const {
  return tbcamlib::UpdateAfterOwnSettings(*this, LocalUpdate(aFlag), GetLastError(), [&] {
    // The grabber takes the sensor's picture from fixed offsets; the user's window reaches the
    // camera through registers 4 to 6.
    auto& lSelf = const_cast<TbSI1280&>(*this);
    USHORT lOffsetX = 0, lOffsetY = 0;
    GetOffsetX(lOffsetX);
    GetOffsetY(lOffsetY);
    lSelf.SetOffsetX(mColour ? 7 : 6);
    lSelf.SetOffsetY(mColour ? 1 : 0);
    const ULONG lResult = TbCameraLink::InternalUpdate(aFlag);
    // The result is held back until the user's offsets are restored, on failure too. Otherwise the
    // next LocalUpdate would send the grabber's fixed offsets as the window.
    lSelf.SetOffsetX(lOffsetX);
    lSelf.SetOffsetY(lOffsetY);
    return lResult;
  });
}
