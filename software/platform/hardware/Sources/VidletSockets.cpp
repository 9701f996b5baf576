#include "VidletSockets.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "TbDiscoveryPackets.h"
#include "TbSocketBuffers.h"
#include "VidletSettings.h"

namespace tbhardware {

namespace {

constexpr ULONG kBroadcast = 0xFFFFFFFFu;
// The data port takes bursts of resend requests (a receiver asks for every packet of a lost
// stretch at once) and sends the stream in batches: room for thousands of each.
constexpr int kDataPortBuffer = 4 * 1024 * 1024;
constexpr int kDataPortIndex = 2;

void CloseDescriptor(int& aDescriptor) {
  if (aDescriptor >= 0) close(aDescriptor);
  aDescriptor = -1;
}

// A UDP socket bound to aAddress:aPort; -1 with aError on failure.
int BindUdp(ULONG aAddress, USHORT aPort, bool aReuse, std::string& aError) {
  int lSocket = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (lSocket < 0) {
    aError = std::string("cannot create a UDP socket: ") + std::strerror(errno);
    return -1;
  }
  int lOn = 1;
  if (aReuse) setsockopt(lSocket, SOL_SOCKET, SO_REUSEADDR, &lOn, sizeof(lOn));
  sockaddr_in lLocal = {};
  lLocal.sin_family = AF_INET;
  lLocal.sin_port = htons(aPort);
  lLocal.sin_addr.s_addr = aAddress;
  if (bind(lSocket, reinterpret_cast<sockaddr*>(&lLocal), sizeof(lLocal)) != 0) {
    aError = "cannot bind UDP " + FormatIPv4(aAddress) + ":" + std::to_string(aPort) + ": " +
             std::strerror(errno);
    close(lSocket);
    return -1;
  }
  return lSocket;
}

}  // namespace

VidletSockets::VidletSockets() { mWake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK); }

VidletSockets::~VidletSockets() {
  Close();
  CloseDescriptor(mWake);
}

bool VidletSockets::Open(ULONG aAddress, const USHORT aPorts[3], bool aSetIP,
                         std::string& aError, std::string& aWarning) {
  Close();
  aWarning.clear();
  for (int lIndex = 0; lIndex < 3; ++lIndex) mPortNumber[lIndex] = aPorts[lIndex];
  if (!Rebind(aAddress, aError)) return false;
  mBroadcast = BindUdp(kBroadcast, mPortNumber[0], true, aError);
  if (mBroadcast < 0) {
    Close();
    return false;
  }
  if (aSetIP) {
    std::string lWhy;
    mSetIP = BindUdp(kBroadcast, TB_BOOTP_CLIENT_PORT, true, lWhy);
    if (mSetIP < 0) aWarning = "no set-IP listener: " + lWhy;
  }
  return true;
}

bool VidletSockets::Rebind(ULONG aAddress, std::string& aError) {
  int lNew[3] = {-1, -1, -1};
  for (int lIndex = 0; lIndex < 3; ++lIndex) {
    // No address reuse: a second device on the same address is refused, not shared.
    lNew[lIndex] = BindUdp(aAddress, mPortNumber[lIndex], false, aError);
    if (lNew[lIndex] < 0) {
      for (int& lDescriptor : lNew) CloseDescriptor(lDescriptor);
      return false;
    }
  }
  // A multicast stream leaves through the interface that holds the device's address (on
  // loopback too), and the host's own receivers get their copy.
  in_addr lInterface = {};
  lInterface.s_addr = aAddress;
  setsockopt(lNew[kDataPortIndex], IPPROTO_IP, IP_MULTICAST_IF, &lInterface, sizeof(lInterface));
  const UCHAR lLoop = 1;
  setsockopt(lNew[kDataPortIndex], IPPROTO_IP, IP_MULTICAST_LOOP, &lLoop, sizeof(lLoop));
  // What the system grants beyond its maximum only costs resends; the stream goes on.
  TbSetReceiveBuffer(lNew[kDataPortIndex], kDataPortBuffer);
  TbSetSendBuffer(lNew[kDataPortIndex], kDataPortBuffer);
  for (int lIndex = 0; lIndex < 3; ++lIndex) {
    CloseDescriptor(mPort[lIndex]);
    mPort[lIndex] = lNew[lIndex];
  }
  return true;
}

void VidletSockets::Close() {
  for (int& lDescriptor : mPort) CloseDescriptor(lDescriptor);
  CloseDescriptor(mBroadcast);
  CloseDescriptor(mSetIP);
}

bool VidletSockets::IsOpen() const { return mPort[0] >= 0; }

VidletSockets::Source VidletSockets::Receive(UCHAR* aData, ULONG& aSize, USHORT& aPort,
                                             ULONG& aSrcAddr, USHORT& aSrcPort) {
  // Order: wake first, so a stop is never starved by traffic; then a new address, so a search
  // sent right after the set-IP answer is answered from the address it gave.
  pollfd lPoll[6];
  int lCount = 0;
  lPoll[lCount++] = {mWake, POLLIN, 0};
  for (int lDescriptor : {mSetIP, mPort[0], mPort[1], mPort[2], mBroadcast}) {
    lPoll[lCount++] = {lDescriptor, POLLIN, 0};  // negative descriptors are skipped by poll
  }
  int lReady = poll(lPoll, static_cast<nfds_t>(lCount), -1);
  if (lReady < 0) return Source::None;
  if (lPoll[0].revents != 0) return Source::Woken;
  for (int lIndex = 1; lIndex < lCount; ++lIndex) {
    if ((lPoll[lIndex].revents & POLLIN) == 0) continue;
    sockaddr_in lFrom = {};
    socklen_t lFromSize = sizeof(lFrom);
    ssize_t lSize = recvfrom(lPoll[lIndex].fd, aData, aSize, MSG_DONTWAIT,
                             reinterpret_cast<sockaddr*>(&lFrom), &lFromSize);
    if (lSize < 0) return Source::None;
    aSize = static_cast<ULONG>(lSize);
    aSrcAddr = lFrom.sin_addr.s_addr;
    aSrcPort = ntohs(lFrom.sin_port);
    if (lPoll[lIndex].fd == mSetIP) {
      aPort = TB_BOOTP_CLIENT_PORT;
      return Source::SetIP;
    }
    aPort = lIndex >= 2 && lIndex <= 4 ? mPortNumber[lIndex - 2] : mPortNumber[0];
    return Source::Device;
  }
  return Source::None;
}

bool VidletSockets::Send(const UCHAR* aData, ULONG aSize, ULONG aDstAddr, USHORT aDstPort,
                         USHORT aSrcPort) {
  for (int lIndex = 0; lIndex < 3; ++lIndex) {
    if (mPortNumber[lIndex] != aSrcPort || mPort[lIndex] < 0) continue;
    sockaddr_in lTo = {};
    lTo.sin_family = AF_INET;
    lTo.sin_port = htons(aDstPort);
    lTo.sin_addr.s_addr = aDstAddr;
    return sendto(mPort[lIndex], aData, aSize, 0, reinterpret_cast<sockaddr*>(&lTo),
                  sizeof(lTo)) == static_cast<ssize_t>(aSize);
  }
  return false;
}

ULONG VidletSockets::SendBatch(const VidletDatagram* aDatagrams, ULONG aCount, USHORT aSrcPort) {
  int lSocket = -1;
  for (int lIndex = 0; lIndex < 3; ++lIndex) {
    if (mPortNumber[lIndex] == aSrcPort) lSocket = mPort[lIndex];
  }
  if (lSocket < 0) return 0;
  constexpr ULONG kChunk = 64;
  mmsghdr lMessages[kChunk];
  iovec lVectors[kChunk];
  sockaddr_in lTo[kChunk];
  ULONG lSent = 0;
  for (ULONG lFirst = 0; lFirst < aCount;) {
    const ULONG lCount = std::min(kChunk, aCount - lFirst);
    for (ULONG i = 0; i < lCount; ++i) {
      const VidletDatagram& lDatagram = aDatagrams[lFirst + i];
      lTo[i] = {};
      lTo[i].sin_family = AF_INET;
      lTo[i].sin_port = htons(lDatagram.mDstPort);
      lTo[i].sin_addr.s_addr = lDatagram.mDstAddr;
      lVectors[i] = {const_cast<UCHAR*>(lDatagram.mData), lDatagram.mSize};
      lMessages[i] = {};
      lMessages[i].msg_hdr.msg_name = &lTo[i];
      lMessages[i].msg_hdr.msg_namelen = sizeof(lTo[i]);
      lMessages[i].msg_hdr.msg_iov = &lVectors[i];
      lMessages[i].msg_hdr.msg_iovlen = 1;
    }
    const int lDone = sendmmsg(lSocket, lMessages, lCount, 0);
    if (lDone < 0 && errno == EINTR) continue;
    if (lDone <= 0) {
      ++lFirst;  // the first of them failed (a peer's error report, say): the rest go on
      continue;
    }
    lSent += static_cast<ULONG>(lDone);
    lFirst += static_cast<ULONG>(lDone);
  }
  return lSent;
}

void VidletSockets::Wake() {
  uint64_t lOne = 1;
  [[maybe_unused]] ssize_t lWritten = write(mWake, &lOne, sizeof(lOne));
}

void VidletSockets::ClearWake() {
  uint64_t lCount = 0;
  [[maybe_unused]] ssize_t lRead = read(mWake, &lCount, sizeof(lCount));
}

}  // namespace tbhardware
