/*
 * Offers three memory copy routines and points gFastMemCopy at the one to use. The processor
 * features and the caller's choices live in one shared state; EnableSSE, EnableMMX and
 * SetProcessorFeatures change it and then call Select, which updates the pointer. SseCopy works
 * through the source in blocks, first reading a block into the cache and then writing it out with
 * streaming stores.
 */
#include "FastMem.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <emmintrin.h>
#define TB_HAVE_SSE2_CODE 1
#else
#define TB_HAVE_SSE2_CODE 0
#endif

namespace {

constexpr std::size_t kLine = 128;

struct FastMemState {
  bool mHasMmx;
  bool mHasSse;
  bool mMmxOn = false;
  bool mSseOn = false;
  ULONG mBlockLines = 32;
  ULONG mPrefetchLines = 1;
};

bool DetectMmx() {
#if TB_HAVE_SSE2_CODE
  return __builtin_cpu_supports("mmx");
#else
  return false;
#endif
}

bool DetectSse() {
#if TB_HAVE_SSE2_CODE
  // The SSE2 instructions the copy uses; the kernel saves the vector state for user code.
  return __builtin_cpu_supports("sse2");
#else
  return false;
#endif
}

FastMemState& State() {
  // Built on first use, so detection runs once and doesn't depend on the order of static
  // initializers.
  static FastMemState sState{DetectMmx(), DetectSse()};
  return sState;
}

void Select() {
  FastMemState& lState = State();
  // SSE wins when both are on; switching it off falls back to MMX if that is still enabled.
  if (lState.mSseOn) {
    gFastMemCopy = CFastMem::SseCopy;
  } else if (lState.mMmxOn) {
    gFastMemCopy = CFastMem::MmxCopy;
  } else {
    gFastMemCopy = CFastMem::PlainCopy;
  }
}

}  // namespace

TbCopyRoutine gFastMemCopy = CFastMem::PlainCopy;

void CFastMem::EnableSSE(bool aEnable, ULONG aBlockSizeCode, ULONG aPrefetchCode) {
  FastMemState& lState = State();
  // A request for a feature the processor lacks leaves it off without an error.
  lState.mSseOn = aEnable && lState.mHasSse;
  // Counted in 128-byte lines: code 1 gives 8 KiB blocks, code 2 gives 16 KiB, and other codes
  // give 4 KiB.
  lState.mBlockLines = aBlockSizeCode == 1 ? 64 : aBlockSizeCode == 2 ? 128 : 32;
  // Codes 0 to 7 give 1 to 8 lines. Clamping before the addition keeps a huge code from wrapping
  // to 0.
  lState.mPrefetchLines = std::min<ULONG>(aPrefetchCode, 7) + 1;
  Select();
}

void CFastMem::EnableMMX(bool aEnable) {
  FastMemState& lState = State();
  lState.mMmxOn = aEnable && lState.mHasMmx;
  Select();
}

CFastMem::Routine CFastMem::GetRoutine() {
  if (gFastMemCopy == SseCopy) return Routine::Sse;
  if (gFastMemCopy == MmxCopy) return Routine::Mmx;
  return Routine::Plain;
}

ULONG CFastMem::GetSseBlockLines() { return State().mBlockLines; }
ULONG CFastMem::GetSsePrefetchLines() { return State().mPrefetchLines; }
bool CFastMem::HasMMX() { return State().mHasMmx; }
bool CFastMem::HasSSE() { return State().mHasSse; }

void CFastMem::SetProcessorFeatures(bool aMmx, bool aSse) {
  FastMemState& lState = State();
  lState.mHasMmx = aMmx;
  lState.mHasSse = aSse;
  // Losing a feature switches its routine off, but gaining one switches nothing on until it is
  // enabled.
  lState.mMmxOn = lState.mMmxOn && aMmx;
  lState.mSseOn = lState.mSseOn && aSse;
  Select();
}

void CFastMem::PlainCopy(void* aDestination, const void* aSource, std::size_t aCount) {
  std::memcpy(aDestination, aSource, aCount);
}

void CFastMem::MmxCopy(void* aDestination, const void* aSource, std::size_t aCount) {
  auto* lTo = static_cast<unsigned char*>(aDestination);
  const auto* lFrom = static_cast<const unsigned char*>(aSource);
  // Whole 64-byte blocks first, then the tail: 200 bytes make 3 blocks and 8 single bytes.
  std::size_t lBlocks = aCount / 64;
  while (lBlocks > 0) {
    std::size_t lGroup = std::min<std::size_t>(lBlocks, 64);
    for (std::size_t b = 0; b < lGroup; ++b) {
      std::uint64_t lWords[8];
      std::memcpy(lWords, lFrom, 64);
      std::memcpy(lTo, lWords, 64);
      lTo += 64;
      lFrom += 64;
    }
    lBlocks -= lGroup;
  }
  for (std::size_t i = 0; i < aCount % 64; ++i) lTo[i] = lFrom[i];
}

void CFastMem::SseCopy(void* aDestination, const void* aSource, std::size_t aCount) {
#if TB_HAVE_SSE2_CODE
  auto lToAddress = reinterpret_cast<std::uintptr_t>(aDestination);
  auto lFromAddress = reinterpret_cast<std::uintptr_t>(aSource);
  // The aligned load and the streaming store both fault on addresses that aren't multiples of 16,
  // so one misaligned pointer sends the whole copy to memcpy.
  if (((lToAddress | lFromAddress) & 15) != 0) {
    std::memcpy(aDestination, aSource, aCount);
    return;
  }
  const FastMemState& lState = State();
  auto* lTo = static_cast<unsigned char*>(aDestination);
  const auto* lFrom = static_cast<const unsigned char*>(aSource);
  std::size_t lLines = aCount / kLine;
  while (lLines > 0) {
    std::size_t lBlock = std::min<std::size_t>(lLines, lState.mBlockLines);
    for (std::size_t p = 0; p < std::min<std::size_t>(lState.mPrefetchLines, lBlock); ++p) {
      _mm_prefetch(reinterpret_cast<const char*>(lFrom + p * kLine), _MM_HINT_NTA);
    }
    // Touch every line of the block so it sits in the cache before the stores begin.
    volatile int lTouch = 0;
    for (std::size_t l = 0; l < lBlock; ++l) {
      // Near the end this may name an address past the source; a prefetch is only a hint and
      // doesn't fault.
      _mm_prefetch(reinterpret_cast<const char*>(lFrom + (l + lState.mPrefetchLines) * kLine), _MM_HINT_NTA);
      // The volatile sum keeps the compiler from removing the reads.
      lTouch = lTouch + lFrom[l * kLine];
    }
    for (std::size_t l = 0; l < lBlock; ++l) {
      const auto* lIn = reinterpret_cast<const __m128i*>(lFrom + l * kLine);
      auto* lOut = reinterpret_cast<__m128i*>(lTo + l * kLine);
      // Eight 16-byte stores make up one 128-byte line.
      for (int w = 0; w < 8; ++w) _mm_stream_si128(lOut + w, _mm_load_si128(lIn + w));
    }
    lTo += lBlock * kLine;
    lFrom += lBlock * kLine;
    lLines -= lBlock;
  }
  // Streaming stores are weakly ordered; the fence makes them visible before any later store.
  _mm_sfence();
  // The remainder below one line: 300 bytes leave 44 after two lines.
  for (std::size_t i = 0; i < aCount % kLine; ++i) lTo[i] = lFrom[i];
#else
  std::memcpy(aDestination, aSource, aCount);
#endif
}
