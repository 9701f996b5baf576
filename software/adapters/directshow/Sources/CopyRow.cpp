/*
 * Copies image rows with stores that bypass the cache, in the given row order or reversed.
 * FlipCopy and StraightCopy hand each row to CopyRow with the smaller of the two strides as its
 * length, so the padding of a longer destination row keeps its old bytes. Source and destination
 * must not overlap.
 */
#include <emmintrin.h>

#include <cstring>

#include "GrabEngine.h"

void CopyRow(void* aDestination, const void* aSource, ULONG aSize) {
  auto* lTo = static_cast<UCHAR*>(aDestination);
  const auto* lFrom = static_cast<const UCHAR*>(aSource);
  if (aSize < 64) {
    std::memcpy(lTo, lFrom, aSize);
    return;
  }
  // Rows of a frame are written once and read by the next filter: bypass the cache. A store
  // that is not aligned to 16 bytes goes as 8-byte words.
  ULONG lBlocks = aSize / 64;
  // _mm_stream_si128 faults on an address that is not a multiple of 16. Steps of 64 keep this one
  // answer valid for the whole row.
  const bool lAligned = (reinterpret_cast<std::uintptr_t>(lTo) & 15u) == 0;
  for (; lBlocks > 0; --lBlocks, lTo += 64, lFrom += 64) {
    if (lAligned) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lFrom));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lFrom + 16));
      const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lFrom + 32));
      const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lFrom + 48));
      _mm_stream_si128(reinterpret_cast<__m128i*>(lTo), a);
      _mm_stream_si128(reinterpret_cast<__m128i*>(lTo + 16), b);
      _mm_stream_si128(reinterpret_cast<__m128i*>(lTo + 32), c);
      _mm_stream_si128(reinterpret_cast<__m128i*>(lTo + 48), d);
    } else {
      for (int i = 0; i < 64; i += 8) {
        long long lWord;
        std::memcpy(&lWord, lFrom + i, 8);
        _mm_stream_si64(reinterpret_cast<long long*>(lTo + i), lWord);
      }
    }
  }
  // The rest after the blocks: 3000 bytes make 46 blocks, 2944 bytes, and leave 56.
  std::memcpy(lTo, lFrom, aSize % 64);
  // Streaming stores are weakly ordered; the fence puts them before any later store that tells
  // another thread the row is ready.
  _mm_sfence();
}

void FlipCopy(void* aDestination, const void* aSource, ULONG aWidth, ULONG aHeight, ULONG aSourceStride,
              ULONG aDestinationStride, INT aDepth) {
  (void)aWidth;
  (void)aDepth;
  // For an empty image aHeight - 1 would wrap to a huge row number.
  if (aHeight == 0) return;
  const ULONG lRow = aSourceStride < aDestinationStride ? aSourceStride : aDestinationStride;
  auto* lTo = static_cast<UCHAR*>(aDestination) + static_cast<std::size_t>(aDestinationStride) * (aHeight - 1);
  const auto* lFrom = static_cast<const UCHAR*>(aSource);
  for (ULONG r = 0; r < aHeight; ++r, lTo -= aDestinationStride, lFrom += aSourceStride) CopyRow(lTo, lFrom, lRow);
}

void StraightCopy(void* aDestination, const void* aSource, ULONG aHeight, ULONG aSourceStride, ULONG aDestinationStride) {
  const ULONG lRow = aSourceStride < aDestinationStride ? aSourceStride : aDestinationStride;
  auto* lTo = static_cast<UCHAR*>(aDestination);
  const auto* lFrom = static_cast<const UCHAR*>(aSource);
  for (ULONG r = 0; r < aHeight; ++r, lTo += aDestinationStride, lFrom += aSourceStride) CopyRow(lTo, lFrom, lRow);
}
