// The keys of the CV-S3200: its XML element and one per setting (the repository parameter,
// the XML child and the by-name accessor's name).
#pragma once

#include "TbString.h"

namespace tbjai::s3200 {

inline const TbString sKeyElement("jai_S3200");
inline const TbString sKeyShutterSpeed("shutter_speed");
inline const TbString sKeySensitivity("sensitivity");
inline const TbString sKeyAGC("agc");
inline const TbString sKeyGammaCorrection("gamma_correction");
inline const TbString sKeyIrisLevel("iris_level");
inline const TbString sKeyLuminance("luminance_level");
inline const TbString sKeyWhiteBalanceMode("white_balance_mode");
inline const TbString sKeyWhiteBalance("white_balance_level");
inline const TbString sKeyBLC("backlight_compensation");

// The model's name in the XML messages.
inline constexpr const char* DISPLAY_NAME = "Jai CV-S3200";
// The manual gain's channel.
inline constexpr USHORT GAIN_CHANNEL = 2;

}  // namespace tbjai::s3200
