/*
 * Collects error log entries in a process-wide list that callers read as a copy and can clear.
 * Building an entry only fills its own record; Write traces it and adds it to the list under the
 * lock.
 */
#include "KEventLog.h"

#include <cstdio>
#include <mutex>

#include "Win32Trace.h"

namespace {

std::mutex& LogLock() {
  static std::mutex sLock;
  return sLock;
}

// Made on first use, so a static object of another file can log before main.
std::vector<KEventLogRecord>& Log() {
  static std::vector<KEventLogRecord> sLog;
  return sLog;
}

}  // namespace

KErrorLogEntry::KErrorLogEntry(const char* aSource, ULONG aMessageId, NTSTATUS aFinalStatus, ULONG aUniqueValue) {
  mRecord.mSource = aSource != nullptr ? aSource : "";
  mRecord.mMessageId = aMessageId;
  mRecord.mFinalStatus = aFinalStatus;
  mRecord.mUniqueValue = aUniqueValue;
}

void KErrorLogEntry::Write() {
  char lLine[96];
  // A long source name is cut to fit the trace line; the stored record keeps it whole.
  std::snprintf(lLine, sizeof(lLine), "event log: %s message 0x%08X status 0x%08X\n", mRecord.mSource.c_str(),
                static_cast<unsigned>(mRecord.mMessageId), static_cast<unsigned>(mRecord.mFinalStatus));
  OutputDebugStringA(lLine);
  std::lock_guard<std::mutex> lHold(LogLock());
  Log().push_back(mRecord);
}

namespace tbkernel {

std::vector<KEventLogRecord> ReadEventLog() {
  std::lock_guard<std::mutex> lHold(LogLock());
  return Log();
}

void ClearEventLog() {
  std::lock_guard<std::mutex> lHold(LogLock());
  Log().clear();
}

}  // namespace tbkernel
