// The exposure counts of the JAI models: a camera counts its exposure in steps whose time a
// model's formula gives, rising with the count.
#pragma once

#include "Win32Types.h"

namespace tbjai {

// aTime, or aMinimum when aTime is shorter.
inline ULONG AtLeast(LONGLONG aTime, ULONG aMinimum) {
  return aTime < aMinimum ? aMinimum : static_cast<ULONG>(aTime);
}

// The largest count whose time aTimeOf(count) is at most aExposure (0 when none is), found
// from the formula's estimate aEstimate by stepping, so the reading's truncation is undone
// exactly.
template <typename TimeOf>
ULONG CountOfExposure(ULONG aExposure, LONGLONG aEstimate, TimeOf aTimeOf) {
  LONGLONG lCount = aEstimate < 0 ? 0 : aEstimate;
  while (lCount > 0 && aTimeOf(lCount) > aExposure) --lCount;
  while (aTimeOf(lCount + 1) <= aExposure) ++lCount;
  return static_cast<ULONG>(lCount);
}

}  // namespace tbjai
