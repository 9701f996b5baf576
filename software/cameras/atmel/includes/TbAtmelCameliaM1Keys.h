// The keys of the Camelia M1: its XML element and its seven settings.
#pragma once

#include "TbString.h"

extern const TbString sKeyAtmelCameliaM1;
extern const TbString sKeyShutterMode;
extern const TbString sKeyShutterDelay;
extern const TbString sKeyAntiBlooming;
extern const TbString sKeyColorMode;
extern const TbString sKeyRedIntegration;
extern const TbString sKeyGreenIntegration;
extern const TbString sKeyBlueIntegration;
