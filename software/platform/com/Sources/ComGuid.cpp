/*
 * Converts GUIDs to and from the 38-character braced text form, for narrow and UTF-16 strings. The
 * UTF-16 functions go through the narrow ones, so the format is defined once. Parsing is strict
 * about length, braces and dashes, and takes hex digits in either case.
 */
#include "ComGuid.h"

#include <cstdio>
#include <cstring>

namespace {

int HexDigit(char aCharacter) {
  if (aCharacter >= '0' && aCharacter <= '9') return aCharacter - '0';
  if (aCharacter >= 'a' && aCharacter <= 'f') return aCharacter - 'a' + 10;
  if (aCharacter >= 'A' && aCharacter <= 'F') return aCharacter - 'A' + 10;
  return -1;
}

// aCount hex digits at aText into aValue.
bool ReadHex(const char* aText, int aCount, std::uint64_t& aValue) {
  aValue = 0;
  for (int lAt = 0; lAt < aCount; ++lAt) {
    int lDigit = HexDigit(aText[lAt]);
    if (lDigit < 0) return false;
    // Each digit shifts the earlier ones up by four bits: "1F" gives 1, then 0x1F. Up to 16 digits
    // fit.
    aValue = (aValue << 4) | static_cast<std::uint64_t>(lDigit);
  }
  return true;
}

}  // namespace

namespace tbcom {

std::string GuidToText(const GUID& aGuid) {
  // The text takes 38 characters and a terminating zero, 39 in all.
  char lText[40];
  std::snprintf(lText, sizeof(lText), "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", aGuid.Data1, aGuid.Data2,
                aGuid.Data3, aGuid.Data4[0], aGuid.Data4[1], aGuid.Data4[2], aGuid.Data4[3], aGuid.Data4[4],
                aGuid.Data4[5], aGuid.Data4[6], aGuid.Data4[7]);
  return lText;
}

bool GuidFromText(const char* aText, GUID& aGuid) {
  // The length is checked first, so the fixed positions read below all lie inside the text.
  if (aText == nullptr || std::strlen(aText) != 38 || aText[0] != '{' || aText[37] != '}') return false;
  if (aText[9] != '-' || aText[14] != '-' || aText[19] != '-' || aText[24] != '-') return false;
  GUID lGuid{};
  std::uint64_t lValue = 0;
  if (!ReadHex(aText + 1, 8, lValue)) return false;
  lGuid.Data1 = static_cast<ULONG>(lValue);
  if (!ReadHex(aText + 10, 4, lValue)) return false;
  lGuid.Data2 = static_cast<USHORT>(lValue);
  if (!ReadHex(aText + 15, 4, lValue)) return false;
  lGuid.Data3 = static_cast<USHORT>(lValue);
  // The dash at 24 splits Data4, so its third byte starts at 25 and not at 24.
  const int lOffsets[8] = {20, 22, 25, 27, 29, 31, 33, 35};
  for (int lAt = 0; lAt < 8; ++lAt) {
    if (!ReadHex(aText + lOffsets[lAt], 2, lValue)) return false;
    lGuid.Data4[lAt] = static_cast<UCHAR>(lValue);
  }
  // Assigned only after every field has parsed; a failure leaves the caller's GUID untouched.
  aGuid = lGuid;
  return true;
}

}  // namespace tbcom

int StringFromGUID2(REFGUID aGuid, char16_t* aText, int aSize) {
  if (aText == nullptr || aSize < 39) return 0;
  std::string lText = tbcom::GuidToText(aGuid);
  // Runs up to and including size(), so the terminating zero is copied too.
  for (size_t lAt = 0; lAt <= lText.size(); ++lAt) aText[lAt] = static_cast<char16_t>(lText.c_str()[lAt]);
  return 39;
}

HRESULT CLSIDFromString(const char16_t* aText, CLSID* aClsid) {
  if (aText == nullptr || aClsid == nullptr) return E_INVALIDARG;
  char lText[40];
  size_t lAt = 0;
  for (; aText[lAt] != 0; ++lAt) {
    // Refusing a 39th character keeps room for the zero. Units above 0x7F are refused before the
    // cast could turn them into some other character.
    if (lAt >= 38 || aText[lAt] > 0x7F) return CO_E_CLASSSTRING;
    lText[lAt] = static_cast<char>(aText[lAt]);
  }
  lText[lAt] = '\0';
  return tbcom::GuidFromText(lText, *aClsid) ? S_OK : CO_E_CLASSSTRING;
}

HRESULT IIDFromString(const char16_t* aText, IID* aIid) {
  HRESULT lResult = CLSIDFromString(aText, aIid);
  // Only the malformed-text code is translated; other results pass through.
  return lResult == CO_E_CLASSSTRING ? E_INVALIDARG : lResult;
}
