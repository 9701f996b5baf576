// Finding a Volmo model's element on loading, with the message the Volmo models give for a
// missing one. Replacing it on saving is the frame's (TbModelElement.h).
#pragma once

#include "TbErrorInterface.h"
#include "TbString.h"
#include "TbXMLDocument.h"
#include "Win32Types.h"

namespace tbvolmo {

// Makes the element aKey current: 0, or the document's code with "Inexistent <name> tag".
ULONG EnterElement(const TbErrorInterface& aCamera, TbXMLDocument& aDocument, const TbString& aKey,
                   const char* aDisplayName);

}  // namespace tbvolmo
