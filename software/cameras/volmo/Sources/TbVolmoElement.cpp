/*
 * Moves an XML document into a named child element and, when that fails, records on the camera an
 * error naming the tag and passing on the document's own code.
 */
#include "TbVolmoElement.h"

#include <string>

#include "TbResultCodes.h"
#include "Win32Error.h"

namespace tbvolmo {

ULONG EnterElement(const TbErrorInterface& aCamera, TbXMLDocument& aDocument, const TbString& aKey,
                   const char* aDisplayName) {
  if (aDocument.GotoElement(aKey) == TB_RESULT_OK) return TB_RESULT_OK;
  const std::string lText = std::string("Inexistent ") + aDisplayName + " tag";
  return aCamera.SetErrorInfo(lText.c_str(), aDocument.GetErrorInfo(nullptr), __FILE__, __LINE__, GetLastError());
}

}  // namespace tbvolmo
