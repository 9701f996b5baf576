/*
 * Lets threads wait on dispatcher objects and changes their signal state. One lock and one
 * condition variable serve all objects: a waiter tests and takes its object under the lock, and a
 * change is made under the same lock and then announced to every waiter. Timers reach this state
 * through ChangeSignalState and ReadSignalState.
 */
#include "KernelWait.h"

#include <condition_variable>
#include <mutex>

#include "KernelIrql.h"
#include "KernelTime.h"
#include "Win32Clock.h"

namespace {

struct WaitBook {
  std::mutex mLock;
  std::condition_variable mChanged;
};

WaitBook& Book() {
  static WaitBook* sBook = new WaitBook;  // outlives every static driver object
  return *sBook;
}

// Takes the object when signalled; caller holds the book's lock.
bool TryConsume(DISPATCHER_HEADER* aHeader) {
  if (aHeader->SignalState <= 0) return false;
  switch (aHeader->Type) {
    case SemaphoreObject: aHeader->SignalState -= 1; break;
    case EventSynchronizationObject: aHeader->SignalState = 0; break;
    // Other types stay signalled, so one signal lets every waiter through.
    default: break;
  }
  return true;
}

}  // namespace

NTSTATUS KeWaitForSingleObject(PVOID aObject, KWAIT_REASON, KPROCESSOR_MODE, BOOLEAN,
                               PLARGE_INTEGER aTimeout) {
  // A zero timeout only tests the object and never sleeps, so it is allowed at DISPATCH_LEVEL; a
  // null timeout waits without a deadline.
  bool lPoll = aTimeout != nullptr && aTimeout->QuadPart == 0;
  if (lPoll) {
    tbkernel::AssertIrqlAtMost(DISPATCH_LEVEL, "KeWaitForSingleObject above DISPATCH_LEVEL");
  } else {
    tbkernel::AssertIrqlAtMost(APC_LEVEL, "KeWaitForSingleObject waits at DISPATCH_LEVEL");
  }
  auto* lHeader = static_cast<DISPATCHER_HEADER*>(aObject);
  WaitBook& lBook = Book();
  std::unique_lock<std::mutex> lHold(lBook.mLock);
  if (TryConsume(lHeader)) return STATUS_SUCCESS;
  if (lPoll) return STATUS_TIMEOUT;
  tbplatform::Nanoseconds lDeadline = tbplatform::kForever;
  if (aTimeout != nullptr) {
    // Negative timeouts are relative, in 100 ns units: -10000 becomes 1,000,000 ns, or 1 ms, from
    // now. Positive ones are absolute system times.
    lDeadline = aTimeout->QuadPart < 0
                    ? tbplatform::Clock::DeadlineAfter(-aTimeout->QuadPart * 100)
                    : tbkernel::SeamFromSystemTime(aTimeout->QuadPart);
  }
  // The condition takes the object as it tests it, under the lock, so two waiters cannot both get
  // the last count of a semaphore.
  bool lTaken = tbplatform::Clock::WaitUntil(lBook.mChanged, lHold, lDeadline,
                                             [&] { return TryConsume(lHeader); });
  return lTaken ? STATUS_SUCCESS : STATUS_TIMEOUT;
}

void KeInitializeSemaphore(PKSEMAPHORE aSemaphore, LONG aCount, LONG aLimit) {
  aSemaphore->Header.Type = SemaphoreObject;
  aSemaphore->Header.SignalState = aCount;
  aSemaphore->Header.Limit = aLimit;
}

LONG KeReleaseSemaphore(PKSEMAPHORE aSemaphore, LONG, LONG aAdjustment, BOOLEAN) {
  tbkernel::AssertIrqlAtMost(DISPATCH_LEVEL, "KeReleaseSemaphore above DISPATCH_LEVEL");
  WaitBook& lBook = Book();
  LONG lPrevious;
  {
    std::lock_guard<std::mutex> lHold(lBook.mLock);
    lPrevious = aSemaphore->Header.SignalState;
    // Subtracting from the limit avoids overflowing the sum. With limit 5, count 4 and adjustment
    // 2, 4 <= 3 fails and the count stays 4.
    bool lWithin = aAdjustment > 0 && lPrevious <= aSemaphore->Header.Limit - aAdjustment;
    tbkernel::Assert(lWithin, "KeReleaseSemaphore beyond the semaphore's limit");
    if (lWithin) aSemaphore->Header.SignalState = lPrevious + aAdjustment;
  }
  // Waiters of different objects share the condition variable, so waking just one could pick a
  // thread that waits for something else.
  lBook.mChanged.notify_all();
  return lPrevious;
}

LONG KeReadStateSemaphore(PKSEMAPHORE aSemaphore) {
  return tbkernel::ReadSignalState(&aSemaphore->Header);
}

namespace tbkernel {

void ChangeSignalState(DISPATCHER_HEADER* aHeader, void (*aChange)(DISPATCHER_HEADER*, LONG),
                       LONG aArgument) {
  WaitBook& lBook = Book();
  {
    std::lock_guard<std::mutex> lHold(lBook.mLock);
    // aChange runs with the book's lock held, so it must not call back into functions here that
    // take it.
    aChange(aHeader, aArgument);
  }
  lBook.mChanged.notify_all();
}

LONG ReadSignalState(const DISPATCHER_HEADER* aHeader) {
  WaitBook& lBook = Book();
  std::lock_guard<std::mutex> lHold(lBook.mLock);
  return aHeader->SignalState;
}

}  // namespace tbkernel
