// A receive ring shared with the kernel (AF_PACKET): the kernel writes frames into mapped
// memory and reading them costs no system call; a wait is needed only when the ring is empty.
// A classic BPF program chosen at opening keeps other traffic out of the ring. Frames the
// host sends itself are never taken (on loopback the socket would see each packet once per
// direction). Needs CAP_NET_RAW.
//
// The blocks layout (TPACKET_V3): the kernel hands a block over when it is full or its retire
// time has passed, so one wake-up brings every frame of a block; a block handed over by its
// time holds what came in that time only, so the ring's blocks, not its bytes, bound how long
// a reader may stall at low rates (by default 16 blocks of 4 ms, 64 ms, about what the 32 MiB
// last at 500 MB/s); a short retire time keeps a lone frame from waiting (the AF_PACKET port's
// blocks go after a millisecond). Each block costs its reader a wake-up: 2 MiB blocks wake it
// half as often as 1 MiB ones above 512 MB/s, and go by their time below 512 MB/s where 1 MiB
// ones fill up (at 350 MB/s with 8128-byte packets the receiver then spends a sixth less);
// below 256 MB/s blocks of either size go by their time.
#pragma once

#include <linux/filter.h>
#include <linux/if_packet.h>

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

class TbPacketRing {
 public:
  static constexpr std::size_t DEFAULT_BLOCK_SIZE = 2 * 1024 * 1024;
  static constexpr unsigned DEFAULT_BLOCK_COUNT = 16;
  static constexpr unsigned DEFAULT_RETIRE_MS = 4;

  TbPacketRing() = default;
  ~TbPacketRing();
  TbPacketRing(const TbPacketRing&) = delete;
  TbPacketRing& operator=(const TbPacketRing&) = delete;

  // A ring on interface aInterfaceIndex (0: every interface) for EtherType aProtocol
  // (ETH_P_ALL: all), with aFilter applied before any frame is queued (empty: all frames).
  // False with errno kept on failure (EPERM without the right).
  bool Open(int aInterfaceIndex, std::uint16_t aProtocol, const std::vector<sock_filter>& aFilter,
            std::size_t aBlockSize = DEFAULT_BLOCK_SIZE, unsigned aBlockCount = DEFAULT_BLOCK_COUNT,
            unsigned aRetireMs = DEFAULT_RETIRE_MS);
  void Close();
  bool IsOpen() const { return mSocket >= 0; }
  int Descriptor() const { return mSocket; }
  unsigned GetRetireMs() const { return mRetireMs; }

  // Opens aOther as this ring was opened, with the retire time aRetireMs: a ring whose blocks go
  // after another time, taking the same stream from then on.
  bool OpenLike(TbPacketRing& aOther, unsigned aRetireMs) const;
  // No frame is queued any more (what the ring holds stays to be read; the block being filled
  // goes by its retire time).
  bool StopIntake();
  void Swap(TbPacketRing& aOther);

  enum class Wait { Ready, Timeout, Woken, Failed };
  // Waits until a block is ready, aWake (-1: none) is readable or aTimeoutMs (-1: no limit)
  // has passed.
  Wait WaitReady(int aWake, int aTimeoutMs);

  // Hands every frame ready now to aVisit(frame, length) and gives each block back once its
  // frames were visited. The frame (from its Ethernet header) is valid during the call.
  // Returns the frames handed over. A visitor that returns bool may answer false to stop at
  // that frame: it stays in the ring, its block held, and the next Drain starts with it (the
  // ring counts as ready meanwhile).
  template <class Visit>
  std::size_t Drain(Visit&& aVisit);
  // While a visitor runs: when the kernel took its frame (ns of the system's real-time clock).
  std::uint64_t VisitedAtNs() const { return mVisitedAt; }

  // Frames the kernel dropped because the ring was full, since the last call.
  std::uint64_t TakeDrops();

 private:
  tpacket_block_desc* Block(unsigned aIndex) const {
    return reinterpret_cast<tpacket_block_desc*>(mMap + static_cast<std::size_t>(aIndex) * mBlockSize);
  }
  bool IsReady(unsigned aIndex) const {
    return (__atomic_load_n(&Block(aIndex)->hdr.bh1.block_status, __ATOMIC_ACQUIRE) & TP_STATUS_USER) != 0;
  }
  template <class Visit>
  std::size_t DrainBlocks(Visit& aVisit);

  // How far ahead of the frame being read the block's lines are fetched: two or three
  // 1500-byte frames (farther fetched no better in the stream benchmark).
  static constexpr std::ptrdiff_t PREFETCH_AHEAD = 4096;
  static constexpr std::ptrdiff_t CACHE_LINE = 64;

  int mSocket = -1;
  std::uint8_t* mMap = nullptr;
  std::size_t mMapSize = 0;
  std::size_t mBlockSize = 0;
  unsigned mCount = 0;  // blocks
  unsigned mNext = 0;   // the block to read next
  // Where a stopped drain left block mNext: the frame's index and offset (0, 0: its start).
  std::uint32_t mResumeIndex = 0;
  std::size_t mResumeOffset = 0;
  std::uint64_t mVisitedAt = 0;
  // How it was opened, for OpenLike.
  int mInterface = 0;
  std::uint16_t mProtocol = 0;
  std::vector<sock_filter> mFilter;
  unsigned mRetireMs = 0;
};

template <class Visit>
std::size_t TbPacketRing::Drain(Visit&& aVisit) {
  if (mMap == nullptr) return 0;
  return DrainBlocks(aVisit);
}

template <class Visit>
std::size_t TbPacketRing::DrainBlocks(Visit& aVisit) {
  std::size_t lCount = 0;
  while (IsReady(mNext)) {
    tpacket_block_desc* lBlock = Block(mNext);
    const std::uint8_t* lEnd = reinterpret_cast<const std::uint8_t*>(lBlock) + mBlockSize;
    const std::uint8_t* lAt = reinterpret_cast<const std::uint8_t*>(lBlock) +
                              (mResumeOffset != 0 ? mResumeOffset : lBlock->hdr.bh1.offset_to_first_pkt);
    const std::uint8_t* lFetched = lAt;
    for (std::uint32_t i = mResumeIndex; i < lBlock->hdr.bh1.num_pkts; ++i) {
      const auto* lHeader = reinterpret_cast<const tpacket3_hdr*>(lAt);
      // The kernel wrote the block from another core: its lines are asked for ahead of the
      // reader, so that small frames do not each wait for their first lines.
      const std::uint8_t* lAhead = lEnd - lAt > PREFETCH_AHEAD ? lAt + PREFETCH_AHEAD : lEnd;
      for (; lFetched < lAhead; lFetched += CACHE_LINE) __builtin_prefetch(lFetched);
      const auto* lLink = reinterpret_cast<const sockaddr_ll*>(lAt + TPACKET_ALIGN(sizeof(tpacket3_hdr)));
      const std::uint8_t* lFrame = lAt + lHeader->tp_mac;
      // Our own frames, where the kernel cannot leave them out; whole frames only (one longer
      // than a block was cut), nothing reaching past the block.
      if (lLink->sll_pkttype != PACKET_OUTGOING && lHeader->tp_snaplen == lHeader->tp_len &&
          lFrame + lHeader->tp_snaplen <= lEnd) {
        mVisitedAt = static_cast<std::uint64_t>(lHeader->tp_sec) * 1000000000u + lHeader->tp_nsec;
        if constexpr (std::is_same_v<decltype(aVisit(lFrame, std::size_t{0})), bool>) {
          if (!aVisit(lFrame, static_cast<std::size_t>(lHeader->tp_snaplen))) {
            mResumeIndex = i;
            mResumeOffset = static_cast<std::size_t>(lAt - reinterpret_cast<const std::uint8_t*>(lBlock));
            return lCount;
          }
        } else {
          aVisit(lFrame, static_cast<std::size_t>(lHeader->tp_snaplen));
        }
        ++lCount;
      }
      if (lHeader->tp_next_offset == 0) break;
      lAt += lHeader->tp_next_offset;
    }
    mResumeIndex = 0;
    mResumeOffset = 0;
    __atomic_store_n(&lBlock->hdr.bh1.block_status, TP_STATUS_KERNEL, __ATOMIC_RELEASE);
    mNext = (mNext + 1) % mCount;
  }
  return lCount;
}
