// Reads arbitrary texts as IP and MAC address texts (what a user or a configuration file
// hands to SetIP and to adapter identifiers): a text that is accepted writes back to a text
// that reads to the same address.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "TbAddressText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize) {
  std::string lText(reinterpret_cast<const char*>(aData), aSize);
  UCHAR lOctets[4];
  if (TbReadIPText(lText.c_str(), lOctets)) {
    UCHAR lAgain[4];
    if (!TbReadIPText(TbFormatIPAddress(lOctets).c_str_ascii(), lAgain) ||
        std::memcmp(lAgain, lOctets, 4) != 0) {
      std::abort();
    }
  }
  UCHAR lMAC[6];
  if (TbReadMACText(lText.c_str(), lMAC)) {
    UCHAR lAgain[6];
    if (!TbReadMACText(TbFormatAdapterMAC(lMAC).c_str_ascii(), lAgain) ||
        std::memcmp(lAgain, lMAC, 6) != 0) {
      std::abort();
    }
  }
  return 0;
}
