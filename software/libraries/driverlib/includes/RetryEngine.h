// The sender of resend requests of one connection: hands out room for one request's payload
// and sends it. It numbers the requests of the connection with one 16-bit counter, which
// keeps counting across images and channels and wraps.
//
// A budget caps the requests of the connection per millisecond of the receive path's clock
// (read at its tick, so in real mode a window is one clock tick, a few ms): a burst of gaps
// never floods the device's request socket, which would drop what it cannot hold and so be
// asked again. Requests over the budget stay unsent in their lists and go out on a later
// round, in list order.
//
// The engine also learns how long the device takes to answer: an ID is asked again once its
// repeat interval has passed, which is twice the slowest recent answer (at least two clock
// ticks) and never more than the request's packet time-out. A device that answers in a few
// milliseconds thus gets several tries while a fast stream still holds the block in its
// history, and one that answers slowly is not asked again while its answers are on their way.
#pragma once

#include <algorithm>

#include "KernelTime.h"
#include "Win32Types.h"

class RetryEngine {
 public:
  static constexpr ULONG DEFAULT_REQUEST_BUDGET = 1024;  // requests per millisecond window
  // Two ticks of the receive path's clock (100-ns units): a shorter interval read on that clock
  // could come round before an answer had time to.
  static constexpr ULONGLONG MIN_REPEAT_INTERVAL = 80000;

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
  // An asked-for packet arrived aDelay (100-ns units) after it was last asked for. The
  // slowest recent answer is kept, the older ones fade.
  void NoteAnswerDelay(ULONGLONG aDelay) {
    mAnswerDelay = std::max(aDelay, mAnswerDelay - mAnswerDelay / 8);
    mAnswered = true;
  }
  // The time before a requested ID is asked again, at most aLimit; aLimit until an answer came.
  ULONGLONG RepeatInterval(ULONGLONG aLimit) const {
    if (!mAnswered) return aLimit;
    return std::min(aLimit, std::max(MIN_REPEAT_INTERVAL, 2 * mAnswerDelay));
  }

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
  ULONGLONG mAnswerDelay = 0;
  bool mAnswered = false;
  ULONG mUsed = 0;
  ULONGLONG mWindow = ~0ull;
};
