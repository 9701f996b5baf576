// The folders the installation tool knows and the path joining every part of it uses.
#pragma once

#include "TbString.h"

enum NicSetupPathKind { PATH_SYSTEM = 0, PATH_WINDOWS = 1, PATH_SOURCE = 2 };

// The folder of the kind (any value but PATH_SYSTEM and PATH_WINDOWS: the installation source),
// a "\" and aName.
TbString JoinPath(int aKind, const char* aName);
