// The drivers' registry address texts: any bytes either parse into an address or are refused.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "AddressText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize) {
  std::string_view lText(reinterpret_cast<const char*>(aData), aSize);
  Ethernet::EthAddress lEth;
  IP::IPAddress lIp;
  TbParseEthAddress(lText, lEth);
  TbParseIpAddress(lText, lIp);
  return 0;
}
