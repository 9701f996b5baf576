// The L50 and L75: limits and the two creators.
#include "TbBaslerL50_75.h"

#include "TbBaslerVendor.h"
#include "TbModelCreator.h"
#include "TbPixelTypeID.h"
#include "TbResultCodes.h"

namespace {

// A model: its name and the longest line it takes.
TbModelCreator<TbCameraLVDS>::Make L50_75Maker(const char* aModelName, ULONG aLargestSizeX) {
  // Both arguments are captured by value, but for the name that copies only the pointer. The text
  // must therefore outlive the creator, as the string literals passed below do.
  return [aModelName, aLargestSizeX](TbGrabber* aGrabber) {
    return new (__FILE__, __LINE__)
        TbBaslerL50_75(aGrabber, TbBaslerL50_75::Limits(aLargestSizeX), TbString(aModelName));
  };
}

// The two models differ in name and longest line only; everything else is shared through Limits.
const TbModelCreator<TbCameraLVDS> sL50Creator("Basler L50", BASLER_VENDOR_NAME, L50_75Maker("Basler L50", 5000));
const TbModelCreator<TbCameraLVDS> sL75Creator("Basler L75", BASLER_VENDOR_NAME, L50_75Maker("Basler L75", 7448));

}  // namespace

TbCameraLimits TbBaslerL50_75::Limits(ULONG aLargestSizeX) {
  TbCameraLimits lLimits;
  lLimits.mSupportedImageTypes[0] = 1;
  lLimits.mSupportedImageTypes[1] = 0;
  lLimits.mMinSizeX = 1;
  lLimits.mMaxSizeX = aLargestSizeX;
  lLimits.mMinSizeY = 1;
  lLimits.mMaxSizeY = 16383;
  lLimits.mMinOffsetX = 0;
  // The last pixel may still be the start of the line: 4999 for the L50 and 7447 for the L75.
  lLimits.mMaxOffsetX = aLargestSizeX - 1;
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
  lLimits.mMaxTapQuantity = 1;
  lLimits.mMinBlackLevel = 0;
  lLimits.mMaxBlackLevel = 0;
  // Equal lower and upper bounds leave nothing to adjust; the same holds for black level, offset,
  // digital shift, exposure and frame rate in this function.
  lLimits.mGainQuantity = 0;
  lLimits.mMinGain = 0;
  lLimits.mMaxGain = 0;
  lLimits.mMinOffset = 0;
  lLimits.mMaxOffset = 0;
  lLimits.mMinDigitalShift = 0;
  lLimits.mMaxDigitalShift = 0;
  // Clears the whole array first, so that index 4 is the only mode offered. The constructor
  // selects mode 4 and has to change along with it.
  for (ULONG& lMode : lLimits.mSupportedSyncModes) lMode = 0;
  lLimits.mSupportedSyncModes[4] = 1;
  lLimits.mMinExposureTime = 1;
  lLimits.mMaxExposureTime = 1;
  lLimits.mMinFrameRate = 1.0;
  lLimits.mMaxFrameRate = 1.0;
  lLimits.mTestPatternCount = 0;
  lLimits.mImageFlipSupported = 0;
  lLimits.mLimitFlag1 = 1;
  lLimits.mLimitFlag2 = 1;
  lLimits.ClearPixelTypes();
  lLimits.AddPixelTypeInfo(TbString("Grayscale 8, 1 tap"), TbPixelTypeID::GRAYSCALE_8, 1);
  return lLimits;
}

TbBaslerL50_75::TbBaslerL50_75(TbGrabber* aGrabber, const TbCameraLimits& aLimits, const TbString& aModelName)
    : TbCameraLVDS(aGrabber, aLimits, false, false, 1, false, false, false, false, false, false, false, false, false,
                   false, false, false),
      mModelName(aModelName) {
  // An error from the base constructor is kept for the caller, and the defaults below are not
  // applied.
  if (GetErrorInfo(nullptr) != TB_RESULT_OK) return;
  SetSynchronizationMode(4);
  SetImageType(0);
  SetDecimationX(1);
  SetDecimationY(1);
  // Drops errors from the setters above, so that they do not look like a failed construction.
  ClearErrorInfo();
}

TbBaslerL50_75::~TbBaslerL50_75() = default;
