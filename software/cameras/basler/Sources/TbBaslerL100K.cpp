// The L100K family: limits, the six creators, reading the camera and the update.
#include "TbBaslerL100K.h"

#include "MfcResources.h"
#include "TbBaslerCam.h"
#include "TbBaslerL100KPage.h"
#include "TbBaslerLineTimers.h"
#include "TbBaslerVendor.h"
#include "TbGrabber.h"
#include "TbModelCreator.h"
#include "TbPixelTypeID.h"
#include "TbResultCodes.h"
#include "Win32Error.h"

namespace {

constexpr double MIN_REST = 2.0;

// Channel 1 the even pixels, channel 2 the odd ones.
constexpr TbBaslerSerialCamera::TbChannelRegisters CHANNELS[] = {{0x82, 0x86}, {0x80, 0x84}};

// A model of the family: its name, 2K or 1K, L104K or not.
TbModelCreator<>::Make L100KMaker(const char* aModelName, bool a2K, bool aL104K) {
  // The lambda outlives this function, so everything is captured by value. The name is captured as
  // a bare pointer, which holds because the creators below pass string literals.
  return [aModelName, a2K, aL104K](TbGrabber* aGrabber) {
    return new (__FILE__, __LINE__) TbBaslerL100K(aGrabber, TbBaslerL100K::Limits(a2K, aL104K), TbString(aModelName));
  };
}

// The name is given twice: once to the creator, and once to the camera, which keeps it as
// mModelKey and hands it to its property page. The L101K and L103K models pass the same flags and
// so get the same limits.
const TbModelCreator<> sL101K1KCreator("Basler L101K 1K", BASLER_VENDOR_NAME,
                                       L100KMaker("Basler L101K 1K", false, false));
const TbModelCreator<> sL101K2KCreator("Basler L101K 2K", BASLER_VENDOR_NAME,
                                       L100KMaker("Basler L101K 2K", true, false));
const TbModelCreator<> sL103K1KCreator("Basler L103K 1K", BASLER_VENDOR_NAME,
                                       L100KMaker("Basler L103K 1K", false, false));
const TbModelCreator<> sL103K2KCreator("Basler L103K 2K", BASLER_VENDOR_NAME,
                                       L100KMaker("Basler L103K 2K", true, false));
const TbModelCreator<> sL104K1KCreator("Basler L104K 1K", BASLER_VENDOR_NAME,
                                       L100KMaker("Basler L104K 1K", false, true));
const TbModelCreator<> sL104K2KCreator("Basler L104K 2K", BASLER_VENDOR_NAME,
                                       L100KMaker("Basler L104K 2K", true, true));

}  // namespace

// a2K changes only the width and the X offset range, aL104K only the gain and offset ranges.
// Everything else is common to the family.
TbCameraLimits TbBaslerL100K::Limits(bool a2K, bool aL104K) {
  TbCameraLimits lLimits;
  lLimits.mSupportedImageTypes[0] = 1;
  lLimits.mSupportedImageTypes[1] = 0;
  lLimits.mMinSizeX = 1;
  lLimits.mMaxSizeX = a2K ? 2048 : 1024;
  lLimits.mMinSizeY = 1;
  lLimits.mMaxSizeY = 16383;
  lLimits.mMinOffsetX = 0;
  // One less than the width, so that the largest offset still leaves one pixel: 2047 of 2048, or
  // 1023 of 1024.
  lLimits.mMaxOffsetX = a2K ? 2047 : 1023;
  lLimits.mMinOffsetY = 0;
  lLimits.mMaxOffsetY = 16383;
  lLimits.mMinDecimationX = 1;
  lLimits.mMaxDecimationX = 1;
  lLimits.mMinDecimationY = 1;
  lLimits.mMaxDecimationY = 1;
  lLimits.mMinDecimationBlockX = 1;
  lLimits.mMaxDecimationBlockX = 16;
  lLimits.mMinDecimationBlockY = 1;
  lLimits.mMaxDecimationBlockY = 16;
  lLimits.mMinTapQuantity = 1;
  lLimits.mMaxTapQuantity = 2;
  lLimits.mMinBlackLevel = 0;
  lLimits.mMaxBlackLevel = 0;
  lLimits.mGainQuantity = 2;
  lLimits.mMinGain = 0;
  lLimits.mMaxGain = aL104K ? 319 : 1023;
  lLimits.mMinOffset = 0;
  lLimits.mMaxOffset = aL104K ? 1023 : 255;
  lLimits.mMinDigitalShift = 0;
  lLimits.mMaxDigitalShift = 3;
  // Iterates by reference so that the array itself is filled; all synchronization modes are
  // supported.
  for (ULONG& lMode : lLimits.mSupportedSyncModes) lMode = 1;
  lLimits.mMinExposureTime = 1;
  // What timer 1 holds in sixteenths of a µs.
  lLimits.mMaxExposureTime = tbbasler::MAX_TIMER_MICROSECONDS;
  lLimits.mMinFrameRate = 3.14;
  lLimits.mMaxFrameRate = 400000.0;
  lLimits.mTestPatternCount = 3;
  lLimits.mImageFlipSupported = 0;
  lLimits.mLimitFlag1 = 1;
  lLimits.mLimitFlag2 = 1;
  lLimits.ClearPixelTypes();
  // Each format is entered once per tap count, matching the tap range of 1 to 2 above.
  lLimits.AddPixelTypeInfo(TbString("Grayscale 8, 1 taps"), 0x10001, 1);
  lLimits.AddPixelTypeInfo(TbString("Grayscale 8, 2 taps"), 0x10001, 2);
  lLimits.AddPixelTypeInfo(TbString("Grayscale 10, 1 taps"), 0x10002, 1);
  lLimits.AddPixelTypeInfo(TbString("Grayscale 10, 2 taps"), 0x10002, 2);
  lLimits.AddPixelTypeInfo(TbString("Grayscale 10 Normalized, 1 taps"), 0x110002, 1);
  lLimits.AddPixelTypeInfo(TbString("Grayscale 10 Normalized, 2 taps"), 0x110002, 2);
  lLimits.AddPixelTypeInfo(TbString("Packed Grayscale 10, 1 taps"), 0x410002, 1);
  lLimits.AddPixelTypeInfo(TbString("Packed Grayscale 10, 2 taps"), 0x410002, 2);
  return lLimits;
}

TbBaslerL100K::TbBaslerL100K(TbGrabber* aGrabber, const TbCameraLimits& aLimits, const TbString& aModelKey)
    : TbBaslerSerialCamera(aGrabber, aLimits),
      mModelKey(aModelKey),
      mPage(nullptr) {
  // A failed base construction leaves here with its error still recorded and the port unused.
  if (GetErrorInfo(nullptr) != TB_RESULT_OK) return;
  if (!GetGrabber().IsMulticastSlave()) {
    // ReadCamera uses mBaslerCam unchecked, so it depends on OpenCommandObject having succeeded.
    if (OpenCommandObject()) ReadCamera();
  }
  // Fixed values for the family. The tap quantity is not among them, because ReadCamera takes it
  // from the camera's output mode.
  SetImageType(0);
  SetDecimationX(1);
  SetDecimationY(1);
  // A failed allocation stays recorded; the camera reads nothing then.
  if (mBaslerCam != nullptr || GetGrabber().IsMulticastSlave()) ClearErrorInfo();
}

TbBaslerL100K::~TbBaslerL100K() = default;

// Copies the camera's state into the object, one setting at a time; a failed read leaves its
// setting alone. The scope object on the first line makes the reads one sequence for the silence
// record, so that a camera noted as silent is not waited for again at each step.
void TbBaslerL100K::ReadCamera() {
  const tbcamlib::TbCameraSilence::Sequence lSequence(mBaslerCam->Silence());
  const TbBaslerCam& lCam = *mBaslerCam;
  TbGrabber& lGrabber = GetGrabber();
  TbBaslerCam::VideoDataOutputMode lMode{};
  // GetVideoDataOutputMode also accepts a second, higher range of modes. They have no counterpart
  // in this family, so pixel type and taps are left alone for them.
  if (lCam.GetVideoDataOutputMode(lMode) == TB_RESULT_OK && lMode <= TbBaslerCam::DUAL_10_BIT) {
    const bool lEight = lMode == TbBaslerCam::SINGLE_8_BIT || lMode == TbBaslerCam::DUAL_8_BIT;
    LONGLONG lPixelType = lEight ? TbPixelTypeID::GRAYSCALE_8 : TbPixelTypeID::GRAYSCALE_10;
    if (!lEight) {
      // The output mode tells only 8 from 10 bits. How 10-bit pixels are stored comes from the
      // grabber, and packed wins when both flags are set.
      if (lGrabber.IsPacked()) {
        lPixelType += TbPixelTypeID::FLAG_PACKED;
      } else if (lGrabber.IsNormalized()) {
        lPixelType += TbPixelTypeID::FLAG_NORMALIZED;
      }
    }
    SetPixelType(lPixelType);
    SetTapQuantity(lMode == TbBaslerCam::SINGLE_8_BIT || lMode == TbBaslerCam::SINGLE_10_BIT ? 1 : 2);
  }
  tbbasler::ReadControlMode(lCam, *this);
  // The exposure is kept because the line rate depends on it as well as on timer 2, so it has to
  // be read first.
  const double lExposure = tbbasler::ReadExposure(lCam, *this);
  ULONG lTimer = 0;
  if (lCam.GetTimer2(lTimer) == TB_RESULT_OK) SetFrameRate(tbbasler::LineRateOf(lTimer, lExposure));
  tbbasler::ReadLine(lCam, *this);
  // The registers are listed in channel order, so entry 0 of CHANNELS serves gain and offset 1,
  // entry 1 gain and offset 2.
  ReadChannels(CHANNELS, 2, GetLimits().mMinGain);
  TbBaslerCam::DigitalShift lShift{};
  if (lCam.GetDigitalShift(lShift) == TB_RESULT_OK) SetDigitalShift(lShift);
  TbBaslerCam::TestImage lImage{};
  if (lCam.GetTestImage(lImage) == TB_RESULT_OK) SetTestPattern(lImage);
}

// Sends the stored settings and returns at the first failure, with the earlier ones already in the
// camera. A multicast slave sends nothing and reports success.
ULONG TbBaslerL100K::LocalUpdate(bool) const {
  if (GetGrabber().IsMulticastSlave()) return TB_RESULT_OK;
  if (mBaslerCam == nullptr) return TB_RESULT_NOT_ENOUGH_MEMORY;
  const TbBaslerCam& lCam = *mBaslerCam;
  ULONG lResult = TB_RESULT_OK;
  UCHAR lTaps = 0;
  LONGLONG lPixelType = 0;
  if ((lResult = GetTapQuantity(lTaps)) != TB_RESULT_OK) return lResult;
  if ((lResult = GetPixelType(lPixelType)) != TB_RESULT_OK) return lResult;
  TbBaslerCam::VideoDataOutputMode lMode = lTaps == 1 ? TbBaslerCam::SINGLE_10_BIT : TbBaslerCam::DUAL_10_BIT;
  // Ten bits is the default, which covers the plain, normalized and packed 10-bit types. The
  // normalized flag is masked off first, so an 8-bit type carrying it still selects an 8-bit mode.
  if ((lPixelType & ~TbPixelTypeID::FLAG_NORMALIZED) == TbPixelTypeID::GRAYSCALE_8) {
    lMode = lTaps == 1 ? TbBaslerCam::SINGLE_8_BIT : TbBaslerCam::DUAL_8_BIT;
  }
  if ((lResult = lCam.SetVideoDataOutputMode(lMode)) != TB_RESULT_OK) return lResult;
  if ((lResult = tbbasler::WriteTimingAndLine(lCam, *this, MIN_REST)) != TB_RESULT_OK) return lResult;
  USHORT lValue = 0;
  if ((lResult = WriteChannels(CHANNELS, 2)) != TB_RESULT_OK) return lResult;
  if ((lResult = GetDigitalShift(lValue)) != TB_RESULT_OK) return lResult;
  if ((lResult = lCam.SetDigitalShift(static_cast<TbBaslerCam::DigitalShift>(lValue))) != TB_RESULT_OK) return lResult;
  if ((lResult = GetTestPattern(lValue)) != TB_RESULT_OK) return lResult;
  return lCam.SetTestImage(static_cast<TbBaslerCam::TestImage>(lValue));
}

// The offset X is the camera's AOI offset: the grabber takes the line from its start.
ULONG TbBaslerL100K::InternalUpdate(bool aFlag) const {
  // Must come before the offset is set to zero below, since the camera has to be sent the real
  // one.
  const ULONG lLocal = LocalUpdate(aFlag);
  if (lLocal != TB_RESULT_OK) {
    return SetErrorInfo("Could not send settings to camera", lLocal, __FILE__, __LINE__, GetLastError());
  }
  TbBaslerL100K& lSelf = const_cast<TbBaslerL100K&>(*this);
  USHORT lOffsetX = 0;
  GetOffsetX(lOffsetX);
  // With an offset of 100, the camera has already been told 100, and the base update now sees 0,
  // so the shift is not applied a second time by the grabber. The stored value is put back whether
  // or not the base update succeeds.
  lSelf.SetOffsetX(0);
  const ULONG lBase = TbBaslerSerialCamera::InternalUpdate(aFlag);
  lSelf.SetOffsetX(lOffsetX);
  return lBase == TB_RESULT_OK ? TB_RESULT_OK : lBase;
}

ULONG TbBaslerL100K::AddPropertyPage(void* aSheet) {
  if (TbCameraLink::AddPropertyPage(aSheet) != TB_RESULT_OK) {
    return SetErrorInfo("Could not setup configuration dialog", TB_RESULT_UNKNOWN_ERROR, __FILE__, __LINE__,
                        GetLastError());
  }
  // Needed before the page is constructed, so that MFC finds its dialog template in this module.
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  TbBaslerL100KPage* lPage = new TbBaslerL100KPage(this, mModelKey.c_str_ascii());
  ULONG lMode = 0;
  GetSynchronizationMode(lMode);
  // The page uses the synchronization mode number directly, and OnApply casts it back. No mapping
  // is needed, as the limits support every mode.
  lPage->mControlMode = static_cast<int>(lMode);
  GetExposureTime(lPage->mExposureTime);
  GetFrameRate(lPage->mFrameRate);
  USHORT lValue = 0;
  GetDigitalShift(lValue);
  lPage->mDigitalShift = lValue;
  GetTestPattern(lValue);
  lPage->mTestPattern = lValue;
  SHORT lLevel = 0;
  GetGain(1, lLevel);
  lPage->mGain1 = lLevel;
  // Read without a check of the limits, since every model of the family has two gains.
  GetGain(2, lLevel);
  lPage->mGain2 = lLevel;
  GetOffset(1, lLevel);
  lPage->mOffset1 = lLevel;
  GetOffset(2, lLevel);
  lPage->mOffset2 = lLevel;
  static_cast<CPropertySheet*>(aSheet)->AddPage(lPage);
  // Kept so that OnApply can tell this page from the others on the sheet. It is null until a page
  // has been added.
  mPage = lPage;
  return TB_RESULT_OK;
}

ULONG TbBaslerL100K::OnApply(void* aPropertyPage) {
  if (aPropertyPage == nullptr) {
    return SetErrorInfo("Invalid property page", TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  }
  // A page that is not this camera's own goes to the base class. Below this line the values are
  // taken from mPage itself, which has the right type without a cast.
  if (aPropertyPage != mPage) return TbBaslerSerialCamera::OnApply(aPropertyPage);
  if (GetGrabber().IsMulticastSlave()) return TB_RESULT_OK;
  const TbBaslerL100KPage& lPage = *mPage;
  // The page's values go into the object first, because LocalUpdate reads them from there and not
  // from the page.
  SetSynchronizationMode(static_cast<ULONG>(lPage.mControlMode));
  SetExposureTime(lPage.mExposureTime);
  SetFrameRate(lPage.mFrameRate);
  SetGain(1, lPage.mGain1);
  SetGain(2, lPage.mGain2);
  SetOffset(1, lPage.mOffset1);
  SetOffset(2, lPage.mOffset2);
  SetDigitalShift(static_cast<USHORT>(lPage.mDigitalShift));
  SetTestPattern(static_cast<USHORT>(lPage.mTestPattern));
  // A non-zero user-data word on the sheet asks to store without sending.
  CWnd* lSheet = mPage->GetParent();
  if (lSheet != nullptr && lSheet->GetWindowLong(GWL_USERDATA) != 0) return TB_RESULT_OK;
  // Sends the camera's own settings without the base class update that InternalUpdate adds.
  // LocalUpdate ignores its argument.
  return LocalUpdate(false);
}
