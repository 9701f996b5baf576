/*
 * Receives frames from one interface through a memory ring shared with the kernel, which fills it
 * block by block. Open builds socket, filter, ring and mapping in that order; the reader then
 * waits in WaitReady for the block at mNext. OpenLike, StopIntake and Swap let an owner set up a
 * second ring with the same settings, stop the first and exchange the two. No lock is taken here,
 * so callers must keep Close and Swap apart from a running reader.
 */
#include "TbPacketRing.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include <utility>

#include "TbPacketFilter.h"
#include "TbRingMapping.h"

namespace {
constexpr unsigned kFrameSize = 2048;  // the kernel's unit for the ring's frame count only
}  // namespace

TbPacketRing::~TbPacketRing() { Close(); }

bool TbPacketRing::Open(int aInterfaceIndex, std::uint16_t aProtocol, const std::vector<sock_filter>& aFilter,
                        std::size_t aBlockSize, unsigned aBlockCount, unsigned aRetireMs) {
  Close();
  // Protocol 0 until bound: no frame is queued before the filter and the ring are in place.
  int lSocket = socket(AF_PACKET, SOCK_RAW | SOCK_CLOEXEC, 0);
  if (lSocket < 0) return false;
  auto lFail = [&]() { return tbwire::CloseKeepingErrno(lSocket); };
  int lVersion = TPACKET_V3;
  // The version must be chosen before the ring is requested, since it decides how the kernel reads
  // the request and lays out the blocks.
  if (setsockopt(lSocket, SOL_PACKET, PACKET_VERSION, &lVersion, sizeof(lVersion)) != 0) return lFail();
  if (!aFilter.empty()) {
    sock_fprog lProgram{static_cast<unsigned short>(aFilter.size()), const_cast<sock_filter*>(aFilter.data())};
    if (setsockopt(lSocket, SOL_SOCKET, SO_ATTACH_FILTER, &lProgram, sizeof(lProgram)) != 0) return lFail();
  }
  // Older kernels lack it; the ring then leaves outgoing frames out by their type.
  int lOn = 1;
  setsockopt(lSocket, SOL_PACKET, PACKET_IGNORE_OUTGOING, &lOn, sizeof(lOn));
  tpacket_req3 lRequest{};
  lRequest.tp_block_size = static_cast<unsigned>(aBlockSize);
  lRequest.tp_block_nr = aBlockCount;
  lRequest.tp_frame_size = kFrameSize;
  // The kernel refuses a frame count that does not match the blocks exactly: 64 blocks of 1 MiB
  // need 512 * 64 = 32768.
  lRequest.tp_frame_nr = static_cast<unsigned>(aBlockSize / kFrameSize * aBlockCount);
  lRequest.tp_retire_blk_tov = aRetireMs;
  if (setsockopt(lSocket, SOL_PACKET, PACKET_RX_RING, &lRequest, sizeof(lRequest)) != 0) return lFail();
  const std::size_t lMapSize = aBlockSize * aBlockCount;
  std::uint8_t* lMap = tbwire::MapAndBind(lSocket, lMapSize, aProtocol, aInterfaceIndex);
  // MapAndBind has already closed the socket on failure; calling lFail here would close the
  // descriptor twice.
  if (lMap == nullptr) return false;
  mSocket = lSocket;
  mMap = lMap;
  mMapSize = lMapSize;
  mBlockSize = aBlockSize;
  mCount = aBlockCount;
  mNext = 0;
  mResumeIndex = 0;
  mResumeOffset = 0;
  mInterface = aInterfaceIndex;
  mProtocol = aProtocol;
  mFilter = aFilter;
  mRetireMs = aRetireMs;
  return true;
}

// Copies the settings, not the frames. It needs this ring open and closes whatever aOther held
// before.
bool TbPacketRing::OpenLike(TbPacketRing& aOther, unsigned aRetireMs) const {
  if (mMap == nullptr) return false;
  return aOther.Open(mInterface, mProtocol, mFilter, mBlockSize, mCount, aRetireMs);
}

// Replaces the filter with one that rejects everything; frames already in the ring stay there to
// be read.
bool TbPacketRing::StopIntake() {
  if (mSocket < 0) return false;
  const std::vector<sock_filter> lDrop = TbDropAllFilter();
  sock_fprog lProgram{static_cast<unsigned short>(lDrop.size()), const_cast<sock_filter*>(lDrop.data())};
  return setsockopt(mSocket, SOL_SOCKET, SO_ATTACH_FILTER, &lProgram, sizeof(lProgram)) == 0;
}

void TbPacketRing::Swap(TbPacketRing& aOther) {
  std::swap(mSocket, aOther.mSocket);
  std::swap(mMap, aOther.mMap);
  std::swap(mMapSize, aOther.mMapSize);
  std::swap(mBlockSize, aOther.mBlockSize);
  std::swap(mCount, aOther.mCount);
  std::swap(mNext, aOther.mNext);
  std::swap(mResumeIndex, aOther.mResumeIndex);
  std::swap(mResumeOffset, aOther.mResumeOffset);
  std::swap(mVisitedAt, aOther.mVisitedAt);
  std::swap(mInterface, aOther.mInterface);
  std::swap(mProtocol, aOther.mProtocol);
  std::swap(mFilter, aOther.mFilter);
  std::swap(mRetireMs, aOther.mRetireMs);
}

void TbPacketRing::Close() {
  if (mMap != nullptr) munmap(mMap, mMapSize);
  if (mSocket >= 0) close(mSocket);
  mMap = nullptr;
  mSocket = -1;
}

// A ready block is reported before aWake is looked at; after a poll, aWake comes first. A negative
// aWake is left out of the poll.
TbPacketRing::Wait TbPacketRing::WaitReady(int aWake, int aTimeoutMs) {
  if (mMap == nullptr) return Wait::Failed;
  if (IsReady(mNext)) return Wait::Ready;
  pollfd lWaits[2] = {{mSocket, POLLIN, 0}, {aWake, POLLIN, 0}};
  const int lReady = poll(lWaits, aWake >= 0 ? 2 : 1, aTimeoutMs);
  // Timeout also covers a signal, and a poll that ended with the block still not ready, so it
  // means "nothing yet", not that aTimeoutMs has passed.
  if (lReady < 0) return errno == EINTR ? Wait::Timeout : Wait::Failed;
  if (aWake >= 0 && lWaits[1].revents != 0) return Wait::Woken;
  if ((lWaits[0].revents & POLLNVAL) != 0) return Wait::Failed;
  return IsReady(mNext) ? Wait::Ready : Wait::Timeout;
}

// The kernel clears its counters on each read, so this gives the drops since the previous call.
// Zero may also mean a closed ring or a failed query.
std::uint64_t TbPacketRing::TakeDrops() {
  tpacket_stats_v3 lStats{};
  socklen_t lLength = sizeof(lStats);
  if (mSocket < 0 || getsockopt(mSocket, SOL_PACKET, PACKET_STATISTICS, &lStats, &lLength) != 0) return 0;
  return lStats.tp_drops;
}
