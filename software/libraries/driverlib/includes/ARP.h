// The ARP message at frame offset 14: 28 bytes, then 18 zero bytes of padding.
#pragma once

#include "IP.h"

// 8 fixed bytes plus a 6-byte MAC and a 4-byte IP address for both sender and target: 8 + 2 * 10 =
// 28.
inline constexpr ULONG ARP_HEADER_SIZE = 28;
inline constexpr USHORT ARP_REQUEST = 1;
inline constexpr USHORT ARP_REPLY = 2;

class ARP : public Ethernet {
 public:
  ARP() = default;
  ARP(UCHAR* aFrame, ULONG aCapacity) : Ethernet(aFrame, aCapacity, false) {}
  explicit ARP(const Ethernet& aFrame);
  // 14 + 28 = 42 bytes: the padding that fills the frame up to 60 is not counted.
  ULONG GetSize() const override { return ETH_HEADER_SIZE + ARP_HEADER_SIZE; }

  void Init(USHORT aOperation, const EthAddress& aSourceMac, const IP::IPAddress& aSourceIp,
            const IP::IPAddress& aTargetIp);
  void Init(USHORT aOperation, const EthAddress& aSourceMac, const EthAddress& aDestinationMac,
            const IP::IPAddress& aSourceIp, const IP::IPAddress& aTargetIp);

  bool CmpARPDstAddress(const IP::IPAddress& aAddress) const;
  USHORT GetARPOperation() const;
  IP::IPAddress GetARPSrcAddress() const;
  EthAddress GetARPSrcHwAddress() const;
  // Counts from the start of the frame, so it gives 42 and not the 28 of ARP_HEADER_SIZE.
  ULONG GetARPHeaderSize() const { return ETH_HEADER_SIZE + ARP_HEADER_SIZE; }

 private:
  bool Verify();
  void Fill(USHORT aOperation, const EthAddress& aSourceMac, const EthAddress& aTargetMac,
            const IP::IPAddress& aSourceIp, const IP::IPAddress& aTargetIp);
};
