// The keys of the CV-A10CL/CV-A70CL: the XML elements of the two models and one key per
// setting (the repository parameter, the XML child and the by-name accessor's name).
#pragma once

#include "TbString.h"

namespace tbjai::a70 {

inline const TbString sKeyElementBayer("jai_cvA70cl");
inline const TbString sKeyElementMono("jai_cvA10cl");
inline const TbString sKeySmearless("smearless");
inline const TbString sKeyTriggerInput("trigger_input");
inline const TbString sKeyTriggerPolarity("trigger_polarity");
inline const TbString sKeyTriggerMode("trigger_mode");
inline const TbString sKeyShutterMode("shutter_mode");
inline const TbString sKeyShutterSpeed("shutter_speed");
inline const TbString sKeyScanMode("scan_mode");
inline const TbString sKeyGammaSelect("gamma_select");
inline const TbString sKeyGainSelect("gain_select");
inline const TbString sKeyAGCReference("agc_reference");

inline constexpr const char* DISPLAY_NAME = "Jai CV-A10/70CL";
// The pause between a command and the read of its answer.
inline constexpr DWORD SETTLE_MS = 10;

}  // namespace tbjai::a70
