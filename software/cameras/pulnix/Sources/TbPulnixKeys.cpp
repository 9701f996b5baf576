/*
 * Defines the key texts that the Pulnix models share for parameters and XML elements. The texts
 * are part of the saved data: a changed one no longer finds settings stored under the old one.
 * Objects at namespace scope in different source files have no fixed order of construction, so
 * statics elsewhere must not read these keys while the program starts.
 */
#include "TbPulnixKeys.h"

const TbString sKeyPulnixTM4000("pulnix_tm4000");
const TbString sKeyAutoGainChannelBalance("auto_gain_channel_balance");
const TbString sKeyAutoCalibration("auto_calibration");
const TbString sKeyDirectShutterMode("direct_shutter_mode");
const TbString sKeyShutterValue("shutter_value");
const TbString sKeyScanMode("scan_mode");
const TbString sKeyLUTMode("lut_mode");
const TbString sKeyNegativeLUT("negative_lut");
const TbString sKeyKneeX1("knee_x1");
const TbString sKeyKneeY1("knee_y1");
const TbString sKeyKneeX2("knee_x2");
const TbString sKeyKneeY2("knee_y2");

const TbString sKeyPulnixTM6710("pulnix_TM6710cl");
const TbString sKeyAsyncShutter("async_shutter");
const TbString sKeyHalfClock("half_clock");
const TbString sKeyAsyncSyncOut("async_sync_out");

const TbString sKeyPulnixTMC6700("pulnix_tmc67000cl");
const TbString sKeyRAMBank("ram_bank");
const TbString sKeyShutterDial("shutter_dial");
// The number in the text is the index plus one: manual_preset_9 is at index 8.
const TbString sKeyManualPresets[9] = {"manual_preset_1", "manual_preset_2", "manual_preset_3",
                                       "manual_preset_4", "manual_preset_5", "manual_preset_6",
                                       "manual_preset_7", "manual_preset_8", "manual_preset_9"};
// Numbered like the manual presets but with eight entries, so index 8 is out of range here.
const TbString sKeyAsyncPresets[8] = {"async_preset_1", "async_preset_2", "async_preset_3", "async_preset_4",
                                      "async_preset_5", "async_preset_6", "async_preset_7", "async_preset_8"};
const TbString sKeyManualDirectShutter("manual_direct_shutter");
const TbString sKeyAsyncDirectShutter("async_direct_shutter");
const TbString sKeyGammaCorrection("gamma_correction");
const TbString sKeyEdgeEnhancementMode("edge_enhancement_mode");
const TbString sKeyEdgeEnhancementLevel("edge_enhancement_level");
const TbString sKeyExternalWhiteBalance("external_white_balance");
const TbString sKeyADCRefTop("adc_ref_top");
// Row by row, so the entry for row r and column c is at 3 * r + c: "GB", row 1 and column 2, is at
// index 5.
const TbString sKeyColorMatrix[9] = {"color_matrix_RR", "color_matrix_RG", "color_matrix_RB",
                                     "color_matrix_GR", "color_matrix_GG", "color_matrix_GB",
                                     "color_matrix_BR", "color_matrix_BG", "color_matrix_BB"};
// A key of its own, although the numbered keys begin with the same text.
const TbString sKeyManualPreset("manual_preset");
const TbString sKeyAsyncPreset("async_preset");
const TbString sKeyColorMatrixElement("color_matrix");
const TbString sKeyQuantity("quantity");
