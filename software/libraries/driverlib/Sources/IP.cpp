/*
 * Reads, checks and writes the IPv4 header that follows the Ethernet header in a frame. A view of
 * received data runs Verify when it is constructed, and the getters then read straight from the
 * frame bytes. A frame to be sent starts from a writable buffer, and Init fills the header in a
 * fixed order that ends with the checksum. The identification counter is shared by all frames.
 */
#include "IP.h"

#include "InternetChecksum.h"
#include "TbByteOrder.h"

std::atomic<USHORT> IP::sSequence{0};

namespace {
constexpr ULONG kIp = ETH_HEADER_SIZE;  // the IP header's offset in the frame
// The don't-fragment bit, 0x4000, lies outside the mask, so an unfragmented packet that carries it
// still passes.
constexpr USHORT kFragmentMask = 0x3FFF;  // more-fragments flag and fragment offset
}  // namespace

IP::IP(UCHAR* aFrame, ULONG aCapacity) : Ethernet(aFrame, aCapacity, false) {}

IP::IP(const UCHAR* aFrame, ULONG aLength) : Ethernet(const_cast<UCHAR*>(aFrame), aLength, true) {
  if (mFrame != nullptr) Verify();
}

IP::IP(const Ethernet& aFrame) : Ethernet(aFrame) {
  if (mVerify && mFrame != nullptr) Verify();
}

bool IP::Verify() {
  // The length test comes first because the others read header bytes. 0x45 means version 4 with a
  // header of five 32-bit words, so a packet with IP options is refused.
  if (mLength < kIp + IP_HEADER_SIZE || GetEthProtocol() != ETH_TYPE_IP || mFrame[kIp] != 0x45) {
    Invalidate();
    return false;
  }
  ULONG lTotal = TbGetBE16(mFrame + kIp + 2);
  // A fragment's payload is not a transport header: fragments are not taken.
  bool lFragment = (TbGetBE16(mFrame + kIp + 6) & kFragmentMask) != 0;
  // Bytes behind the total length, such as Ethernet padding, are accepted, but a total beyond the
  // received length is not. Summing an intact header with its checksum field included gives 0.
  if (lTotal < IP_HEADER_SIZE || kIp + lTotal > mLength || lFragment ||
      TbInternetChecksum(mFrame + kIp, IP_HEADER_SIZE) != 0) {
    Invalidate();
    return false;
  }
  return true;
}

ULONG IP::GetIPLength() const { return (mFrame[kIp] & 0x0F) * 4u; }

ULONG IP::GetSize() const { return kIp + TbGetBE16(mFrame + kIp + 2); }

void IP::Init(const EthAddress& aSourceMac, const IPAddress& aSourceIp, UCHAR aProtocol, ULONG aDataSize) {
  Init(aSourceMac, Ethernet::BROADCAST, aSourceIp, BROADCAST_IP, aProtocol, aDataSize, IP_DEFAULT_TTL,
       nullptr, 0);
}

void IP::Init(const EthAddress& aSourceMac, const EthAddress& aDestinationMac, const IPAddress& aSourceIp,
              const IPAddress& aDestinationIp, UCHAR aProtocol, ULONG aDataSize, UCHAR aTimeToLive,
              const UCHAR* aOptions, ULONG aOptionLength) {
  SetEthDstAddress(aDestinationMac);
  SetEthSrcAddress(aSourceMac);
  // This clears the fixed header and sets its length, so it must run before the other fields are
  // written and before ComputeIpCheckSum, which relies on that length to cover the options too.
  InitConstFields(static_cast<UCHAR>(aOptionLength), aTimeToLive, aProtocol);
  if (aOptionLength > 0) std::memcpy(mFrame + kIp + IP_HEADER_SIZE, aOptions, aOptionLength);
  SetIpDataSize(aDataSize, aOptionLength);
  SetIpSequence();
  SetIpSrcAddress(aSourceIp);
  SetIpDstAddress(aDestinationIp);
  ComputeIpCheckSum();
}

void IP::InitConstFields(UCHAR aOptionLength, UCHAR aTimeToLive, UCHAR aProtocol) {
  std::memset(mFrame + kIp, 0, IP_HEADER_SIZE);
  // The low four bits count 32-bit words: 4 option bytes give 0x46, a header of 24 bytes. The
  // option length must therefore be a multiple of 4.
  mFrame[kIp] = static_cast<UCHAR>(0x45 + aOptionLength / 4);
  mFrame[kIp + 8] = aTimeToLive;
  mFrame[kIp + 9] = aProtocol;
  Ethernet::InitConstFields(ETH_TYPE_IP);
}

// The field has 16 bits, so data, options and header together must not exceed 65535 bytes.
void IP::SetIpDataSize(ULONG a, ULONG b) { TbPutBE16(mFrame + kIp + 2, static_cast<USHORT>(a + b + IP_HEADER_SIZE)); }

// Relaxed order is enough, since the counter only has to give concurrent senders different values;
// it wraps to 0 after 65535.
void IP::SetIpSequence() { TbPutBE16(mFrame + kIp + 4, sSequence.fetch_add(1, std::memory_order_relaxed)); }

void IP::SetIpSrcAddress(const IPAddress& aAddress) { std::memcpy(mFrame + kIp + 12, aAddress.mBytes, 4); }

void IP::SetIpDstAddress(const IPAddress& aAddress) { std::memcpy(mFrame + kIp + 16, aAddress.mBytes, 4); }

void IP::ComputeIpCheckSum() {
  mFrame[kIp + 10] = 0;
  mFrame[kIp + 11] = 0;
  TbPutBE16(mFrame + kIp + 10, TbInternetChecksum(mFrame + kIp, GetIPLength()));
}

UCHAR* IP::GetIPData() const { return mFrame + kIp + GetIPLength(); }

ULONG IP::GetIPDataSize() const {
  ULONG lTotal = TbGetBE16(mFrame + kIp + 2);
  // A total length below the header length yields 0 instead of wrapping to a huge unsigned size.
  return lTotal > GetIPLength() ? lTotal - GetIPLength() : 0;
}

ULONG IP::GetIPHeaderSize() const { return kIp + GetIPLength(); }

UCHAR IP::GetIPProtocol() const { return mFrame[kIp + 9]; }

IP::IPAddress IP::GetIPSrcAddress() const {
  IPAddress lAddress;
  std::memcpy(lAddress.mBytes, mFrame + kIp + 12, 4);
  return lAddress;
}

IP::IPAddress IP::GetIPDstAddress() const {
  IPAddress lAddress;
  std::memcpy(lAddress.mBytes, mFrame + kIp + 16, 4);
  return lAddress;
}

USHORT IP::GetIPIdentification() const { return TbGetBE16(mFrame + kIp + 4); }
