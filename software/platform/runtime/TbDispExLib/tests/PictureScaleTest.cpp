// Pictures made smaller to fit a window: the averaging on its own, and a stream's picture made
// while it is converted against the same frame converted whole and then made smaller.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <memory>
#include <vector>

#include "../Sources/TbDisplayFrame.h"
#include "../Sources/TbPictureScale.h"
#include "TbPixelTypeID.h"
#include "TbResultCodes.h"

namespace {

// A linear congruential generator whose unsigned state wraps at 32 bits, so the same seed gives
// the same bytes on each run. The top byte is taken because the low bits of such a generator
// repeat after short periods.
std::vector<BYTE> Noise(size_t aBytes, std::uint32_t aSeed) {
  std::vector<BYTE> lBytes(aBytes);
  std::uint32_t lState = aSeed;
  for (BYTE& lByte : lBytes) {
    lState = lState * 1664525u + 1013904223u;
    lByte = static_cast<BYTE>(lState >> 24);
  }
  return lBytes;
}

// Each output sample the rounded mean of the source samples its area covers, every source
// pixel in exactly one area: the plain definition, one division a sample.
std::vector<BYTE> Reference(const std::vector<BYTE>& aFrom, int aFromWidth, int aFromHeight, int aChannels, int aWidth,
                            int aHeight) {
  std::vector<BYTE> lOut(static_cast<size_t>(aWidth) * static_cast<size_t>(aHeight) * static_cast<size_t>(aChannels));
  // Floors position times source over target, multiplying in 64 bits first. For 400 columns made
  // 101, area 0 starts at 0, area 1 at 3 (400 / 101) and area 2 at 7 (800 / 101), so the areas are
  // 3 and 4 columns wide. One area's end is the next one's start, which leaves no gap and no
  // overlap.
  auto lStart = [](int aAt, int aSource, int aTarget) { return static_cast<int>(static_cast<long long>(aAt) * aSource / aTarget); };
  for (int lY = 0; lY < aHeight; ++lY) {
    const int lTop = lStart(lY, aFromHeight, aHeight);
    // The lower bound of one row keeps an area from being empty, and the division below from
    // having a zero count, if the target were taller than the source.
    const int lBottom = std::max(lTop + 1, lStart(lY + 1, aFromHeight, aHeight));
    for (int lX = 0; lX < aWidth; ++lX) {
      const int lLeft = lStart(lX, aFromWidth, aWidth);
      const int lRight = std::max(lLeft + 1, lStart(lX + 1, aFromWidth, aWidth));
      for (int lChannel = 0; lChannel < aChannels; ++lChannel) {
        std::uint64_t lSum = 0;
        for (int lRow = lTop; lRow < lBottom; ++lRow) {
          for (int lColumn = lLeft; lColumn < lRight; ++lColumn) {
            lSum += aFrom[(static_cast<size_t>(lRow) * static_cast<size_t>(aFromWidth) + static_cast<size_t>(lColumn)) *
                              static_cast<size_t>(aChannels) +
                          static_cast<size_t>(lChannel)];
          }
        }
        // Adding half the count before dividing rounds to nearest. Samples 1, 2, 2, 2 sum to 7,
        // and (7 + 2) / 4 gives 2, where plain division would give 1.
        const std::uint64_t lCount = static_cast<std::uint64_t>(lRight - lLeft) * static_cast<std::uint64_t>(lBottom - lTop);
        lOut[(static_cast<size_t>(lY) * static_cast<size_t>(aWidth) + static_cast<size_t>(lX)) * static_cast<size_t>(aChannels) +
             static_cast<size_t>(lChannel)] = static_cast<BYTE>((lSum + lCount / 2) / lCount);
      }
    }
  }
  return lOut;
}

// One shrink to check: source size, bytes per pixel and target size. The fields are filled by
// position in the table below, so their order must not change alone.
struct ShrinkCase {
  const char* mName;
  int mFromWidth, mFromHeight, mChannels, mWidth, mHeight;
  BYTE mFill;  // 0: noise; else every sample this value (the largest sums)
};

TEST(PictureScaleTest, EveryOutputSampleIsTheRoundedMeanOfItsArea) {
  // The cases vary the area as well as the sizes: 700 to 10 gives areas of 70 by 70 = 4900 pixels,
  // 63 by 64 gives 4032, and the white row sums 4095 samples of 255 to 1044225 in one channel.
  const ShrinkCase kCases[] = {
      {"grid cell, 32-bit", 400, 300, 4, 101, 75, 0},
      {"800 of 1024, grey", 1024, 1024, 1, 800, 800, 0},
      {"odd sizes, 24-bit", 37, 23, 3, 11, 7, 0},
      {"one column kept", 9, 9, 3, 1, 9, 0},
      {"areas of 4900 pixels divide", 700, 700, 1, 10, 10, 0},
      {"areas just below the divided ones", 63, 64, 1, 1, 1, 0},
      {"all white, largest multiplied area", 4095, 1, 4, 1, 1, 255},
      {"halves exactly between two values", 2, 2, 1, 1, 1, 0},
  };
  for (const ShrinkCase& lCase : kCases) {
    SCOPED_TRACE(lCase.mName);
    const size_t lBytes = static_cast<size_t>(lCase.mFromWidth) * static_cast<size_t>(lCase.mFromHeight) *
                          static_cast<size_t>(lCase.mChannels);
    std::vector<BYTE> lFrom = lCase.mFill != 0 ? std::vector<BYTE>(lBytes, lCase.mFill) : Noise(lBytes, 7);
    // Chosen by the start of the case's name, so renaming that case would silently feed it noise
    // instead of these four samples.
    if (std::string(lCase.mName).rfind("halves", 0) == 0) lFrom = {1, 2, 2, 2};  // mean 1.75: rounds to 2
    std::vector<BYTE> lOut(static_cast<size_t>(lCase.mWidth) * static_cast<size_t>(lCase.mHeight) *
                           static_cast<size_t>(lCase.mChannels));
    // The arguments after the source size and after the output pointer are line strides in bytes.
    // Both pictures are stored without padding, as Reference assumes too.
    TbShrinkSamples(lFrom.data(), lCase.mFromWidth, lCase.mFromHeight,
                    static_cast<size_t>(lCase.mFromWidth) * static_cast<size_t>(lCase.mChannels), lCase.mChannels,
                    lCase.mWidth, lCase.mHeight, lOut.data(),
                    static_cast<size_t>(lCase.mWidth) * static_cast<size_t>(lCase.mChannels));
    const std::vector<BYTE> lExpected =
        Reference(lFrom, lCase.mFromWidth, lCase.mFromHeight, lCase.mChannels, lCase.mWidth, lCase.mHeight);
    size_t lWrong = 0;
    // Mismatches are counted so that a broken case gives one message with its extent and not one
    // for each sample.
    for (size_t lAt = 0; lAt < lOut.size(); ++lAt) lWrong += lOut[lAt] != lExpected[lAt] ? 1 : 0;
    EXPECT_EQ(lWrong, 0u) << "of " << lOut.size();
  }
}

// One stream frame to check: its pixel type, the mode handed to the conversion, its size and the
// size of the window picture.
struct StreamCase {
  const char* mName;
  LONGLONG mPixelType;
  ULONG mRGBMode;
  ULONG mWidth, mHeight;
  int mFitWidth, mFitHeight;
};

TEST(PictureScaleTest, AStreamPictureMadeWhileConvertedIsTheWholeFrameConvertedAndShrunk) {
  // The sizes aim at the edges. From 64 to 63 columns each area is one column wide except the
  // last, which covers columns 62 and 63. In the frame two pixels wide both columns are edge
  // columns, so their missing neighbours have to be mirrored.
  const StreamCase kCases[] = {
      {"grey", TbPixelTypeID::GRAYSCALE_8, 0, 1024, 1024, 800, 800},
      {"grey, odd sizes", TbPixelTypeID::GRAYSCALE_8, 0, 401, 299, 101, 75},
      {"mosaic GRBG", TbPixelTypeID::BAYER_GRBG_8, 0, 400, 300, 101, 75},
      {"mosaic RGGB, odd sizes", TbPixelTypeID::BAYER_RGGB_8, 0, 333, 211, 250, 158},
      {"mosaic, red and blue swapped", TbPixelTypeID::BAYER_GRBG_8, 1, 64, 48, 63, 47},
      {"mosaic two pixels wide", TbPixelTypeID::BAYER_RGGB_8, 0, 2, 6, 1, 3},
  };
  for (const StreamCase& lCase : kCases) {
    SCOPED_TRACE(lCase.mName);
    // The direct route may be used just for frames this call accepts, so a refusal here would make
    // the comparison below meaningless.
    ASSERT_TRUE(TbCanShrinkBeforeConverting(lCase.mPixelType, nullptr, 0));
    // One byte per pixel, which fits since the pixel types in the table are 8 bits deep.
    const std::vector<BYTE> lImage = Noise(static_cast<size_t>(lCase.mWidth) * lCase.mHeight, 11);
    std::shared_ptr<const TbWindowImage> lWhole;
    ASSERT_EQ(TbMakeDisplayPicture(lImage.data(), static_cast<ULONG>(lImage.size()), lCase.mWidth, lCase.mHeight,
                                   lCase.mPixelType, nullptr, 0, lCase.mRGBMode, lWhole),
              0u);
    TbWindowImage lExpected;
    // The slow route gives the expected picture: the whole frame is converted first and then
    // shrunk. The direct route must match it byte for byte, including its rounding.
    TbShrinkPicture(*lWhole, lCase.mFitWidth, lCase.mFitHeight, lExpected);
    TbWindowImage lMade;
    ASSERT_EQ(TbMakeShrunkPicture(lImage.data(), static_cast<ULONG>(lImage.size()), lCase.mWidth, lCase.mHeight,
                                  lCase.mPixelType, lCase.mRGBMode, lCase.mFitWidth, lCase.mFitHeight, lMade),
              0u);
    EXPECT_EQ(lMade.mWidth, lCase.mFitWidth);
    EXPECT_EQ(lMade.mHeight, lCase.mFitHeight);
    // This has to be an ASSERT, because the loop below indexes both pictures by the size of the
    // first.
    ASSERT_EQ(lMade.mPixels.size(), lExpected.mPixels.size());
    size_t lWrong = 0;
    for (size_t lAt = 0; lAt < lMade.mPixels.size(); ++lAt) lWrong += lMade.mPixels[lAt] != lExpected.mPixels[lAt] ? 1 : 0;
    EXPECT_EQ(lWrong, 0u) << "of " << lMade.mPixels.size();
  }
}

TEST(PictureScaleTest, OnlyPlainGreyAndMosaicFramesAreShrunkBeforeConverting) {
  // Three reasons for refusal are covered: a colour source, a mode that changes how the samples
  // are read, and samples deeper than 8 bits. The numbers match the converter's flags, 0x0100
  // being FLAG_BAYER_INTERPOLATE and 0x0040 FLAG_BAYER_RGGB.
  EXPECT_FALSE(TbCanShrinkBeforeConverting(TbPixelTypeID::RGB_24, nullptr, 0));
  EXPECT_FALSE(TbCanShrinkBeforeConverting(TbPixelTypeID::GRAYSCALE_8, nullptr, 0x0100)) << "grey read as a mosaic";
  EXPECT_FALSE(TbCanShrinkBeforeConverting(TbPixelTypeID::BAYER_GRBG_8, nullptr, 0x0040)) << "another mosaic layout asked";
  EXPECT_FALSE(TbCanShrinkBeforeConverting(TbPixelTypeID::BAYER_GRBG_10, nullptr, 0));
  TbWindowImage lMade;
  // A 10 by 10 grey frame needs 100 bytes, so 99 is the largest size that must still be refused.
  const std::vector<BYTE> lShort(99);
  EXPECT_EQ(TbMakeShrunkPicture(lShort.data(), 99, 10, 10, TbPixelTypeID::GRAYSCALE_8, 0, 5, 5, lMade),
            static_cast<ULONG>(TB_RESULT_BUFFER_TOO_SMALL))
      << "a frame shorter than its size";
}

}  // namespace
