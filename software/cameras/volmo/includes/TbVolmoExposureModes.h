// The exposure modes of the Volmo line-scan cameras with a pixel-reset input (Skelvor 2,
// Brantel 2): the camera's mode number ("sem", the dump's "Exposure Mode"), the camera object's
// settings and the page's control-mode item.
//
// | camera mode | synchronisation | maximum exposure | pixel reset | page item |
// |-------------|-----------------|------------------|-------------|-----------|
// | 2           | 0               | no               | no          | 0         |
// | 1           | 0               | yes              | no          | 1         |
// | 6           | 3               | no               | no          | 2         |
// | 4           | 2               | no               | no          | 3         |
// | 3           | 3               | yes              | no          | 4         |
// | 5           | 3               | any              | yes         | 5         |
#pragma once

#include "Win32Types.h"

namespace tbvolmo {

// The camera mode (1 to 6) of the settings.
ULONG CameraModeOf(ULONG aSynchronizationMode, bool aMaximumExposure, bool aPixelReset);
// The page's item of a camera mode (outside 2 to 6: that of 1).
int PageItemOfCameraMode(ULONG aCameraMode);
// The settings of a page item (any other item: free run) and of a camera mode (outside 2 to
// 6: free run with the maximum exposure, as 1).
void SettingsOfPageItem(int aItem, ULONG& aSynchronizationMode, bool& aMaximumExposure, bool& aPixelReset);
void SettingsOfCameraMode(ULONG aCameraMode, ULONG& aSynchronizationMode, bool& aMaximumExposure, bool& aPixelReset);

}  // namespace tbvolmo
