// The keys of the CV-M2: its XML element and one key per setting.
#pragma once

#include "TbString.h"

namespace tbjai::m2 {

inline const TbString sKeyElement("jai_cvm2");
inline const TbString sKeyScanMode("scanning_format");
inline const TbString sKeyPartialScanStart("programmable_partial_scan_start");
inline const TbString sKeyPartialScanHeight("programmable_partial_scan_height");
inline const TbString sKeyTriggerMode("trigger_mode");
inline const TbString sKeyShutterMode("shutter_mode");
inline const TbString sKeyShutterSpeed("shutter_speed");
inline const TbString sKeyBurst[5] = {TbString("eps_burst_shutter1"), TbString("eps_burst_shutter2"),
                                      TbString("eps_burst_shutter3"), TbString("eps_burst_shutter4"),
                                      TbString("eps_burst_shutter5")};
inline const TbString sKeyLVALSyncAccum("lval_sync_accum");
inline const TbString sKeyTriggerInput("trigger_input");
inline const TbString sKeyTriggerPolarity("trigger_polarity");
inline const TbString sKeySensorGate("sensor_gate_control");
inline const TbString sKeyKneeSelect("knee_select");
inline const TbString sKeyKneeLevel("knee_point_master_level");
inline const TbString sKeyKneeLevelRFine("knee_point_r_fine_level");
inline const TbString sKeyGammaSelect("gamma_select");
inline const TbString sKeyExternalGain("external_gain");
inline const TbString sKeyAutoDualAdjust("auto_dual_adjust");

inline constexpr const char* DISPLAY_NAME = "Jai CV-M2";
// The line of the camera in tenths of a µs, with one and with two taps.
inline constexpr LONGLONG LINE_TENTHS_ONE_TAP = 479;
inline constexpr LONGLONG LINE_TENTHS_TWO_TAPS = 273;

}  // namespace tbjai::m2
