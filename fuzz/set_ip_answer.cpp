// Reads arbitrary bytes as a BOOTP set-IP answer, as a device does on port 68, and checks that
// what it accepts builds back to the same fields.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "TbDiscoveryPackets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize) {
  std::vector<UCHAR> lBytes(aData, aData + aSize);
  TbSetIPAnswer lAnswer{};
  if (!TbReadSetIPAnswer(lBytes.data(), static_cast<ULONG>(lBytes.size()), lAnswer)) return 0;
  UCHAR lPacket[TB_SET_IP_ANSWER_SIZE];
  TbBuildSetIPAnswer(lAnswer, lPacket);
  TbSetIPAnswer lAgain{};
  if (!TbReadSetIPAnswer(lPacket, TB_SET_IP_ANSWER_SIZE, lAgain)) std::abort();
  if (std::memcmp(lAgain.mAddress, lAnswer.mAddress, 4) != 0 ||
      std::memcmp(lAgain.mDeviceMAC, lAnswer.mDeviceMAC, 6) != 0 ||
      lAgain.mHasSubnetMask != lAnswer.mHasSubnetMask) {
    std::abort();
  }
  return 0;
}
