// The check values of camera serial protocols, for the camera plug-ins and the camera models
// that answer them alike: CRC-16/ARC, the XOR block check character (whole, or four bits with bit 7 set) and additive
// sums. Each
// runs over aSize bytes from aBytes; a protocol says which of its bytes it covers.
#pragma once

#include "Win32Types.h"

// CRC-16/ARC: polynomial 0x8005 reflected (0xA001), initial value 0, input and output
// reflected, no final XOR ("123456789" gives 0xBB3D).
constexpr USHORT TbCrc16Arc(const UCHAR* aBytes, ULONG aSize, USHORT aStart = 0) {
  USHORT lCrc = aStart;
  for (ULONG lAt = 0; lAt < aSize; ++lAt) {
    lCrc = static_cast<USHORT>(lCrc ^ aBytes[lAt]);
    for (int lBit = 0; lBit < 8; ++lBit) {
      lCrc = static_cast<USHORT>((lCrc & 1) != 0 ? (lCrc >> 1) ^ 0xA001 : lCrc >> 1);
    }
  }
  return lCrc;
}

// The XOR of every byte (block check character).
constexpr UCHAR TbXorBcc(const UCHAR* aBytes, ULONG aSize, UCHAR aStart = 0) {
  UCHAR lBcc = aStart;
  for (ULONG lAt = 0; lAt < aSize; ++lAt) lBcc = static_cast<UCHAR>(lBcc ^ aBytes[lAt]);
  return lBcc;
}

// The XOR block check character kept to its low four bits with bit 7 set, so the check value
// is never a control byte of the frame around it.
constexpr UCHAR TbXorBcc4High(const UCHAR* aBytes, ULONG aSize, UCHAR aStart = 0) {
  return static_cast<UCHAR>((TbXorBcc(aBytes, aSize, aStart) & 0x0F) | 0x80);
}

// The sum of every byte, modulo 256.
constexpr UCHAR TbSum8(const UCHAR* aBytes, ULONG aSize) {
  UCHAR lSum = 0;
  for (ULONG lAt = 0; lAt < aSize; ++lAt) lSum = static_cast<UCHAR>(lSum + aBytes[lAt]);
  return lSum;
}

// The byte that makes the sum of every byte and itself 0 modulo 256.
constexpr UCHAR TbComplementSum8(const UCHAR* aBytes, ULONG aSize) {
  return static_cast<UCHAR>(0x100 - TbSum8(aBytes, aSize));
}

// The sum of every byte, modulo 65536.
constexpr USHORT TbSum16(const UCHAR* aBytes, ULONG aSize) {
  USHORT lSum = 0;
  for (ULONG lAt = 0; lAt < aSize; ++lAt) lSum = static_cast<USHORT>(lSum + aBytes[lAt]);
  return lSum;
}
