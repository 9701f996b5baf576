/*
 * Turns the outcome of each completed grab into counters, and the counters into a text report.
 * DiagnosticEvaluate books an image as good or bad by its result and hands its ID to the tracker,
 * which lists the gaps between successive IDs. DiagnosticReport then formats what has gathered.
 * Nothing here locks, so callers that share the statistics between threads must hold their lock
 * around these calls.
 */
#include "TbDiagnosticStatistics.h"

#include <cstdio>

#include "TbBuffer.h"
#include "TbSharedMemory.h"
#include "TrabonStatusMessage.h"

// The page's rows and the report's names both go by this order, with the image count at index 0.
// An index out of range yields 0.
ULONG DiagnosticCounters::Get(int aIndex) const {
  const ULONG lValues[COUNT] = {mCount,
                                mFrameOverrun,
                                mGrabberFIFOOverrun,
                                mImageDropped,
                                mPartialLineMissing,
                                mFullLineMissing,
                                mExpectedResendCount,
                                mIgnoredPacketCount,
                                mLostPacketCount,
                                mResendRequestCount,
                                mStartPacketCount,
                                mUnexpectedResendCount};
  return aIndex >= 0 && aIndex < COUNT ? lValues[aIndex] : 0;
}

// Records the IDs skipped since the previous image: 5 followed by 8 adds 6 and 7. A repeated or
// lower ID adds nothing but becomes the new reference. With division on and a divisor of 1000, raw
// IDs 3000 and 5000 become 3 and 5, so only 4 is missing. The very first ID has nothing to be
// compared with.
void DiagnosticIdTracker::Next(ULONG aImageID, std::deque<ULONG>& aMissed) {
  ULONG lId = aImageID;
  if (mDivide && mDivisor != 0) lId /= mDivisor;
  // 0 and the 16-bit counter's last value are where the device's counter starts again.
  if (!mFirst && lId != 0 && mPrevious != 0xFFFF) {
    for (ULONG lMissed = mPrevious + 1; lMissed < lId; ++lMissed) aMissed.push_back(lMissed);
  }
  mFirst = false;
  mPrevious = lId;
}

void DiagnosticEvaluate(DiagnosticStatistics& aStatistics, DiagnosticIdTracker& aTracker, ULONG aResult,
                        const TbSharedMemory& aStatus) {
  DiagnosticCounters& lBlock = aResult == 0 ? aStatistics.mGood : aStatistics.mBad;
  if (aResult != 0) ++aStatistics.mErrorCounts[aResult];
  ++lBlock.mCount;
  const ULONG lStatus = aStatus.GetImageStatus();
  // The flags are independent, so one image can raise several counters, and a good image may raise
  // them as well; the rows need not add up to mCount.
  if ((lStatus & TbBuffer::FrameOverrun) != 0) ++lBlock.mFrameOverrun;
  if ((lStatus & TbBuffer::GrabberFIFOOverrun) != 0) ++lBlock.mGrabberFIFOOverrun;
  if ((lStatus & TbBuffer::ImageDropped) != 0) ++lBlock.mImageDropped;
  if ((lStatus & TbBuffer::PartialLineMissing) != 0) ++lBlock.mPartialLineMissing;
  if ((lStatus & TbBuffer::FullLineMissing) != 0) ++lBlock.mFullLineMissing;
  // The packet figures are sums over images, not numbers of images: 3 lost packets in one and 4 in
  // the next give 7.
  lBlock.mExpectedResendCount += aStatus.GetExpectedResendCount();
  lBlock.mIgnoredPacketCount += aStatus.GetIgnoredPacketCount();
  lBlock.mLostPacketCount += aStatus.GetLostPacketCount();
  lBlock.mResendRequestCount += aStatus.GetResendRequestCount();
  lBlock.mStartPacketCount += aStatus.GetStartPacketCount();
  lBlock.mUnexpectedResendCount += aStatus.GetUnexpectedResendCount();
  aTracker.Next(aStatus.GetImageID(), aStatistics.mMissedIDs);
}

namespace {

std::string Block(const char* aTitle, const DiagnosticCounters& aCounters) {
  // One name fewer than there are counters, because the image count goes into the title line;
  // hence the i - 1 below. The padding lines up the colons.
  static const char* const kNames[DiagnosticCounters::COUNT - 1] = {
      "FrameOverrun         ", "GrabberFIFOOverrun   ", "ImageDropped         ", "PartialLineMissing   ",
      "FullLineMissing      ", "ExpectedResendCount  ", "IgnoredPacketCount   ", "LostPacketCount      ",
      "ResendRequestCount   ", "StartPacketCount     ", "UnexpectedResendCount"};
  std::string lText = aTitle + std::to_string(aCounters.mCount) + "\n";
  for (int i = 1; i < DiagnosticCounters::COUNT; ++i) {
    lText += std::string("\t ") + kNames[i - 1] + ": " + std::to_string(aCounters.Get(i)) + "\n";
  }
  return lText;
}

}  // namespace

std::string DiagnosticReport(const DiagnosticStatistics& aStatistics) {
  std::string lText = Block("Good images: ", aStatistics.mGood) + "\n";
  lText += Block("Bad images: ", aStatistics.mBad) + "\n";
  // The heading appears only when there are entries, while the blank line after the list is
  // written in either case.
  if (!aStatistics.mErrorCounts.empty()) lText += "Encountered errors:\n";
  for (const auto& [lCode, lCount] : aStatistics.mErrorCounts) {
    lText += std::string("\t") + TrabonStatusMessage(lCode) + ": " + std::to_string(lCount) + "\n";
  }
  lText += "\n";
  if (!aStatistics.mMissedIDs.empty()) lText += "Missed Image IDs:\n";
  for (ULONG lId : aStatistics.mMissedIDs) lText += "\t" + std::to_string(lId) + "\n";
  lText += "\n";
  return lText;
}
