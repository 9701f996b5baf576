// The engine's private data.
#pragma once

#include <atomic>
#include <mutex>
#include <vector>

#include "TbEngine.h"
#include "TbGate.h"

// One of the two spaces: little-endian bytes kept as 32-bit words, each read and written
// atomically, so the application's threads and the engine thread may use it at once.
template <ULONG tSize>
class TbEngineSpace {
 public:
  // 32-bit accesses serve addresses up to tSize - 5, 16-bit up to tSize - 3: the last word of
  // the space is never reached by a 32-bit access, nor its last two bytes by a 16-bit one.
  static constexpr ULONG LAST_32 = tSize - 5;
  static constexpr ULONG LAST_16 = tSize - 3;

  ULONG Read32(ULONG aAddress) const {
    if (aAddress > LAST_32) return 0;
    return mWords[aAddress / 4].load(std::memory_order_relaxed);
  }
  void Write32(ULONG aAddress, ULONG aValue) {
    if (aAddress > LAST_32) return;
    mWords[aAddress / 4].store(aValue, std::memory_order_relaxed);
  }
  USHORT Read16(ULONG aAddress) const {
    if (aAddress > LAST_16) return 0;
    ULONG lWord = mWords[aAddress / 4].load(std::memory_order_relaxed);
    return static_cast<USHORT>(lWord >> Shift(aAddress));
  }
  void Write16(ULONG aAddress, USHORT aValue) {
    if (aAddress > LAST_16) return;
    std::atomic<ULONG>& lWord = mWords[aAddress / 4];
    ULONG lShift = Shift(aAddress);
    ULONG lOld = lWord.load(std::memory_order_relaxed);
    ULONG lNew;
    do {
      lNew = (lOld & ~(0xFFFFu << lShift)) | (static_cast<ULONG>(aValue) << lShift);
    } while (!lWord.compare_exchange_weak(lOld, lNew, std::memory_order_relaxed));
  }

 private:
  // The 16-bit word at an address rounded down to 2 is the low or high half of its 32-bit word.
  static ULONG Shift(ULONG aAddress) { return (aAddress & 2) ? 16 : 0; }

  std::atomic<ULONG> mWords[tSize / 4] = {};
};

struct TbEngineData {
  std::atomic<bool> mConnected{false};
  std::atomic<ULONG> mBlockID{0};
  std::atomic<ULONG> mMaximumBandwidth{TbEngine::MAXIMUM_BANDWIDTH};
  std::atomic<UCHAR> mModuleID{255};
  std::atomic<UCHAR> mSubID{0};
  std::atomic<UCHAR> mVersionMajor{2};
  std::atomic<UCHAR> mVersionMinor{1};
  TbEngineSpace<TbEngine::CONFIG_SIZE> mConfig;
  TbEngineSpace<TbEngine::REGISTER_SIZE> mRegisters;
  // Connected extensions, each once, ordered by address.
  std::vector<TbEngineExtension*> mExtensions;
  TbGate mExtensionGate;
  // The control guard: the controlling host, the listed hosts, the dropped writes and triggers.
  std::atomic<bool> mControlGuard{false};
  std::atomic<ULONG> mControlHost{0};
  std::mutex mControlHostsLock;
  std::vector<ULONG> mControlHosts;
  std::atomic<ULONG> mDroppedCommands{0};
  // The receive buffer and the answer buffer of the engine thread: nothing is allocated per
  // packet.
  UCHAR mReceive[TbEngine::RECEIVE_BUFFER_SIZE] = {};
  UCHAR mAnswer[Hdr_Command::SIZE + TB_CMD_READ_MAX_VALUES] = {};
};

// Visits the connected extensions in the set's order with the set's lock held; stops at the
// first visit that returns true and returns whether one did. A hook may change the set: the
// walk goes on by position and never reads past its end.
template <typename tVisit>
bool TbVisitExtensions(TbEngineData& aData, tVisit aVisit) {
  TbGateLock lLock(aData.mExtensionGate);
  for (std::size_t lIndex = 0; lIndex < aData.mExtensions.size(); ++lIndex) {
    if (aVisit(*aData.mExtensions[lIndex])) return true;
  }
  return false;
}
