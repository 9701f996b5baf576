// Answers framed by STX (0x02) and ETX (0x03), as several makers' cameras send them: the body
// between the two bytes.
#pragma once

#include "Win32Types.h"

namespace tbcamlib {

inline constexpr UCHAR STX = 0x02;
inline constexpr UCHAR ETX = 0x03;

// aBody and aBodySize: the bytes between the leading STX and the trailing ETX of aAnswer. False
// when the answer holds fewer than aMinimumBody body bytes or does not begin with STX and end
// with ETX.
bool SplitStxEtx(const UCHAR* aAnswer, UINT aSize, UINT aMinimumBody, const UCHAR*& aBody, UINT& aBodySize);

}  // namespace tbcamlib
