// The Brantel 2's own key, shared by its source files.
#pragma once

#include "TbString.h"

extern const TbString sKeyBrantel2PixelReset;
