// GUIDs as brace text, "{64D3687D-33EB-4060-A311-94D43647FBA3}", both ways.
#pragma once

#include <string>

#include "ComBase.h"

namespace tbcom {

// Upper-case hex digits in braces (38 characters).
std::string GuidToText(const GUID& aGuid);
// Accepts either letter case; the braces are required. False (aGuid untouched) otherwise.
bool GuidFromText(const char* aText, GUID& aGuid);

}  // namespace tbcom

// The standard forms over wide text: aSize in characters, 39 with the NUL; 0 when too small.
int StringFromGUID2(REFGUID aGuid, char16_t* aText, int aSize);
// CO_E_CLASSSTRING for a text that is not a GUID in braces.
HRESULT CLSIDFromString(const char16_t* aText, CLSID* aClsid);
HRESULT IIDFromString(const char16_t* aText, IID* aIid);
