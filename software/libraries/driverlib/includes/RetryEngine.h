// The sender of resend requests of one connection: hands out room for one request's payload
// and sends it. It numbers the requests of the connection with one 16-bit counter, which
// keeps counting across images and channels and wraps.
#pragma once

#include "Win32Types.h"

class RetryEngine {
 public:
  virtual ~RetryEngine() = default;
  // Room for aSize payload bytes of a request for channel aChannel, or null when no
  // transmit buffer is free.
  virtual UCHAR* LockTxBuffer(ULONG aSize, ULONG aChannel) = 0;
  // Sends the payload handed out by the last LockTxBuffer; false when the transmit path
  // dropped it (the request then counts as not sent).
  virtual bool ReleaseTxBuffer(UCHAR* aPayload, ULONG aSize) = 0;

  USHORT TakeRequestId() { return mRequestCounter++; }
  USHORT GetRequestCounter() const { return mRequestCounter; }

 protected:
  USHORT mRequestCounter = 0;
};
