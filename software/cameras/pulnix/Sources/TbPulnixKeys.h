// The keys of the Pulnix models: their XML elements and one per setting; each setting's key is
// its repository parameter name, its XML child element and the by-name accessors' name. Keys
// that several models share ("shutter_value", "scan_mode", "direct_shutter_mode") exist once.
#pragma once

#include "TbString.h"

extern const TbString sKeyPulnixTM4000;
extern const TbString sKeyAutoGainChannelBalance;
extern const TbString sKeyAutoCalibration;
extern const TbString sKeyDirectShutterMode;
extern const TbString sKeyShutterValue;
extern const TbString sKeyScanMode;
extern const TbString sKeyLUTMode;
extern const TbString sKeyNegativeLUT;
extern const TbString sKeyKneeX1;
extern const TbString sKeyKneeY1;
extern const TbString sKeyKneeX2;
extern const TbString sKeyKneeY2;

extern const TbString sKeyPulnixTM6710;
extern const TbString sKeyAsyncShutter;
extern const TbString sKeyHalfClock;
extern const TbString sKeyAsyncSyncOut;

extern const TbString sKeyPulnixTMC6700;
extern const TbString sKeyRAMBank;
extern const TbString sKeyShutterDial;
extern const TbString sKeyManualPresets[9];
extern const TbString sKeyAsyncPresets[8];
extern const TbString sKeyManualDirectShutter;
extern const TbString sKeyAsyncDirectShutter;
extern const TbString sKeyGammaCorrection;
extern const TbString sKeyEdgeEnhancementMode;
extern const TbString sKeyEdgeEnhancementLevel;
extern const TbString sKeyExternalWhiteBalance;
extern const TbString sKeyADCRefTop;
extern const TbString sKeyColorMatrix[9];
extern const TbString sKeyManualPreset;
extern const TbString sKeyAsyncPreset;
extern const TbString sKeyColorMatrixElement;
extern const TbString sKeyQuantity;
