/*
 * Allocates, measures and frees length-prefixed UTF-16 strings and converts them from Windows-1252
 * and UTF-8 and back to TbString. The builders all end in SysAllocStringLen, which returns the
 * address just after the length word. SysFreeString and SysStringByteLen step back to that word,
 * so they take only such pointers or null. Each returned string belongs to the caller.
 */
#include "ComBstr.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "TbString.h"

// The block: a 32-bit byte length, then the characters, then a NUL.
BSTR SysAllocStringLen(const OLECHAR* aText, UINT aCount) {
  std::size_t lBytes = std::size_t{aCount} * sizeof(OLECHAR);
  // Keeps the length within its 32-bit word and the sum below from overflowing.
  if (lBytes > 0x7FFFFFF0u) return nullptr;
  auto* lBlock = static_cast<std::uint32_t*>(std::malloc(sizeof(std::uint32_t) + lBytes + sizeof(OLECHAR)));
  if (lBlock == nullptr) return nullptr;
  *lBlock = static_cast<std::uint32_t>(lBytes);
  auto* lText = reinterpret_cast<OLECHAR*>(lBlock + 1);
  // Null text is allowed here and gives aCount zero characters, whereas SysAllocString answers
  // null for it.
  if (aText != nullptr) {
    std::memcpy(lText, aText, lBytes);
  } else {
    std::memset(lText, 0, lBytes);
  }
  lText[aCount] = 0;
  return lText;
}

BSTR SysAllocString(const OLECHAR* aText) {
  if (aText == nullptr) return nullptr;
  UINT lCount = 0;
  while (aText[lCount] != 0) ++lCount;
  return SysAllocStringLen(aText, lCount);
}

void SysFreeString(BSTR aText) {
  if (aText != nullptr) std::free(reinterpret_cast<std::uint32_t*>(aText) - 1);
}

UINT SysStringByteLen(BSTR aText) { return aText == nullptr ? 0 : *(reinterpret_cast<std::uint32_t*>(aText) - 1); }

UINT SysStringLen(BSTR aText) { return SysStringByteLen(aText) / sizeof(OLECHAR); }

namespace tbcom {

BSTR BstrFromString(const TbString& aText) {
  // Every character of Windows-1252 lies in the basic plane: one UTF-16 unit each.
  const wchar_t* lWide = aText.c_str_wide();
  std::u16string lText;
  for (; *lWide != 0; ++lWide) lText += static_cast<char16_t>(*lWide);
  return SysAllocStringLen(lText.data(), static_cast<UINT>(lText.size()));
}

BSTR BstrFromAnsi(const char* aText) { return aText == nullptr ? nullptr : BstrFromString(TbString(aText)); }

TbString StringFromBstr(BSTR aText) {
  std::wstring lWide;
  UINT lCount = SysStringLen(aText);
  // Stops at an embedded NUL even if the stored length goes on; a null BSTR has length 0 and gives
  // an empty string.
  for (UINT lAt = 0; lAt < lCount && aText[lAt] != 0; ++lAt) {
    char16_t lUnit = aText[lAt];
    // Half of a pair stands for a character outside the basic plane, which 1252 cannot carry;
    // the pair becomes one '?'.
    if (lUnit >= 0xD800 && lUnit <= 0xDBFF && lAt + 1 < lCount && aText[lAt + 1] >= 0xDC00 && aText[lAt + 1] <= 0xDFFF) {
      ++lAt;
      lWide += L'?';
      continue;
    }
    lWide += static_cast<wchar_t>(lUnit);
  }
  return TbString(lWide.c_str());
}

BSTR BstrFromUtf8(const char* aText) {
  if (aText == nullptr) return nullptr;
  std::u16string lText;
  const auto* lByte = reinterpret_cast<const unsigned char*>(aText);
  while (*lByte != 0) {
    char32_t lCode = *lByte++;
    int lMore = lCode >= 0xF0 ? 3 : lCode >= 0xE0 ? 2 : lCode >= 0xC0 ? 1 : 0;
    if (lMore > 0) lCode &= 0x3Fu >> lMore;
    // A byte that is no continuation ends the sequence early. The closing NUL is such a byte, so a
    // cut-off character cannot lead past the end.
    for (; lMore > 0 && (*lByte & 0xC0) == 0x80; --lMore) lCode = (lCode << 6) | (*lByte++ & 0x3Fu);
    if (lCode >= 0x10000) {
      // U+1F600 leaves 0xF600, which splits into 0xD83D and 0xDE00.
      lCode -= 0x10000;
      lText += static_cast<char16_t>(0xD800 + (lCode >> 10));
      lText += static_cast<char16_t>(0xDC00 + (lCode & 0x3FF));
    } else {
      lText += static_cast<char16_t>(lCode);
    }
  }
  return SysAllocStringLen(lText.data(), static_cast<UINT>(lText.size()));
}

}  // namespace tbcom
