#include "TbPacketSocketPort.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <poll.h>
#include <sys/epoll.h>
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
  // Blocks handed over after a millisecond at the latest: a frame the adapter must answer
  // (ARP, ping, discovery) waits no longer than that, while a stream wakes the reader once a
  // block. Many small blocks: at low rates each holds a millisecond, and the reader may
  // still stall for half a second before the ring drops.
  if (!mRing.Open(static_cast<int>(lIndex), ETH_P_ALL, {}, PORT_BLOCK_SIZE, PORT_BLOCK_COUNT, PORT_RETIRE_MS)) {
    return false;
  }
  if (!mTxRing.Open(static_cast<int>(lIndex), MAX_FRAME)) {
    const int lError = errno;
    mRing.Close();
    errno = lError;
    return false;
  }
  // The receive thread wakes for the link's notifications and for the stop.
  if (!mLink.Open(static_cast<int>(lIndex)) || pipe2(mWake, O_CLOEXEC) != 0 ||
      (mWakes = epoll_create1(EPOLL_CLOEXEC)) < 0 || !Watch(mWake[0]) || !Watch(mLink.Descriptor())) {
    const int lError = errno;
    CloseAll();
    errno = lError;
    return false;
  }
  // A simulated adapter has its own station address and receive filter: take everything.
  packet_mreq lMembership{};
  lMembership.mr_ifindex = static_cast<int>(lIndex);
  lMembership.mr_type = PACKET_MR_PROMISC;
  setsockopt(mRing.Descriptor(), SOL_PACKET, PACKET_ADD_MEMBERSHIP, &lMembership, sizeof(lMembership));
  TbSetSendBuffer(mTxRing.Descriptor(), 4 << 20);
  mSocket = mRing.Descriptor();
  mInterfaceIndex = static_cast<int>(lIndex);
  mThread = std::thread([this] { ReceiveLoop(); });
  return true;
}

void TbPacketSocketPort::Close() {
  if (mThread.joinable()) {
    mStopping.store(true);
    char lByte = 1;
    ssize_t lIgnored = write(mWake[1], &lByte, 1);
    (void)lIgnored;
    mThread.join();
  }
  CloseAll();
  mStopping.store(false);
}

void TbPacketSocketPort::CloseAll() {
  mRing.Close();
  mTxRing.Close();
  mLink.Close();
  mSocket = -1;
  for (int* lFd : {&mWake[0], &mWake[1], &mWakes}) {
    if (*lFd >= 0) close(*lFd);
    *lFd = -1;
  }
}

bool TbPacketSocketPort::Watch(int aDescriptor) {
  epoll_event lEvent{};
  lEvent.events = EPOLLIN;
  lEvent.data.fd = aDescriptor;
  return epoll_ctl(mWakes, EPOLL_CTL_ADD, aDescriptor, &lEvent) == 0;
}

bool TbPacketSocketPort::Transmit(const std::uint8_t* aFrame, std::size_t aLength) {
  if (mSocket < 0 || aFrame == nullptr || aLength < MIN_FRAME || aLength > MAX_FRAME) return false;
  return mTxRing.Send(aFrame, aLength);
}

bool TbPacketSocketPort::IsLinkUp() const { return mSocket >= 0 && mLink.IsUp(); }

void TbPacketSocketPort::SetReceiver(Receiver aReceiver) {
  std::lock_guard<std::mutex> lHold(mReceiverLock);
  mReceiver = std::move(aReceiver);
}

void TbPacketSocketPort::SetBatchEnd(BatchEnd aBatchEnd) {
  std::lock_guard<std::mutex> lHold(mReceiverLock);
  mBatchEnd = std::move(aBatchEnd);
}

void TbPacketSocketPort::ReceiveLoop() {
  for (;;) {
    const TbPacketRing::Wait lWait = mRing.WaitReady(mWakes, -1);
    if (lWait == TbPacketRing::Wait::Failed || mStopping.load()) return;
    if (lWait == TbPacketRing::Wait::Woken) {
      mLink.Update();
      continue;
    }
    std::lock_guard<std::mutex> lHold(mReceiverLock);
    bool lDelivered = false;
    mRing.Drain([this, &lDelivered](const std::uint8_t* aFrame, std::size_t aLength) {
      if (aLength < MIN_FRAME || aLength > MAX_FRAME) return;
      ++mReceived;
      if (mReceiver) {
        mReceiver(aFrame, aLength);
        lDelivered = true;
      }
    });
    if (lDelivered && mBatchEnd) mBatchEnd();
  }
}
