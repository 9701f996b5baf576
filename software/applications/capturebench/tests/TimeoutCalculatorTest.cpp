// The time-out calculator: the proposed time-outs for worked examples and the inputs that give
// no meaningful answer, and the dialog as a user fills it in.
#include "TbTimeoutCalculation.h"
#include "TbTimeoutDialog.h"
#include "TrabonDiagnosticResources.h"
#include "TrabonTestSupport.h"

namespace {

TEST(TimeoutCalculationTest, WorkedExamples) {
  struct Case {
    ULONG mImageSize;
    int mLink;
    ULONG mPacketSize;
    ULONG mMaximum;
    ULONG mLines;  // 0: not line scan
    ULONG mFirst;
    ULONG mPacket;
  };
  const Case lCases[] = {
      {4194304, 0, 1024, 100000, 0, 99958, 24},
      {4194304, 1, 1024, 100000, 0, 99580, 240},
      {4194304, 0, 1024, 1000000, 0, 999958, 244},
      {4194304, 0, 1024, 1000000, 2048, 999958, 122},
      // The packet time-out 0 is raised to the minimum.
      {1048576, 0, 1024, 1000, 0, 989, 20},
      // No link selected: the slower rate without the factor of the slow link.
      {4194304, -1, 1024, 100000, 0, 99580, 24},
      {4194304, 2, 1024, 100000, 0, 99580, 24},
      // The image takes longer than the whole request: nothing left for the first packet.
      {4194304, 1, 1024, 100, 0, 0, 20},
  };
  for (const Case& lCase : lCases) {
    TbTimeoutInputs lInputs;
    lInputs.mImageSize = lCase.mImageSize;
    lInputs.mLinkType = lCase.mLink;
    lInputs.mPacketSize = lCase.mPacketSize;
    lInputs.mMaximumTime = lCase.mMaximum;
    lInputs.mLineScan = lCase.mLines != 0;
    lInputs.mLines = lCase.mLines;
    const TbTimeoutResults lResults = TbCalculateTimeouts(lInputs);
    EXPECT_EQ(lResults.mFirstPacket, lCase.mFirst) << lCase.mImageSize << " " << lCase.mLink << " " << lCase.mMaximum;
    EXPECT_EQ(lResults.mPacket, lCase.mPacket) << lCase.mImageSize << " " << lCase.mLink << " " << lCase.mMaximum;
    EXPECT_EQ(lResults.mRequest, lCase.mMaximum);
  }
}

TEST(TimeoutCalculationTest, InputsWithoutPacketsOrLinesGiveBoundedResults) {
  TbTimeoutInputs lInputs;
  lInputs.mLinkType = 0;
  lInputs.mMaximumTime = 5000;
  // No packet size, then no image: the packet may take the whole request.
  lInputs.mImageSize = 4096;
  EXPECT_EQ(TbCalculateTimeouts(lInputs).mPacket, 5000u);
  lInputs.mImageSize = 0;
  lInputs.mPacketSize = 1024;
  EXPECT_EQ(TbCalculateTimeouts(lInputs).mPacket, 5000u);
  // Lines 0 counts as one line; more lines than bytes leave the packet time-out unscaled.
  lInputs.mImageSize = 4096;
  lInputs.mLineScan = true;
  lInputs.mLines = 0;
  EXPECT_EQ(TbCalculateTimeouts(lInputs).mPacket, 1250u * 1024 / 4096);
  lInputs.mLines = 8192;
  EXPECT_EQ(TbCalculateTimeouts(lInputs).mPacket, 1250u);
  // A huge scale stays within the result's range.
  lInputs.mImageSize = 2147483644;
  lInputs.mLines = 16383;
  lInputs.mPacketSize = 16224;
  lInputs.mMaximumTime = 2147483647;
  lInputs.mLinkType = 1;
  EXPECT_GE(TbCalculateTimeouts(lInputs).mPacket, kMinimumPacketTimeout);
}

class TimeoutDialogTest : public TrabonTest {};

TEST_F(TimeoutDialogTest, TheUserTypesTheSizeAndTakesTheResults) {
  TbTimeoutDialog lDialog;
  lDialog.mLinkType = 0;
  lDialog.mPacketSize = 1024;
  lDialog.mMaximumTime = 100000;
  TbUi::Script().OnDialog([](TbDialogDriver& aDialog) {
    EXPECT_EQ(aDialog.Caption(), "Timeout Calculator");
    EXPECT_EQ(aDialog.Text(IDC_CALC_IMAGE_SIZE), "");
    EXPECT_FALSE(aDialog.IsEnabled(IDC_CALC_LINES));
    EXPECT_FALSE(aDialog.IsEnabled(IDC_CALC_LINES_LABEL));
    EXPECT_TRUE(aDialog.Type(IDC_CALC_IMAGE_SIZE, "4194304"));
    EXPECT_EQ(aDialog.Text(IDC_CALC_FIRST_PACKET), "99958");
    EXPECT_EQ(aDialog.Text(IDC_CALC_PACKET_TIMEOUT), "24");
    EXPECT_EQ(aDialog.Text(IDC_CALC_REQUEST), "100000");
    EXPECT_TRUE(aDialog.Select(IDC_CALC_LINK, "Fast Ethernet (10 MB/s)"));
    EXPECT_EQ(aDialog.Text(IDC_CALC_PACKET_TIMEOUT), "240");
    EXPECT_TRUE(aDialog.Select(IDC_CALC_LINK, 0));
    EXPECT_TRUE(aDialog.Type(IDC_CALC_MAXIMUM, "1000000"));
    EXPECT_TRUE(aDialog.Click(IDC_CALC_LINE_SCAN));
    EXPECT_TRUE(aDialog.IsEnabled(IDC_CALC_LINES));
    EXPECT_TRUE(aDialog.IsEnabled(IDC_CALC_LINES_LABEL));
    EXPECT_TRUE(aDialog.Type(IDC_CALC_LINES, "2048"));
    EXPECT_EQ(aDialog.Text(IDC_CALC_PACKET_TIMEOUT), "122");
    // Lines 0 counts as one line.
    EXPECT_TRUE(aDialog.Type(IDC_CALC_LINES, "0"));
    EXPECT_EQ(aDialog.Text(IDC_CALC_LINES), "1");
    EXPECT_TRUE(aDialog.Type(IDC_CALC_LINES, "2048"));
    aDialog.Ok();
  });
  ASSERT_EQ(lDialog.DoModal(), IDOK);
  EXPECT_EQ(lDialog.mFirstPacketTimeout, 999958u);
  EXPECT_EQ(lDialog.mPacketTimeout, 122u);
  EXPECT_EQ(lDialog.mRequestTimeout, 1000000u);
}

TEST_F(TimeoutDialogTest, SizesThatAreNoMultipleAreRefusedAndTheDialogStaysOpen) {
  TbTimeoutDialog lDialog;
  lDialog.mLinkType = 0;
  lDialog.mPacketSize = 1024;
  lDialog.mMaximumTime = 1000;
  TbUi::Script().OnDialog([this](TbDialogDriver& aDialog) {
    EXPECT_TRUE(aDialog.Type(IDC_CALC_IMAGE_SIZE, "1048578"));
    aDialog.Ok();
    EXPECT_FALSE(aDialog.HasEnded());
    EXPECT_EQ(MessageBoxTexts(), (std::vector<std::string>{"Image size must be a multiple of 4!"}));
    EXPECT_EQ(aDialog.FocusId(), IDC_CALC_IMAGE_SIZE);
    EXPECT_TRUE(aDialog.Type(IDC_CALC_IMAGE_SIZE, "1048576"));
    EXPECT_TRUE(aDialog.Type(IDC_CALC_PACKET_SIZE, "1000"));
    aDialog.Ok();
    EXPECT_FALSE(aDialog.HasEnded());
    EXPECT_EQ(MessageBoxTexts(), (std::vector<std::string>{"Packet size must be a multiple of 32!"}));
    EXPECT_EQ(aDialog.FocusId(), IDC_CALC_PACKET_SIZE);
    EXPECT_TRUE(aDialog.Type(IDC_CALC_PACKET_SIZE, "1024"));
    aDialog.Ok();
  });
  ASSERT_EQ(lDialog.DoModal(), IDOK);
  EXPECT_EQ(lDialog.mFirstPacketTimeout, 989u);
  EXPECT_EQ(lDialog.mPacketTimeout, 20u);
}

}  // namespace
