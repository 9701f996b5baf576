// The display library of the runtime (TbDisplayEx.h).
#pragma once

#include "TbDisplayEx.h"
