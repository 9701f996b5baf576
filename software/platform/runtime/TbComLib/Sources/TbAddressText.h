// The configuration's address texts: "[" + dotted IPv4 address + "]" or a host name.
#pragma once

#include "TbString.h"
#include "Win32Types.h"

// The IPv4 address, first number in the lowest byte; false when the text names none.
bool TbResolveDeviceAddress(const TbString& aText, ULONG& aAddress);
