// Reads arbitrary bytes as a device's discovery answer: whatever arrives, the reader stays in
// its bounds and gives an entry whose texts keep their forms.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "TbDiscoveryPackets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize) {
  // An exact-size copy, so a read past the received length is caught.
  std::vector<UCHAR> lBytes(aData, aData + aSize);
  TbDeviceFinder::DeviceEntry lEntry;
  if (!TbReadDiscoveryAnswer(lBytes.data(), static_cast<ULONG>(lBytes.size()), lEntry)) return 0;
  if (lEntry.mName.size() > 32 || lEntry.mAddressMAC.size() != 17) std::abort();
  if (!lEntry.mAddressIP.empty() && lEntry.mAddressIP[0] != '[') std::abort();
  return 0;
}
