// Arbitrary text as a serial port's settings ("8N1-9600"): a text that parses names a line
// the port can take, and the line written back as text parses to the same line.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "TbDeviceProtocol.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize) {
  const std::string lText(reinterpret_cast<const char*>(aData), aSize);
  tbprotocol::SerialLine lLine;
  if (!tbprotocol::ParseSerialLine(lText.c_str(), lLine)) return 0;
  if (!tbprotocol::IsValidSerialLine(lLine)) std::abort();
  const std::string lWritten = std::to_string(lLine.mDataBits) + static_cast<char>(lLine.mParity) +
                               std::to_string(lLine.mStopBits) + "-" + std::to_string(lLine.mBaudRate);
  tbprotocol::SerialLine lAgain;
  if (!tbprotocol::ParseSerialLine(lWritten.c_str(), lAgain) || lAgain.mDataBits != lLine.mDataBits ||
      lAgain.mParity != lLine.mParity || lAgain.mStopBits != lLine.mStopBits || lAgain.mBaudRate != lLine.mBaudRate) {
    std::abort();
  }
  return 0;
}
