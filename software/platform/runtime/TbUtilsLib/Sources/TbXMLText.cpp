/*
 * Converts between program values and the UTF-8 text held in an XML tree. Strings go through a
 * wide form unless they are plain ASCII, and numbers use the locale-independent standard
 * conversions, so a decimal comma setting has no influence. The parsers trim surrounding white
 * space, demand that the whole remaining text is used, and write their output only on success.
 * Formatting and parsing overloads form pairs by type.
 */
#include "TbXMLText.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

void AppendUtf8(std::string& aOut, char32_t aCode) {
  if (aCode < 0x80) {
    aOut += static_cast<char>(aCode);
  } else if (aCode < 0x800) {
    // U+00E9 takes this branch: its upper bits give 0xC3 and its low six bits 0xA9.
    aOut += static_cast<char>(0xC0 | (aCode >> 6));
    aOut += static_cast<char>(0x80 | (aCode & 0x3F));
  } else if (aCode < 0x10000) {
    aOut += static_cast<char>(0xE0 | (aCode >> 12));
    aOut += static_cast<char>(0x80 | ((aCode >> 6) & 0x3F));
    aOut += static_cast<char>(0x80 | (aCode & 0x3F));
  } else {
    aOut += static_cast<char>(0xF0 | (aCode >> 18));
    aOut += static_cast<char>(0x80 | ((aCode >> 12) & 0x3F));
    aOut += static_cast<char>(0x80 | ((aCode >> 6) & 0x3F));
    aOut += static_cast<char>(0x80 | (aCode & 0x3F));
  }
}

// One code point from aText; a malformed sequence gives U+FFFD and skips one byte.
char32_t NextCodePoint(const unsigned char*& aText) {
  // Advances the caller's pointer, so the caller must stop at the terminating zero before calling.
  const unsigned char lLead = *aText++;
  if (lLead < 0x80) return lLead;
  int lCount = 0;
  char32_t lCode = 0;
  if ((lLead & 0xE0) == 0xC0) {
    lCount = 1;
    lCode = lLead & 0x1F;
  } else if ((lLead & 0xF0) == 0xE0) {
    lCount = 2;
    lCode = lLead & 0x0F;
  } else if ((lLead & 0xF8) == 0xF0) {
    lCount = 3;
    lCode = lLead & 0x07;
  } else {
    return 0xFFFD;
  }
  for (int lIndex = 0; lIndex < lCount; ++lIndex) {
    // All following bytes are checked before one is consumed. A terminating zero is no
    // continuation byte, so a sequence cut off at the end stops here without reading beyond it.
    if ((aText[lIndex] & 0xC0) != 0x80) return 0xFFFD;
  }
  // Each byte adds six bits: 0xC3 0xA9 starts with 3 and becomes 3 * 64 + 0x29, which is 0xE9.
  for (int lIndex = 0; lIndex < lCount; ++lIndex) lCode = (lCode << 6) | (*aText++ & 0x3F);
  return lCode;
}

// Returns a view into aText, without a copy, so it is valid only as long as that text. A text of
// nothing but white space gives an empty view.
std::string_view Trimmed(const char* aText) {
  std::string_view lText(aText);
  const auto lFirst = lText.find_first_not_of(" \t\r\n");
  if (lFirst == std::string_view::npos) return {};
  const auto lLast = lText.find_last_not_of(" \t\r\n");
  return lText.substr(lFirst, lLast - lFirst + 1);
}

template <typename T>
std::string FormatNumber(T aValue) {
  char lBuffer[64];
  // No terminating zero is written, so the end pointer sets the length. For floating-point values
  // this form is the shortest that reads back as the same value.
  const auto lResult = std::to_chars(lBuffer, lBuffer + sizeof lBuffer, aValue);
  return std::string(lBuffer, lResult.ptr);
}

// Parses through a wide type and narrows only when the value fits, so "300" never becomes a
// UCHAR 44 and "-1" never an unsigned maximum.
template <typename T>
bool ParseInteger(const char* aText, T& aValue) {
  const std::string_view lText = Trimmed(aText);
  if (lText.empty()) return false;
  std::string_view lDigits = lText;
  // The standard conversion does not accept a leading plus sign, so it is removed here.
  if (lDigits.front() == '+') lDigits.remove_prefix(1);
  if constexpr (std::numeric_limits<T>::is_signed) {
    long long lWide = 0;
    const auto lResult = std::from_chars(lDigits.data(), lDigits.data() + lDigits.size(), lWide);
    // The end pointer must reach the end of the text, which refuses "12x" although its first two
    // digits convert.
    if (lResult.ec != std::errc() || lResult.ptr != lDigits.data() + lDigits.size()) return false;
    // For a SHORT, "40000" converts to the wide type but lies above 32767 and is refused.
    if (lWide < std::numeric_limits<T>::min() || lWide > std::numeric_limits<T>::max()) {
      return false;
    }
    aValue = static_cast<T>(lWide);
  } else {
    unsigned long long lWide = 0;
    // A lone plus sign leaves nothing to convert.
    if (lDigits.empty() || lDigits.front() == '-') return false;
    const auto lResult = std::from_chars(lDigits.data(), lDigits.data() + lDigits.size(), lWide);
    if (lResult.ec != std::errc() || lResult.ptr != lDigits.data() + lDigits.size()) return false;
    if (lWide > std::numeric_limits<T>::max()) return false;
    aValue = static_cast<T>(lWide);
  }
  return true;
}

template <typename T>
bool ParseReal(const char* aText, T& aValue) {
  std::string_view lText = Trimmed(aText);
  if (!lText.empty() && lText.front() == '+') lText.remove_prefix(1);
  if (lText.empty()) return false;
  T lValue = 0;
  // Converts straight into the target type, so a value beyond its range is an error: "1e50" is
  // refused for float but accepted for double.
  const auto lResult = std::from_chars(lText.data(), lText.data() + lText.size(), lValue);
  if (lResult.ec != std::errc() || lResult.ptr != lText.data() + lText.size()) return false;
  aValue = lValue;
  return true;
}

// Bytes from 0x80 up belong to multi-byte UTF-8 characters and are accepted without looking at
// which character they form.
bool IsNameStart(unsigned char aByte) {
  return (aByte >= 'A' && aByte <= 'Z') || (aByte >= 'a' && aByte <= 'z') || aByte == '_' ||
         aByte == ':' || aByte >= 0x80;
}

}  // namespace

std::string TbXMLToUtf8(const TbString& aText) {
  std::string lOut;
  const char* lBytes = aText.c_str_ascii();
  bool lAscii = true;
  for (const char* lByte = lBytes; *lByte != '\0'; ++lByte) {
    if (static_cast<unsigned char>(*lByte) >= 0x80) lAscii = false;
  }
  // ASCII bytes are the same in UTF-8, so the common case needs no conversion.
  if (lAscii) return lBytes;
  for (const wchar_t* lWide = aText.c_str_wide(); *lWide != L'\0'; ++lWide) {
    AppendUtf8(lOut, static_cast<char32_t>(*lWide));
  }
  return lOut;
}

TbString TbXMLFromUtf8(const char* aText) {
  const unsigned char* lBytes = reinterpret_cast<const unsigned char*>(aText);
  bool lAscii = true;
  for (const unsigned char* lByte = lBytes; *lByte != 0; ++lByte) {
    if (*lByte >= 0x80) lAscii = false;
  }
  if (lAscii) return TbString(aText);
  // Decoded through wide characters, because the bytes are UTF-8 and must not be taken for the
  // narrow encoding of TbString.
  std::vector<wchar_t> lWide;
  while (*lBytes != 0) lWide.push_back(static_cast<wchar_t>(NextCodePoint(lBytes)));
  lWide.push_back(L'\0');
  return TbString(lWide.data());
}

// Digits, hyphens and dots are allowed only after the first character: "n2" passes and "2n" does
// not. An empty name is refused.
bool TbXMLIsName(const std::string& aName) {
  if (aName.empty() || !IsNameStart(static_cast<unsigned char>(aName[0]))) return false;
  for (const char lChar : aName) {
    const auto lByte = static_cast<unsigned char>(lChar);
    if (!IsNameStart(lByte) && !(lByte >= '0' && lByte <= '9') && lByte != '-' && lByte != '.') {
      return false;
    }
  }
  return true;
}

std::string TbXMLFormatValue(bool aValue) { return aValue ? "true" : "false"; }
// Written as a number, so 'A' becomes "65"; the parser for char expects the same form.
std::string TbXMLFormatValue(char aValue) { return FormatNumber(static_cast<int>(aValue)); }
std::string TbXMLFormatValue(UCHAR aValue) { return FormatNumber(static_cast<unsigned>(aValue)); }
std::string TbXMLFormatValue(SHORT aValue) { return FormatNumber(aValue); }
std::string TbXMLFormatValue(USHORT aValue) { return FormatNumber(aValue); }
std::string TbXMLFormatValue(INT aValue) { return FormatNumber(aValue); }
std::string TbXMLFormatValue(ULONG aValue) { return FormatNumber(aValue); }
std::string TbXMLFormatValue(LONGLONG aValue) { return FormatNumber(aValue); }
std::string TbXMLFormatValue(float aValue) { return FormatNumber(aValue); }
std::string TbXMLFormatValue(double aValue) { return FormatNumber(aValue); }

// Accepts exactly these four spellings, in lower case and after trimming; "TRUE" or "2" is
// refused.
bool TbXMLParseValue(const char* aText, bool& aValue) {
  const std::string_view lText = Trimmed(aText);
  if (lText == "true" || lText == "1") {
    aValue = true;
  } else if (lText == "false" || lText == "0") {
    aValue = false;
  } else {
    return false;
  }
  return true;
}
// The text is a number from -128 to 127: "65" gives 'A', while "200" and the letter itself are
// refused.
bool TbXMLParseValue(const char* aText, char& aValue) {
  signed char lValue = 0;
  if (!ParseInteger(aText, lValue)) return false;
  aValue = static_cast<char>(lValue);
  return true;
}
bool TbXMLParseValue(const char* aText, UCHAR& aValue) { return ParseInteger(aText, aValue); }
bool TbXMLParseValue(const char* aText, SHORT& aValue) { return ParseInteger(aText, aValue); }
bool TbXMLParseValue(const char* aText, USHORT& aValue) { return ParseInteger(aText, aValue); }
bool TbXMLParseValue(const char* aText, INT& aValue) { return ParseInteger(aText, aValue); }
bool TbXMLParseValue(const char* aText, ULONG& aValue) { return ParseInteger(aText, aValue); }
bool TbXMLParseValue(const char* aText, LONGLONG& aValue) { return ParseInteger(aText, aValue); }
bool TbXMLParseValue(const char* aText, float& aValue) { return ParseReal(aText, aValue); }
bool TbXMLParseValue(const char* aText, double& aValue) { return ParseReal(aText, aValue); }
