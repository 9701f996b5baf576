// The ring path's parse of a frame into its UDP payload. First byte even: the rest is a frame
// as it stands, and a payload found lies inside it. Odd: the rest is the payload of a frame
// built around it (IP options of the second byte's length), and exactly it comes back.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "TbUdpFramePayload.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize) {
  if (aSize < 2) return 0;
  ULONG lLength = 0;
  if ((aData[0] & 1) == 0) {
    const std::vector<UCHAR> lFrame(aData + 1, aData + aSize);
    const UCHAR* lPayload = TbUdpFramePayload(lFrame.data(), lFrame.size(), &lLength);
    if (lPayload == nullptr) return 0;
    if (lPayload < lFrame.data() + 14 + 28 || lPayload + lLength > lFrame.data() + lFrame.size()) std::abort();
    return 0;
  }
  const std::size_t lOptions = 4u * (aData[1] % 11);
  const std::size_t lPayloadSize = aSize - 2;
  const std::size_t lIpLength = 20 + lOptions + 8 + lPayloadSize;
  if (lIpLength > 0xFFFF) return 0;
  std::vector<UCHAR> lFrame(14 + lIpLength + (aData[1] >> 4));  // trailing padding is allowed
  lFrame[12] = 0x08;
  UCHAR* lIp = lFrame.data() + 14;
  lIp[0] = static_cast<UCHAR>(0x40 | ((20 + lOptions) / 4));
  lIp[2] = static_cast<UCHAR>(lIpLength >> 8);
  lIp[3] = static_cast<UCHAR>(lIpLength);
  lIp[9] = 17;
  UCHAR* lUdp = lIp + 20 + lOptions;
  lUdp[4] = static_cast<UCHAR>((8 + lPayloadSize) >> 8);
  lUdp[5] = static_cast<UCHAR>(8 + lPayloadSize);
  if (lPayloadSize > 0) std::memcpy(lUdp + 8, aData + 2, lPayloadSize);
  const UCHAR* lPayload = TbUdpFramePayload(lFrame.data(), lFrame.size(), &lLength);
  if (lPayload != lUdp + 8 || lLength != lPayloadSize) std::abort();
  return 0;
}
