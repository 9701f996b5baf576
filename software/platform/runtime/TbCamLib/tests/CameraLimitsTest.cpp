#include <gtest/gtest.h>

#include "TbCameraLimits.h"
#include "TbPixelTypeFactory.h"
#include "TbPixelTypeID.h"
#include "TbResultCodes.h"

namespace {

// The library-labelled form: identifier and label from family, depth, taps and flag; every
// identifier it builds is one the image library knows.
TEST(CameraLimitsTest, FamilyFormBuildsKnownTypesAndLabels) {
  struct Case {
    LONGLONG mFamily;
    ULONG mBits;
    UCHAR mTaps;
    bool mFlag;
    LONGLONG mType;
    const char* mLabel;
  };
  const Case lCases[] = {
      {0x10000, 8, 1, false, 0x10001, "Grayscale 8, 1 taps"},
      {0x10000, 8, 1, true, 0x10001, "Grayscale 8, 1 taps"},  // nothing to normalise
      {0x10000, 10, 1, true, 0x110002, "Grayscale 10 Normalized, 1 taps"},
      {0x10000, 8, 2, false, 0x1010001, "Grayscale 8, 2 taps"},
      {0x10000, 12, 2, false, 0x1010003, "Grayscale 12, 2 taps"},
      {0x10000, 16, 1, false, 0x10005, "Grayscale 16, 1 taps"},
      {0x20000, 8, 1, false, 0x20010, "Bayer 8, 1 taps"},
      {0x20000, 10, 2, false, 0x1020011, "Bayer 10, 2 taps"},
      {0x20000, 12, 1, true, 0x120012, "Bayer 12 Normalized, 1 taps"},
      {0x20000, 24, 1, false, 0x20002, "RGB 24, 1 taps"},
      {0x20000, 24, 1, true, 0x20002, "RGB 24, 1 taps"},
      {0x20000, 32, 1, false, 0x20003, "RGB 32, 1 taps"},
  };
  TbCameraLimits lLimits;
  lLimits.ClearPixelTypes();
  ULONG lIndex = 0;
  for (const Case& lCase : lCases) {
    ASSERT_EQ(lLimits.AddPixelTypeInfo(lCase.mFamily, lCase.mBits, lCase.mTaps, lCase.mFlag), 0u);
    EXPECT_EQ(lLimits.GetPixelTypeID(lIndex), lCase.mType) << lCase.mLabel;
    EXPECT_STREQ(lLimits.GetPixelTypeLabel(lIndex).c_str_ascii(), lCase.mLabel);
    EXPECT_EQ(lLimits.GetPixelTypeTaps(lIndex), lCase.mTaps);
    EXPECT_TRUE(TbPixelTypeFactory::HasPixelType(lCase.mType)) << std::hex << lCase.mType;
    ++lIndex;
  }
  // Unknown families and depths add nothing.
  EXPECT_EQ(lLimits.AddPixelTypeInfo(0x10000, 9, 1, false), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(lLimits.AddPixelTypeInfo(0x20000, 14, 1, false), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(lLimits.AddPixelTypeInfo(0x40000, 8, 1, false), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(lLimits.GetPixelTypeCount(), lIndex);
  EXPECT_EQ(lLimits.GetPixelTypeID(lIndex), 0);
  EXPECT_STREQ(lLimits.GetPixelTypeLabel(lIndex).c_str_ascii(), "");
}

// A copy keeps every field and its own list, so a plug-in may change or destroy its object
// after handing it over; a related model may start as a copy and change its list.
TEST(CameraLimitsTest, CopiesAreIndependent) {
  TbCameraLimits lFirst;
  EXPECT_EQ(lFirst.mMinDecimationX, 1);
  EXPECT_EQ(lFirst.mMaxTapQuantity, 1);
  EXPECT_EQ(lFirst.mLimitFlag1, 0u);
  EXPECT_EQ(lFirst.mLimitFlag3, 1u);
  lFirst.mMaxSizeX = 1024;
  lFirst.mMaxFrameRate = 30.5;
  lFirst.mSupportedSyncModes[4] = 1;
  lFirst.AddPixelTypeInfo("Grayscale 8, 1 taps", 0x10001, 1);

  TbCameraLimits lSecond(lFirst);
  lSecond.ClearPixelTypes();
  lSecond.AddPixelTypeInfo("Grayscale 10, 1 taps", 0x10002, 1);
  lSecond.mMaxSizeX = 640;
  EXPECT_EQ(lFirst.GetPixelTypeID(0), 0x10001);
  EXPECT_EQ(lFirst.mMaxSizeX, 1024u);
  EXPECT_EQ(lSecond.mMaxFrameRate, 30.5);
  EXPECT_EQ(lSecond.mSupportedSyncModes[4], 1u);
  EXPECT_TRUE(lSecond.HasPixelType(0x10002, 1));
  EXPECT_FALSE(lSecond.HasPixelType(0x10002, 2));
  EXPECT_FALSE(lSecond.HasPixelType(0x10001, 1));

  TbCameraLimits lThird;
  lThird = lSecond;
  EXPECT_EQ(lThird.GetPixelTypeCount(), 1u);
  EXPECT_STREQ(lThird.GetPixelTypeLabel(0).c_str_ascii(), "Grayscale 10, 1 taps");
}

}  // namespace
