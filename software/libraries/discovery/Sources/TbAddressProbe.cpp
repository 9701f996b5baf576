/*
 * Finds out whether an IPv4 address is in use on an adapter's link by broadcasting an ARP request
 * and listening for a packet sent from that address. TbProposeUnusedAddress offers an address only
 * if the probe ran and nobody answered. Failures along the way count as Unknown, never as a free
 * address. A replacement probe can be installed for the whole process, guarded by a lock.
 */
#include "TbAddressProbe.h"

#include <arpa/inet.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <mutex>
#include <vector>

#include "TbAddressText.h"
#include "TbSocketWait.h"
#include "TbSystemAdapters.h"
#include "Win32Clock.h"

namespace {

constexpr ULONG kProbeWaitMs = 300;  // a host on the link answers within a millisecond or two
constexpr size_t kArpSize = 28;
constexpr USHORT kArpRequest = 1;
constexpr USHORT kArpReply = 2;

std::mutex gProbeLock;
TbAddressProbe gProbe;

// Returns a copy, so the lock is not held while a probe runs and waits.
TbAddressProbe CurrentProbe() {
  std::lock_guard<std::mutex> lHold(gProbeLock);
  return gProbe;
}

// Writes the high byte first, as ARP requires: 0x0800 becomes 08 00.
void PutShort(UCHAR* aAt, USHORT aValue) {
  aAt[0] = static_cast<UCHAR>(aValue >> 8);
  aAt[1] = static_cast<UCHAR>(aValue);
}

USHORT GetShort(const UCHAR* aAt) { return static_cast<USHORT>((aAt[0] << 8) | aAt[1]); }

// Closes the handle on each of the early returns in TbProbeAddress.
class Socket {
 public:
  explicit Socket(int aHandle) : mHandle(aHandle) {}
  ~Socket() {
    if (mHandle >= 0) close(mHandle);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int Get() const { return mHandle; }

 private:
  int mHandle;
};

}  // namespace

TbProbeResult TbProbeAddress(const TbAdapterID& aAdapter, const UCHAR aIP[4], ULONG aWaitMs) {
  std::vector<TbSystemAdapter> lAdapters;
  if (!aAdapter.IsValid() || !TbListSystemAdapters(lAdapters)) return TbProbeResult::Unknown;
  const TbSystemAdapter* lInterface = nullptr;
  for (const TbSystemAdapter& lAdapter : lAdapters) {
    if (TbAdapterID(lAdapter.mMAC) == aAdapter) lInterface = &lAdapter;
  }
  if (lInterface == nullptr) return TbProbeResult::Unknown;

  // With SOCK_DGRAM the system adds and removes the Ethernet header, so both buffers start at the
  // ARP header. Opening a packet socket needs special rights; without them the result is Unknown.
  Socket lSocket(socket(AF_PACKET, SOCK_DGRAM | SOCK_CLOEXEC, htons(ETH_P_ARP)));
  if (lSocket.Get() < 0) return TbProbeResult::Unknown;
  sockaddr_ll lLink{};
  lLink.sll_family = AF_PACKET;
  lLink.sll_protocol = htons(ETH_P_ARP);
  // Ties the socket to this one interface, so ARP traffic on other links cannot answer the probe.
  lLink.sll_ifindex = static_cast<int>(lInterface->mIndex);
  if (bind(lSocket.Get(), reinterpret_cast<const sockaddr*>(&lLink), sizeof(lLink)) != 0) {
    return TbProbeResult::Unknown;
  }

  UCHAR lProbe[kArpSize] = {};
  PutShort(lProbe + 0, 1);       // Ethernet
  PutShort(lProbe + 2, 0x0800);  // IPv4
  lProbe[4] = 6;
  lProbe[5] = 4;
  PutShort(lProbe + 6, kArpRequest);
  std::memcpy(lProbe + 8, lInterface->mMAC, 6);
  // Sender address 0.0.0.0 (bytes 14 to 17): a probe changes no host's ARP table.
  std::memcpy(lProbe + 24, aIP, 4);
  sockaddr_ll lBroadcast = lLink;
  lBroadcast.sll_halen = 6;
  std::memset(lBroadcast.sll_addr, 0xFF, 6);
  if (sendto(lSocket.Get(), lProbe, sizeof(lProbe), 0, reinterpret_cast<const sockaddr*>(&lBroadcast),
             sizeof(lBroadcast)) != static_cast<ssize_t>(sizeof(lProbe))) {
    return TbProbeResult::Unknown;
  }

  const tbplatform::Nanoseconds lDeadline = tbplatform::Clock::DeadlineAfterMs(aWaitMs);
  // Other ARP traffic on the link arrives here too and is skipped. The fixed deadline ends the
  // loop even on a busy link.
  for (;;) {
    const int lReady = TbWaitReadable(lSocket.Get(), lDeadline);
    if (lReady < 0) return TbProbeResult::Unknown;
    if (lReady == 0) return TbProbeResult::Silent;
    // Room for the 28 bytes of ARP and the padding of a minimal Ethernet frame, which brings the
    // payload to 46 bytes.
    UCHAR lPacket[64] = {};
    const ssize_t lCount = recv(lSocket.Get(), lPacket, sizeof(lPacket), MSG_DONTWAIT);
    if (lCount > 0 && TbArpClaimsAddress(lPacket, static_cast<size_t>(lCount), aIP)) return TbProbeResult::Answered;
  }
}

bool TbArpClaimsAddress(const UCHAR* aPacket, size_t aLength, const UCHAR aIP[4]) {
  if (aPacket == nullptr || aLength < kArpSize) return false;
  if (GetShort(aPacket) != 1 || GetShort(aPacket + 2) != 0x0800 || aPacket[4] != 6 || aPacket[5] != 4) return false;
  const USHORT lOperation = GetShort(aPacket + 6);
  // Bytes 14 to 17 are the sender's address. A request counts as well as a reply, since a host
  // asking from this address is using it.
  return (lOperation == kArpReply || lOperation == kArpRequest) && std::memcmp(aPacket + 14, aIP, 4) == 0;
}

// Returns the previous probe so that the caller can put it back. An empty one restores the real
// ARP probe.
TbAddressProbe TbSetAddressProbe(TbAddressProbe aProbe) {
  std::lock_guard<std::mutex> lHold(gProbeLock);
  TbAddressProbe lPrevious = std::move(gProbe);
  gProbe = std::move(aProbe);
  return lPrevious;
}

TbString TbProposeUnusedAddress(const TbAdapterID& aAdapter, const UCHAR aNetwork[4], UCHAR aLast) {
  const UCHAR lCandidate[4] = {aNetwork[0], aNetwork[1], aNetwork[2], aLast};
  TbAddressProbe lProbe = CurrentProbe();
  const TbProbeResult lResult =
      lProbe ? lProbe(aAdapter, lCandidate) : TbProbeAddress(aAdapter, lCandidate, kProbeWaitMs);
  return lResult == TbProbeResult::Silent ? TbFormatIPAddress(lCandidate) : TbString();
}
