// The model element of a Pulnix camera inside its camera element: replacing it on save,
// entering it on load, and leaving it with the document's error after a failure inside it.
#pragma once

#include <string>

#include "TbErrorInterface.h"
#include "TbString.h"
#include "TbXMLDocument.h"

namespace tbpulnix {

// Deletes an element aKey left by an earlier save and creates it anew, current; the texts
// "Could not delete current <aDeleteName> tag" and "Could not create <aCreateName> tag".
ULONG CreateModelElement(const TbErrorInterface& aCamera, TbXMLDocument& aDocument, const TbString& aKey,
                         const char* aDeleteName, const char* aCreateName);
// Makes element aKey current; 9 "No settings for <aName> in XML" when there is none.
ULONG EnterModelElement(const TbErrorInterface& aCamera, TbXMLDocument& aDocument, const TbString& aKey,
                        const char* aName);
// Returns to the parent element, then records the document's error (taken before the move).
ULONG LeaveWithError(const TbErrorInterface& aCamera, TbXMLDocument& aDocument);

}  // namespace tbpulnix
