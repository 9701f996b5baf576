/*
 * Builds the text commands for the camera and takes its answers apart. Both have one shape: six
 * characters, a letter, then a register and a value of three digits each. The parser also allows
 * blanks before the answer and before each number, and hands out its results only once both
 * numbers are read.
 */
#include "TbCISAnswer.h"

#include <cctype>
#include <cstdio>

namespace tbcis {

namespace {

constexpr UINT PREFIX_WIDTH = 6;
constexpr UINT NUMBER_WIDTH = 3;

bool IsBlank(UCHAR aByte) { return std::isspace(aByte) != 0; }

void SkipBlanks(const UCHAR* aAnswer, UINT aSize, UINT& aAt) {
  while (aAt < aSize && IsBlank(aAnswer[aAt])) ++aAt;
}

// An unsigned number of 1 to NUMBER_WIDTH digits, after optional blanks.
bool TakeNumber(const UCHAR* aAnswer, UINT aSize, UINT& aAt, USHORT& aValue) {
  SkipBlanks(aAnswer, aSize, aAt);
  UINT lDigits = 0;
  ULONG lValue = 0;
  // Stopping at three digits splits numbers that run together: "009123" gives 9 here and leaves
  // "123" for the next call.
  while (aAt < aSize && lDigits < NUMBER_WIDTH && std::isdigit(aAnswer[aAt]) != 0) {
    lValue = lValue * 10 + static_cast<ULONG>(aAnswer[aAt] - '0');
    ++aAt;
    ++lDigits;
  }
  if (lDigits == 0) return false;
  aValue = static_cast<USHORT>(lValue);
  return true;
}

}  // namespace

// Writing 1 to register 4 gives "000000W004001" and a carriage return.
std::string CommandOf(char aLetter, USHORT aRegister, USHORT aValue) {
  char lText[32];
  std::snprintf(lText, sizeof lText, "%06lu%c%03u%03u\r", 0ul, aLetter, static_cast<unsigned>(aRegister),
                static_cast<unsigned>(aValue));
  return lText;
}

bool ParseAnswer(const UCHAR* aAnswer, UINT aSize, USHORT& aRegister, USHORT& aValue) {
  UINT lAt = 0;
  SkipBlanks(aAnswer, aSize, lAt);
  UINT lPrefix = 0;
  // A prefix shorter than six characters stops at a blank, a zero byte or the end, and the test
  // for 'C' then refuses it.
  while (lAt < aSize && lPrefix < PREFIX_WIDTH && !IsBlank(aAnswer[lAt]) && aAnswer[lAt] != 0) {
    ++lAt;
    ++lPrefix;
  }
  if (lPrefix == 0 || lAt >= aSize || aAnswer[lAt] != 'C') return false;
  ++lAt;
  USHORT lRegister = 0, lValue = 0;
  if (!TakeNumber(aAnswer, aSize, lAt, lRegister) || !TakeNumber(aAnswer, aSize, lAt, lValue)) return false;
  aRegister = lRegister;
  aValue = lValue;
  return true;
}

}  // namespace tbcis
