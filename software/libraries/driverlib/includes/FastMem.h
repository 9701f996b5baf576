// The selectable copy routine of the receive path. The processor is tested once; the
// settings choose among the ordinary copy, a 64-byte block copy with 64-bit moves (the MMX
// form) and an SSE2 copy that prefetches a block of 128-byte lines into the cache and writes
// it with non-temporal stores (needs 16-byte aligned source and destination; other calls
// take the ordinary copy). The chosen routine sits in one global pointer.
#pragma once

#include <cstddef>
#include <cstring>

#include "Win32Types.h"

using TbCopyRoutine = void (*)(void* aDestination, const void* aSource, std::size_t aCount);

// The routine the direct copier calls for every packet payload.
extern TbCopyRoutine gFastMemCopy;

class CFastMem {
 public:
  enum class Routine { Plain, Mmx, Sse };

  // aBlockSizeCode 1: 64 lines, 2: 128 lines, any other: 32 lines; aPrefetchCode clamped to 7.
  static void EnableSSE(bool aEnable, ULONG aBlockSizeCode, ULONG aPrefetchCode);
  static void EnableMMX(bool aEnable);

  static Routine GetRoutine();
  static ULONG GetSseBlockLines();
  static ULONG GetSsePrefetchLines();

  static bool HasMMX();
  static bool HasSSE();
  // Tests: pretend a processor with (or without) these features; re-selects the routine.
  static void SetProcessorFeatures(bool aMmx, bool aSse);

  static void PlainCopy(void* aDestination, const void* aSource, std::size_t aCount);
  static void MmxCopy(void* aDestination, const void* aSource, std::size_t aCount);
  static void SseCopy(void* aDestination, const void* aSource, std::size_t aCount);
};

inline void TbFastCopy(void* aDestination, const void* aSource, std::size_t aCount) {
  // The ordinary copy without the indirect call: the common case, once per packet.
  if (gFastMemCopy == &CFastMem::PlainCopy) {
    std::memcpy(aDestination, aSource, aCount);
  } else {
    gFastMemCopy(aDestination, aSource, aCount);
  }
}
