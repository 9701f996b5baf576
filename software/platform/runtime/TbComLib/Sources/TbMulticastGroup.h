// The entry's group address text, "[224.64.x.y]": the group G = x | (y << 8). The first two
// numbers are 224.64 whatever the text says; false for text that is not four numbers 0 to 255
// in brackets.
#pragma once

#include "TbString.h"
#include "Win32Types.h"

bool TbReadMulticastGroup(const TbString& aText, USHORT& aGroup);
