// What every JAI model registers with.
#pragma once

inline constexpr const char* JAI_VENDOR_NAME = "JAI A.S";
inline constexpr unsigned JAI_VENDOR_ID = 18;
