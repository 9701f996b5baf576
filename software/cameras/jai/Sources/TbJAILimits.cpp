#include "TbJAILimits.h"

namespace tbjai {

TbCameraLimits AreaLimits(ULONG aSizeX, ULONG aSizeY) {
  TbCameraLimits lLimits;
  lLimits.mSupportedImageTypes[0] = 0;
  lLimits.mSupportedImageTypes[1] = 1;
  lLimits.mMinSizeX = 1;
  lLimits.mMaxSizeX = aSizeX;
  lLimits.mMinSizeY = 1;
  lLimits.mMaxSizeY = aSizeY;
  lLimits.mMinOffsetX = 0;
  lLimits.mMaxOffsetX = aSizeX - 1;
  lLimits.mMinOffsetY = 0;
  lLimits.mMaxOffsetY = aSizeY - 1;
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
  lLimits.mMinOffset = 0;
  lLimits.mMaxOffset = 0;
  lLimits.mMinDigitalShift = 0;
  lLimits.mMaxDigitalShift = 0;
  lLimits.mSupportedSyncModes[0] = 1;
  lLimits.mSupportedSyncModes[1] = 0;
  lLimits.mSupportedSyncModes[2] = 1;
  lLimits.mSupportedSyncModes[3] = 1;
  lLimits.mSupportedSyncModes[4] = 0;
  lLimits.mMinFrameRate = 0.1;
  lLimits.mMaxFrameRate = 0.2;
  lLimits.mTestPatternCount = 0;
  lLimits.mImageFlipSupported = 0;
  lLimits.mLimitFlag1 = 1;
  lLimits.mLimitFlag2 = 1;
  lLimits.ClearPixelTypes();
  return lLimits;
}

}  // namespace tbjai
