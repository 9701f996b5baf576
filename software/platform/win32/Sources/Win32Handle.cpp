/*
 * Keeps the process-wide table that turns opaque handle values into shared ownership of objects,
 * plus the one mutex and condition variable that synchronization state goes through. InsertHandle
 * stores a reference, LookupHandle gives out another, and CloseHandle drops the table's own.
 * DuplicateHandle can put one object under several handles, so it lives until the last handle and
 * the last borrowed reference are gone.
 */
#include "Win32Handle.h"

#include <unordered_map>

#include "Win32Error.h"

namespace tbplatform {
namespace {

struct HandleTable {
  std::mutex mLock;
  std::unordered_map<std::uintptr_t, std::shared_ptr<HandleObject>> mObjects;
  // Values are never reused, so a stale handle fails instead of reaching a newer object.
  std::uintptr_t mNext = 0x100;
};

// Never destroyed: threads still running at exit may close their handles.
HandleTable& Table() {
  static HandleTable* lTable = new HandleTable;
  return *lTable;
}

}  // namespace

HANDLE InsertHandle(std::shared_ptr<HandleObject> aObject) {
  HandleTable& lTable = Table();
  std::lock_guard<std::mutex> lHold(lTable.mLock);
  // Read and advanced under the lock, so two threads cannot get the same value: 0x100, then 0x104,
  // then 0x108.
  std::uintptr_t lValue = lTable.mNext;
  lTable.mNext += 4;
  lTable.mObjects.emplace(lValue, std::move(aObject));
  return reinterpret_cast<HANDLE>(lValue);
}

// Returns a shared reference, so the object outlives a CloseHandle on another thread while the
// caller still uses it. An unknown or closed handle gives null.
std::shared_ptr<HandleObject> LookupHandle(HANDLE aHandle) {
  HandleTable& lTable = Table();
  std::lock_guard<std::mutex> lHold(lTable.mLock);
  auto lFound = lTable.mObjects.find(reinterpret_cast<std::uintptr_t>(aHandle));
  return lFound == lTable.mObjects.end() ? nullptr : lFound->second;
}

std::mutex& SyncLock() {
  static std::mutex* lLock = new std::mutex;
  return *lLock;
}

std::condition_variable& SyncCondition() {
  static std::condition_variable* lCondition = new std::condition_variable;
  return *lCondition;
}

void NotifySyncChange() { SyncCondition().notify_all(); }

}  // namespace tbplatform

BOOL CloseHandle(HANDLE aHandle) {
  std::shared_ptr<tbplatform::HandleObject> lObject;
  {
    auto& lTable = tbplatform::Table();
    std::lock_guard<std::mutex> lHold(lTable.mLock);
    auto lFound = lTable.mObjects.find(reinterpret_cast<std::uintptr_t>(aHandle));
    if (lFound == lTable.mObjects.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    // Taking the reference out first keeps erase from destroying the object under mLock; a nested
    // CloseHandle would then lock the same mutex twice.
    lObject = std::move(lFound->second);
    lTable.mObjects.erase(lFound);
  }
  // The object is released outside the table lock: its destructor may close handles itself.
  lObject.reset();
  return TRUE;
}

HANDLE GetCurrentProcess() { return INVALID_HANDLE_VALUE; }

BOOL DuplicateHandle(HANDLE aSourceProcess, HANDLE aSource, HANDLE aTargetProcess, LPHANDLE aTarget,
                     DWORD /*aDesiredAccess*/, BOOL /*aInheritHandle*/, DWORD aOptions) {
  if (aSourceProcess != GetCurrentProcess() || aTargetProcess != GetCurrentProcess()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::shared_ptr<tbplatform::HandleObject> lObject = tbplatform::LookupHandle(aSource);
  if (!lObject) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (aTarget != nullptr) *aTarget = tbplatform::InsertHandle(lObject);
  // With a null aTarget nothing was inserted, so this option then simply closes the source.
  if (aOptions & DUPLICATE_CLOSE_SOURCE) CloseHandle(aSource);
  return TRUE;
}
