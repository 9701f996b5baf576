/*
 * Builds a camera's size, offset and frame rate limits by overwriting those fields in a set of
 * starting limits.
 */
#include "TbJAILimits.h"

#include "TbStartingLimits.h"

namespace tbjai {

TbCameraLimits AreaLimits(ULONG aSizeX, ULONG aSizeY) {
  TbCameraLimits lLimits = tbcamlib::StartingLimits(false);
  lLimits.mMinSizeX = 1;
  lLimits.mMaxSizeX = aSizeX;
  lLimits.mMinSizeY = 1;
  lLimits.mMaxSizeY = aSizeY;
  // Offsets count from 0: a width of 640 allows 639, which leaves room for the minimum size of 1.
  lLimits.mMaxOffsetX = aSizeX - 1;
  lLimits.mMaxOffsetY = aSizeY - 1;
  lLimits.mMinFrameRate = 0.1;
  lLimits.mMaxFrameRate = 0.2;
  return lLimits;
}

}  // namespace tbjai
