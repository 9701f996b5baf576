// The keys of the CV-M4+CL/CV-M7+CL: the XML element and one key per setting.
#pragma once

#include "TbString.h"

namespace tbjai::m7 {

inline const TbString sKeyElement("jai_cvm7cl");
inline const TbString sKeyExternalGain("external_gain");
inline const TbString sKeySmearless("smearless");
inline const TbString sKeyTriggerInput("trigger_input");
inline const TbString sKeyFrameDelayReadout("frame_delay_readout");
inline const TbString sKeyMultipleShutter("multiple_shutter");
inline const TbString sKeyTriggerPolarity("trigger_polarity");
inline const TbString sKeyEENPolarity("een_polarity");
inline const TbString sKeyShutterMode("shutter_mode");
inline const TbString sKeyShutterSpeed("shutter_speed");
inline const TbString sKeySignalOutput("signal_output");
inline const TbString sKeyScanMode("scan_mode");

inline constexpr const char* DISPLAY_NAME = "Jai CV-M7+CL";
// The pauses between a command and the read of its answer.
inline constexpr DWORD WRITE_SETTLE_MS = 25;
inline constexpr DWORD READ_SETTLE_MS = 10;

}  // namespace tbjai::m7
