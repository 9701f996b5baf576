// How a data receiver hands a finished receive request back to its driver: the caller's
// token of the request, the result code and the bytes placed in the buffer. Called inside
// the receiver's serialisation; it must not block.
#pragma once

#include "KernelTypes.h"

class RequestManager {
 public:
  virtual ~RequestManager() = default;
  // aRequestToken is the caller's handle of the request (an I/O request), kept whole.
  virtual void CompleteRequest(PVOID aRequestToken, ULONG aResult, ULONG aByteCount) = 0;
};
