// The text type of every interface of the system.
//
// One pointer to a data block, no base class and no virtual operations, so its size in every
// interface is that of a pointer. Texts are bytes (anything but NUL); wide texts convert
// through the system's ANSI code page (Windows-1252 here) in both directions.
#pragma once

#include <string>

#include "TbObject.h"
#include "Win32Types.h"

struct TbStringData;

class TbString {
 public:
  static constexpr UINT npos = 0xFFFFFFFFu;

  TbString();
  // The text [aPosition, aPosition + aCount) of aSource, cut at its end; the copy constructor.
  TbString(const TbString& aSource, UINT aPosition = 0, UINT aCount = npos);
  TbString(const char* aText);
  TbString(const wchar_t* aText);
  TbString(const char* aText, UINT aCount);
  TbString(const std::string& aText) { Construct(aText.c_str()); }
  ~TbString();

  TbString& operator=(const TbString& aOther);
  TbString& operator=(const char* aText);

  UINT size() const;
  UINT length() const { return size(); }
  bool empty() const;
  // Never null; valid until the string changes.
  const char* c_str_ascii() const;
  // Valid until the next call or the string's destruction.
  const wchar_t* c_str_wide() const;
  // The character at aIndex; at or past the end it is the terminating NUL, never a read
  // beyond the text.
  char operator[](UINT aIndex) const {
    return aIndex < size() ? c_str_ascii()[aIndex] : '\0';
  }

  bool operator==(const TbString& aOther) const;
  bool operator==(const char* aText) const;
  bool operator!=(const TbString& aOther) const { return !(*this == aOther); }
  bool operator!=(const char* aText) const { return !(*this == aText); }
  // Byte order, unsigned; a proper prefix sorts first.
  bool operator<(const TbString& aOther) const;

  TbString& operator+=(const TbString& aOther);
  TbString& operator+=(const char* aText);
  TbString& operator+=(char aCharacter);

  TbString& erase(UINT aPosition, UINT aCount);
  TbString& replace(UINT aPosition, UINT aCount1, UINT aCount2, char aCharacter);
  void resize(UINT aCount, char aCharacter);
  TbString substr(UINT aPosition, UINT aCount) const;

  UINT find(const char* aText, UINT aPosition) const;
  UINT find(const TbString& aText, UINT aPosition) const;
  UINT find(char aCharacter, UINT aPosition) const;
  UINT find_first_of(const char* aSet, UINT aPosition) const;
  UINT find_last_of(const char* aSet, UINT aPosition) const;

 private:
  void Construct(const char* aText);

  TbStringData* mData;
};

static_assert(sizeof(TbString) == sizeof(void*));

// The size of a conversion buffer for a text of aLength characters: aLength + 1 with its low
// four bits cleared, plus 16 (always at least aLength + 1).
constexpr UINT TbStringBufferSize(UINT aLength) { return ((aLength + 1) & ~15u) + 16; }
