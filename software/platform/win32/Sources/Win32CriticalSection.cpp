/*
 * Builds a recursive lock from a plain std::mutex kept in LockSemaphore, plus an owner id and a
 * depth count. Entering again on the owning thread just raises the count; the mutex is released
 * when the count returns to 0. A section must be initialised before use and deleted once nobody
 * holds it.
 */
#include "Win32CriticalSection.h"

#include <mutex>

#include "Win32Thread.h"

namespace {

std::mutex& LockOf(LPCRITICAL_SECTION aSection) {
  return *static_cast<std::mutex*>(aSection->LockSemaphore);
}

// The owner field is read by other threads without the lock; it only ever equals the
// reader's own id when the reader set it.
DWORD OwnerOf(LPCRITICAL_SECTION aSection) {
  return __atomic_load_n(&aSection->OwningThread, __ATOMIC_RELAXED);
}

void TakeOwnership(LPCRITICAL_SECTION aSection, DWORD aSelf) {
  __atomic_store_n(&aSection->OwningThread, aSelf, __ATOMIC_RELAXED);
  aSection->RecursionCount = 1;
}

}  // namespace

void InitializeCriticalSection(LPCRITICAL_SECTION aSection) {
  aSection->LockSemaphore = new std::mutex;
  aSection->RecursionCount = 0;
  aSection->OwningThread = 0;
}

void DeleteCriticalSection(LPCRITICAL_SECTION aSection) {
  delete static_cast<std::mutex*>(aSection->LockSemaphore);
  aSection->LockSemaphore = nullptr;
}

void EnterCriticalSection(LPCRITICAL_SECTION aSection) {
  DWORD lSelf = GetCurrentThreadId();
  if (OwnerOf(aSection) == lSelf) {
    ++aSection->RecursionCount;
    return;
  }
  // Locking a std::mutex twice on one thread is undefined, hence the owner check first.
  LockOf(aSection).lock();
  TakeOwnership(aSection, lSelf);
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION aSection) {
  DWORD lSelf = GetCurrentThreadId();
  if (OwnerOf(aSection) == lSelf) {
    ++aSection->RecursionCount;
    return TRUE;
  }
  if (!LockOf(aSection).try_lock()) return FALSE;
  TakeOwnership(aSection, lSelf);
  return TRUE;
}

void LeaveCriticalSection(LPCRITICAL_SECTION aSection) {
  // A thread that does not own the section changes nothing.
  if (OwnerOf(aSection) != GetCurrentThreadId() || aSection->RecursionCount <= 0) return;
  if (--aSection->RecursionCount == 0) {
    // Cleared before unlocking; afterwards it could wipe out the next owner's id.
    __atomic_store_n(&aSection->OwningThread, DWORD{0}, __ATOMIC_RELAXED);
    LockOf(aSection).unlock();
  }
}
