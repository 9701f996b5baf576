// The value texts of enumeration parameters.
#include "TbParameterInternal.h"

using namespace tbparameter;

namespace {

// A position is a valid argument when it lies in 0 .. the integer maximum.
bool ValidPosition(const TbParameterEntry& aEntry, LONGLONG aPosition) {
  // Tests the parameter's range, not the list of texts. The two can differ, so code that goes on
  // to use a text must also ask EnumText.
  return aPosition >= 0 && aPosition <= aEntry.mIntMaximum;
}

}  // namespace

// Appends the text and fits the range to the list: after the third text it is 0 to 2. A range set
// differently before is overwritten. An empty text is refused before anything changes.
ULONG TbParameterRepository::AddEnumParameterValueByIndex(ULONG aIndex, const TbString& aText) {
  ULONG lResult = TB_RESULT_OK;
  TbParameterEntry* lEntry =
      EntryOf(aIndex, IsEnumType, TEXT_NOT_ENUMERATION, TB_RESULT_INVALID_ARGUMENT, lResult);
  // EntryOf gives null when the entry cannot be used as an enumeration, and lResult then holds the
  // code to return. The other ByIndex methods here follow the same pattern.
  if (lEntry == nullptr) return lResult;
  if (aText.empty()) {
    return TB_PARAMETER_RECORD("Value string is empty!", TB_RESULT_INVALID_ARGUMENT);
  }
  lEntry->mEnumTexts.push_back(aText);
  lEntry->mIntMinimum = 0;
  // Cast before subtracting, so the arithmetic is signed like the field.
  lEntry->mIntMaximum = static_cast<LONGLONG>(lEntry->mEnumTexts.size()) - 1;
  return TB_RESULT_OK;
}

// The overloads by name and by identifier only find the index, through Forward; the checks and the
// work stay in the ByIndex method.
ULONG TbParameterRepository::AddEnumParameterValue(const TbString& aName, const TbString& aText) {
  return Forward(aName, [&](ULONG aIndex) { return AddEnumParameterValueByIndex(aIndex, aText); });
}

// Identifier and index are both ULONG, so the compiler will not notice one passed for the other.
ULONG TbParameterRepository::AddEnumParameterValue(ULONG aIdentifier, const TbString& aText) {
  return Forward(aIdentifier,
                 [&](ULONG aIndex) { return AddEnumParameterValueByIndex(aIndex, aText); });
}

ULONG TbParameterRepository::ReplaceEnumParameterValueByIndex(ULONG aIndex, LONGLONG aPosition,
                                                              const TbString& aText) {
  ULONG lResult = TB_RESULT_OK;
  TbParameterEntry* lEntry =
      EntryOf(aIndex, IsEnumType, TEXT_NOT_ENUMERATION, TB_RESULT_INVALID_ARGUMENT, lResult);
  if (lEntry == nullptr) return lResult;
  // Both tests are needed: with three texts and a maximum raised to 5, position 4 is in range but
  // has no text, and the write below would go past the list.
  if (!ValidPosition(*lEntry, aPosition) || EnumText(*lEntry, aPosition) == nullptr) {
    return TB_PARAMETER_RECORD(TEXT_BAD_POSITION, TB_RESULT_INVALID_ARGUMENT);
  }
  lEntry->mEnumTexts[static_cast<std::size_t>(aPosition)] = aText;
  return TB_RESULT_OK;
}

ULONG TbParameterRepository::ReplaceEnumParameterValue(const TbString& aName, LONGLONG aPosition,
                                                       const TbString& aText) {
  return Forward(aName, [&](ULONG aIndex) {
    return ReplaceEnumParameterValueByIndex(aIndex, aPosition, aText);
  });
}

ULONG TbParameterRepository::ReplaceEnumParameterValue(ULONG aIdentifier, LONGLONG aPosition,
                                                       const TbString& aText) {
  return Forward(aIdentifier, [&](ULONG aIndex) {
    return ReplaceEnumParameterValueByIndex(aIndex, aPosition, aText);
  });
}

// Less strict than replacing: a position within the range but beyond the list gives TB_RESULT_OK
// and leaves aText alone. A caller who must tell the cases apart has to clear aText first.
ULONG TbParameterRepository::GetEnumParameterValueByIndex(ULONG aIndex, LONGLONG aPosition,
                                                          TbString& aText) const {
  ULONG lResult = TB_RESULT_OK;
  const TbParameterEntry* lEntry =
      EntryOf(aIndex, IsEnumType, TEXT_NOT_ENUMERATION, TB_RESULT_INVALID_ARGUMENT, lResult);
  if (lEntry == nullptr) return lResult;
  if (!ValidPosition(*lEntry, aPosition)) {
    return TB_PARAMETER_RECORD(TEXT_BAD_POSITION, TB_RESULT_INVALID_ARGUMENT);
  }
  // A range raised beyond the list has no text there; the output stays as it was.
  if (const TbString* lText = EnumText(*lEntry, aPosition)) aText = *lText;
  return TB_RESULT_OK;
}

ULONG TbParameterRepository::GetEnumParameterValue(const TbString& aName, LONGLONG aPosition,
                                                   TbString& aText) const {
  return Forward(
      aName, [&](ULONG aIndex) { return GetEnumParameterValueByIndex(aIndex, aPosition, aText); });
}

ULONG TbParameterRepository::GetEnumParameterValue(ULONG aIdentifier, LONGLONG aPosition,
                                                   TbString& aText) const {
  return Forward(aIdentifier, [&](ULONG aIndex) {
    return GetEnumParameterValueByIndex(aIndex, aPosition, aText);
  });
}

// Searches from the front, so if a text was added twice the lowest position is given. The
// comparison is TbString's own equality.
ULONG TbParameterRepository::FindEnumValueByIndex(ULONG aIndex, const TbString& aText,
                                                  LONGLONG& aPosition) const {
  ULONG lResult = TB_RESULT_OK;
  const TbParameterEntry* lEntry =
      EntryOf(aIndex, IsEnumType, TEXT_NOT_ENUMERATION, TB_RESULT_INVALID_ARGUMENT, lResult);
  // On this path aPosition keeps the caller's value; it becomes -1 only when a valid enumeration
  // lacks the text.
  if (lEntry == nullptr) return lResult;
  for (std::size_t lPosition = 0; lPosition < lEntry->mEnumTexts.size(); ++lPosition) {
    if (lEntry->mEnumTexts[lPosition] == aText) {
      aPosition = static_cast<LONGLONG>(lPosition);
      return TB_RESULT_OK;
    }
  }
  // No valid position is negative, so -1 cannot be taken for a match even if the result code is
  // ignored.
  aPosition = -1;
  return TB_PARAMETER_RECORD("Enumeration value does not exist in for parameter",
                             TB_RESULT_NOT_FOUND);
}

ULONG TbParameterRepository::FindEnumValue(const TbString& aName, const TbString& aText,
                                           LONGLONG& aPosition) const {
  // The lambda captures aPosition by reference, so the position found, or -1, reaches the caller
  // directly.
  return Forward(aName,
                 [&](ULONG aIndex) { return FindEnumValueByIndex(aIndex, aText, aPosition); });
}

ULONG TbParameterRepository::FindEnumValue(ULONG aIdentifier, const TbString& aText,
                                           LONGLONG& aPosition) const {
  return Forward(aIdentifier,
                 [&](ULONG aIndex) { return FindEnumValueByIndex(aIndex, aText, aPosition); });
}
