// A value held in consecutive 8-bit camera registers: two or four bytes, the most significant
// in the first register (high first) or the least significant (low first), as the camera's
// register map has it.
#pragma once

#include <array>
#include <cassert>

#include "Win32Types.h"

namespace tbcamlib {

enum class ByteOrder { HighFirst, LowFirst };

// The bytes of aValue for aCount registers (1 to 4), in register order.
constexpr std::array<UCHAR, 4> RegisterBytesOf(ULONG aValue, UINT aCount, ByteOrder aOrder) {
  assert(aCount >= 1 && aCount <= 4);
  std::array<UCHAR, 4> lBytes{};
  for (UINT lAt = 0; lAt < aCount && lAt < 4; ++lAt) {
    const UINT lShift = 8 * (aOrder == ByteOrder::HighFirst ? aCount - 1 - lAt : lAt);
    lBytes[lAt] = static_cast<UCHAR>((aValue >> lShift) & 0xFF);
  }
  return lBytes;
}

// The value of aCount register bytes (1 to 4) in register order.
constexpr ULONG RegisterValueOf(const UCHAR* aBytes, UINT aCount, ByteOrder aOrder) {
  assert(aCount >= 1 && aCount <= 4);
  ULONG lValue = 0;
  for (UINT lAt = 0; lAt < aCount && lAt < 4; ++lAt) {
    const UINT lShift = 8 * (aOrder == ByteOrder::HighFirst ? aCount - 1 - lAt : lAt);
    lValue |= static_cast<ULONG>(aBytes[lAt]) << lShift;
  }
  return lValue;
}

}  // namespace tbcamlib
