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

TbPacketSocketPort::~TbPacketSocketPort() { Close(); }

bool TbPacketSocketPort::Open(const std::string& aInterface) {
  Close();
  unsigned lIndex = if_nametoindex(aInterface.c_str());
  if (lIndex == 0) return false;
  int lSocket = socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, htons(ETH_P_ALL));
  if (lSocket < 0) return false;
  sockaddr_ll lAddress{};
  lAddress.sll_family = AF_PACKET;
  lAddress.sll_protocol = htons(ETH_P_ALL);
  lAddress.sll_ifindex = static_cast<int>(lIndex);
  if (bind(lSocket, reinterpret_cast<sockaddr*>(&lAddress), sizeof(lAddress)) != 0 ||
      pipe2(mWake, O_CLOEXEC) != 0) {
    int lError = errno;
    close(lSocket);
    errno = lError;
    return false;
  }
  // A simulated adapter has its own station address and receive filter: take everything.
  packet_mreq lMembership{};
  lMembership.mr_ifindex = static_cast<int>(lIndex);
  lMembership.mr_type = PACKET_MR_PROMISC;
  setsockopt(lSocket, SOL_PACKET, PACKET_ADD_MEMBERSHIP, &lMembership, sizeof(lMembership));
  int lBuffer = 4 << 20;
  setsockopt(lSocket, SOL_SOCKET, SO_RCVBUF, &lBuffer, sizeof(lBuffer));
  mSocket = lSocket;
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
  for (int* lFd : {&mSocket, &mWake[0], &mWake[1]}) {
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
  std::vector<std::uint8_t> lBuffer(65536);
  pollfd lWaits[2] = {{mSocket, POLLIN, 0}, {mWake[0], POLLIN, 0}};
  for (;;) {
    if (poll(lWaits, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (lWaits[1].revents != 0) return;
    if ((lWaits[0].revents & (POLLERR | POLLNVAL)) != 0) return;
    sockaddr_ll lFrom{};
    socklen_t lFromLength = sizeof(lFrom);
    ssize_t lLength = recvfrom(mSocket, lBuffer.data(), lBuffer.size(), MSG_DONTWAIT,
                               reinterpret_cast<sockaddr*>(&lFrom), &lFromLength);
    if (lLength < 0) continue;
    if (lFrom.sll_pkttype == PACKET_OUTGOING) continue;
    if (static_cast<std::size_t>(lLength) < MIN_FRAME) continue;
    ++mReceived;
    std::lock_guard<std::mutex> lHold(mReceiverLock);
    if (mReceiver) mReceiver(lBuffer.data(), static_cast<std::size_t>(lLength));
  }
}
