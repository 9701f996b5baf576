/*
 * Computes a 16-bit check word bit by bit, low bit first, without a lookup table.
 */
#include "VidletPhotonfocusHeader.h"

#include <cstdint>

namespace tbhardware {

USHORT VidletPhotonfocusCheckWord(const UCHAR* aBytes, ULONG aSize) {
  uint32_t lCrc = ~0x0A260872u;
  for (ULONG lAt = 0; lAt < aSize; ++lAt) {
    lCrc ^= aBytes[lAt];
    for (int lBit = 0; lBit < 8; ++lBit) lCrc = (lCrc & 1) != 0 ? 0xEDB88320u ^ (lCrc >> 1) : lCrc >> 1;
  }
  // With no bytes the two inversions cancel, giving 0x3043.
  return static_cast<USHORT>(((~lCrc) >> 5) & 0xFFFF);
}

}  // namespace tbhardware
