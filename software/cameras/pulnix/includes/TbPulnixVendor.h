// What every Pulnix model registers with, and the camera's serial line.
#pragma once

#include "Win32Types.h"

inline constexpr const char* PULNIX_VENDOR_NAME = "JAI Pulnix, Inc.";
inline constexpr ULONG PULNIX_VENDOR_ID = 18;

namespace tbpulnix {

inline constexpr ULONG PORT = 1;
inline constexpr const char* PORT_SETTINGS = "8N1-9600";

}  // namespace tbpulnix
