#include "TbPulnixLimits.h"

TbCameraLimits PulnixAreaLimits() {
  TbCameraLimits lLimits;
  lLimits.mSupportedImageTypes[0] = 0;
  lLimits.mSupportedImageTypes[1] = 1;
  lLimits.mMinOffsetX = 0;
  lLimits.mMinOffsetY = 0;
  lLimits.mMinDecimationX = 1;
  lLimits.mMaxDecimationX = 1;
  lLimits.mMinDecimationY = 1;
  lLimits.mMaxDecimationY = 1;
  lLimits.mMinDecimationBlockX = 1;
  lLimits.mMaxDecimationBlockX = 16;
  lLimits.mMinDecimationBlockY = 1;
  lLimits.mMaxDecimationBlockY = 16;
  lLimits.mMinBlackLevel = 0;
  lLimits.mMinDigitalShift = 0;
  lLimits.mMaxDigitalShift = 0;
  lLimits.mSupportedSyncModes[0] = 1;
  lLimits.mSupportedSyncModes[1] = 0;
  lLimits.mSupportedSyncModes[2] = 1;
  lLimits.mSupportedSyncModes[3] = 1;
  lLimits.mSupportedSyncModes[4] = 0;
  lLimits.mMinFrameRate = 0.1;
  lLimits.mTestPatternCount = 0;
  lLimits.mImageFlipSupported = 0;
  lLimits.mLimitFlag1 = 1;
  lLimits.mLimitFlag2 = 1;
  lLimits.ClearPixelTypes();
  return lLimits;
}
