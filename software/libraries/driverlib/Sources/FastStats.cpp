/*
 * Holds a unit's event counters in a diagnostic memory block, laid out as tag, unit name and then
 * 32-bit counters. ForUnit hands out one shared block per unit name, and increments and reads are
 * atomic, so they need no lock.
 */
#include "FastStats.h"

#include "DiagnosticName.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "KernelInterlocked.h"

FastStats::FastStats(const char* aUnitName, ULONG aCounterCount)
    : mMemory(TAG, aUnitName, COUNTERS_OFFSET + 4 * static_cast<std::size_t>(aCounterCount)),
      mCount(aCounterCount) {
  UCHAR* lBlock = mMemory.GetBytes();
  std::memcpy(lBlock, TAG, std::strlen(TAG) + 1);
  TbCopyDiagnosticName(lBlock + TAG_SIZE, NAME_SIZE, aUnitName);
}

FastStats& FastStats::ForUnit(const char* aUnitName, ULONG aCounterCount) {
  static std::mutex sLock;
  static std::map<std::string, std::unique_ptr<FastStats>> sBlocks;
  std::lock_guard<std::mutex> lGuard(sLock);
  std::unique_ptr<FastStats>& lBlock = sBlocks[aUnitName];
  // The count matters only on the first call for a name; later calls get the existing block
  // whatever they ask for.
  if (!lBlock) lBlock = std::make_unique<FastStats>(aUnitName, aCounterCount);
  return *lBlock;
}

ULONG* FastStats::Counter(ULONG aIndex) const {
  return reinterpret_cast<ULONG*>(mMemory.GetBytes() + COUNTERS_OFFSET) + aIndex;
}

void FastStats::Increment(ULONG aIndex) {
  // An index out of range is ignored here and reads as 0 in Get.
  if (aIndex < mCount) InterlockedIncrement(Counter(aIndex));
}

// Read while the receivers count on other processors: an atomic load, as the increments are.
ULONG FastStats::Get(ULONG aIndex) const {
  return aIndex < mCount ? __atomic_load_n(Counter(aIndex), __ATOMIC_RELAXED) : 0;
}
