// The MS4100's XML element and setting names.
#pragma once

#include "TbString.h"

namespace tbredlake {

// Parent of the settings below. InternalSave replaces it as a whole and InternalLoad enters it.
inline const TbString sKeyElement("duncantech_ms4100");
// Index is the channel less 1, so channel 3 is at index 2.
inline const TbString sKeyIntegration[3] = {TbString("integration_channel_1"), TbString("integration_channel_2"),
                                            TbString("integration_channel_3")};
inline const TbString sKeyTriggeredByCC("triggered_by_CC");
inline const TbString sKeyTriggerPositive("trigger_positive");
// Index and name both count ports from 0.
inline const TbString sKeyOutputMux[3] = {TbString("output_mux_port_0"), TbString("output_mux_port_1"),
                                          TbString("output_mux_port_2")};
// Names count channels from 1 but the index starts at 0, so digital_shift_1 is at index 0.
inline const TbString sKeyDigitalShift[3] = {TbString("digital_shift_1"), TbString("digital_shift_2"),
                                             TbString("digital_shift_3")};
inline const TbString sKeyCrosshairs("crosshairs");
inline const TbString sKeyAutoExposureEnabled("auto_exposure_enabled");
inline const TbString sKeyAutoExposureIntegrationControlled("auto_exposure_integration_controlled");
inline const TbString sKeyAutoExposureGanged("auto_exposure_ganged");
inline const TbString sKeyAutoExposureCameraType("auto_exposure_camera_type");
inline const TbString sKeyAutoExposureMinThreshold("auto_exposure_min_threshold");
inline const TbString sKeyAutoExposureMaxThreshold("auto_exposure_max_threshold");
// Reached by name through the ULONG overloads, whereas the maximum gain uses USHORT and the
// thresholds UCHAR. With another type the name isn't matched there.
inline const TbString sKeyAutoExposureMaxIntegration("auto_exposure_max_integration");
inline const TbString sKeyAutoExposureMaxGain("auto_exposure_max_gain");
inline const TbString sKeySemiAutoWhiteBalance("semi_auto_white_balance_enabled");
inline const TbString sKeyWhiteBalanceIntControlled("white_balance_int_controlled");
inline const TbString sKeyWhiteBalanceCameraType("white_balance_camera_type");

}  // namespace tbredlake
