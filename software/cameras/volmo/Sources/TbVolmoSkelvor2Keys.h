// The Skelvor 2's own key, shared by its source files.
#pragma once

#include "TbString.h"

extern const TbString sKeyExternalPixelReset;
