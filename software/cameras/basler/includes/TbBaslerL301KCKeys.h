// The keys of the L301KC: its XML element and its two settings.
#pragma once

#include "TbString.h"

extern const TbString sKeyBaslerL301KC;
extern const TbString sKeySpatialCorrectionStartingLine;
extern const TbString sKeySpatialCorrectionDelay;
