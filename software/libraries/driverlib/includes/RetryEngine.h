// The sender of resend requests of one connection: hands out room for one request's payload
// and sends it. It numbers the requests of the connection with one 16-bit counter, which
// keeps counting across images and channels and wraps.
//
// A budget caps the requests of the connection per millisecond of the receive path's clock
// (read at its tick, so in real mode a window is one clock tick, a few ms): a burst of gaps
// never floods the device's request socket, which would drop what it cannot hold and so be
// asked again. Requests over the budget stay unsent in their lists and go out on a later
// round, in list order.
#pragma once

#include "KernelTime.h"
#include "Win32Types.h"

class RetryEngine {
 public:
  static constexpr ULONG DEFAULT_REQUEST_BUDGET = 1024;  // requests per millisecond window

  virtual ~RetryEngine() = default;
  // Room for aSize payload bytes of a request for channel aChannel, or null when no
  // transmit buffer is free.
  virtual UCHAR* LockTxBuffer(ULONG aSize, ULONG aChannel) = 0;
  // Sends the payload handed out by the last LockTxBuffer; false when the transmit path
  // dropped it (the request then counts as not sent).
  virtual bool ReleaseTxBuffer(UCHAR* aPayload, ULONG aSize) = 0;

  USHORT TakeRequestId() { return mRequestCounter++; }
  USHORT GetRequestCounter() const { return mRequestCounter; }

  // 0 lifts the cap.
  void SetRequestBudget(ULONG aRequestsPerWindow) { mBudget = aRequestsPerWindow; }
  ULONG GetRequestBudget() const { return mBudget; }
  // One request may go out in the current window; counts it.
  bool TakeBudget() {
    if (mBudget == 0) return true;
    const ULONGLONG lWindow = KeQueryInterruptTime() / kWindow;
    if (lWindow != mWindow) {
      mWindow = lWindow;
      mUsed = 0;
    }
    if (mUsed >= mBudget) return false;
    ++mUsed;
    return true;
  }

 protected:
  USHORT mRequestCounter = 0;

 private:
  static constexpr ULONGLONG kWindow = 10000;  // 1 ms in 100-ns units
  ULONG mBudget = DEFAULT_REQUEST_BUDGET;
  ULONG mUsed = 0;
  ULONGLONG mWindow = ~0ull;
};
