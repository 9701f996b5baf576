// The FC1320CL's XML element name and the names of its own settings, built while the plug-in
// loads.
#pragma once

#include "TbString.h"

namespace tbtakenaka {

extern const TbString sKeyElement;
extern const TbString sKeyDirectShutter;
extern const TbString sKeyShutterValue;
extern const TbString sKeyLongTimeShutter;
extern const TbString sKeyDoubleFrameRead;
// "high_speed_shutter_value_0" .. "_9", then "long_time_shutter_value_0" .. "_9".
extern const TbString sKeySwitchValues[20];

}  // namespace tbtakenaka
