/*
 * Drives two camera models with one class and moves their settings between member variables and
 * the camera's byte registers over a serial port. The models differ in their name and in the
 * limits handed to the constructor. Construction sets defaults, adds the named parameters and then
 * reads the camera, while LocalUpdate writes the whole set back. The sixteen windows share one
 * block of registers, so a window has to be selected before its registers are read or written. On
 * a multicast slave the camera is neither read at construction nor written by LocalUpdate.
 */
#include "TbTeliCSB1100CL.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "TbCameraUpdate.h"
#include "TbDevice.h"
#include "TbGrabber.h"
#include "TbModelCreator.h"
#include "TbParameterTypes.h"
#include "TbRegisterValue.h"
#include "TbResultCodes.h"
#include "TbStartingLimits.h"
#include "TbTeliKeys.h"
#include "TbTeliRegister.h"

namespace tbteli {

// These strings are both parameter names and names in the saved XML, so changing one breaks
// callers by name as well as existing files.
const TbString sKeyCSB1100CL("teli_csb_1100_cl");
const TbString sKeyRollingShutter("rolling_shutter");
const TbString sKeyDefectPixelCorrection("defect_pixel_correction");
const TbString sKeyTriggerPolarity("trigger_polarity");
const TbString sKeyCurrentWindow("current_window");
const TbString sKeyWindowEnabled("window_enabled");
const TbString sKeyWindowOffsetX("window_offset_x");
const TbString sKeyWindowOffsetY("window_offset_y");
const TbString sKeyWindowSizeX("window_size_x");
const TbString sKeyWindowSizeY("window_size_y");
// From here on the keys occur only inside a window element of the XML. They are not added as
// parameters; by name, a window is reached through the current window and the window_ keys above.
const TbString sKeyWindow("window");
const TbString sKeyId("id");
const TbString sKeyEnabled("enabled");
const TbString sKeyWidth("width");
const TbString sKeyHeight("height");
const TbString sKeyOffsetX("offset_x");
const TbString sKeyOffsetY("offset_y");

}  // namespace tbteli

namespace {

constexpr ULONG PORT = 1;
// The value written to this register decides which window the registers 0x81 to 0x89 stand for.
constexpr UCHAR WINDOW_SELECT = 0x80;
// One exposure step of the camera in µs, and the offsets of its conversion.
constexpr double EXPOSURE_STEP = 65.82;
// The reciprocal of EXPOSURE_STEP, 1 / 65.82. Change both together, or codes no longer survive the
// way there and back.
constexpr double EXPOSURE_FACTOR = 0.015192950470981466;

TbTeliCSB1100CL* Make(TbGrabber* aGrabber, const TbCameraLimits& aLimits, const char* aModel) {
  return new (__FILE__, __LINE__) TbTeliCSB1100CL(aGrabber, aLimits, TbString(aModel));
}

const TbModelCreator<> sCreator1100CL("Teli CSB 1100CL", "Teli Ltd.", [](TbGrabber* aGrabber) {
  return Make(aGrabber, TbTeliCSB1100CL::Limits1100CL(), "Teli CSB 1100CL");
});
const TbModelCreator<> sCreator4000CL("Teli CSB 4000CL", "Teli Ltd.", [](TbGrabber* aGrabber) {
  return Make(aGrabber, TbTeliCSB1100CL::Limits4000CL(), "Teli CSB 4000CL");
});

// Holds what both models share. The maximum size, offset and gain are left for the two callers to
// fill in.
TbCameraLimits CommonLimits() {
  TbCameraLimits lLimits = tbcamlib::StartingLimits(false);
  lLimits.mMinSizeX = 1;
  lLimits.mMinSizeY = 1;
  lLimits.mMinOffsetX = 0;
  lLimits.mMinOffsetY = 0;
  lLimits.mMinDecimationX = 1;
  lLimits.mMaxDecimationX = 2;
  lLimits.mMinDecimationY = 1;
  lLimits.mMaxDecimationY = 2;
  lLimits.mGainQuantity = 1;
  lLimits.mMinGain = 0;
  // The shortest exposure is what code 0 gives: 65.82 - 5.16 = 60.66, cut to 60.
  lLimits.mMinExposureTime = 60;
  lLimits.mMaxExposureTime = 1006646;
  lLimits.mMinFrameRate = 0.1;
  lLimits.mMaxFrameRate = 30.0;
  // Drops the pixel types that came with the starting limits, so that only the four below are
  // offered.
  lLimits.ClearPixelTypes();
  lLimits.AddPixelTypeInfo(TbString("Grayscale 8, 1 taps"), 0x10001, 1);
  lLimits.AddPixelTypeInfo(TbString("Grayscale 10, 1 taps"), 0x10002, 1);
  lLimits.AddPixelTypeInfo(TbString("Grayscale 10 Normalized, 1 taps"), 0x110002, 1);
  lLimits.AddPixelTypeInfo(TbString("Packed Grayscale 10, 1 taps"), 0x410002, 1);
  return lLimits;
}

}  // namespace

TbCameraLimits TbTeliCSB1100CL::Limits1100CL() {
  TbCameraLimits lLimits = CommonLimits();
  lLimits.mMaxSizeX = 1280;
  lLimits.mMaxSizeY = 1024;
  lLimits.mMaxOffsetX = 1279;
  lLimits.mMaxOffsetY = 1023;
  lLimits.mMaxGain = 16;
  return lLimits;
}

// The horizontal offset ends at 2044 here, not at one less than the width as on the 1100CL. The
// gain reaches 255, the full range of its one-byte register.
TbCameraLimits TbTeliCSB1100CL::Limits4000CL() {
  TbCameraLimits lLimits = CommonLimits();
  lLimits.mMaxSizeX = 2048;
  lLimits.mMaxSizeY = 2048;
  lLimits.mMaxOffsetX = 2044;
  lLimits.mMaxOffsetY = 2047;
  lLimits.mMaxGain = 255;
  return lLimits;
}

// Turns µs into the camera's step count, cutting off fractions: 1000 gives 1006.16 / 65.82 - 1 =
// 14.29, so code 14. ExposureOf makes 982 µs of that, the time the camera is really set to.
USHORT TbTeliCSB1100CL::ExposureCodeOf(ULONG aMicroseconds) {
  const double lCode = std::trunc((aMicroseconds + 6.16) * EXPOSURE_FACTOR - 1);
  return static_cast<USHORT>(lCode < 0 ? 0 : lCode);
}

// The offset is 1 less than in ExposureCodeOf to make up for the fraction cut off here. Code 1
// gives 126.48, cut to 126, and (126 + 6.16) / 65.82 - 1 = 1.008 leads back to code 1.
ULONG TbTeliCSB1100CL::ExposureOf(USHORT aCode) {
  return static_cast<ULONG>(std::trunc((aCode + 1) * EXPOSURE_STEP - 5.16));
}

TbTeliCSB1100CL::TbTeliCSB1100CL(TbGrabber* aGrabber, const TbCameraLimits& aLimits, const TbString& aModel)
    : TbCameraLink(aGrabber, aLimits, false, true, 1, true, false, true, false, true, false, true, false, true, false,
                   true, false, 0, true, 0, true),
      mRollingShutter(false),
      mPixelCorrection(false),
      mTriggerPositive(true),
      mGamma(false),
      mCurrentWindow(0),
      mWindowEnabled{},
      mWindowOffsetX{},
      mWindowOffsetY{},
      mModel(aModel),
      mCameraPage(nullptr),
      mWindowingPage(nullptr) {
  using namespace tbteli;
  // These sizes stay in place for a window that is disabled in the camera or cannot be read,
  // because ReadSettings then leaves its members alone.
  for (UINT lWindow = 0; lWindow < WINDOWS; ++lWindow) {
    mWindowWidth[lWindow] = 640;
    mWindowHeight[lWindow] = 480;
  }
  // The type given here has to agree with the SetParameter and GetParameter overload that handles
  // the name.
  AddParameter(sKeyRollingShutter, TB_PARAMETER_BOOL, DEFAULT_AUTOMATIC_ID, TbString());
  AddParameter(sKeyDefectPixelCorrection, TB_PARAMETER_BOOL, DEFAULT_AUTOMATIC_ID, TbString());
  AddParameter(sKeyTriggerPolarity, TB_PARAMETER_BOOL, DEFAULT_AUTOMATIC_ID, TbString());
  AddParameter(sKeyGammaCorrection, TB_PARAMETER_BOOL, DEFAULT_AUTOMATIC_ID, TbString());
  AddParameter(sKeyCurrentWindow, TB_PARAMETER_UCHAR, DEFAULT_AUTOMATIC_ID, TbString());
  AddParameter(sKeyWindowEnabled, TB_PARAMETER_BOOL, DEFAULT_AUTOMATIC_ID, TbString());
  AddParameter(sKeyWindowOffsetX, TB_PARAMETER_USHORT, DEFAULT_AUTOMATIC_ID, TbString());
  AddParameter(sKeyWindowOffsetY, TB_PARAMETER_USHORT, DEFAULT_AUTOMATIC_ID, TbString());
  AddParameter(sKeyWindowSizeX, TB_PARAMETER_USHORT, DEFAULT_AUTOMATIC_ID, TbString());
  AddParameter(sKeyWindowSizeY, TB_PARAMETER_USHORT, DEFAULT_AUTOMATIC_ID, TbString());
  // Leaves with the error still recorded if anything so far has failed, before the camera is
  // touched.
  if (GetErrorInfo(nullptr) != TB_RESULT_OK) return;
  SetTapQuantity(1);
  SetImageType(1);
  if (GetGrabber().IsMulticastSlave()) {
    ClearErrorInfo();
    return;
  }
  TbDevice& lDevice = GetGrabber().GetDevice();
  lDevice.ConfigPort(PORT, TbString("8N1-9600"));
  // Discards answers left over on the port, so that the first read is not matched with an old one.
  lDevice.ResetAnswerQueue(PORT);
  ReadSettings();
  // A failed read only costs its own item, so errors recorded on the way must not remain and make
  // the construction look failed.
  ClearErrorInfo();
}

TbTeliCSB1100CL::~TbTeliCSB1100CL() = default;

// A failing read skips its item. A window whose select the camera did not take is skipped
// whole: its registers would still be those of the window before it.
void TbTeliCSB1100CL::ReadSettings() {
  TbDevice& lDevice = GetGrabber().GetDevice();
  auto lRead = [&lDevice](UCHAR aRegister, UCHAR& aValue) {
    return tbteli::ReadRegister(lDevice, aRegister, aValue, tbteli::WAITS_CSB) == TB_RESULT_OK;
  };
  // Joins two neighbouring registers, low byte first: 0x34 and 0x12 give 0x1234. aValue is written
  // only if both reads succeed, so half a value is never stored.
  auto lReadPair = [&lRead](UCHAR aRegister, USHORT& aValue) {
    UCHAR lBytes[2] = {};
    if (!lRead(aRegister, lBytes[0]) || !lRead(static_cast<UCHAR>(aRegister + 1), lBytes[1])) return false;
    aValue = static_cast<USHORT>(tbcamlib::RegisterValueOf(lBytes, 2, tbcamlib::ByteOrder::LowFirst));
    return true;
  };
  UCHAR lA = 0;
  UCHAR lB = 0;
  lRead(0x90, lA);
  if (lRead(0x6C, lA)) mGamma = (lA & 1) != 0;
  if (lRead(0x64, lA)) SetGain(1, lA);
  // Both registers are needed to tell the mode. Bit 0 of 0x6A clear means mode 0; if it is set,
  // bit 0 of 0x6B chooses between 2 and 3. With 0x6A = 3 and 0x6B = 0 the result is mode 3 with
  // positive polarity.
  if (lRead(0x6A, lA) && lRead(0x6B, lB)) {
    SetSynchronizationMode((lA & 1) == 0 ? 0 : (lB & 1) != 0 ? 2 : 3);
    mTriggerPositive = (lA & 2) != 0;
  }
  for (UINT lWindow = 0; lWindow < WINDOWS; ++lWindow) {
    if (tbteli::WriteRegister(lDevice, WINDOW_SELECT, static_cast<UCHAR>(lWindow), tbteli::WAITS_CSB) != TB_RESULT_OK) {
      continue;
    }
    if (!lRead(0x81, lA)) continue;
    mWindowEnabled[lWindow] = lA != 0;
    if (!mWindowEnabled[lWindow]) continue;
    USHORT lValue = 0;
    if (lReadPair(0x82, lValue)) mWindowOffsetX[lWindow] = lValue;
    if (lReadPair(0x84, lValue)) mWindowOffsetY[lWindow] = lValue;
    if (lReadPair(0x86, lValue)) mWindowWidth[lWindow] = lValue;
    if (lReadPair(0x88, lValue)) mWindowHeight[lWindow] = lValue;
  }
  if (lRead(0x6F, lA)) SetBinningX(static_cast<USHORT>((lA & 1) + 1));
  if (lRead(0x70, lA)) SetBinningY(static_cast<USHORT>((lA & 1) + 1));
  if (lRead(0x66, lA)) mRollingShutter = (lA & 1) != 0;
  USHORT lCode = 0;
  if (lReadPair(0x68, lCode)) SetExposureTime(ExposureOf(lCode));
  if (lRead(0x96, lA)) mPixelCorrection = (lA & 1) != 0;
}

// Collects the values first, then writes registers one by one. The first failing write ends it,
// and the registers written before keep their new values.
ULONG TbTeliCSB1100CL::WriteSettings() const {
  TbDevice& lDevice = GetGrabber().GetDevice();
  auto lWrite = [&lDevice](UCHAR aRegister, ULONG aValue) {
    return tbteli::WriteRegister(lDevice, aRegister, static_cast<UCHAR>(aValue & 0xFF), tbteli::WAITS_CSB);
  };
  LONGLONG lPixelType = 0;
  GetPixelType(lPixelType);
  UCHAR lGain = 0;
  GetParameter(TB_CAMERA_GAIN + 1, lGain);
  ULONG lMode = 0;
  GetSynchronizationMode(lMode);
  const bool lExternal = lMode == 2 || lMode == 3;
  USHORT lBinningX = 1;
  USHORT lBinningY = 1;
  GetBinningX(lBinningX);
  GetBinningY(lBinningY);
  ULONG lExposure = 0;
  GetExposureTime(lExposure);
  const auto lCode = tbcamlib::RegisterBytesOf(ExposureCodeOf(lExposure), 2, tbcamlib::ByteOrder::LowFirst);
  // Clearing 0x500000 removes the bits by which the normalized and packed types differ: 0x110002
  // and 0x410002 both become 0x10002. Register 0x90 thus gets 1 for the 8-bit type and 0 for the
  // 10-bit ones. The bits for 0x6A and 0x6B mirror the decoding in ReadSettings.
  const std::pair<UCHAR, ULONG> lWrites[] = {
      {0x90, (lPixelType & ~LONGLONG{0x500000}) == 0x10001 ? 1 : 0},
      {0x64, lGain},
      {0x6C, mGamma ? 1 : 0},
      {0x6A, (lExternal ? 1 : 0) | (mTriggerPositive ? 2 : 0)},
      {0x6B, lMode == 2 ? 1 : 0},
      {0x6F, lBinningX == 2 ? 1 : 0},
      {0x70, lBinningY == 2 ? 1 : 0},
      {0x66, mRollingShutter ? 1 : 0},
      {0x68, lCode[0]},
      {0x69, lCode[1]},
      {0x96, mPixelCorrection ? 1 : 0},
  };
  for (const auto& [lRegister, lValue] : lWrites) {
    const ULONG lResult = lWrite(lRegister, lValue);
    if (lResult != TB_RESULT_OK) return lResult;
  }
  for (UINT lWindow = 0; lWindow < WINDOWS; ++lWindow) {
    ULONG lResult = lWrite(WINDOW_SELECT, lWindow);
    if (lResult != TB_RESULT_OK) return lResult;
    // A disabled window gets no geometry, only the 0 in its enable register below.
    if (mWindowEnabled[lWindow]) {
      const USHORT lValues[] = {mWindowOffsetX[lWindow], mWindowOffsetY[lWindow], mWindowWidth[lWindow],
                                mWindowHeight[lWindow]};
      // Runs on from 0x82 to 0x89, two bytes for each value. The order of lValues is therefore the
      // register layout, and ReadSettings relies on the same one.
      UCHAR lRegister = 0x82;
      for (USHORT lValue : lValues) {
        const auto lBytes = tbcamlib::RegisterBytesOf(lValue, 2, tbcamlib::ByteOrder::LowFirst);
        for (UINT lAt = 0; lAt < 2; ++lAt, ++lRegister) {
          if ((lResult = lWrite(lRegister, lBytes[lAt])) != TB_RESULT_OK) return lResult;
        }
      }
    }
    // Enabled only after its geometry is in place, so a window is not switched on with old values.
    if ((lResult = lWrite(0x81, mWindowEnabled[lWindow] ? 1 : 0)) != TB_RESULT_OK) return lResult;
  }
  // Reached only when every write before it has succeeded.
  return lWrite(0x6E, 1);
}

ULONG TbTeliCSB1100CL::LocalUpdate(bool) const {
  if (GetGrabber().IsMulticastSlave()) return TB_RESULT_OK;
  GetGrabber().GetDevice().ResetAnswerQueue(PORT);
  return WriteSettings();
}

// LocalUpdate runs first, as its result is an argument of the helper. The base class's update is
// passed as a callable for the helper to run.
ULONG TbTeliCSB1100CL::InternalUpdate(bool aFlag) const {
  return tbcamlib::UpdateAfterOwnSettings(*this, LocalUpdate(aFlag), 0,
                                          [&] { return TbCameraLink::InternalUpdate(aFlag); });
}
