/*
 * Replaces, enters and leaves a camera model's element in the settings document, turning document
 * failures into errors on the camera. A save starts with CreateModelElement and a load with
 * EnterModelElement; code that fails inside the element then ends through LeaveWithError, so that
 * the document stands at the parent again.
 */
#include "TbPulnixElement.h"

#include "TbErrorInfo.h"
#include "TbResultCodes.h"
#include "Win32Error.h"

namespace tbpulnix {

ULONG CreateModelElement(const TbErrorInterface& aCamera, TbXMLDocument& aDocument, const TbString& aKey,
                         const char* aDeleteName, const char* aCreateName) {
  // A key that is not found is no error: the deletion is skipped and the element is just created.
  // The deletion acts on the element that GotoElement has made current.
  if (aDocument.GotoElement(aKey) == TB_RESULT_OK && aDocument.DeleteElement() != TB_RESULT_OK) {
    const std::string lText = std::string("Could not delete current ") + aDeleteName + " tag";
    return aCamera.SetErrorInfo(lText.c_str(), aDocument.GetErrorInfo(nullptr), __FILE__, __LINE__, GetLastError());
  }
  if (aDocument.CreateElement(aKey) != TB_RESULT_OK) {
    const std::string lText = std::string("Could not create ") + aCreateName + " tag";
    return aCamera.SetErrorInfo(lText.c_str(), aDocument.GetErrorInfo(nullptr), __FILE__, __LINE__, GetLastError());
  }
  return TB_RESULT_OK;
}

ULONG EnterModelElement(const TbErrorInterface& aCamera, TbXMLDocument& aDocument, const TbString& aKey,
                        const char* aName) {
  if (aDocument.GotoElement(aKey) != TB_RESULT_OK) {
    const std::string lText = std::string("No settings for ") + aName + " in XML";
    return aCamera.SetErrorInfo(lText.c_str(), TB_RESULT_CORRUPTED_FILE, __FILE__, __LINE__, GetLastError());
  }
  return TB_RESULT_OK;
}

ULONG LeaveWithError(const TbErrorInterface& aCamera, TbXMLDocument& aDocument) {
  TbErrorInfo lError;
  // The copy keeps the first failure, whatever the move to the parent does to the document's own
  // error.
  aDocument.GetErrorInfo(&lError);
  aDocument.GotoParentElement();
  return aCamera.SetErrorInfo(lError);
}

}  // namespace tbpulnix
