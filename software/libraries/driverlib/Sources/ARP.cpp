/*
 * Builds and reads ARP packets for IPv4 over Ethernet, directly in the frame buffer held by the
 * Ethernet base. A packet made from an existing frame is verified when verification is on, and is
 * invalidated if it fails. Both Init forms write the Ethernet header first and leave the ARP part
 * to Fill. The getters and the address comparison read fixed offsets without a length check, so
 * they need a frame that was verified or built here.
 */
#include "ARP.h"

#include "TbByteOrder.h"

namespace {
constexpr ULONG kArp = ETH_HEADER_SIZE;
constexpr ULONG kPadding = 18;
}  // namespace

ARP::ARP(const Ethernet& aFrame) : Ethernet(aFrame) {
  if (mVerify && mFrame != nullptr) Verify();
}

bool ARP::Verify() {
  // The length test must stay first: the && chain stops there for a short frame, before a field
  // beyond its end is read.
  bool lValid = mLength >= kArp + ARP_HEADER_SIZE && GetEthProtocol() == ETH_TYPE_ARP &&
                TbGetBE16(mFrame + kArp) == 1 && TbGetBE16(mFrame + kArp + 2) == ETH_TYPE_IP &&
                mFrame[kArp + 4] == 6 && mFrame[kArp + 5] == 4 &&
                (GetARPOperation() == ARP_REQUEST || GetARPOperation() == ARP_REPLY);
  if (!lValid) Invalidate();
  return lValid;
}

void ARP::Fill(USHORT aOperation, const EthAddress& aSourceMac, const EthAddress& aTargetMac,
               const IP::IPAddress& aSourceIp, const IP::IPAddress& aTargetIp) {
  InitConstFields(ETH_TYPE_ARP);
  TbPutBE16(mFrame + kArp, 1);
  TbPutBE16(mFrame + kArp + 2, ETH_TYPE_IP);
  mFrame[kArp + 4] = 6;
  mFrame[kArp + 5] = 4;
  TbPutBE16(mFrame + kArp + 6, aOperation);
  std::memcpy(mFrame + kArp + 8, aSourceMac.mBytes, 6);
  std::memcpy(mFrame + kArp + 14, aSourceIp.mBytes, 4);
  std::memcpy(mFrame + kArp + 18, aTargetMac.mBytes, 6);
  std::memcpy(mFrame + kArp + 24, aTargetIp.mBytes, 4);
  ULONG lEnd = kArp + ARP_HEADER_SIZE;
  // With 14 bytes of Ethernet header and 28 of ARP, the 18 padding bytes bring the frame to 60,
  // the Ethernet minimum without checksum. Clearing them keeps old buffer contents off the wire.
  if (mLength >= lEnd + kPadding) std::memset(mFrame + lEnd, 0, kPadding);
}

void ARP::Init(USHORT aOperation, const EthAddress& aSourceMac, const IP::IPAddress& aSourceIp,
               const IP::IPAddress& aTargetIp) {
  Ethernet::Init(aSourceMac, ETH_TYPE_ARP);
  Fill(aOperation, aSourceMac, EthAddress{{0, 0, 0, 0, 0, 0}}, aSourceIp, aTargetIp);
}

void ARP::Init(USHORT aOperation, const EthAddress& aSourceMac, const EthAddress& aDestinationMac,
               const IP::IPAddress& aSourceIp, const IP::IPAddress& aTargetIp) {
  Ethernet::Init(aSourceMac, aDestinationMac, ETH_TYPE_ARP);
  Fill(aOperation, aSourceMac, aDestinationMac, aSourceIp, aTargetIp);
}

bool ARP::CmpARPDstAddress(const IP::IPAddress& aAddress) const {
  return std::memcmp(mFrame + kArp + 24, aAddress.mBytes, 4) == 0;
}

USHORT ARP::GetARPOperation() const { return TbGetBE16(mFrame + kArp + 6); }

IP::IPAddress ARP::GetARPSrcAddress() const {
  IP::IPAddress lAddress;
  std::memcpy(lAddress.mBytes, mFrame + kArp + 14, 4);
  return lAddress;
}

Ethernet::EthAddress ARP::GetARPSrcHwAddress() const {
  EthAddress lAddress;
  std::memcpy(lAddress.mBytes, mFrame + kArp + 8, 6);
  return lAddress;
}
