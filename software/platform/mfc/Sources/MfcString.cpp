/*
 * Implements CString on top of a std::string, mText. Positions and counts are ints, and most
 * methods bring them into range through Clamp instead of failing. Searches return -1 when nothing
 * is found. GetBuffer and GetBufferSetLength hand out the string's own storage for writing, and
 * ReleaseBuffer must follow to set the real length.
 */
#include "MfcString.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "MfcResources.h"

namespace {

// Formats twice: first to measure, then to write. The first pass uses a copy because vsnprintf
// consumes its argument list. The extra character makes room for the terminator and is cut off
// afterwards. A formatting error gives an empty string.
__attribute__((format(printf, 1, 0))) std::string VFormat(const char* aFormat, va_list aArguments) {
  va_list lCopy;
  va_copy(lCopy, aArguments);
  int lLength = std::vsnprintf(nullptr, 0, aFormat, lCopy);
  va_end(lCopy);
  if (lLength <= 0) return std::string();
  std::string lText(static_cast<size_t>(lLength) + 1, '\0');
  std::vsnprintf(lText.data(), lText.size(), aFormat, aArguments);
  lText.resize(static_cast<size_t>(lLength));
  return lText;
}

// Negative values become 0 and large ones aLimit, which keeps substr, insert and erase from
// throwing for a position past the end.
size_t Clamp(int aValue, size_t aLimit) {
  if (aValue < 0) return 0;
  return std::min(static_cast<size_t>(aValue), aLimit);
}

}  // namespace

CString::CString(const char* aText, int aLength) {
  // Copies at most aLength characters but stops at an earlier NUL, so aText needs no terminator if
  // it has that many.
  if (aText != nullptr && aLength > 0) mText.assign(aText, strnlen(aText, static_cast<size_t>(aLength)));
}

CString::CString(char aCharacter, int aRepeat)
    : mText(aRepeat > 0 ? static_cast<size_t>(aRepeat) : 0, aCharacter) {}

char CString::GetAt(int aIndex) const {
  return aIndex >= 0 && static_cast<size_t>(aIndex) < mText.size() ? mText[static_cast<size_t>(aIndex)] : '\0';
}

void CString::SetAt(int aIndex, char aCharacter) {
  if (aIndex >= 0 && static_cast<size_t>(aIndex) < mText.size()) mText[static_cast<size_t>(aIndex)] = aCharacter;
}

void CString::Format(const char* aFormat, ...) {
  va_list lArguments;
  va_start(lArguments, aFormat);
  // The result is built apart before it replaces mText, so an argument may point into this
  // string's own text.
  mText = VFormat(aFormat, lArguments);
  va_end(lArguments);
}

void CString::AppendFormat(const char* aFormat, ...) {
  va_list lArguments;
  va_start(lArguments, aFormat);
  mText += VFormat(aFormat, lArguments);
  va_end(lArguments);
}

bool CString::LoadString(UINT aId) {
  const std::string* lText = AfxFindString(aId);
  // An unknown id empties the string as well as returning false.
  mText = lText != nullptr ? *lText : std::string();
  return lText != nullptr;
}

CString& CString::operator=(const char* aText) {
  mText = aText != nullptr ? aText : "";
  return *this;
}
CString& CString::operator+=(const CString& aOther) {
  mText += aOther.mText;
  return *this;
}
CString& CString::operator+=(const char* aText) {
  if (aText != nullptr) mText += aText;
  return *this;
}
CString& CString::operator+=(char aCharacter) {
  mText += aCharacter;
  return *this;
}
CString operator+(const CString& aLeft, const CString& aRight) { return CString(aLeft.mText + aRight.mText); }
CString operator+(const CString& aLeft, const char* aRight) {
  CString lResult(aLeft);
  lResult += aRight;
  return lResult;
}
CString operator+(const char* aLeft, const CString& aRight) {
  CString lResult(aLeft);
  lResult += aRight;
  return lResult;
}
CString operator+(const CString& aLeft, char aRight) {
  CString lResult(aLeft);
  lResult += aRight;
  return lResult;
}

// Null compares like an empty text.
int CString::Compare(const char* aText) const { return std::strcmp(mText.c_str(), aText != nullptr ? aText : ""); }

int CString::CompareNoCase(const char* aText) const {
  return strcasecmp(mText.c_str(), aText != nullptr ? aText : "");
}

CString CString::Left(int aCount) const { return CString(mText.substr(0, Clamp(aCount, mText.size()))); }

// The last aCount characters: Right(3) of "window" is "dow".
CString CString::Right(int aCount) const {
  size_t lCount = Clamp(aCount, mText.size());
  return CString(mText.substr(mText.size() - lCount));
}

CString CString::Mid(int aFirst) const { return CString(mText.substr(Clamp(aFirst, mText.size()))); }

CString CString::Mid(int aFirst, int aCount) const {
  size_t lFirst = Clamp(aFirst, mText.size());
  // The count is limited to what remains after lFirst: for "window", Mid(2, 3) gives "ndo" and
  // Mid(4, 10) gives "ow".
  return CString(mText.substr(lFirst, Clamp(aCount, mText.size() - lFirst)));
}

int CString::Find(char aCharacter, int aStart) const {
  if (aStart < 0 || static_cast<size_t>(aStart) >= mText.size()) return -1;
  size_t lAt = mText.find(aCharacter, static_cast<size_t>(aStart));
  return lAt == std::string::npos ? -1 : static_cast<int>(lAt);
}

int CString::Find(const char* aText, int aStart) const {
  // Unlike the search for a character, this allows a start right at the end, where an empty aText
  // is still found.
  if (aText == nullptr || aStart < 0 || static_cast<size_t>(aStart) > mText.size()) return -1;
  size_t lAt = mText.find(aText, static_cast<size_t>(aStart));
  return lAt == std::string::npos ? -1 : static_cast<int>(lAt);
}

int CString::ReverseFind(char aCharacter) const {
  size_t lAt = mText.rfind(aCharacter);
  return lAt == std::string::npos ? -1 : static_cast<int>(lAt);
}

int CString::FindOneOf(const char* aSet) const {
  size_t lAt = mText.find_first_of(aSet != nullptr ? aSet : "");
  return lAt == std::string::npos ? -1 : static_cast<int>(lAt);
}

int CString::Replace(const char* aOld, const char* aNew) {
  // An empty aOld would match at every position and the loop would not end.
  if (aOld == nullptr || *aOld == '\0') return 0;
  std::string lNew = aNew != nullptr ? aNew : "";
  size_t lOldLength = std::strlen(aOld);
  int lCount = 0;
  // The search goes on after the inserted text, so replacements aren't replaced again: "a" by "aa"
  // turns "aba" into "aabaa" with a count of 2.
  for (size_t lAt = mText.find(aOld); lAt != std::string::npos; lAt = mText.find(aOld, lAt + lNew.size())) {
    mText.replace(lAt, lOldLength, lNew);
    ++lCount;
  }
  return lCount;
}

int CString::Replace(char aOld, char aNew) {
  int lCount = 0;
  for (char& lCharacter : mText) {
    if (lCharacter == aOld) lCharacter = aNew, ++lCount;
  }
  return lCount;
}

int CString::Remove(char aCharacter) {
  size_t lBefore = mText.size();
  std::erase(mText, aCharacter);
  return static_cast<int>(lBefore - mText.size());
}

// An index past the end appends and a negative one inserts at the front. The result is the new
// length.
int CString::Insert(int aIndex, const char* aText) {
  if (aText != nullptr) mText.insert(Clamp(aIndex, mText.size()), aText);
  return GetLength();
}

int CString::Delete(int aIndex, int aCount) {
  size_t lFirst = Clamp(aIndex, mText.size());
  mText.erase(lFirst, Clamp(aCount, mText.size() - lFirst));
  return GetLength();
}

CString& CString::Trim() { return TrimLeft().TrimRight(); }
CString& CString::TrimLeft() { return TrimLeft(" \t\r\n\v\f"); }
CString& CString::TrimRight() { return TrimRight(" \t\r\n\v\f"); }

CString& CString::TrimLeft(const char* aSet) {
  size_t lFirst = mText.find_first_not_of(aSet != nullptr ? aSet : "");
  // When each character is in the set, nothing is found and the whole text goes.
  mText.erase(0, lFirst == std::string::npos ? mText.size() : lFirst);
  return *this;
}

CString& CString::TrimRight(const char* aSet) {
  size_t lLast = mText.find_last_not_of(aSet != nullptr ? aSet : "");
  // Erases from just after the last character to keep: in "ab  " that is index 1, so erasing
  // starts at 2.
  mText.erase(lLast == std::string::npos ? 0 : lLast + 1);
  return *this;
}

CString& CString::MakeUpper() {
  // The cast to unsigned char is needed because toupper is undefined for negative values, which a
  // plain char above 127 may have.
  for (char& lCharacter : mText) lCharacter = static_cast<char>(std::toupper(static_cast<unsigned char>(lCharacter)));
  return *this;
}

CString& CString::MakeLower() {
  for (char& lCharacter : mText) lCharacter = static_cast<char>(std::tolower(static_cast<unsigned char>(lCharacter)));
  return *this;
}

// Grows the text if needed but never shortens it. The padding counts as text until ReleaseBuffer:
// "abc" after GetBuffer(10) has length 10, and ReleaseBuffer with a negative length brings it back
// to 3. The pointer is good only until the string next changes its storage.
char* CString::GetBuffer(int aMinimum) {
  // std::string keeps a NUL after its last character, so a caller may end its text there.
  mText.resize(std::max(mText.size(), Clamp(aMinimum, 1u << 30)), '\0');
  return mText.data();
}

// Sets the length exactly, cutting a longer text and padding a shorter one with NULs.
char* CString::GetBufferSetLength(int aLength) {
  mText.resize(Clamp(aLength, 1u << 30), '\0');
  return mText.data();
}

void CString::ReleaseBuffer(int aLength) {
  if (aLength < 0) {
    // A negative length means that the text ends at its first NUL.
    mText.resize(std::strlen(mText.c_str()));
  } else {
    // Can only shorten, so characters the buffer never had are not added.
    mText.resize(std::min(static_cast<size_t>(aLength), mText.size()));
  }
}
