/*
 * Reads numbers out of a text answer by a small scanf-like pattern. ScanAnswer walks the pattern,
 * matches literal characters exactly and passes %X and %d to ReadNumber, which moves the shared
 * read position on. Text left over after the end of the pattern is accepted.
 */
#include "TbAnswerScan.h"

#include <cctype>

namespace tbcamlib {

namespace {

int DigitOf(char aChar, int aBase) {
  int lDigit = -1;
  if (aChar >= '0' && aChar <= '9') lDigit = aChar - '0';
  if (aBase == 16 && aChar >= 'A' && aChar <= 'F') lDigit = aChar - 'A' + 10;
  if (aBase == 16 && aChar >= 'a' && aChar <= 'f') lDigit = aChar - 'a' + 10;
  return lDigit;
}

// One number at aAt with at most aWidth digits (0: no bound); false when no digit is there or
// the number leaves the range of LONG.
bool ReadNumber(const std::string& aText, size_t& aAt, int aBase, size_t aWidth, LONG& aValue) {
  while (aAt < aText.size() && std::isspace(static_cast<unsigned char>(aText[aAt])) != 0) ++aAt;
  // A sign is read only in base 10 and does not count towards the width, so %2d takes all of -12.
  bool lNegative = false;
  if (aBase == 10 && aAt < aText.size() && (aText[aAt] == '-' || aText[aAt] == '+')) lNegative = aText[aAt++] == '-';
  LONGLONG lValue = 0;
  size_t lDigits = 0;
  while (aAt < aText.size() && (aWidth == 0 || lDigits < aWidth)) {
    const int lDigit = DigitOf(aText[aAt], aBase);
    if (lDigit < 0) break;
    lValue = lValue * aBase + lDigit;
    // Tested after each digit, so lValue cannot overflow however long the run is.
    if (lValue > 0x7FFFFFFFLL) return false;
    ++aAt;
    ++lDigits;
  }
  if (lDigits == 0) return false;
  aValue = static_cast<LONG>(lNegative ? -lValue : lValue);
  return true;
}

}  // namespace

// Pattern G=%2X on G=1F yields 31. After false, aValues may still hold values read before the
// mismatch.
bool ScanAnswer(const std::string& aAnswer, const char* aPattern, std::vector<LONG>& aValues) {
  aValues.clear();
  size_t lAt = 0;
  for (const char* lPattern = aPattern; *lPattern != '\0'; ++lPattern) {
    if (*lPattern != '%') {
      if (lAt >= aAnswer.size() || aAnswer[lAt] != *lPattern) return false;
      ++lAt;
      continue;
    }
    size_t lWidth = 0;
    while (std::isdigit(static_cast<unsigned char>(lPattern[1])) != 0) lWidth = lWidth * 10 + (*++lPattern - '0');
    LONG lValue = 0;
    // A pattern that ends after its % meets the terminator here and fails by default, before the
    // loop could step past it.
    switch (*++lPattern) {
      case 'X':
        if (!ReadNumber(aAnswer, lAt, 16, lWidth, lValue)) return false;
        break;
      case 'd':
        if (!ReadNumber(aAnswer, lAt, 10, lWidth, lValue)) return false;
        break;
      case 'c':
        if (lAt >= aAnswer.size()) return false;
        lValue = static_cast<UCHAR>(aAnswer[lAt++]);
        break;
      default:
        return false;
    }
    aValues.push_back(lValue);
  }
  return true;
}

}  // namespace tbcamlib
