// What every Silicon Imaging model registers with.
#pragma once

inline constexpr const char* SI_VENDOR_NAME = "Silicon Imaging Inc.";
inline constexpr unsigned SI_VENDOR_ID = 20;
