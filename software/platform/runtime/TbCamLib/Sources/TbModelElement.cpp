/*
 * Helpers for storing and reading settings in an XML document, which report failures in the
 * camera's error record, and a query on a settings page's parent window. Storing starts with
 * BeginElement, which replaces an old element, and reading with EnterElement, which requires one.
 */
#include "TbModelElement.h"

#include <string>

#include "MfcPropertySheet.h"
#include "TbResultCodes.h"
#include "TbXMLDocument.h"
#include "Win32Error.h"

namespace tbcamlib {

namespace {

// The names must not be null, as std::string is built from them.
std::string Message(const char* aBefore, const char* aName, const char* aAfter) {
  return std::string(aBefore) + aName + aAfter;
}

}  // namespace

ULONG BeginElement(const TbErrorInterface& aCamera, TbXMLDocument& aDocument, const TbString& aKey,
                   const char* aDisplayName) {
  return BeginElement(aCamera, aDocument, aKey, aDisplayName, aDisplayName);
}

ULONG BeginElement(const TbErrorInterface& aCamera, TbXMLDocument& aDocument, const TbString& aKey,
                   const char* aDeleteName, const char* aCreateName) {
  // A key that is not found is no error here, there is just nothing to delete. Deleting first
  // keeps old content out of the new element.
  if (aDocument.GotoElement(aKey) == TB_RESULT_OK && aDocument.DeleteElement() != TB_RESULT_OK) {
    return aCamera.SetErrorInfo(Message("Could not delete current ", aDeleteName, " tag").c_str(),
                                aDocument.GetErrorInfo(nullptr), __FILE__, __LINE__, GetLastError());
  }
  if (aDocument.CreateElement(aKey) != TB_RESULT_OK) {
    return aCamera.SetErrorInfo(Message("Could not create ", aCreateName, " tag").c_str(),
                                aDocument.GetErrorInfo(nullptr), __FILE__, __LINE__, GetLastError());
  }
  return TB_RESULT_OK;
}

ULONG EnterElement(const TbErrorInterface& aCamera, TbXMLDocument& aDocument, const TbString& aKey,
                   const char* aDisplayName) {
  if (aDocument.GotoElement(aKey) != TB_RESULT_OK) {
    return aCamera.SetErrorInfo(Message("No settings for ", aDisplayName, " in XML").c_str(),
                                TB_RESULT_CORRUPTED_FILE, __FILE__, __LINE__, GetLastError());
  }
  return TB_RESULT_OK;
}

// aPage must have been a CPropertyPage pointer when it became void*, since the cast back checks
// nothing. Without a parent window the answer is false.
bool SheetStoresOnly(const void* aPage) {
  const CWnd* lSheet = static_cast<const CPropertyPage*>(aPage)->GetParent();
  return lSheet != nullptr && lSheet->GetWindowLong(GWL_USERDATA) != 0;
}

}  // namespace tbcamlib
