#include "TbPacketSocketPort.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "TbSocketBuffers.h"

TbPacketSocketPort::~TbPacketSocketPort() { Close(); }

bool TbPacketSocketPort::ReadInterfaceMac(const std::string& aInterface, std::array<std::uint8_t, 6>& aMac) {
  // Asked through a socket, not the interface folder, which shows another namespace's
  // interfaces to a thread that has entered a namespace of its own.
  const int lSocket = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (lSocket < 0) return false;
  ifreq lRequest{};
  std::strncpy(lRequest.ifr_name, aInterface.c_str(), IFNAMSIZ - 1);
  const bool lDone = aInterface.size() < IFNAMSIZ && ioctl(lSocket, SIOCGIFHWADDR, &lRequest) == 0;
  close(lSocket);
  if (!lDone) return false;
  std::memcpy(aMac.data(), lRequest.ifr_hwaddr.sa_data, aMac.size());
  return true;
}

bool TbPacketSocketPort::Open(const std::string& aInterface) {
  Close();
  unsigned lIndex = if_nametoindex(aInterface.c_str());
  if (lIndex == 0) return false;
  // Each frame handed over at once: the adapter behind the port answers ARP, pings and
  // discovery, which wait for it.
  if (!mRing.OpenFrames(static_cast<int>(lIndex), ETH_P_ALL, {}, MAX_FRAME)) return false;
  if (pipe2(mWake, O_CLOEXEC) != 0) {
    const int lError = errno;
    mRing.Close();
    errno = lError;
    return false;
  }
  // A simulated adapter has its own station address and receive filter: take everything.
  packet_mreq lMembership{};
  lMembership.mr_ifindex = static_cast<int>(lIndex);
  lMembership.mr_type = PACKET_MR_PROMISC;
  setsockopt(mRing.Descriptor(), SOL_PACKET, PACKET_ADD_MEMBERSHIP, &lMembership, sizeof(lMembership));
  TbSetSendBuffer(mRing.Descriptor(), 4 << 20);
  mSocket = mRing.Descriptor();
  mInterfaceIndex = static_cast<int>(lIndex);
  mInterface = aInterface;
  mThread = std::thread([this] { ReceiveLoop(); });
  return true;
}

void TbPacketSocketPort::Close() {
  if (mThread.joinable()) {
    char lByte = 1;
    ssize_t lIgnored = write(mWake[1], &lByte, 1);
    (void)lIgnored;
    mThread.join();
  }
  mRing.Close();
  mSocket = -1;
  for (int* lFd : {&mWake[0], &mWake[1]}) {
    if (*lFd >= 0) close(*lFd);
    *lFd = -1;
  }
}

bool TbPacketSocketPort::Transmit(const std::uint8_t* aFrame, std::size_t aLength) {
  if (mSocket < 0 || aFrame == nullptr || aLength < MIN_FRAME || aLength > MAX_FRAME) return false;
  return send(mSocket, aFrame, aLength, 0) == static_cast<ssize_t>(aLength);
}

bool TbPacketSocketPort::IsLinkUp() const {
  if (mSocket < 0) return false;
  ifreq lRequest{};
  std::strncpy(lRequest.ifr_name, mInterface.c_str(), IFNAMSIZ - 1);
  if (ioctl(mSocket, SIOCGIFFLAGS, &lRequest) != 0) return false;
  return (lRequest.ifr_flags & IFF_UP) != 0 && (lRequest.ifr_flags & IFF_RUNNING) != 0;
}

void TbPacketSocketPort::SetReceiver(Receiver aReceiver) {
  std::lock_guard<std::mutex> lHold(mReceiverLock);
  mReceiver = std::move(aReceiver);
}

void TbPacketSocketPort::ReceiveLoop() {
  for (;;) {
    const TbPacketRing::Wait lWait = mRing.WaitReady(mWake[0], -1);
    if (lWait == TbPacketRing::Wait::Woken || lWait == TbPacketRing::Wait::Failed) return;
    std::lock_guard<std::mutex> lHold(mReceiverLock);
    mRing.Drain([this](const std::uint8_t* aFrame, std::size_t aLength) {
      if (aLength < MIN_FRAME) return;
      ++mReceived;
      if (mReceiver) mReceiver(aFrame, aLength);
    });
  }
}
