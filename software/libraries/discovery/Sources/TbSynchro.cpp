/*
 * Waits on system handles, singly or as a group, and turns the outcomes into result codes. A wait
 * on one object also keeps its error record up to date: success clears it, any other outcome fills
 * it. The record is shared between threads, so each access goes through an override that holds
 * mRecordLock around the base class call. The group wait is static and reports through its return
 * value alone.
 */
#include "TbSynchro.h"

#include "Win32Error.h"
#include "Win32Sync.h"

// A macro, so that __FILE__ and __LINE__ name the place of the failure. GetLastError is read as an
// argument, before SetErrorInfo can take the lock.
#define TB_SYNCHRO_RECORD(aText, aCode) \
  SetErrorInfo((aText), (aCode), __FILE__, __LINE__, GetLastError())

TbSynchro::~TbSynchro() {
  if (mHandle != nullptr) CloseHandle(mHandle);
}

ULONG TbSynchro::WaitUntilSignaled(ULONG aMilliseconds) {
  if (mHandle == nullptr) {
    return TB_SYNCHRO_RECORD(
        "The constructor of object failed or application try to access deleted object",
        TB_RESULT_CONSTRUCTOR_FAILED);
  }
  DWORD lResult = WaitForSingleObject(mHandle, aMilliseconds);
  if (lResult == WAIT_OBJECT_0) {
    ClearErrorInfo();
    return TB_RESULT_OK;
  }
  // A thread ended while it still owned the mutex, so the state it guarded may be half changed.
  if (lResult == WAIT_ABANDONED) {
    return TB_SYNCHRO_RECORD("Wait returned because the object was abandonned",
                             TB_RESULT_THREAD_ERROR);
  }
  if (lResult == WAIT_TIMEOUT) {
    return TB_SYNCHRO_RECORD("Wait returned because of a time-out", TB_RESULT_TIMEOUT);
  }
  // The system wait itself failed (a handle no longer valid): not signalled, and the object is
  // as good as deleted.
  return TB_SYNCHRO_RECORD(
      "The constructor of object failed or application try to access deleted object",
      TB_RESULT_CONSTRUCTOR_FAILED);
}

ULONG TbSynchro::SetErrorInfo(const TbErrorInfo& aRecord) const {
  std::lock_guard lHold(mRecordLock);
  return TbErrorInterface::SetErrorInfo(aRecord);
}

ULONG TbSynchro::SetErrorInfo(const TbErrorInterface& aOther) const {
  TbErrorInfo lRecord;
  // The other record is copied out before the own lock is taken. Two objects that copy from each
  // other at the same time therefore never hold both locks, and cannot deadlock.
  aOther.GetErrorInfo(&lRecord);
  return SetErrorInfo(lRecord);
}

ULONG TbSynchro::SetErrorInfo(const char* aMessage, ULONG aCode, const char* aFile, ULONG aLine,
                              ULONG aSystemError) const {
  std::lock_guard lHold(mRecordLock);
  return TbErrorInterface::SetErrorInfo(aMessage, aCode, aFile, aLine, aSystemError);
}

ULONG TbSynchro::GetErrorInfo(TbErrorInfo* aDestination) const {
  std::lock_guard lHold(mRecordLock);
  return TbErrorInterface::GetErrorInfo(aDestination);
}

ULONG TbSynchro::ClearErrorInfo() const {
  std::lock_guard lHold(mRecordLock);
  return TbErrorInterface::ClearErrorInfo();
}

ULONG TbSynchro::WaitUntilSignaled() { return WaitUntilSignaled(INFINITE); }

HANDLE TbSynchro::GetHandle() const { return mHandle; }

ULONG TbSynchro::Vector::AddSynchro(const TbSynchro* aSynchro) {
  // The handle array of the group wait has this fixed size, so the limit keeps its loop in bounds.
  if (mMembers.size() >= MAXIMUM_COUNT) return TB_RESULT_OVERFLOW;
  mMembers.push_back(aSynchro);
  return TB_RESULT_OK;
}

ULONG TbSynchro::WaitUntilSignaled(const Vector& aVector, bool aAll, ULONG aMilliseconds) {
  ULONG lCount = aVector.GetCount();
  if (lCount == 0) return TB_RESULT_INVALID_ARGUMENT;
  HANDLE lHandles[Vector::MAXIMUM_COUNT];
  for (ULONG lIndex = 0; lIndex < lCount; ++lIndex) {
    const TbSynchro* lMember = aVector.GetAt(lIndex);
    // One unusable member refuses the whole wait before it starts, even when any single signal
    // would do.
    if (lMember == nullptr) return TB_RESULT_INVALID_ARGUMENT;
    lHandles[lIndex] = lMember->GetHandle();
    if (lHandles[lIndex] == nullptr) return TB_RESULT_CONSTRUCTOR_FAILED;
  }
  DWORD lResult = WaitForMultipleObjects(lCount, lHandles, aAll ? TRUE : FALSE, aMilliseconds);
  // The result carries the member's position: if the third one ends the wait, it is OBJECT_0 + 2.
  // With several signalled and aAll false, the lowest position wins.
  if (lResult < WAIT_OBJECT_0 + lCount) return OBJECT_0 + (lResult - WAIT_OBJECT_0);
  if (lResult >= WAIT_ABANDONED_0 && lResult < WAIT_ABANDONED_0 + lCount) {
    return TB_RESULT_THREAD_ERROR;
  }
  if (lResult == WAIT_TIMEOUT) return TB_RESULT_TIMEOUT;
  return TB_RESULT_CONSTRUCTOR_FAILED;
}
