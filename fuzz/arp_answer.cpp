// The ARP packets the address probe reads from the adapter.
#include <cstddef>
#include <cstdint>

#include "TbAddressProbe.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  const UCHAR lProbed[4] = {10, 0, 0, 254};
  TbArpClaimsAddress(aData, aSize, lProbed);
  return 0;
}
