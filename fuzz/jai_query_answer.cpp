// Reads arbitrary bytes as a JAI camera's answer to a query: a parsed answer names the asked
// setting and its number writes back to the same text.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "TbJAIAscii.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize) {
  const char* lText = reinterpret_cast<const char*>(aData);
  int lValue = 0;
  if (tbjai::ParseQueryAnswer(lText, aSize, 'B', 'A', lValue)) {
    if (aSize < 4 || lText[0] != 'B' || lText[1] != 'A' || lText[2] != '=') std::abort();
    int lAgain = 0;
    const std::string lWritten = "BA=" + std::to_string(lValue) + "\r\n";
    if (!tbjai::ParseQueryAnswer(lWritten.data(), lWritten.size(), 'B', 'A', lAgain) || lAgain != lValue) {
      std::abort();
    }
  }
  return 0;
}
