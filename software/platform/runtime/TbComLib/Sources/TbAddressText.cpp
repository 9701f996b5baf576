/*
 * Turns a device's address text into an IPv4 address: bracketed text is parsed as digits with no
 * lookup, other text goes to the system resolver and may wait for the network.
 */
#include "TbAddressText.h"

#include <arpa/inet.h>
#include <netdb.h>

#include <string>

bool TbResolveDeviceAddress(const TbString& aText, ULONG& aAddress) {
  std::string lText = aText.c_str_ascii();
  if (!lText.empty() && lText.front() == '[') {
    const size_t lEnd = lText.find(']');
    if (lEnd == std::string::npos) return false;
    in_addr lAddress{};
    if (inet_pton(AF_INET, lText.substr(1, lEnd - 1).c_str(), &lAddress) != 1) return false;
    aAddress = lAddress.s_addr;
    return true;
  }
  if (lText.empty()) return false;
  addrinfo lHints{};
  lHints.ai_family = AF_INET;
  lHints.ai_socktype = SOCK_DGRAM;
  addrinfo* lResult = nullptr;
  if (getaddrinfo(lText.c_str(), nullptr, &lHints, &lResult) != 0 || lResult == nullptr) {
    return false;
  }
  aAddress = reinterpret_cast<const sockaddr_in*>(lResult->ai_addr)->sin_addr.s_addr;
  freeaddrinfo(lResult);
  return true;
}
