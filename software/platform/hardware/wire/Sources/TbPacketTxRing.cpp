#include "TbPacketTxRing.h"

#include <arpa/inet.h>
#include <linux/if_packet.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "TbRingMapping.h"

namespace {

// Where the frame starts in its slot: the kernel reads it right after the aligned header.
constexpr std::size_t kDataOffset = TPACKET_ALIGN(sizeof(tpacket2_hdr));

std::uint32_t Status(const std::uint8_t* aSlot) {
  return __atomic_load_n(&reinterpret_cast<const tpacket2_hdr*>(aSlot)->tp_status, __ATOMIC_ACQUIRE);
}

// Time-stamp bits may come back with a free slot.
bool IsFree(std::uint32_t aStatus) {
  return (aStatus & (TP_STATUS_SEND_REQUEST | TP_STATUS_SENDING | TP_STATUS_WRONG_FORMAT)) == 0;
}

void SetStatus(std::uint8_t* aSlot, std::uint32_t aStatus) {
  __atomic_store_n(&reinterpret_cast<tpacket2_hdr*>(aSlot)->tp_status, aStatus, __ATOMIC_RELEASE);
}

}  // namespace

TbPacketTxRing::~TbPacketTxRing() { Close(); }

bool TbPacketTxRing::Open(int aInterfaceIndex, std::size_t aLargestFrame, unsigned aFrameCount) {
  Close();
  // Slots of whole pages, so that blocks (the kernel's unit) hold whole slots.
  const std::size_t lPage = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const std::size_t lSlot = (kDataOffset + aLargestFrame + lPage - 1) / lPage * lPage;
  int lSocket = socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, 0);
  if (lSocket < 0) return false;
  auto lFail = [&]() { return tbwire::CloseKeepingErrno(lSocket); };
  int lVersion = TPACKET_V2;
  if (setsockopt(lSocket, SOL_PACKET, PACKET_VERSION, &lVersion, sizeof(lVersion)) != 0) return lFail();
  tpacket_req lRequest{};
  lRequest.tp_block_size = static_cast<unsigned>(lSlot);
  lRequest.tp_block_nr = aFrameCount;
  lRequest.tp_frame_size = static_cast<unsigned>(lSlot);
  lRequest.tp_frame_nr = aFrameCount;
  if (setsockopt(lSocket, SOL_PACKET, PACKET_TX_RING, &lRequest, sizeof(lRequest)) != 0) return lFail();
  const std::size_t lMapSize = lSlot * aFrameCount;
  // Protocol 0: the socket sends through the interface and queues nothing it sees.
  std::uint8_t* lMap = tbwire::MapAndBind(lSocket, lMapSize, 0, aInterfaceIndex);
  if (lMap == nullptr) return false;
  mSocket = lSocket;
  mMap = lMap;
  mMapSize = lMapSize;
  mSlotSize = lSlot;
  mLargest = aLargestFrame;
  mCount = aFrameCount;
  mNext = 0;
  return true;
}

void TbPacketTxRing::Close() {
  std::lock_guard<std::mutex> lHold(mLock);
  if (mMap != nullptr) munmap(mMap, mMapSize);
  if (mSocket >= 0) close(mSocket);
  mMap = nullptr;
  mSocket = -1;
}

bool TbPacketTxRing::WaitForSlot(unsigned aIndex) {
  // A slot comes back once the interface has let go of its frame's pages. The socket cannot
  // tell when (it is writable whenever its buffer has room), so a full ring is looked at
  // again each millisecond.
  for (int lWaited = 0; !IsFree(Status(Slot(aIndex))); ++lWaited) {
    if (lWaited == FULL_WAIT_MS) return false;
    poll(nullptr, 0, 1);
  }
  return true;
}

bool TbPacketTxRing::Send(const std::uint8_t* aFrame, std::size_t aLength) {
  std::lock_guard<std::mutex> lHold(mLock);
  if (mMap == nullptr || aFrame == nullptr || aLength == 0 || aLength > mLargest) return false;
  std::uint8_t* lSlot = Slot(mNext);
  if (!WaitForSlot(mNext)) return false;
  std::memcpy(lSlot + kDataOffset, aFrame, aLength);
  auto* lHeader = reinterpret_cast<tpacket2_hdr*>(lSlot);
  lHeader->tp_len = static_cast<std::uint32_t>(aLength);
  SetStatus(lSlot, TP_STATUS_SEND_REQUEST);
  // Not waiting for the frame to leave: its slot is checked when it comes round again.
  if (send(mSocket, nullptr, 0, MSG_DONTWAIT) < 0 && (errno == EAGAIN || errno == ENOBUFS) &&
      (Status(lSlot) & TP_STATUS_SEND_REQUEST) != 0) {
    // The send buffer is full of frames still on their way: wait for room once, as a
    // blocking send would.
    pollfd lWait{mSocket, POLLOUT, 0};
    poll(&lWait, 1, FULL_WAIT_MS);
    send(mSocket, nullptr, 0, MSG_DONTWAIT);
  }
  const std::uint32_t lStatus = Status(lSlot);
  if ((lStatus & (TP_STATUS_SEND_REQUEST | TP_STATUS_WRONG_FORMAT)) != 0) {
    // Not taken (interface down, frame refused): the kernel still expects this slot next, so
    // the next frame goes into it.
    SetStatus(lSlot, TP_STATUS_AVAILABLE);
    return false;
  }
  mNext = (mNext + 1) % mCount;
  return true;
}
