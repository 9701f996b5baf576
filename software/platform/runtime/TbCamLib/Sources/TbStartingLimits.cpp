/*
 * Builds the limits a camera model starts from, differing only between line scan and other
 * cameras.
 */
#include "TbStartingLimits.h"

namespace tbcamlib {

TbCameraLimits StartingLimits(bool aLineScan) {
  TbCameraLimits lLimits;
  // Exactly one of the two entries is set: 1, 0 for line scan, otherwise 0, 1.
  lLimits.mSupportedImageTypes[0] = aLineScan ? 1 : 0;
  lLimits.mSupportedImageTypes[1] = aLineScan ? 0 : 1;
  lLimits.mMinDecimationBlockX = 1;
  lLimits.mMaxDecimationBlockX = 16;
  lLimits.mMinDecimationBlockY = 1;
  lLimits.mMaxDecimationBlockY = 16;
  lLimits.mSupportedSyncModes[0] = 1;
  lLimits.mSupportedSyncModes[2] = 1;
  lLimits.mSupportedSyncModes[3] = 1;
  lLimits.mTestPatternCount = 0;
  lLimits.mImageFlipSupported = 0;
  lLimits.mLimitFlag1 = 1;
  lLimits.mLimitFlag2 = 1;
  lLimits.ClearPixelTypes();
  return lLimits;
}

}  // namespace tbcamlib
