// TbResultEvent: the event that signals the completion of one grab or receive request, with
// the request's result code.
//
// The result comes from one of two places:
//  - SignalResult (code): whoever finished the request states the code;
//  - an overlapped request bound with GetOverlapped: the driver completes the record and
//    signals the event; the result is then 0 for success, otherwise 14 with the driver's
//    status as the system error of the event's record.
// A wait returns that result once the event is signalled. Until then GetResult gives 36 for a
// bound request still pending, else the last result (0 after construction or Reset).
// One event serves one request at a time; the record lives in the event, which the caller
// keeps alive until the request has completed.
#pragma once

#include <mutex>

#include "TbEvent.h"
#include "Win32Overlapped.h"

class TbResultEvent : public TbEvent {
 public:
  TbResultEvent(bool aManualReset, bool aInitialState);
  ~TbResultEvent() override;

  using TbSynchro::WaitUntilSignaled;
  ULONG WaitUntilSignaled(ULONG aMilliseconds) override;

  // Stores aCode as the result and signals; an overlapped request bound before is forgotten.
  ULONG SignalResult(ULONG aCode);
  // Not signalled, result 0, no request bound.
  ULONG Reset() override;
  ULONG GetResult() const;
  // A zero-time test. On an auto-reset event the test consumes the signal, as any wait does.
  bool IsSignaled() const;

  // The overlapped record for a request on aHandle, pending until the driver completes it:
  // its event is this event and its Offset carries aArgument for the driver. Binding again
  // replaces the earlier request; a request that failed at once is forgotten by Reset or
  // SignalResult.
  OVERLAPPED* GetOverlapped(HANDLE aHandle, ULONG aArgument);

 private:
  ULONG ResultLocked() const;

  mutable std::mutex mLock;
  mutable ULONG mResult = 0;
  mutable bool mBound = false;
  HANDLE mIoHandle = nullptr;
  mutable OVERLAPPED mOverlapped{};
};
