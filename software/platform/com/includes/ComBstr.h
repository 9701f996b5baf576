// BSTR: UTF-16 text with its byte length in the 32 bits before the first character and a NUL
// after the last. A NULL BSTR is a text of its own kind, distinct from the empty one, though
// its length reads as 0.
#pragma once

#include "ComBase.h"

using OLECHAR = char16_t;
using BSTR = OLECHAR*;

// NULL text gives a NULL BSTR; NULL on allocation failure.
BSTR SysAllocString(const OLECHAR* aText);
// aCount characters of aText (aText NULL: left as zeros); always one NUL more.
BSTR SysAllocStringLen(const OLECHAR* aText, UINT aCount);
void SysFreeString(BSTR aText);
UINT SysStringLen(BSTR aText);
UINT SysStringByteLen(BSTR aText);

class TbString;

namespace tbcom {

// 8-bit text of the system to BSTR and back through the ANSI code page (Windows-1252);
// characters 1252 cannot carry become '?'. NULL text gives NULL, NULL BSTR gives "".
BSTR BstrFromAnsi(const char* aText);
BSTR BstrFromString(const TbString& aText);
TbString StringFromBstr(BSTR aText);
// Plain UTF-8 convenience for tests and tools (ASCII in practice).
BSTR BstrFromUtf8(const char* aText);

}  // namespace tbcom
