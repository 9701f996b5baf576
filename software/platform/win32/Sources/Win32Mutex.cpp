/*
 * Implements recursive mutexes owned by threads. Their state changes under SyncLock, and a
 * thread-local list remembers what each thread holds, so that its mutexes can be marked abandoned
 * when it ends. The next thread to acquire such a mutex learns of it from Acquire's result.
 */
#include <algorithm>

#include "Win32Error.h"
#include "Win32Sync.h"
#include "Win32SyncObjects.h"
#include "Win32Thread.h"

namespace tbplatform {
namespace {

// The mutexes the calling thread owns. Its destructor runs when a thread that did not come
// from CreateThread ends, so those threads abandon their mutexes too.
struct OwnedMutexes {
  // Weak, so the list does not keep a mutex alive once its handles are closed.
  std::vector<std::weak_ptr<MutexObject>> mList;
  ~OwnedMutexes() { AbandonOwnedMutexes(); }
};

thread_local OwnedMutexes tOwned;

}  // namespace

// The result tells whether the last owner abandoned the mutex, not whether the acquire worked.
// Nothing here refuses a mutex held by another thread, so the caller must know it is free.
bool MutexObject::Acquire(DWORD aThreadId, ULONGLONG) {
  if (mOwner == aThreadId) {
    ++mRecursion;
    return false;
  }
  mOwner = aThreadId;
  mRecursion = 1;
  // The list belongs to the running thread, so aThreadId has to be that thread's own id.
  tOwned.mList.push_back(weak_from_this());
  bool lAbandoned = mAbandoned;
  mAbandoned = false;
  return lAbandoned;
}

bool MutexObject::Release(DWORD aThreadId) {
  if (mOwner != aThreadId || mRecursion == 0) return false;
  if (--mRecursion == 0) {
    mOwner = 0;
    auto& lList = tOwned.mList;
    lList.erase(std::remove_if(lList.begin(), lList.end(),
                               [this](const std::weak_ptr<MutexObject>& aEntry) {
                                 auto lEntry = aEntry.lock();
                                 // Entries whose mutex is already gone are swept out as well.
                                 return !lEntry || lEntry.get() == this;
                               }),
                lList.end());
  }
  return true;
}

void MutexObject::Abandon() {
  mOwner = 0;
  mRecursion = 0;
  mAbandoned = true;
}

void AbandonOwnedMutexes() {
  DWORD lSelf = GetCurrentThreadId();
  // Not to be called with SyncLock held, as it is taken here.
  std::lock_guard<std::mutex> lHold(SyncLock());
  for (auto& lEntry : tOwned.mList) {
    auto lMutex = lEntry.lock();
    if (lMutex && lMutex->mOwner == lSelf) lMutex->Abandon();
  }
  tOwned.mList.clear();
  NotifySyncChange();
}

}  // namespace tbplatform

HANDLE CreateMutex(LPSECURITY_ATTRIBUTES, BOOL aInitialOwner, LPCSTR aName) {
  if (aName != nullptr) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  auto lMutex = std::make_shared<tbplatform::MutexObject>();
  if (aInitialOwner) {
    std::lock_guard<std::mutex> lHold(tbplatform::SyncLock());
    lMutex->Acquire(GetCurrentThreadId(), 0);
  }
  return tbplatform::InsertHandle(lMutex);
}

BOOL ReleaseMutex(HANDLE aMutex) {
  auto lMutex = tbplatform::LookupHandleAs<tbplatform::MutexObject>(aMutex);
  if (!lMutex) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::mutex> lHold(tbplatform::SyncLock());
  if (!lMutex->Release(GetCurrentThreadId())) {
    SetLastError(ERROR_NOT_OWNER);
    return FALSE;
  }
  tbplatform::NotifySyncChange();
  return TRUE;
}
