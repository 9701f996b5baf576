/*
 * Translates between three forms of the exposure settings: the camera's mode number 1 to 6, the
 * page's list item 0 to 5, and the triple of synchronization mode, maximum exposure and pixel
 * reset.
 */
#include "TbVolmoExposureModes.h"

namespace tbvolmo {

// Pixel reset wins over maximum exposure. Synchronization 2 with either flag is folded into the
// branch of 3, so (2, true, false) gives mode 3, which SettingsOfCameraMode turns back into
// synchronization 3, not 2.
ULONG CameraModeOf(ULONG aSynchronizationMode, bool aMaximumExposure, bool aPixelReset) {
  if (aSynchronizationMode == 3 || (aSynchronizationMode == 2 && (aMaximumExposure || aPixelReset))) {
    return aPixelReset ? 5 : aMaximumExposure ? 3 : 6;
  }
  if (aSynchronizationMode == 2) return 4;
  // Synchronization 0 and 1 end here, where the pixel reset has no influence.
  return aMaximumExposure ? 1 : 2;
}

int PageItemOfCameraMode(ULONG aCameraMode) {
  switch (aCameraMode) {
    case 2: return 0;
    case 3: return 4;
    case 4: return 3;
    case 5: return 5;
    case 6: return 2;
    // Mode 1 and unknown numbers share item 1, matching the default of SettingsOfCameraMode.
    default: return 1;
  }
}

void SettingsOfPageItem(int aItem, ULONG& aSynchronizationMode, bool& aMaximumExposure, bool& aPixelReset) {
  aMaximumExposure = false;
  aPixelReset = false;
  switch (aItem) {
    case 1: aMaximumExposure = true; aSynchronizationMode = 0; break;
    case 2: aSynchronizationMode = 3; break;
    case 3: aSynchronizationMode = 2; break;
    case 4: aMaximumExposure = true; aSynchronizationMode = 3; break;
    case 5: aPixelReset = true; aSynchronizationMode = 3; break;
    default: aSynchronizationMode = 0; break;
  }
}

void SettingsOfCameraMode(ULONG aCameraMode, ULONG& aSynchronizationMode, bool& aMaximumExposure, bool& aPixelReset) {
  aMaximumExposure = false;
  aPixelReset = false;
  switch (aCameraMode) {
    case 2: aSynchronizationMode = 0; break;
    case 3: aSynchronizationMode = 3; aMaximumExposure = true; break;
    case 4: aSynchronizationMode = 2; break;
    case 5: aSynchronizationMode = 3; aPixelReset = true; break;
    case 6: aSynchronizationMode = 3; break;
    default: aSynchronizationMode = 0; aMaximumExposure = true; break;
  }
}

}  // namespace tbvolmo
