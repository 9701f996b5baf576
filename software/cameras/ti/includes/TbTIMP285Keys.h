// The TI-MC285SPD's XML element name and setting names, built while the plug-in loads.
#pragma once

#include "TbString.h"

extern const TbString sKeyTIMC285SPD;
extern const TbString sKeyTIShutterSelection;
extern const TbString sKeyTIShutterSpeedControl;
extern const TbString sKeyTIBinningMode;
extern const TbString sKeyTIAveragingMode;
extern const TbString sKeyTIFanControl;
