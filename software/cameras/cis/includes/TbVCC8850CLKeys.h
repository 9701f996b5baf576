// The VCC8850CL's XML element name and setting names, built while the plug-in loads.
#pragma once

#include "TbString.h"

extern const TbString sKeyCISVCC8850CL;
extern const TbString sKeyCISGainMode;
extern const TbString sKeyCISEShutterMode;
extern const TbString sKeyCISWhiteBalanceMode;
extern const TbString sKeyCISInputTriggerMode;
extern const TbString sKeyCISManualShutterHigh;
extern const TbString sKeyCISManualShutterLow;
