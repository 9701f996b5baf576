// Reading and writing multi-byte fields byte by byte in a stated byte order, for every wire
// and stream format (never a cast of a struct over received bytes).
#pragma once

#include "Win32Types.h"

inline USHORT TbGetLE16(const UCHAR* aBytes) {
  return static_cast<USHORT>(aBytes[0] | aBytes[1] << 8);
}
inline ULONG TbGetLE32(const UCHAR* aBytes) {
  return static_cast<ULONG>(aBytes[0]) | static_cast<ULONG>(aBytes[1]) << 8 |
         static_cast<ULONG>(aBytes[2]) << 16 | static_cast<ULONG>(aBytes[3]) << 24;
}
inline void TbPutLE16(UCHAR* aBytes, USHORT aValue) {
  aBytes[0] = static_cast<UCHAR>(aValue);
  aBytes[1] = static_cast<UCHAR>(aValue >> 8);
}
inline void TbPutLE32(UCHAR* aBytes, ULONG aValue) {
  for (int i = 0; i < 4; ++i) aBytes[i] = static_cast<UCHAR>(aValue >> (8 * i));
}

inline USHORT TbGetBE16(const UCHAR* aBytes) {
  return static_cast<USHORT>(aBytes[0] << 8 | aBytes[1]);
}
inline ULONG TbGetBE32(const UCHAR* aBytes) {
  return static_cast<ULONG>(aBytes[0]) << 24 | static_cast<ULONG>(aBytes[1]) << 16 |
         static_cast<ULONG>(aBytes[2]) << 8 | static_cast<ULONG>(aBytes[3]);
}
inline void TbPutBE16(UCHAR* aBytes, USHORT aValue) {
  aBytes[0] = static_cast<UCHAR>(aValue >> 8);
  aBytes[1] = static_cast<UCHAR>(aValue);
}
inline void TbPutBE32(UCHAR* aBytes, ULONG aValue) {
  for (int i = 0; i < 4; ++i) aBytes[i] = static_cast<UCHAR>(aValue >> (24 - 8 * i));
}
