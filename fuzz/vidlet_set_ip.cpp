// Hands datagrams that arrive on the device's port 68 to the set-IP reader: it must refuse
// what is short or not for the device, and never read past the datagram.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "VidletSetIP.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize) {
  // An exact copy, so a read past the datagram is a read past the heap block.
  std::vector<UCHAR> lDatagram(aData, aData + aSize);
  const UCHAR lMAC[6] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
  tbhardware::VidletNewAddress lNew;
  bool lTaken = tbhardware::ReadSetIPAnswer(lDatagram.data(), static_cast<ULONG>(aSize), lMAC, lNew);
  if (lTaken && (aSize < 236 || lNew.mAddress == 0 || std::memcmp(aData + 28, lMAC, 6) != 0)) {
    __builtin_trap();
  }
  return 0;
}
