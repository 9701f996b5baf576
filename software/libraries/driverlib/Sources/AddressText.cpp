#include "AddressText.h"

namespace {

int DigitValue(char aCharacter, unsigned aBase) {
  int lValue = -1;
  if (aCharacter >= '0' && aCharacter <= '9') lValue = aCharacter - '0';
  if (aBase == 16 && aCharacter >= 'a' && aCharacter <= 'f') lValue = aCharacter - 'a' + 10;
  if (aBase == 16 && aCharacter >= 'A' && aCharacter <= 'F') lValue = aCharacter - 'A' + 10;
  return lValue;
}

// Reads aCount numbers separated by aSeparator into aBytes.
bool ParseBytes(std::string_view aText, unsigned aBase, char aSeparator, UCHAR* aBytes,
                int aCount) {
  // Only the separators are required. A missing number counts as 0 and text after the last number
  // is ignored, so "1..3.4x" gives 1.0.3.4.
  std::size_t lAt = 0;
  for (int i = 0; i < aCount; ++i) {
    unsigned lNumber = 0;
    int lDigit;
    while (lAt < aText.size() && (lDigit = DigitValue(aText[lAt], aBase)) >= 0) {
      lNumber = (lNumber * aBase + static_cast<unsigned>(lDigit)) & 0xFFFFu;  // low bits suffice
      ++lAt;
    }
    // Keeps the low 8 bits without a range check: 300 (0x12C) is stored as 44.
    aBytes[i] = static_cast<UCHAR>(lNumber);
    if (i + 1 < aCount) {
      if (lAt >= aText.size() || aText[lAt] != aSeparator) return false;
      ++lAt;
    }
  }
  return true;
}

}  // namespace

bool TbParseEthAddress(std::string_view aText, Ethernet::EthAddress& aAddress) {
  Ethernet::EthAddress lParsed;
  if (!ParseBytes(aText, 16, '-', lParsed.mBytes, 6)) return false;
  aAddress = lParsed;
  return true;
}

bool TbParseIpAddress(std::string_view aText, IP::IPAddress& aAddress) {
  IP::IPAddress lParsed;
  if (!ParseBytes(aText, 10, '.', lParsed.mBytes, 4)) return false;
  aAddress = lParsed;
  return true;
}
