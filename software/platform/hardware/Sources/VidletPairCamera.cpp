/*
 * Passes the news of each frame, with the member that missed it, to waiting threads under one
 * lock. Waiters compare the frame number with the last one they saw, so a frame announced before
 * the wait began still counts.
 */
#include "VidletPairCamera.h"

#include "Win32Clock.h"

namespace tbhardware {

void VidletPairCamera::NextFrame(UINT aMissedBy) {
  {
    std::lock_guard<std::mutex> lGuard(mLock);
    ++mFrame;
    mMissedBy = aMissedBy;
  }
  mChanged.notify_all();
}

ULONG VidletPairCamera::GetFrame() const {
  std::lock_guard<std::mutex> lGuard(mLock);
  return mFrame;
}

bool VidletPairCamera::WaitFrame(UINT aMember, ULONG& aLast, bool& aGot, ULONG aTimeoutMs) {
  std::unique_lock<std::mutex> lLock(mLock);
  const ULONG lLast = aLast;
  // On timeout aLast and aGot stay as they were, so the caller can simply wait again.
  if (!tbplatform::Clock::WaitUntil(mChanged, lLock, tbplatform::Clock::DeadlineAfterMs(aTimeoutMs),
                                    [&] { return mFrame != lLast; })) {
    return false;
  }
  // A device still busy with an earlier frame sees only the newest one.
  aLast = mFrame;
  aGot = mMissedBy != aMember;
  return true;
}

}  // namespace tbhardware
