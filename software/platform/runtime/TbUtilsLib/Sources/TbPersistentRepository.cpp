/*
 * Writes a repository's parameters, except read-only ones, into an XML document and reads them
 * back, each as an element that carries its name in an attribute. The public save and load calls
 * choose the level: the document's current element, or a group below it named after the
 * repository. SaveEntries and LoadEntries then walk the parameters by index and steer the
 * document's cursor, which is state shared with the caller. Loading collects and checks the values
 * first and stores them afterwards. Only the tree in memory is used here; reading and writing the
 * disk file is left to the caller.
 */
#include "TbPersistentRepository.h"

#include <string>
#include <vector>

#include "TbResultCodes.h"
#include "TbXMLDocument.h"

namespace {

// These strings are the saved format: after a change to one of them, elements in existing
// documents are no longer found.
const char* const ELEMENT_GROUP = "parameters";
const char* const ELEMENT_PARAMETER = "parameter";
const char* const ATTRIBUTE_NAME = "name";

// One value read from the document, waiting until every other one has been read too.
struct TbPendingValue {
  // Index in the repository, kept because skipped parameters make it differ from the place in the
  // pending list.
  ULONG mIndex = 0;
  ULONG mType = TB_PARAMETER_INVALID;
  // The type decides which of the three value fields is filled; a boolean is held here as 1 or 0.
  LONGLONG mInteger = 0;
  double mReal = 0.0;
  TbString mText;
};

}  // namespace

TbPersistentRepository::TbPersistentRepository(const TbString& aName, ULONG aIdentifier)
    : TbParameterRepository(aName, aIdentifier) {}

TbPersistentRepository::~TbPersistentRepository() = default;

// Save and load need the same setting. A grouped load of ungrouped data fails for want of the
// group, while an ungrouped load finds nothing inside a group, because only direct children are
// searched, and leaves those parameters unchanged.
void TbPersistentRepository::GroupParametersInXML(bool aGrouped) { mGrouped = aGrouped; }

bool TbPersistentRepository::ParametersAreGroupedInXML() const { return mGrouped; }

ULONG TbPersistentRepository::SaveParametersToXML(TbXMLDocument& aDocument) const {
  if (!mGrouped) return SaveEntries(aDocument);
  // An earlier save's group goes first, so one group holds this save's values.
  while (aDocument.GotoElement(ELEMENT_GROUP, ATTRIBUTE_NAME, GetName()) == TB_RESULT_OK) {
    // Deleting moves the cursor to the parent, so the next search starts at the same level again.
    if (aDocument.DeleteElement() != TB_RESULT_OK) return SetErrorInfo(aDocument);
  }
  // This overload steps into the new group, so the entries land inside it and the cursor has to be
  // moved back up afterwards.
  if (aDocument.CreateElement(ELEMENT_GROUP) != TB_RESULT_OK) return SetErrorInfo(aDocument);
  ULONG lResult = aDocument.SetAttribute(ATTRIBUTE_NAME, GetName());
  lResult = lResult != TB_RESULT_OK ? SetErrorInfo(aDocument) : SaveEntries(aDocument);
  // The cursor goes back up even when saving failed, and the first error is the one returned.
  if (aDocument.GotoParentElement() != TB_RESULT_OK && lResult == TB_RESULT_OK) {
    lResult = SetErrorInfo(aDocument);
  }
  return lResult;
}

ULONG TbPersistentRepository::SaveEntries(TbXMLDocument& aDocument) const {
  const ULONG lCount = GetParameterCount();
  for (ULONG lIndex = 0; lIndex < lCount; ++lIndex) {
    if ((GetAttributesByIndex(lIndex) & TB_ATTRIBUTE_READ_ONLY) != 0) continue;
    const TbString lName = GetParameterNameByIndex(lIndex);
    const ULONG lType = GetParameterTypeByIndex(lIndex);
    // Removing the elements of this name first keeps repeated saves from piling up duplicates, of
    // which a load would read just the first.
    while (aDocument.GotoElement(ELEMENT_PARAMETER, ATTRIBUTE_NAME, lName) == TB_RESULT_OK) {
      if (aDocument.DeleteElement() != TB_RESULT_OK) return SetErrorInfo(aDocument);
    }
    ULONG lResult = TB_RESULT_OK;
    // Tested ahead of the integer types so that a boolean is written as true or false rather than
    // as a number.
    if (lType == TB_PARAMETER_BOOL) {
      LONGLONG lValue = 0;
      lResult = GetParameterByIndex(lIndex, lValue);
      if (lResult != TB_RESULT_OK) return lResult;
      lResult = aDocument.CreateElement(ELEMENT_PARAMETER, lValue != 0);
    } else if (IsIntegerType(lType)) {
      LONGLONG lValue = 0;
      lResult = GetParameterByIndex(lIndex, lValue);
      if (lResult != TB_RESULT_OK) return lResult;
      lResult = aDocument.CreateElement(ELEMENT_PARAMETER, lValue);
    } else if (IsFloatingPointType(lType)) {
      double lValue = 0.0;
      lResult = GetParameterByIndex(lIndex, lValue);
      if (lResult != TB_RESULT_OK) return lResult;
      lResult = aDocument.CreateElement(ELEMENT_PARAMETER, lValue);
    } else {
      TbString lValue;
      lResult = GetParameterByIndex(lIndex, lValue);
      if (lResult != TB_RESULT_OK) return lResult;
      lResult = aDocument.CreateElement(ELEMENT_PARAMETER, lValue);
    }
    if (lResult != TB_RESULT_OK) return SetErrorInfo(aDocument);
    // The element just appended is the last child; name it, then come back.
    if (aDocument.GotoLastChild() != TB_RESULT_OK) return SetErrorInfo(aDocument);
    lResult = aDocument.SetAttribute(ATTRIBUTE_NAME, lName);
    if (lResult != TB_RESULT_OK) lResult = SetErrorInfo(aDocument);
    // Without this step the next parameter would be created inside this one. It runs even if
    // naming the element failed.
    if (aDocument.GotoParentElement() != TB_RESULT_OK && lResult == TB_RESULT_OK) {
      lResult = SetErrorInfo(aDocument);
    }
    if (lResult != TB_RESULT_OK) return lResult;
  }
  return TB_RESULT_OK;
}

ULONG TbPersistentRepository::LoadParametersFromXML(TbXMLDocument& aDocument) {
  if (!mGrouped) return LoadEntries(aDocument);
  // A missing group is an error, whereas a single missing parameter is not.
  if (aDocument.GotoElement(ELEMENT_GROUP, ATTRIBUTE_NAME, GetName()) != TB_RESULT_OK) {
    const std::string lText =
        std::string("No parameter group ") + GetName().c_str_ascii() + " in XML";
    return SetErrorInfo(lText.c_str(), TB_RESULT_CORRUPTED_FILE, __FILE__, __LINE__, 0);
  }
  ULONG lResult = LoadEntries(aDocument);
  if (aDocument.GotoParentElement() != TB_RESULT_OK && lResult == TB_RESULT_OK) {
    lResult = SetErrorInfo(aDocument);
  }
  return lResult;
}

// Works in two passes, so that a bad value late in the document is noticed before the first
// parameter is changed.
ULONG TbPersistentRepository::LoadEntries(TbXMLDocument& aDocument) {
  std::vector<TbPendingValue> lPending;
  const ULONG lCount = GetParameterCount();
  for (ULONG lIndex = 0; lIndex < lCount; ++lIndex) {
    if ((GetAttributesByIndex(lIndex) & TB_ATTRIBUTE_READ_ONLY) != 0) continue;
    const TbString lName = GetParameterNameByIndex(lIndex);
    // An absent element leaves the parameter at its present value, so a document that lacks some
    // parameters still loads.
    if (aDocument.GotoElement(ELEMENT_PARAMETER, ATTRIBUTE_NAME, lName) != TB_RESULT_OK) continue;
    TbPendingValue lValue;
    lValue.mIndex = lIndex;
    lValue.mType = GetParameterTypeByIndex(lIndex);
    ULONG lRead = TB_RESULT_OK;
    bool lFits = true;
    if (lValue.mType == TB_PARAMETER_BOOL) {
      bool lFlag = false;
      lRead = aDocument.GetValue(lFlag);
      lValue.mInteger = lFlag ? 1 : 0;
    } else if (IsIntegerType(lValue.mType)) {
      lRead = aDocument.GetValue(lValue.mInteger);
      LONGLONG lMinimum = 0;
      LONGLONG lMaximum = 0;
      // Limits count only if the repository can supply them. With limits 0 and 10, the text 11
      // converts but does not fit.
      if (lRead == TB_RESULT_OK &&
          GetParameterRangeByIndex(lIndex, lMinimum, lMaximum) == TB_RESULT_OK) {
        lFits = lValue.mInteger >= lMinimum && lValue.mInteger <= lMaximum;
      }
    } else if (IsFloatingPointType(lValue.mType)) {
      lRead = aDocument.GetValue(lValue.mReal);
      double lMinimum = 0.0;
      double lMaximum = 0.0;
      if (lRead == TB_RESULT_OK &&
          GetParameterRangeByIndex(lIndex, lMinimum, lMaximum) == TB_RESULT_OK) {
        // A NaN fails both comparisons and is therefore refused wherever limits exist.
        lFits = lValue.mReal >= lMinimum && lValue.mReal <= lMaximum;
      }
    } else {
      lRead = aDocument.GetValue(lValue.mText);
    }
    // Moves back before the outcome is judged, so that an invalid value does not leave the cursor
    // on its element.
    aDocument.GotoParentElement();
    if (lRead != TB_RESULT_OK || !lFits) {
      const std::string lText = std::string("Invalid value of parameter ") + lName.c_str_ascii() +
                                " in XML";
      return SetErrorInfo(lText.c_str(), TB_RESULT_CORRUPTED_FILE, __FILE__, __LINE__, 0);
    }
    lPending.push_back(lValue);
  }
  // Everything converted and fits: store.
  for (const TbPendingValue& lValue : lPending) {
    ULONG lResult = TB_RESULT_OK;
    if (IsIntegerType(lValue.mType)) {
      lResult = SetParameterByIndex(lValue.mIndex, lValue.mInteger, false);
    } else if (IsFloatingPointType(lValue.mType)) {
      lResult = SetParameterByIndex(lValue.mIndex, lValue.mReal, false);
    } else {
      lResult = SetParameterByIndex(lValue.mIndex, lValue.mText, false);
    }
    // The first refused store ends the loop; values stored before it stay.
    if (lResult != TB_RESULT_OK) return lResult;
  }
  return TB_RESULT_OK;
}
