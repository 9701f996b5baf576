#include "TbCISAnswer.h"

#include <cstdio>
#include <string>
#include <vector>

#include "TbAnswerScan.h"

namespace tbcis {

std::string CommandOf(char aLetter, USHORT aRegister, USHORT aValue) {
  char lText[32];
  std::snprintf(lText, sizeof lText, "%06lu%c%03u%03u\r", 0ul, aLetter, static_cast<unsigned>(aRegister),
                static_cast<unsigned>(aValue));
  return lText;
}

bool ParseAnswer(const UCHAR* aAnswer, UINT aSize, USHORT& aRegister, USHORT& aValue) {
  std::vector<LONG> lValues;
  std::vector<std::string> lTexts;
  if (!tbcamlib::ScanAnswer(std::string(reinterpret_cast<const char*>(aAnswer), aSize), "%6sC%03u%03u", lValues,
                            lTexts)) {
    return false;
  }
  aRegister = static_cast<USHORT>(lValues[0]);
  aValue = static_cast<USHORT>(lValues[1]);
  return true;
}

}  // namespace tbcis
