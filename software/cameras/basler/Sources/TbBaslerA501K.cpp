// The A501K: limits, creator, reading the camera and the update.
#include "TbBaslerA501K.h"

#include <cmath>

#include "TbBaslerCam.h"
#include "TbBaslerVendor.h"
#include "TbCameraUpdate.h"
#include "TbGrabber.h"
#include "TbModelCreator.h"
#include "TbResultCodes.h"
#include "Win32Error.h"

namespace {

// Microseconds in a second. Both timers count in microseconds, so this turns a period into a rate
// and back.
constexpr double MICROSECONDS = 1000000.0;
// Smallest value Timer2Of hands out, in microseconds, even when the exposure alone fills the frame
// period.
constexpr double MIN_TIMER_2 = 35.0;
constexpr UCHAR GAIN_REGISTER = 0x80;
// The signed offset is split by sign over two one-byte registers. LocalUpdate writes both each
// time, and at least one of them gets zero.
constexpr UCHAR NEGATIVE_OFFSET_REGISTER = 0x84;
constexpr UCHAR POSITIVE_OFFSET_REGISTER = 0x86;

// Constructed during static initialisation, before main or as the module loads. The lambda runs
// later, once a grabber is there to build the camera for.
const TbModelCreator<> sA501KCreator("Basler A501K", BASLER_VENDOR_NAME, [](TbGrabber* aGrabber) {
  return new (__FILE__, __LINE__) TbBaslerA501K(aGrabber, TbBaslerA501K::Limits());
});

}  // namespace

TbCameraLimits TbBaslerA501K::Limits() {
  TbCameraLimits lLimits;
  lLimits.mSupportedImageTypes[0] = 0;
  lLimits.mSupportedImageTypes[1] = 1;
  lLimits.mMinSizeX = 1;
  lLimits.mMaxSizeX = 1280;
  lLimits.mMinSizeY = 1;
  lLimits.mMaxSizeY = 1024;
  lLimits.mMinOffsetX = 0;
  lLimits.mMaxOffsetX = 1270;
  lLimits.mMinOffsetY = 0;
  lLimits.mMaxOffsetY = 1023;
  lLimits.mMinDecimationX = 1;
  lLimits.mMaxDecimationX = 1;
  lLimits.mMinDecimationY = 1;
  lLimits.mMaxDecimationY = 1;
  lLimits.mMinDecimationBlockX = 1;
  lLimits.mMaxDecimationBlockX = 16;
  lLimits.mMinDecimationBlockY = 1;
  lLimits.mMaxDecimationBlockY = 16;
  lLimits.mMinTapQuantity = 2;
  lLimits.mMaxTapQuantity = 2;
  lLimits.mMinBlackLevel = 0;
  lLimits.mMaxBlackLevel = 0;
  lLimits.mGainQuantity = 1;
  lLimits.mMinGain = 0;
  lLimits.mMaxGain = 255;
  lLimits.mMinOffset = -255;
  lLimits.mMaxOffset = 255;
  lLimits.mMinDigitalShift = 0;
  lLimits.mMaxDigitalShift = 3;
  lLimits.mSupportedSyncModes[0] = 1;
  // The index is the synchronization mode number. Mode 1 is off, which is why ReadCamera never
  // sets it and LocalUpdate sends no control mode for it.
  lLimits.mSupportedSyncModes[1] = 0;
  lLimits.mSupportedSyncModes[2] = 1;
  lLimits.mSupportedSyncModes[3] = 1;
  lLimits.mSupportedSyncModes[4] = 1;
  lLimits.mMinExposureTime = 10;
  // 2^24 - 1, the largest value the three data bytes of WriteUInt24 can carry to timer 1.
  lLimits.mMaxExposureTime = 16777215;
  // Matches both timers at 16777215: 1000000 / 33554430 is about 0.0298 frames per second.
  lLimits.mMinFrameRate = 0.0298;
  // This bound does not depend on the image height. From a height of 4 lines on, FrameRateCeiling
  // is the tighter one: it gives about 15151 there, and about 18939 for 3 lines.
  lLimits.mMaxFrameRate = 16000.0;
  lLimits.mTestPatternCount = 5;
  lLimits.mImageFlipSupported = 0;
  lLimits.mLimitFlag1 = 1;
  lLimits.mLimitFlag2 = 1;
  lLimits.ClearPixelTypes();
  lLimits.AddPixelTypeInfo(TbString("Grayscale 8, 2 taps"), 0x10001, 2);
  lLimits.AddPixelTypeInfo(TbString("Bayer RGB 8, 2 taps"), 0x20010, 2);
  return lLimits;
}

// The highest rate falls as the image gets taller. For 1024 lines it is 100000000 / (1025 * 1320),
// about 73.9 frames per second. The added 1 also keeps the divisor above zero for a height of 0.
double TbBaslerA501K::FrameRateCeiling(USHORT aSizeY) {
  return 100000000.0 / ((static_cast<double>(aSizeY) + 1.0) * 1320.0);
}

// Timer 2 is the part of the frame period left after the exposure. At 50 frames per second and
// 5000 µs exposure it is 20000 - 5000 = 15000. At 100 frames per second and 10000 µs nothing is
// left, and the result is raised to 35.
ULONG TbBaslerA501K::Timer2Of(double aFrameRate, ULONG aExposure) {
  // Written as a negated comparison so that NaN is caught along with zero and negative rates. All
  // of them give the longest timer instead of a division by zero.
  if (!(aFrameRate > 0.0)) return TbBaslerCam::MAX_TIMER;
  double lTimer = MICROSECONDS / aFrameRate - static_cast<double>(aExposure);
  if (lTimer < MIN_TIMER_2) lTimer = MIN_TIMER_2;
  // Keeps the value within what SetTimer2 asserts, and within the range of the cast below.
  if (lTimer > TbBaslerCam::MAX_TIMER) lTimer = TbBaslerCam::MAX_TIMER;
  return static_cast<ULONG>(lTimer);
}

TbBaslerA501K::TbBaslerA501K(TbGrabber* aGrabber, const TbCameraLimits& aLimits)
    : TbBaslerSerialCamera(aGrabber, aLimits) {
  SetModelFlag(true);
  DescribeGain(1, TbString("ADCRef Gain"), 0, 255);
  DescribeOffset(1, TbString("Offset"), -255, 255);
  // An error recorded by the base constructor or by the descriptions above ends construction here,
  // before anything is asked of the camera. It stays recorded for the creator's caller to find.
  if (GetErrorInfo(nullptr) != TB_RESULT_OK) return;
  if (!GetGrabber().IsMulticastSlave()) {
    // ReadCamera dereferences mBaslerCam without a check, so it may run only after
    // OpenCommandObject has succeeded.
    if (OpenCommandObject()) ReadCamera();
  }
  // The limits allow exactly two taps, so the minimum is the one possible value. ReadCamera does
  // not touch the four settings made here.
  SetTapQuantity(GetLimits().mMinTapQuantity);
  SetImageType(1);
  SetDecimationX(1);
  SetDecimationY(1);
  // A failed allocation stays recorded; the camera reads nothing then.
  if (mBaslerCam != nullptr || GetGrabber().IsMulticastSlave()) ClearErrorInfo();
}

TbBaslerA501K::~TbBaslerA501K() = default;

// Takes over the camera's present state register by register. Each read stands alone: when one
// fails, its setting stays as it was and the next is still tried. LocalUpdate is the counterpart
// that writes the settings back.
void TbBaslerA501K::ReadCamera() {
  // Lives until the method returns, so the whole run of reads is one sequence for the silence
  // record. Once that record calls the camera silent, SendFrame returns a timeout without sending,
  // and the remaining reads do not each wait for an answer.
  const tbcamlib::TbCameraSilence::Sequence lSequence(mBaslerCam->Silence());
  const TbBaslerCam& lCam = *mBaslerCam;
  TbBaslerCam::ExposureTimeControlMode lControl{};
  if (lCam.GetExposureTimeControlMode(lControl) == TB_RESULT_OK) {
    // The reverse of the mapping in LocalUpdate. The edge-controlled free run has no
    // synchronization mode here and leaves the setting alone.
    if (lControl == TbBaslerCam::FREE_RUN_PROGRAMMABLE) SetSynchronizationMode(0);
    if (lControl == TbBaslerCam::EX_SYNC_LEVEL_CONTROLLED) SetSynchronizationMode(2);
    if (lControl == TbBaslerCam::EX_SYNC_PROGRAMMABLE) SetSynchronizationMode(3);
    if (lControl == TbBaslerCam::EX_SYNC_EDGE_CONTROLLED) SetSynchronizationMode(4);
  }
  ULONG lTimer = 0;
  if (lCam.GetTimer1(lTimer) == TB_RESULT_OK) {
    SetExposureTime(lTimer < GetLimits().mMaxExposureTime ? lTimer : GetLimits().mMaxExposureTime);
  }
  ULONG lExposure = 0;
  // Fetched back from the object, so the rate below is worked out with the exposure that was
  // actually stored, even if timer 1 could not be read.
  GetExposureTime(lExposure);
  USHORT lHeight = 0;
  // The period is timer 2 plus exposure, the inverse of Timer2Of: 15000 + 5000 µs gives 50 frames
  // per second. The sum is widened to 64 bits so that it cannot wrap, and must be above zero
  // because it becomes the divisor.
  if (lCam.GetTimer2(lTimer) == TB_RESULT_OK && lCam.GetAOIHeight(lHeight) == TB_RESULT_OK &&
      ULONGLONG{lTimer} + lExposure > 0) {
    double lRate = MICROSECONDS / (static_cast<double>(lTimer) + static_cast<double>(lExposure));
    // Uses the height just read from the camera, since the object's own height is set only further
    // down.
    const double lCeiling = FrameRateCeiling(lHeight);
    if (lRate > lCeiling) lRate = lCeiling;
    SetFrameRate(lRate);
  }
  USHORT lValue = 0;
  if (lCam.GetAOIOffsetX(lValue) == TB_RESULT_OK) SetOffsetX(lValue);
  if (lCam.GetAOIOffsetY(lValue) == TB_RESULT_OK) SetOffsetY(lValue);
  if (lCam.GetAOIWidth(lValue) == TB_RESULT_OK) SetSizeX(lValue);
  if (lCam.GetAOIHeight(lValue) == TB_RESULT_OK) SetSizeY(lValue);
  UCHAR lByte = 0;
  if (lCam.ReadUChar(GAIN_REGISTER, lByte) == TB_RESULT_OK) SetGain(1, lByte);
  UCHAR lNegative = 0;
  UCHAR lPositive = 0;
  // Both registers are needed to know the sign. A non-zero negative part wins: 20 there gives -20,
  // whatever the positive register holds.
  if (lCam.ReadUChar(NEGATIVE_OFFSET_REGISTER, lNegative) == TB_RESULT_OK &&
      lCam.ReadUChar(POSITIVE_OFFSET_REGISTER, lPositive) == TB_RESULT_OK) {
    SetOffset(1, lNegative != 0 ? -static_cast<LONG>(lNegative) : static_cast<LONG>(lPositive));
  }
  TbBaslerCam::TestImage lImage{};
  if (lCam.GetTestImage(lImage) == TB_RESULT_OK) SetTestPattern(lImage);
}

// Sends the stored settings and returns at the first failure, so registers written before that
// keep their new values. Exposure comes before the frame rate because timer 2 is computed from
// both.
ULONG TbBaslerA501K::LocalUpdate(bool) const {
  if (GetGrabber().IsMulticastSlave()) return TB_RESULT_OK;
  if (mBaslerCam == nullptr) return TB_RESULT_NOT_ENOUGH_MEMORY;
  const TbBaslerCam& lCam = *mBaslerCam;
  ULONG lResult = TB_RESULT_OK;
  ULONG lSync = 0;
  if ((lResult = GetSynchronizationMode(lSync)) != TB_RESULT_OK) return lResult;
  // For mode 1 the camera keeps the control mode it has. Mode 0 takes the free-run default below.
  if (lSync != 1) {
    TbBaslerCam::ExposureTimeControlMode lControl = TbBaslerCam::FREE_RUN_PROGRAMMABLE;
    if (lSync == 2) lControl = TbBaslerCam::EX_SYNC_LEVEL_CONTROLLED;
    if (lSync == 3) lControl = TbBaslerCam::EX_SYNC_PROGRAMMABLE;
    if (lSync == 4) lControl = TbBaslerCam::EX_SYNC_EDGE_CONTROLLED;
    if ((lResult = lCam.SetExposureTimeControlMode(lControl)) != TB_RESULT_OK) return lResult;
  }
  ULONG lExposure = 0;
  if ((lResult = GetExposureTime(lExposure)) != TB_RESULT_OK) return lResult;
  if ((lResult = lCam.SetTimer1(lExposure)) != TB_RESULT_OK) return lResult;
  USHORT lSizeY = 0;
  double lFrameRate = 0.0;
  if ((lResult = GetSizeY(lSizeY)) != TB_RESULT_OK) return lResult;
  if ((lResult = GetFrameRate(lFrameRate)) != TB_RESULT_OK) return lResult;
  const double lCeiling = FrameRateCeiling(lSizeY);
  if (lFrameRate > lCeiling) {
    // The method is const, but the lowered rate has to be stored, or GetFrameRate would go on
    // reporting a rate the camera is not set to.
    const_cast<TbBaslerA501K*>(this)->SetFrameRate(lCeiling);
    lFrameRate = lCeiling;
  }
  if ((lResult = lCam.SetTimer2(Timer2Of(lFrameRate, lExposure))) != TB_RESULT_OK) return lResult;
  USHORT lValue = 0;
  if ((lResult = GetSizeX(lValue)) != TB_RESULT_OK) return lResult;
  if ((lResult = lCam.SetAOIWidth(lValue)) != TB_RESULT_OK) return lResult;
  if ((lResult = lCam.SetAOIHeight(lSizeY)) != TB_RESULT_OK) return lResult;
  if ((lResult = GetOffsetX(lValue)) != TB_RESULT_OK) return lResult;
  if ((lResult = lCam.SetAOIOffsetX(lValue)) != TB_RESULT_OK) return lResult;
  if ((lResult = GetOffsetY(lValue)) != TB_RESULT_OK) return lResult;
  if ((lResult = lCam.SetAOIOffsetY(lValue)) != TB_RESULT_OK) return lResult;
  if ((lResult = GetGain(1, lValue)) != TB_RESULT_OK) return lResult;
  if ((lResult = lCam.WriteUChar(GAIN_REGISTER, static_cast<UCHAR>(lValue & 0xFF))) != TB_RESULT_OK) return lResult;
  SHORT lOffset = 0;
  if ((lResult = GetOffset(1, lOffset)) != TB_RESULT_OK) return lResult;
  // An offset of -20 writes 20 to the negative register and 0 to the positive one; 30 writes 0 and
  // 30. Writing the zero matters, because ReadCamera takes any non-zero negative part as the sign.
  // The limits of -255 to 255 keep either part within a byte.
  const UCHAR lNegative = lOffset < 0 ? static_cast<UCHAR>((-lOffset) & 0xFF) : 0;
  const UCHAR lPositive = lOffset < 0 ? 0 : static_cast<UCHAR>(lOffset & 0xFF);
  if ((lResult = lCam.WriteUChar(NEGATIVE_OFFSET_REGISTER, lNegative)) != TB_RESULT_OK) return lResult;
  if ((lResult = lCam.WriteUChar(POSITIVE_OFFSET_REGISTER, lPositive)) != TB_RESULT_OK) return lResult;
  if ((lResult = GetDigitalShift(lValue)) != TB_RESULT_OK) return lResult;
  if ((lResult = lCam.SetDigitalShift(static_cast<TbBaslerCam::DigitalShift>(lValue))) != TB_RESULT_OK) return lResult;
  if ((lResult = GetTestPattern(lValue)) != TB_RESULT_OK) return lResult;
  return lCam.SetTestImage(static_cast<TbBaslerCam::TestImage>(lValue));
}

// The camera's own settings go first. Their result and the last error are captured before the base
// update, which is passed as a callable, can change them.
ULONG TbBaslerA501K::InternalUpdate(bool aFlag) const {
  const ULONG lOwn = LocalUpdate(aFlag);
  return tbcamlib::UpdateAfterOwnSettings(*this, lOwn, GetLastError(),
                                          [&] { return TbBaslerSerialCamera::InternalUpdate(aFlag); });
}
