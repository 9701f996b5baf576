// Handles: the table that turns HANDLE values into the objects behind them.
//
// Every object a HANDLE names derives from tbplatform::HandleObject. Waitable objects (events,
// semaphores, mutexes, threads, and the file and device objects of later layers) keep their
// signal state under one process-wide lock, SyncLock(), and announce every change through
// NotifySyncChange(); that single lock is what lets WaitForMultipleObjects take all of several
// objects at once without a lock order.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>

#include "Win32Types.h"

struct SECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  BOOL bInheritHandle;
};
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

inline const HANDLE INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1));

inline constexpr DWORD DUPLICATE_CLOSE_SOURCE = 0x1;
inline constexpr DWORD DUPLICATE_SAME_ACCESS = 0x2;

BOOL CloseHandle(HANDLE aHandle);
// The pseudo-handle of the calling process (the only process this layer knows).
HANDLE GetCurrentProcess();
BOOL DuplicateHandle(HANDLE aSourceProcess, HANDLE aSource, HANDLE aTargetProcess, LPHANDLE aTarget,
                     DWORD aDesiredAccess, BOOL aInheritHandle, DWORD aOptions);

namespace tbplatform {

class HandleObject {
 public:
  HandleObject() = default;
  virtual ~HandleObject() = default;
  HandleObject(const HandleObject&) = delete;
  HandleObject& operator=(const HandleObject&) = delete;

  // The wait interface; every call is made with SyncLock() held. aMark is what BeginWait
  // returned for this wait.
  virtual bool IsWaitable() const { return false; }
  virtual ULONGLONG BeginWait() { return 0; }
  virtual void EndWait() {}
  virtual bool IsSignaledFor(DWORD /*aThreadId*/, ULONGLONG /*aMark*/) const { return false; }
  // Takes what a satisfied wait consumes; true when the wait ends abandoned.
  virtual bool Acquire(DWORD /*aThreadId*/, ULONGLONG /*aMark*/) { return false; }
};

// A waitable object whose state is a plain manual flag: the file and device objects of the
// I/O layers, which are signalled when an overlapped request on them completes.
class IoObject : public HandleObject {
 public:
  bool IsWaitable() const override { return true; }
  bool IsSignaledFor(DWORD, ULONGLONG) const override { return mSignaled; }
  // Call with SyncLock() held; SetSignaled(true) should be followed by NotifySyncChange().
  void SetSignaled(bool aSignaled) { mSignaled = aSignaled; }

 private:
  bool mSignaled = false;
};

// Enters the object into the table and returns its new handle (never null).
HANDLE InsertHandle(std::shared_ptr<HandleObject> aObject);
// The object behind aHandle, or null (closed, never issued, a pseudo-handle).
std::shared_ptr<HandleObject> LookupHandle(HANDLE aHandle);
template <class T>
std::shared_ptr<T> LookupHandleAs(HANDLE aHandle) {
  return std::dynamic_pointer_cast<T>(LookupHandle(aHandle));
}

std::mutex& SyncLock();
std::condition_variable& SyncCondition();
// Wakes every waiter to re-examine its objects; call with SyncLock() held.
void NotifySyncChange();

}  // namespace tbplatform
