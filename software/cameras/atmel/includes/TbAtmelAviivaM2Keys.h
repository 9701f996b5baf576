// The keys of the Aviiva M2/C2: its XML element and one per setting; each key is the
// repository parameter name, the XML child element and the by-name accessor's name.
#pragma once

#include "TbString.h"

extern const TbString sKeyAtmelAviivaM2;
extern const TbString sKeyClockMode;
extern const TbString sKeyTimeControlledInputs;
extern const TbString sKeyInterpolation;
