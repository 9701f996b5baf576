#include "KWaitObjects.h"

namespace tbkernel {

tbplatform::Nanoseconds DeadlineFromKernelTimeout(const LONGLONG* aTimeout) {
  using tbplatform::Clock;
  if (aTimeout == nullptr) return tbplatform::kForever;
  if (*aTimeout >= 0) return Clock::Now();
  // 100 ns units; guard the negation and the multiplication against overflow.
  LONGLONG lUnits = *aTimeout == INT64_MIN ? INT64_MAX : -*aTimeout;
  if (lUnits > tbplatform::kForever / 100) return tbplatform::kForever;
  return Clock::DeadlineAfter(lUnits * 100);
}

}  // namespace tbkernel

void KEvent::Set() {
  {
    std::lock_guard<std::mutex> lHold(mLock);
    mSignaled = true;
  }
  if (mType == NotificationEvent) {
    mCondition.notify_all();
  } else {
    mCondition.notify_one();
  }
}

void KEvent::Clear() {
  std::lock_guard<std::mutex> lHold(mLock);
  mSignaled = false;
}

bool KEvent::State() const {
  std::lock_guard<std::mutex> lHold(mLock);
  return mSignaled;
}

NTSTATUS KEvent::Wait(const LONGLONG* aTimeout) {
  tbplatform::Nanoseconds lDeadline = tbkernel::DeadlineFromKernelTimeout(aTimeout);
  std::unique_lock<std::mutex> lHold(mLock);
  bool lSignaled =
      tbplatform::Clock::WaitUntil(mCondition, lHold, lDeadline, [this] { return mSignaled; });
  if (!lSignaled) return STATUS_TIMEOUT;
  if (mType == SynchronizationEvent) mSignaled = false;
  return STATUS_SUCCESS;
}

NTSTATUS KMutex::Wait(const LONGLONG* aTimeout) {
  tbplatform::Nanoseconds lDeadline = tbkernel::DeadlineFromKernelTimeout(aTimeout);
  std::thread::id lSelf = std::this_thread::get_id();
  std::unique_lock<std::mutex> lHold(mLock);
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
    if (--mDepth > 0) return true;
    mOwner = std::thread::id();
  }
  mCondition.notify_one();
  return true;
}
