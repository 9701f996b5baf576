// What one diagnosis counts from the completed grabs, the IDs it finds missing and the report
// it writes.
#include <gtest/gtest.h>

#include <cstring>

#include "DiagnosticReportFixture.h"
#include "TbDiagnosticPage.h"
#include "TbDiagnosticStatistics.h"
#include "TbResultCodes.h"
#include "TbSharedMemory.h"

namespace {

// One completed grab as the tests make it up: the result code, where 0 makes the image a good one,
// and the values that Fill writes into the block.
struct Image {
  ULONG mResult = 0;
  ULONG mImageID = 0;
  ULONG mStatus = 0;
  ULONG mPackets[6] = {};  // expected resends, ignored, lost, resend requests, start, unexpected
};

// The block is reused from image to image, so it is reset first. The six packet counters lie one
// after another from OFFSET_EXPECTED_RESENDS, four bytes apart, and mPackets must keep that order.
void Fill(TbSharedMemory& aBlock, const Image& aImage) {
  aBlock.Reset();
  auto lPut = [&](ULONG aOffset, ULONG aValue) { std::memcpy(aBlock.GetInternal() + aOffset, &aValue, 4); };
  lPut(TbSharedMemory::OFFSET_IMAGE_ID, aImage.mImageID);
  lPut(TbSharedMemory::OFFSET_IMAGE_STATUS, aImage.mStatus);
  for (ULONG i = 0; i < 6; ++i) lPut(TbSharedMemory::OFFSET_EXPECTED_RESENDS + 4 * i, aImage.mPackets[i]);
}

// One tracker sees the whole list, because a gap shows only against the ID before it. Each call
// starts with a new tracker and new statistics, so no case affects another.
DiagnosticStatistics Evaluate(const std::vector<Image>& aImages, bool aDivide = false, ULONG aDivisor = 0) {
  DiagnosticStatistics lStatistics;
  DiagnosticIdTracker lTracker(aDivide, aDivisor);
  TbSharedMemory lBlock;
  for (const Image& lImage : aImages) {
    Fill(lBlock, lImage);
    DiagnosticEvaluate(lStatistics, lTracker, lImage.mResult, lBlock);
  }
  return lStatistics;
}

std::vector<Image> Ids(std::initializer_list<ULONG> aIds) {
  std::vector<Image> lImages;
  for (ULONG lId : aIds) lImages.push_back(Image{0, lId, 0, {}});
  return lImages;
}

// Good IDs 10, 11, 14 (one dropped on the device), then three bad images.
std::vector<Image> MixedRun() {
  // The six values differ, so two counters mixed up would show. Three such images give the sums 6,
  // 9, 12, 15, 18 and 21.
  const Image lGood{0, 0, 0, {2, 3, 4, 5, 6, 7}};
  std::vector<Image> lImages{lGood, lGood, lGood};
  lImages[0].mImageID = 10;
  lImages[1].mImageID = 11;
  lImages[2].mImageID = 14;
  // A status flag does not make an image bad; the result code decides. This one is counted as
  // dropped among the good images.
  lImages[2].mStatus = 0x04;
  lImages.push_back(Image{TB_RESULT_MISSING_PACKETS, 15, 0, {0, 0, 2, 0, 0, 0}});
  lImages.push_back(Image{TB_RESULT_MISSING_PACKETS, 16, 0, {0, 0, 2, 0, 0, 0}});
  // 0x1B is 0x01 + 0x02 + 0x08 + 0x10, the flags other than the 0x04 used above. IDs 15 to 17
  // follow 14 directly, so the bad images open no gap.
  lImages.push_back(Image{TB_RESULT_IMAGE_ERROR, 17, 0x1B, {}});
  return lImages;
}

TEST(DiagnosticStatisticsTest, GapsBetweenImageIdsAreMissedIds) {
  struct Case {
    const char* mWhat;
    std::vector<Image> mImages;
    bool mDivide;
    ULONG mDivisor;
    std::deque<ULONG> mMissed;
  };
  // A gap is listed when an ID lies more than one above the last. A lower ID lists nothing but
  // becomes the new start: after 9 and 4, the 6 reports 5. A 0 does the same, so 5, 0, 3 gives 1
  // and 2. With the divisor 1000, the IDs 10000, 11000 and 14000 become 10, 11 and 14.
  const std::vector<Case> lCases{
      {"a gap of two", Ids({10, 11, 14}), false, 0, {12, 13}},
      {"the counter wraps after 65535", Ids({65534, 65535, 1, 2}), false, 0, {}},
      {"0 adds nothing and is remembered", Ids({5, 0, 3}), false, 0, {1, 2}},
      {"going back adds nothing", Ids({9, 4, 6}), false, 0, {5}},
      {"the first image opens no gap", Ids({7, 8}), false, 0, {}},
      {"IDs divided before the check", Ids({10000, 11000, 14000}), true, 1000, {12, 13}},
      {"a divisor of 0 keeps the IDs", Ids({10, 11, 14}), true, 0, {12, 13}},
      {"no division asked", Ids({10000, 10002}), false, 1000, {10001}},
  };
  for (const Case& lCase : lCases) {
    EXPECT_EQ(Evaluate(lCase.mImages, lCase.mDivide, lCase.mDivisor).mMissedIDs, lCase.mMissed) << lCase.mWhat;
  }
}

TEST(DiagnosticStatisticsTest, GoodAndBadImagesAreCountedApartByFlagAndCounter) {
  const DiagnosticStatistics lStatistics = Evaluate(MixedRun());
  const DiagnosticCounters& lGood = lStatistics.mGood;
  EXPECT_EQ(lGood.mCount, 3u);
  EXPECT_EQ(lGood.mImageDropped, 1u);
  // The counters are unsigned, so a sum of 0 means that none of the four was raised.
  EXPECT_EQ(lGood.mFrameOverrun + lGood.mGrabberFIFOOverrun + lGood.mPartialLineMissing + lGood.mFullLineMissing, 0u);
  EXPECT_EQ(lGood.mExpectedResendCount, 6u);
  EXPECT_EQ(lGood.mIgnoredPacketCount, 9u);
  EXPECT_EQ(lGood.mLostPacketCount, 12u);
  EXPECT_EQ(lGood.mResendRequestCount, 15u);
  EXPECT_EQ(lGood.mStartPacketCount, 18u);
  EXPECT_EQ(lGood.mUnexpectedResendCount, 21u);
  const DiagnosticCounters& lBad = lStatistics.mBad;
  EXPECT_EQ(lBad.mCount, 3u);
  EXPECT_EQ(lBad.mFrameOverrun, 1u);
  EXPECT_EQ(lBad.mGrabberFIFOOverrun, 1u);
  EXPECT_EQ(lBad.mImageDropped, 0u);
  EXPECT_EQ(lBad.mPartialLineMissing, 1u);
  EXPECT_EQ(lBad.mFullLineMissing, 1u);
  EXPECT_EQ(lBad.mLostPacketCount, 4u);
  // Errors are counted by result code, and the good images' result 0 gets no entry.
  EXPECT_EQ(lStatistics.mErrorCounts,
            (std::map<ULONG, ULONG>{{TB_RESULT_IMAGE_ERROR, 1}, {TB_RESULT_MISSING_PACKETS, 2}}));
  EXPECT_EQ(lStatistics.mMissedIDs, (std::deque<ULONG>{12, 13}));
}

TEST(DiagnosticStatisticsTest, TheReportMatchesItsFixture) {
  // The fixture belongs to MixedRun: a change to its images needs a new fixture text.
  EXPECT_EQ(DiagnosticReport(Evaluate(MixedRun())), kDiagnosticReportFixture);
}

TEST(DiagnosticStatisticsTest, AReportWithoutErrorsOrMissedIdsEndsInThreeEmptyLines) {
  const std::string lReport = DiagnosticReport(Evaluate(Ids({1, 2, 3})));
  const std::size_t lBad = lReport.find("Bad images: 0\n");
  ASSERT_NE(lBad, std::string::npos);
  EXPECT_EQ(lReport.compare(lBad - 2, 2, "\n\n"), 0) << "one empty line after the good block";
  // The five characters are the last counter's 0, the end of its line and three empty lines.
  EXPECT_EQ(lReport.substr(lReport.size() - 5), "0\n\n\n\n") << "three empty lines after the bad block";
  EXPECT_EQ(lReport.find("Encountered"), std::string::npos);
  EXPECT_EQ(lReport.find("Missed"), std::string::npos);
}

TEST(DiagnosticStatisticsTest, SmallImagesGetMoreBuffers) {
  // At 1 MiB an image the count is the queue plus four: 1 + 4 = 5 and 16 + 4 = 20. Images of 1024
  // bytes raise it to 508 for the same queue of one.
  EXPECT_EQ(TbDiagnosticPage::BufferCount(1, 1048576), 5u);
  EXPECT_EQ(TbDiagnosticPage::BufferCount(1, 1024), 508u);
  EXPECT_EQ(TbDiagnosticPage::BufferCount(16, 1048576), 20u);
}

}  // namespace
