// What every Basler model registers with.
#pragma once

inline constexpr const char* BASLER_VENDOR_NAME = "Basler AG";
inline constexpr unsigned BASLER_VENDOR_ID = 17;
