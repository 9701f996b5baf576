// The host stand-in: the inquiry answers as set, puts copy a whole host buffer and are all
// recorded, an unknown buffer takes nothing.
#include <gtest/gtest.h>

#include "MilHost.h"

namespace {

TEST(MilHostTest, InquiryAnswersAsSetAndPutsFillKnownBuffersOnly) {
  tbmilhost::Reset();
  LONG lAnswer = 7;
  MilOrdinal106(0x40000000, &lAnswer);
  EXPECT_EQ(lAnswer, 0);
  tbmilhost::SetMessageAnswer(1);
  MilOrdinal106(0x40000000, &lAnswer);
  EXPECT_EQ(lAnswer, 1);
  EXPECT_EQ(tbmilhost::TakeInquiries(), (std::vector<LONG>{0x40000000, 0x40000000}));

  tbmilhost::CreateBuffer(5, 4);
  const UCHAR lData[6] = {1, 2, 3, 4, 5, 6};
  MilOrdinal133(5, lData);
  MilOrdinal134(6, 0x40000, -1, lData);
  EXPECT_EQ(tbmilhost::BufferData(5), (std::vector<UCHAR>{1, 2, 3, 4}));
  EXPECT_EQ(tbmilhost::PutCount(5), 1u);
  EXPECT_TRUE(tbmilhost::BufferData(6).empty());
  std::vector<tbmilhost::Put> lPuts = tbmilhost::TakePuts();
  ASSERT_EQ(lPuts.size(), 2u);
  EXPECT_EQ(lPuts[0].mOrdinal, 133);
  EXPECT_EQ(lPuts[0].mCopied, 4u);
  EXPECT_EQ(lPuts[1].mOrdinal, 134);
  EXPECT_EQ(lPuts[1].mFormat, 0x40000);
  EXPECT_EQ(lPuts[1].mBand, -1);
  EXPECT_EQ(lPuts[1].mCopied, 0u);
  tbmilhost::Reset();
  EXPECT_TRUE(tbmilhost::BufferData(5).empty());
}

}  // namespace
