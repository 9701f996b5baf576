// The status a finished receive request of the filter completes with, from the receiver's
// result code; only a success keeps its byte count.
#pragma once

#include "Win32Types.h"

namespace vidletfilter {

struct RequestOutcome {
  ULONG mStatus;
  ULONG mInformation;
};

RequestOutcome StatusFromResult(ULONG aResult, ULONG aByteCount);

// The name of a status a request completes with, as the trace ring records it.
const char* StatusText(ULONG aStatus);

}  // namespace vidletfilter
