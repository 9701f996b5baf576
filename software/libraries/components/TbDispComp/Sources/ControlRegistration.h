// The registry rows of a control beyond those of any class of the server.
#pragma once

#include "ComBase.h"

// After the server's rows: aAddress lies in the server library (its path names the bitmap).
bool RegisterControlRows(REFCLSID aClsid, const char* aProgId, ULONG aMiscStatus, int aToolboxBitmap,
                         const void* aAddress);
