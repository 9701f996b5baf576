// The MV10's XML element name and setting names, built while the plug-in loads.
#pragma once

#include "TbString.h"

extern const TbString sKeyDevaelMV10;
extern const TbString sKeyDevaelShutterTime;
extern const TbString sKeyDevaelShutterOn;
extern const TbString sKeyDevaelLightTime;
extern const TbString sKeyDevaelLightOn;
extern const TbString sKeyDevaelTriggerTime;
// "trigger_cfg_d0" .. "trigger_cfg_d6".
extern const TbString sKeyDevaelTriggerCfg[7];
extern const TbString sKeyDevaelGeneratorPattern;
