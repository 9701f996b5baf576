// The keys of the Aviiva SC2: its XML element and its settings ("clock_mode" is shared with
// the M2/C2, TbAtmelAviivaM2Keys.h).
#pragma once

#include "TbString.h"

extern const TbString sKeyAtmelAviivaSC2;
extern const TbString sKeyColourSpaceEnable;
extern const TbString sKeyTwoInputs;
