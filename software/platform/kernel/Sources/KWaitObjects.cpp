/*
 * Provides events and a recursive mutex for driver code. Events keep their state in the dispatcher
 * header, which is read and changed through shared signal-state functions, and KEvent waits
 * through KeWaitForSingleObject. KMutex stands apart, with its own lock, condition, owner and
 * depth.
 */
#include "KWaitObjects.h"

#include "KernelIrql.h"
#include "KernelTime.h"
#include "Win32Clock.h"

namespace {

void SetState(DISPATCHER_HEADER* aHeader, LONG aState) { aHeader->SignalState = aState; }

}  // namespace

void KeInitializeEvent(PKEVENT aEvent, EVENT_TYPE aType, BOOLEAN aState) {
  aEvent->Header.Type =
      aType == NotificationEvent ? EventNotificationObject : EventSynchronizationObject;
  aEvent->Header.SignalState = aState != 0 ? 1 : 0;
  aEvent->Header.Limit = 1;
}

LONG KeSetEvent(PKEVENT aEvent, LONG, BOOLEAN) {
  tbkernel::AssertIrqlAtMost(DISPATCH_LEVEL, "KeSetEvent above DISPATCH_LEVEL");
  LONG lPrevious = tbkernel::ReadSignalState(&aEvent->Header);
  tbkernel::ChangeSignalState(&aEvent->Header, SetState, 1);
  return lPrevious;
}

LONG KeResetEvent(PKEVENT aEvent) {
  LONG lPrevious = tbkernel::ReadSignalState(&aEvent->Header);
  tbkernel::ChangeSignalState(&aEvent->Header, SetState, 0);
  return lPrevious;
}

void KeClearEvent(PKEVENT aEvent) { tbkernel::ChangeSignalState(&aEvent->Header, SetState, 0); }

LONG KeReadStateEvent(PKEVENT aEvent) { return tbkernel::ReadSignalState(&aEvent->Header); }

NTSTATUS KEvent::Wait(const LONGLONG* aTimeout) {
  LARGE_INTEGER lTimeout;
  // The wait takes a LARGE_INTEGER, so the value is copied; a null timeout stays null and waits
  // without limit.
  if (aTimeout != nullptr) lTimeout.QuadPart = *aTimeout;
  return KeWaitForSingleObject(&mEvent, Executive, KernelMode, 0,
                               aTimeout != nullptr ? &lTimeout : nullptr);
}

NTSTATUS KMutex::Wait(const LONGLONG* aTimeout) {
  // A zero timeout does not block, which is why it is allowed up to DISPATCH_LEVEL while a real
  // wait must stay at APC_LEVEL or below.
  bool lPoll = aTimeout != nullptr && *aTimeout == 0;
  tbkernel::AssertIrqlAtMost(lPoll ? DISPATCH_LEVEL : APC_LEVEL, "KMutex::Wait at DISPATCH_LEVEL");
  tbplatform::Nanoseconds lDeadline = tbplatform::kForever;
  if (aTimeout != nullptr) {
    // Negative timeouts are relative, in units of 100 ns: -10000 becomes 1000000 ns, or 1 ms.
    // Others are absolute system times.
    lDeadline = *aTimeout < 0 ? tbplatform::Clock::DeadlineAfter(-*aTimeout * 100)
                              : tbkernel::SeamFromSystemTime(*aTimeout);
  }
  std::thread::id lSelf = std::this_thread::get_id();
  std::unique_lock<std::mutex> lHold(mLock);
  // Checked before waiting, since an owner that waited for depth zero would wait for itself.
  if (mDepth > 0 && mOwner == lSelf) {
    ++mDepth;
    return STATUS_SUCCESS;
  }
  if (!tbplatform::Clock::WaitUntil(mCondition, lHold, lDeadline, [this] { return mDepth == 0; })) {
    return STATUS_TIMEOUT;
  }
  mOwner = lSelf;
  mDepth = 1;
  return STATUS_SUCCESS;
}

bool KMutex::Release() {
  {
    std::lock_guard<std::mutex> lHold(mLock);
    if (mDepth == 0 || mOwner != std::this_thread::get_id()) return false;
    // An inner release succeeds while the thread still holds the mutex; only the last one clears
    // the owner and wakes a waiter.
    if (--mDepth > 0) return true;
    mOwner = std::thread::id();
  }
  // Notified after mLock is dropped, so the woken thread does not block on it at once.
  mCondition.notify_one();
  return true;
}
