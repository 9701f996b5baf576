/*
 * Implements events on top of shared waitable objects. Set, reset and pulse look up the handle,
 * change the event under the common SyncLock and then announce the change so that waiters look
 * again. A wait takes a mark in BeginWait, tests it with IsSignaledFor, consumes the signal with
 * Acquire and finishes with EndWait.
 */
#include "Win32Error.h"
#include "Win32Sync.h"
#include "Win32SyncObjects.h"

namespace tbplatform {

ULONGLONG EventObject::BeginWait() {
  ++mWaiters;
  return mGeneration;
}

// An unused pulse ends with the last waiter, so it cannot release a later wait.
void EventObject::EndWait() {
  if (--mWaiters == 0) mPulseToken = false;
}

// A wait begun at generation 5 sees a pulse that moves it to 6; one begun afterwards has mark 6
// and does not. With auto-reset the token must also be unspent, so one waiter gets through.
bool EventObject::IsSignaledFor(DWORD, ULONGLONG aMark) const {
  if (mSignaled) return true;
  bool lPulsedSince = aMark < mGeneration;
  return mManualReset ? lPulsedSince : (lPulsedSince && mPulseToken);
}

bool EventObject::Acquire(DWORD, ULONGLONG) {
  if (mManualReset) return false;
  if (mSignaled) {
    mSignaled = false;
  } else {
    mPulseToken = false;
  }
  return false;
}

void EventObject::Pulse() {
  mSignaled = false;
  // A pulse with nobody waiting leaves no trace but the cleared signal.
  if (mWaiters == 0) return;
  ++mGeneration;
  if (!mManualReset) mPulseToken = true;
}

namespace {

template <class Operation>
BOOL OnEvent(HANDLE aEvent, Operation aOperation) {
  auto lEvent = LookupHandleAs<EventObject>(aEvent);
  if (!lEvent) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::mutex> lHold(SyncLock());
  aOperation(*lEvent);
  NotifySyncChange();
  return TRUE;
}

}  // namespace

LONG EventWaitCount(HANDLE aEvent) {
  auto lEvent = LookupHandleAs<EventObject>(aEvent);
  if (!lEvent) return -1;
  std::lock_guard<std::mutex> lHold(SyncLock());
  return lEvent->GetWaiters();
}

}  // namespace tbplatform

HANDLE CreateEvent(LPSECURITY_ATTRIBUTES, BOOL aManualReset, BOOL aInitialState, LPCSTR aName) {
  if (aName != nullptr) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  return tbplatform::InsertHandle(
      std::make_shared<tbplatform::EventObject>(aManualReset != FALSE, aInitialState != FALSE));
}

BOOL SetEvent(HANDLE aEvent) {
  return tbplatform::OnEvent(aEvent, [](tbplatform::EventObject& aObject) { aObject.Set(); });
}

BOOL ResetEvent(HANDLE aEvent) {
  return tbplatform::OnEvent(aEvent, [](tbplatform::EventObject& aObject) { aObject.Reset(); });
}

BOOL PulseEvent(HANDLE aEvent) {
  return tbplatform::OnEvent(aEvent, [](tbplatform::EventObject& aObject) { aObject.Pulse(); });
}
