// The SAA decoder model: its chips by channel, its blocks, and the chip writes of a saved block.
#include <gtest/gtest.h>

#include <vector>

#include "TbResultCodes.h"
#include "VidletSAADecoder.h"
#include "VidletUnit.h"

namespace {

using tbhardware::VidletSAADecoder;

TEST(SAADecoder, FitsAChipPerChannelAndItsBlocks) {
  const struct {
    bool mSAA7115;
    UCHAR mAddresses[2];
    std::vector<ULONG> mTypes;
  } kCases[] = {{true, {0x20, 0x21}, {0x10, 0x11, 0x20, 0x21, 0x30, 0x31, 0x40, 0x41, 0x60, 0x61, 0x70, 0x71}},
                {false, {0x25, 0x24}, {0x10, 0x11, 0x20, 0x21, 0x30, 0x31, 0x50, 0x51, 0x70, 0x71}}};
  for (const auto& lCase : kCases) {
    tbhardware::VidletSettings lSettings;
    lSettings.mListenSetIP = false;
    tbhardware::VidletUnit lUnit(lSettings);
    {
      // The decoder lives in an inner block so that its destructor has run before the checks below
      // that bus and port are empty again.
      VidletSAADecoder lDecoder(lUnit, lCase.mSAA7115, 2);
      EXPECT_EQ(lDecoder.GetBlockTypes(), lCase.mTypes);
      EXPECT_EQ(lUnit.GetDecoderPort().GetChannelCount(), 2);
      for (UCHAR lAddress : lCase.mAddresses) {
        UCHAR lValue = 0;
        EXPECT_TRUE(lUnit.GetI2CBus().GetRegister(lAddress, 0, lValue)) << int(lAddress);
      }
      tbprotocol::BlockValue lValue;
      lValue.mIdentifier = 2;
      lValue.mInteger = 0x55;
      // Type 0x21 is block 0x20 of channel 1, so parameter 2 must land in register 0x22 of the
      // second chip.
      EXPECT_EQ(lDecoder.Save(0x21, {lValue}), TB_RESULT_OK);
      EXPECT_EQ(lDecoder.Chip(1).Value(0x22), 0x55) << "parameter 2 of the picture block";
      // Block 0x20 has parameters 0 to 3, so 40 is refused.
      lValue.mIdentifier = 40;
      EXPECT_EQ(lDecoder.Save(0x21, {lValue}), TB_RESULT_INVALID_ARGUMENT);
      lDecoder.SetFailing(1, true);
      // An empty list has nothing to refuse and would otherwise be saved, so the error comes from
      // the failing flag alone.
      EXPECT_EQ(lDecoder.Save(0x21, {}), TB_RESULT_DEVICE_ERROR);
      VidletSAADecoder::Status lStatus;
      lStatus.mStandard = 1;
      lDecoder.SetStatus(0, lStatus);
      std::vector<tbprotocol::BlockValue> lValues;
      ASSERT_TRUE(lDecoder.Load(0x70, lValues));
      ASSERT_EQ(lValues.size(), 8u);
      EXPECT_EQ(lValues[0].mInteger, 1);
      // Just the standard was changed above; the interlaced flag is the default of Status.
      EXPECT_EQ(lValues[7].mInteger, 1) << "interlaced";
    }
    EXPECT_TRUE(lUnit.GetI2CBus().IsEmpty());
    EXPECT_EQ(lUnit.GetDecoderPort().GetChannelCount(), 0);
  }
}

}  // namespace
