// The Photonfocus plug-in's vendor: its name in the registry and its vendor number.
#pragma once

#include "Win32Types.h"

inline constexpr const char* PHOTONFOCUS_VENDOR_NAME = "Photon Focus AG";
inline constexpr INT PHOTONFOCUS_VENDOR_ID = 25;
