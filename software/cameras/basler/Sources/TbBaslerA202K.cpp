// The A102K/A202K camera: constructor, conversions, offsets, identification and the update.
#include "TbBaslerA202K.h"

#include <cmath>
#include <string>

#include "TbBaslerA202KKeys.h"
#include "TbBaslerCam.h"
#include "TbCameraSetting.h"
#include "TbCameraUpdate.h"
#include "TbDevice.h"
#include "TbGrabber.h"
#include "TbPixelType.h"
#include "TbPixelTypeFactory.h"
#include "TbPixelTypeID.h"
#include "TbResultCodes.h"
#include "Win32Error.h"

using tbcamlib::ReadSetting;
using tbcamlib::StoreSetting;

namespace {

// Lower bound for the second timer, in microseconds; Timer2Of never returns less.
constexpr ULONG MIN_TIMER_2 = 35;
constexpr double MICROSECONDS = 1000000.0;
// The camera's height goes in steps of 4 lines, so sizes are converted on the way to the camera
// and back.
constexpr USHORT AOI_STEP = 4;

using TbChannelRegisters = TbBaslerSerialCamera::TbChannelRegisters;
// Channel n stands at index n - 1. The single channel of the A102K pairs 0x80 with 0x84 and not
// with 0x81, so it cannot borrow the first entry of the A202K table.
constexpr TbChannelRegisters A202K_CHANNELS[] = {{0x80, 0x81}, {0x82, 0x83}};
constexpr TbChannelRegisters A102K_CHANNELS[] = {{0x80, 0x84}};

// Builds the end of a range message: 0 and 1000 give "0 and 1000." after aBefore, which must bring
// its own trailing space.
std::string RangeText(const char* aBefore, ULONG aMinimum, ULONG aMaximum) {
  return std::string(aBefore) + std::to_string(aMinimum) + " and " + std::to_string(aMaximum) + ".";
}

}  // namespace

// Takes over the camera's present settings where they can be read, then sets the ones ReadCamera
// does not cover. Errors met on the way are cleared at the end, so a camera that does not answer
// still leaves an object to work with.
TbBaslerA202K::TbBaslerA202K(TbGrabber* aGrabber, const TbCameraLimits& aLimits, const TbString& aModelKey)
    : TbBaslerSerialCamera(aGrabber, aLimits),
      mModelKey(aModelKey),
      mOffsetX(0),
      mOffsetY(0),
      mPage(nullptr) {
  // An error from the base constructor ends the work here and stays recorded for the caller.
  if (GetErrorInfo(nullptr) != TB_RESULT_OK) return;
  if (!GetGrabber().IsMulticastSlave()) {
    // ReadCamera dereferences mBaslerCam, so it runs only after the command object was opened. A
    // multicast slave opens none.
    if (OpenCommandObject()) ReadCamera();
  }
  // In both models' limits the smallest and the largest tap quantity are equal, so the minimum is
  // the one possible value.
  SetTapQuantity(GetLimits().mMinTapQuantity);
  SetImageType(1);
  SetDecimationX(1);
  SetDecimationY(1);
  // A failed allocation stays recorded; the camera reads nothing then.
  if (mBaslerCam != nullptr || GetGrabber().IsMulticastSlave()) ClearErrorInfo();
}

TbBaslerA202K::~TbBaslerA202K() = default;

// A key other than the A202K's counts as the A102K, which decides the name, the channel table and
// the channel count.
bool TbBaslerA202K::IsA202K() const { return mModelKey == sKeyBaslerA202K; }

const char* TbBaslerA202K::DisplayName() const { return IsA202K() ? "Basler A202K" : "Basler A102K"; }

// Rounds up to a multiple of 4 so that the camera sends at least the lines asked for: 998 becomes
// 1000. If that passes the maximum, the largest multiple within it is used: 1001 with a maximum of
// 1003 gives 1000.
USHORT TbBaslerA202K::AOIHeightOfSizeY(USHORT aSizeY, ULONG aMaxSizeY) {
  const ULONG lRounded = (ULONG{aSizeY} + AOI_STEP - 1) / AOI_STEP * AOI_STEP;
  if (lRounded <= aMaxSizeY) return static_cast<USHORT>(lRounded);
  return static_cast<USHORT>(aMaxSizeY / AOI_STEP * AOI_STEP);
}

// The way back rounds down, so that no more lines are expected than the camera sends: 6 becomes 4,
// and 0 also becomes 4 to keep the size above zero. For a maximum of at least 4, AOIHeightOfSizeY
// returns the result unchanged.
USHORT TbBaslerA202K::SizeYOfAOIHeight(USHORT aHeight, ULONG aMaxSizeY) {
  const ULONG lBounded = aHeight < aMaxSizeY ? aHeight : aMaxSizeY;
  const ULONG lSize = lBounded / AOI_STEP * AOI_STEP;
  return static_cast<USHORT>(lSize == 0 ? AOI_STEP : lSize);
}

// One frame lasts the exposure plus this timer. At 25 frames per second and 10000 µs of exposure
// it is 40000 - 10000 = 30000 µs.
ULONG TbBaslerA202K::Timer2Of(double aFrameRate, ULONG aExposure) {
  // Written as a negation so that NaN is caught along with zero and negative rates; these get the
  // longest timer.
  if (!(aFrameRate > 0.0)) return TbBaslerCam::MAX_TIMER;
  const double lTimer = MICROSECONDS / aFrameRate - static_cast<double>(aExposure);
  // An exposure longer than the frame period makes the difference negative, so the bounds are
  // applied before the conversion to an unsigned number. The real rate is then lower than the one
  // asked for.
  if (lTimer < MIN_TIMER_2) return MIN_TIMER_2;
  if (lTimer > TbBaslerCam::MAX_TIMER) return TbBaslerCam::MAX_TIMER;
  // To the nearest µs, so a period read back from the camera is written back unchanged.
  return static_cast<ULONG>(std::lround(lTimer));
}

// The inverse of Timer2Of. The sum is formed in double so that it cannot wrap, and the caller must
// make sure it is not zero.
double TbBaslerA202K::FrameRateOf(ULONG aTimer2, ULONG aExposure) {
  return MICROSECONDS / (static_cast<double>(aTimer2) + static_cast<double>(aExposure));
}

// Takes the settings one by one; a failed read skips that setting and the rest go on. Nothing is
// returned, and the constructor clears the errors. mBaslerCam must not be null.
void TbBaslerA202K::ReadCamera() {
  const tbcamlib::TbCameraSilence::Sequence lSequence(mBaslerCam->Silence());
  const TbBaslerCam& lCam = *mBaslerCam;
  TbGrabber& lGrabber = GetGrabber();
  TbBaslerCam::VideoDataOutputMode lMode{};
  if (lCam.GetVideoDataOutputMode(lMode) == TB_RESULT_OK) {
    LONGLONG lPixelType = TbPixelTypeID::GRAYSCALE_8;
    // The camera's mode tells the bit depth only, so the result is a grayscale type even where a
    // Bayer type had been set. For more than 8 bits the grabber's state picks the variant,
    // normalized before packed.
    if (lMode != TbBaslerCam::SINGLE_8_BIT && lMode != TbBaslerCam::DUAL_8_BIT) {
      lPixelType = TbPixelTypeID::GRAYSCALE_10;
      if (lGrabber.IsNormalized()) {
        lPixelType += TbPixelTypeID::FLAG_NORMALIZED;
      } else if (lGrabber.IsPacked()) {
        lPixelType += TbPixelTypeID::FLAG_PACKED;
      }
    }
    SetPixelType(lPixelType);
  }
  TbBaslerCam::ExposureTimeControlMode lControl{};
  if (lCam.GetExposureTimeControlMode(lControl) == TB_RESULT_OK) {
    // The same three pairs as in LocalUpdate, read backwards. Another control mode leaves the
    // synchronization mode as it was.
    if (lControl == TbBaslerCam::FREE_RUN_PROGRAMMABLE) SetSynchronizationMode(0);
    if (lControl == TbBaslerCam::EX_SYNC_LEVEL_CONTROLLED) SetSynchronizationMode(2);
    if (lControl == TbBaslerCam::EX_SYNC_PROGRAMMABLE) SetSynchronizationMode(3);
  }
  ULONG lTimer = 0;
  if (lCam.GetTimer1(lTimer) == TB_RESULT_OK) {
    SetExposureTime(lTimer < GetLimits().mMaxExposureTime ? lTimer : GetLimits().mMaxExposureTime);
  }
  ULONG lExposure = 0;
  // Asks for the stored exposure and does not reuse the timer, because the setter may have been
  // given a capped value or refused it. The frame rate has to be worked out with the exposure the
  // object really holds.
  GetExposureTime(lExposure);
  // The sum is widened so that it cannot wrap to zero, and a sum of zero is left out because
  // FrameRateOf divides by it.
  if (lCam.GetTimer2(lTimer) == TB_RESULT_OK && ULONGLONG{lTimer} + lExposure > 0) {
    SetFrameRate(FrameRateOf(lTimer, lExposure));
  }
  USHORT lValue = 0;
  if (lCam.GetAOIOffsetX(lValue) == TB_RESULT_OK) SetOffsetX(lValue);
  if (lCam.GetAOIOffsetY(lValue) == TB_RESULT_OK) SetOffsetY(lValue);
  if (lCam.GetAOIWidth(lValue) == TB_RESULT_OK) SetSizeX(lValue);
  if (lCam.GetAOIHeight(lValue) == TB_RESULT_OK) SetSizeY(SizeYOfAOIHeight(lValue, GetLimits().mMaxSizeY));
  bool lOn = false;
  if (lCam.GetHorizontalBinning(lOn) == TB_RESULT_OK) SetBinningX(lOn ? 2 : 1);
  if (lCam.GetVerticalBinning(lOn) == TB_RESULT_OK) SetBinningY(lOn ? 2 : 1);
  const TbChannelRegisters* lChannels = IsA202K() ? A202K_CHANNELS : A102K_CHANNELS;
  const USHORT lCount = IsA202K() ? 2 : 1;
  for (USHORT lChannel = 1; lChannel <= lCount; ++lChannel) {
    // Channels count from 1 and the table from 0.
    if (lCam.ReadUShort(lChannels[lChannel - 1].mGain, lValue) == TB_RESULT_OK) SetGain(lChannel, lValue);
    if (lCam.ReadUShort(lChannels[lChannel - 1].mOffset, lValue) == TB_RESULT_OK) SetOffset(lChannel, lValue);
  }
  TbBaslerCam::TestImage lImage{};
  if (lCam.GetTestImage(lImage) == TB_RESULT_OK) SetTestPattern(lImage);
  if (lCam.GetImageFlip(lOn) == TB_RESULT_OK) SetImageFlip(lOn);
}

// Keeps the offset in this class and gives the base 0, since the camera itself applies it through
// its area of interest. Both limits are allowed values, and a refused offset leaves the old one in
// place.
ULONG TbBaslerA202K::SetOffsetX(USHORT aOffset) {
  const TbCameraLimits& lLimits = GetLimits();
  if (aOffset < lLimits.mMinOffsetX || aOffset > lLimits.mMaxOffsetX) {
    return SetErrorInfo(RangeText("Invalid horizontal offset, must be between ", lLimits.mMinOffsetX,
                                  lLimits.mMaxOffsetX).c_str(),
                        TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  }
  mOffsetX = aOffset;
  return TbCameraInterface::SetOffsetX(0);
}

// Works as SetOffsetX does, with the vertical limits.
ULONG TbBaslerA202K::SetOffsetY(USHORT aOffset) {
  const TbCameraLimits& lLimits = GetLimits();
  if (aOffset < lLimits.mMinOffsetY || aOffset > lLimits.mMaxOffsetY) {
    return SetErrorInfo(RangeText("Invalid vertical offset, must be between ", lLimits.mMinOffsetY,
                                  lLimits.mMaxOffsetY).c_str(),
                        TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  }
  mOffsetY = aOffset;
  return TbCameraInterface::SetOffsetY(0);
}

// Returns the offset kept here; the base was only given 0.
ULONG TbBaslerA202K::GetOffsetX(USHORT& aOffset) const { return ReadSetting(mOffsetX, aOffset); }

ULONG TbBaslerA202K::GetOffsetY(USHORT& aOffset) const { return ReadSetting(mOffsetY, aOffset); }

// Writes the settings in a fixed order and returns at the first failure, so the camera may be left
// with the earlier ones changed and the later ones not. A multicast slave sends nothing and
// succeeds.
ULONG TbBaslerA202K::LocalUpdate(bool) const {
  if (GetGrabber().IsMulticastSlave()) return TB_RESULT_OK;
  if (mBaslerCam == nullptr) return TB_RESULT_NOT_ENOUGH_MEMORY;
  const TbBaslerCam& lCam = *mBaslerCam;
  ULONG lResult = TB_RESULT_OK;
  UCHAR lTaps = 0;
  LONGLONG lPixelType = 0;
  if ((lResult = GetTapQuantity(lTaps)) != TB_RESULT_OK) return lResult;
  if ((lResult = GetPixelType(lPixelType)) != TB_RESULT_OK) return lResult;
  // The lookup below needs a known type, so an unknown one ends the update before anything is
  // written.
  if (!TbPixelTypeFactory::HasPixelType(lPixelType)) {
    return SetErrorInfo("Invalid Pixel Type", TB_RESULT_STATE_ERROR, __FILE__, __LINE__, 0);
  }
  const bool lEightBits = TbPixelTypeFactory::GetPixelType(lPixelType).GetPixelBitSize() == 8;
  // The preset value stands for more than one tap at more than 8 bits; the branches below replace
  // it in the other three cases.
  TbBaslerCam::VideoDataOutputMode lMode = TbBaslerCam::DUAL_10_BIT;
  if (lEightBits) {
    lMode = lTaps == 1 ? TbBaslerCam::SINGLE_8_BIT : TbBaslerCam::DUAL_8_BIT;
  } else if (lTaps == 1) {
    lMode = TbBaslerCam::SINGLE_10_BIT;
  }
  if ((lResult = lCam.SetVideoDataOutputMode(lMode)) != TB_RESULT_OK) return lResult;
  ULONG lSync = 0;
  if ((lResult = GetSynchronizationMode(lSync)) != TB_RESULT_OK) return lResult;
  // Modes other than 0, 2 and 3 leave the camera's control mode untouched; the models' limits do
  // not offer them.
  if (lSync == 0 || lSync == 2 || lSync == 3) {
    const TbBaslerCam::ExposureTimeControlMode lControl =
        lSync == 0 ? TbBaslerCam::FREE_RUN_PROGRAMMABLE
                   : (lSync == 2 ? TbBaslerCam::EX_SYNC_LEVEL_CONTROLLED : TbBaslerCam::EX_SYNC_PROGRAMMABLE);
    if ((lResult = lCam.SetExposureTimeControlMode(lControl)) != TB_RESULT_OK) return lResult;
  }
  ULONG lExposure = 0;
  if ((lResult = GetExposureTime(lExposure)) != TB_RESULT_OK) return lResult;
  if ((lResult = lCam.SetTimer1(lExposure)) != TB_RESULT_OK) return lResult;
  double lFrameRate = 0.0;
  if ((lResult = GetFrameRate(lFrameRate)) != TB_RESULT_OK) return lResult;
  // Derived from the exposure just written to the first timer, so that the two add up to the frame
  // period.
  if ((lResult = lCam.SetTimer2(Timer2Of(lFrameRate, lExposure))) != TB_RESULT_OK) return lResult;
  USHORT lValue = 0;
  if ((lResult = GetSizeX(lValue)) != TB_RESULT_OK) return lResult;
  if ((lResult = lCam.SetAOIWidth(lValue)) != TB_RESULT_OK) return lResult;
  if ((lResult = GetSizeY(lValue)) != TB_RESULT_OK) return lResult;
  if ((lResult = lCam.SetAOIHeight(AOIHeightOfSizeY(lValue, GetLimits().mMaxSizeY))) != TB_RESULT_OK) return lResult;
  if ((lResult = GetOffsetX(lValue)) != TB_RESULT_OK) return lResult;
  if ((lResult = lCam.SetAOIOffsetX(lValue)) != TB_RESULT_OK) return lResult;
  if ((lResult = GetOffsetY(lValue)) != TB_RESULT_OK) return lResult;
  if ((lResult = lCam.SetAOIOffsetY(lValue)) != TB_RESULT_OK) return lResult;
  if ((lResult = GetBinningX(lValue)) != TB_RESULT_OK) return lResult;
  // The camera can only switch binning on or off: 1 is off, and ReadCamera reports on as 2.
  if ((lResult = lCam.SetHorizontalBinning(lValue != 1)) != TB_RESULT_OK) return lResult;
  if ((lResult = GetBinningY(lValue)) != TB_RESULT_OK) return lResult;
  if ((lResult = lCam.SetVerticalBinning(lValue != 1)) != TB_RESULT_OK) return lResult;
  // A202K: gain 1, gain 2, offset 1, offset 2; A102K: gain 1, offset 1.
  const TbChannelRegisters* lChannels = IsA202K() ? A202K_CHANNELS : A102K_CHANNELS;
  const USHORT lCount = IsA202K() ? 2 : 1;
  if ((lResult = WriteChannels(lChannels, lCount)) != TB_RESULT_OK) return lResult;
  if ((lResult = GetDigitalShift(lValue)) != TB_RESULT_OK) return lResult;
  if ((lResult = lCam.SetDigitalShift(static_cast<TbBaslerCam::DigitalShift>(lValue))) != TB_RESULT_OK) return lResult;
  if ((lResult = GetTestPattern(lValue)) != TB_RESULT_OK) return lResult;
  if ((lResult = lCam.SetTestImage(static_cast<TbBaslerCam::TestImage>(lValue))) != TB_RESULT_OK) return lResult;
  bool lFlip = false;
  if ((lResult = GetImageFlip(lFlip)) != TB_RESULT_OK) return lResult;
  return lCam.SetImageFlip(lFlip);
}

// Sends this class's settings first and hands the result and its error to the helper. The base
// update goes along as a callable, so it has not run yet when the own error is picked up.
ULONG TbBaslerA202K::InternalUpdate(bool aFlag) const {
  const ULONG lOwn = LocalUpdate(aFlag);
  return tbcamlib::UpdateAfterOwnSettings(*this, lOwn, GetLastError(),
                                          [&] { return TbBaslerSerialCamera::InternalUpdate(aFlag); });
}
