// What a diagnosis counts: the status flags and packet counters of good and bad images, bad
// images by result code and the image IDs that never arrived; the evaluation of one completed
// grab and the text report.
#pragma once

#include <deque>
#include <map>
#include <string>

#include "Win32Types.h"

class TbSharedMemory;

struct DiagnosticCounters {
  ULONG mCount = 0;
  ULONG mFrameOverrun = 0;
  ULONG mGrabberFIFOOverrun = 0;
  ULONG mImageDropped = 0;
  ULONG mPartialLineMissing = 0;
  ULONG mFullLineMissing = 0;
  ULONG mExpectedResendCount = 0;
  ULONG mIgnoredPacketCount = 0;
  ULONG mLostPacketCount = 0;
  ULONG mResendRequestCount = 0;
  ULONG mStartPacketCount = 0;
  ULONG mUnexpectedResendCount = 0;

  static constexpr int COUNT = 12;
  // The counters in the order above.
  ULONG Get(int aIndex) const;
};

struct DiagnosticStatistics {
  std::map<ULONG, ULONG> mErrorCounts;  // result code of a bad image -> images
  DiagnosticCounters mGood;
  DiagnosticCounters mBad;
  std::deque<ULONG> mMissedIDs;  // in the order found

  void Clear() { *this = DiagnosticStatistics(); }
};

// Follows the image IDs of one run and notes the ones skipped.
class DiagnosticIdTracker {
 public:
  // aDivisor 0 leaves the IDs as they are.
  DiagnosticIdTracker(bool aDivide, ULONG aDivisor) : mDivide(aDivide), mDivisor(aDivisor) {}
  void Next(ULONG aImageID, std::deque<ULONG>& aMissed);

 private:
  bool mDivide;
  ULONG mDivisor;
  bool mFirst = true;
  ULONG mPrevious = 0;
};

// Counts one completed grab: aResult is its completion code, aStatus its status block.
void DiagnosticEvaluate(DiagnosticStatistics& aStatistics, DiagnosticIdTracker& aTracker, ULONG aResult,
                        const TbSharedMemory& aStatus);

// The report as the page saves it.
std::string DiagnosticReport(const DiagnosticStatistics& aStatistics);
