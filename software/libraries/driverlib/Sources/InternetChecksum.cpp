/*
 * Computes the ones' complement Internet checksum over big-endian 16-bit words, padding an odd
 * last byte with a zero byte.
 */
#include "InternetChecksum.h"

USHORT TbInternetChecksum(const UCHAR* aBytes, ULONG aLength) {
  ULONG lSum = 0;
  ULONG i = 0;
  for (; i + 1 < aLength; i += 2) lSum += static_cast<ULONG>(aBytes[i] << 8 | aBytes[i + 1]);
  if (i < aLength) lSum += static_cast<ULONG>(aBytes[i]) << 8;
  while (lSum >> 16) lSum = (lSum & 0xFFFF) + (lSum >> 16);
  return static_cast<USHORT>(~lSum);
}
