// The model element of a Silicon Imaging camera in a configuration document: replacing the
// element of an earlier save and finding it again on loading, with the messages that name the
// model ("Silicon Imaging SI1280").
#pragma once

#include "TbErrorInterface.h"
#include "TbString.h"
#include "Win32Types.h"

class TbXMLDocument;

namespace tbsi {

// Deletes the element aKey of an earlier save and creates a new one, which becomes current:
// 0, or the document's code with "Could not delete current <name> tag" or "Could not create
// <name> tag" recorded in aCamera.
ULONG BeginElement(const TbErrorInterface& aCamera, TbXMLDocument& aDocument, const TbString& aKey,
                   const char* aDisplayName);
// Makes the element aKey current: 0, or 9 with "No settings for <name> in XML".
ULONG EnterElement(const TbErrorInterface& aCamera, TbXMLDocument& aDocument, const TbString& aKey,
                   const char* aDisplayName);
// Whether a property sheet asks its pages to store without sending (a non-zero user-data word
// on its window).
bool SheetStoresOnly(const void* aPage);

}  // namespace tbsi
