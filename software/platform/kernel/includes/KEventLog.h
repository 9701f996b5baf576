// The system event log as drivers write to it: error-log entries with a message identifier,
// a final status, the place that logs and insertion strings. Here the log is kept in the
// process (and traced), so tests read what a driver reported.
#pragma once

#include <string>
#include <vector>

#include "KernelIo.h"

struct KEventLogRecord {
  ULONG mMessageId = 0;
  NTSTATUS mFinalStatus = STATUS_SUCCESS;
  ULONG mUniqueValue = 0;
  UCHAR mMajorFunction = 0;
  ULONG mRetryCount = 0;
  USHORT mCategory = 0;
  ULONG mSequenceNumber = 0;
  ULONG mIoControlCode = 0;
  std::string mSource;  // the device that wrote it
  std::vector<std::string> mStrings;
};

// The kit's error-log entry: filled, then written once.
class KErrorLogEntry {
 public:
  KErrorLogEntry(const char* aSource, ULONG aMessageId, NTSTATUS aFinalStatus, ULONG aUniqueValue);
  void InsertString(const std::string& aText) { mRecord.mStrings.push_back(aText); }
  KEventLogRecord& Record() { return mRecord; }
  void Write();

 private:
  KEventLogRecord mRecord;
};

namespace tbkernel {
std::vector<KEventLogRecord> ReadEventLog();
void ClearEventLog();
}  // namespace tbkernel
