// The model element of a camera in a configuration document: replacing the element of an
// earlier save and finding it again on loading, with the messages that name the model. Makers
// whose cameras keep their settings in one element of their own share these.
#pragma once

#include <initializer_list>

#include "TbErrorInterface.h"
#include "TbResultCodes.h"
#include "TbString.h"
#include "TbXMLDocument.h"
#include "Win32Types.h"

namespace tbcamlib {

// Deletes the element aKey of an earlier save and creates a new one, which becomes current:
// 0, or the document's code with "Could not delete current <name> tag" or "Could not create
// <name> tag" recorded in aCamera.
ULONG BeginElement(const TbErrorInterface& aCamera, TbXMLDocument& aDocument, const TbString& aKey,
                   const char* aDisplayName);
// The same for a model whose two messages name the element differently.
ULONG BeginElement(const TbErrorInterface& aCamera, TbXMLDocument& aDocument, const TbString& aKey,
                   const char* aDeleteName, const char* aCreateName);
// Makes the element aKey current: 0, or 9 with "No settings for <name> in XML".
ULONG EnterElement(const TbErrorInterface& aCamera, TbXMLDocument& aDocument, const TbString& aKey,
                   const char* aDisplayName);
// Reads the values of aKeys in turn from the current element, as T, and hands each to aCamera's
// by-name setter: 0, or the first failure, the document's (recorded in aCamera) or the setter's.
template <typename T, typename Camera>
ULONG LoadByName(Camera& aCamera, TbXMLDocument& aDocument, std::initializer_list<const TbString*> aKeys) {
  for (const TbString* lKey : aKeys) {
    T lValue{};
    if (aDocument.GetValue(*lKey, lValue) != TB_RESULT_OK) return aCamera.SetErrorInfo(aDocument);
    const ULONG lResult = aCamera.SetParameter(*lKey, lValue);
    if (lResult != TB_RESULT_OK) return lResult;
  }
  return TB_RESULT_OK;
}
// Whether a property sheet asks its pages to store without sending (a non-zero user-data
// word on its window).
bool SheetStoresOnly(const void* aPage);

}  // namespace tbcamlib
