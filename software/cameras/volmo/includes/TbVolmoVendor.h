// The Volmo plug-in's vendor number and the vendor text its models register under.
#pragma once

#include "Win32Types.h"

inline constexpr ULONG VOLMO_VENDOR_ID = 16;
inline constexpr const char* VOLMO_VENDOR_NAME = "Volmo Corporation";
