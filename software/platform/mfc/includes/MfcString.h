// CString: the text class of the dialogs, over std::string (single-byte texts, as the system's
// resources are). Indexes and counts outside the text are clamped, never read past it.
// A CString is not passed through "..." (the compiler refuses it): format with GetString().
#pragma once

#include <compare>
#include <string>

#include "MfcTypes.h"

class CString {
 public:
  CString() = default;
  CString(const char* aText) : mText(aText != nullptr ? aText : "") {}
  CString(const char* aText, int aLength);
  CString(char aCharacter, int aRepeat = 1);
  CString(std::string aText) : mText(std::move(aText)) {}

  int GetLength() const { return static_cast<int>(mText.size()); }
  bool IsEmpty() const { return mText.empty(); }
  void Empty() { mText.clear(); }
  char GetAt(int aIndex) const;
  void SetAt(int aIndex, char aCharacter);
  char operator[](int aIndex) const { return GetAt(aIndex); }
  const char* GetString() const { return mText.c_str(); }
  operator const char*() const { return mText.c_str(); }
  const std::string& Str() const { return mText; }

  void Format(const char* aFormat, ...) __attribute__((format(printf, 2, 3)));
  void AppendFormat(const char* aFormat, ...) __attribute__((format(printf, 2, 3)));
  // Loads string aId of the current module's string table; false (and empty) when missing.
  bool LoadString(UINT aId);

  CString& operator=(const char* aText);
  CString& operator+=(const CString& aOther);
  CString& operator+=(const char* aText);
  CString& operator+=(char aCharacter);
  friend CString operator+(const CString& aLeft, const CString& aRight);
  friend CString operator+(const CString& aLeft, const char* aRight);
  friend CString operator+(const char* aLeft, const CString& aRight);
  friend CString operator+(const CString& aLeft, char aRight);
  bool operator==(const CString& aOther) const { return mText == aOther.mText; }
  bool operator==(const char* aText) const { return mText == (aText != nullptr ? aText : ""); }
  std::strong_ordering operator<=>(const CString& aOther) const { return mText <=> aOther.mText; }

  int Compare(const char* aText) const;
  int CompareNoCase(const char* aText) const;

  CString Left(int aCount) const;
  CString Right(int aCount) const;
  CString Mid(int aFirst) const;
  CString Mid(int aFirst, int aCount) const;
  int Find(char aCharacter, int aStart = 0) const;
  int Find(const char* aText, int aStart = 0) const;
  int ReverseFind(char aCharacter) const;
  int FindOneOf(const char* aSet) const;
  int Replace(const char* aOld, const char* aNew);
  int Replace(char aOld, char aNew);
  int Remove(char aCharacter);
  int Insert(int aIndex, const char* aText);
  int Delete(int aIndex, int aCount = 1);
  CString& Trim();
  CString& TrimLeft();
  CString& TrimRight();
  CString& TrimLeft(const char* aSet);
  CString& TrimRight(const char* aSet);
  CString& MakeUpper();
  CString& MakeLower();

  // A writable buffer of at least aMinimum characters; ReleaseBuffer ends the text at the first
  // NUL (aLength < 0) or at aLength.
  char* GetBuffer(int aMinimum = 0);
  char* GetBufferSetLength(int aLength);
  void ReleaseBuffer(int aLength = -1);

 private:
  std::string mText;
};
