/*
 * Takes the library's starting limits and sets a minimum frame rate of 0.1, as a base for the
 * Pulnix models.
 */
#include "TbPulnixLimits.h"

#include "TbStartingLimits.h"

TbCameraLimits PulnixAreaLimits() {
  TbCameraLimits lLimits = tbcamlib::StartingLimits(false);
  lLimits.mMinFrameRate = 0.1;
  return lLimits;
}
