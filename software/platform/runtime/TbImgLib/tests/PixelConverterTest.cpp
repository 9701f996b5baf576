#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "TbPixelConverter.h"
#include "TbPixelType.h"
#include "TbPixelTypeFactory.h"
#include "TbRGBFilter.h"
#include "TbResultCodes.h"
#include "PixelIdentifiers.h"

namespace {

using Bytes = std::vector<BYTE>;
using Rgb = std::array<int, 3>;

// Little-endian 16-bit words as bytes.
Bytes Words(std::initializer_list<int> aWords) {
  Bytes lBytes;
  for (const int lWord : aWords) {
    lBytes.push_back(static_cast<BYTE>(lWord));
    lBytes.push_back(static_cast<BYTE>(lWord >> 8));
  }
  return lBytes;
}

Bytes Convert(LONGLONG aSource, LONGLONG aDestination, const Bytes& aIn, ULONG aWidth,
              ULONG aHeight, ULONG aFlags = 0, const TbRGBFilter* aFilter = nullptr) {
  const TbPixelConverter& lConverter = TbPixelTypeFactory::GetConverter(aSource, aDestination);
  Bytes lOut(TbPixelTypeFactory::GetPixelType(aDestination).GetBufferSizeFor(aWidth, aHeight));
  EXPECT_EQ(lConverter.Convert(aFilter, aIn.data(), static_cast<ULONG>(aIn.size()), lOut.data(),
                               static_cast<ULONG>(lOut.size()), aWidth, aHeight, aFlags, 0),
            0u);
  return lOut;
}

// Samples of aBits each as an LSB-first bit stream.
Bytes Packed(std::initializer_list<int> aSamples, UINT aBits) {
  Bytes lBytes((aSamples.size() * aBits + 7) / 8);
  size_t lBit = 0;
  for (const int lSample : aSamples) {
    for (UINT lK = 0; lK < aBits; ++lK, ++lBit) {
      if (((lSample >> lK) & 1) != 0) lBytes[lBit / 8] |= static_cast<BYTE>(1u << (lBit % 8));
    }
  }
  return lBytes;
}

// The red, green, blue of each pixel of a BGR32 image.
std::vector<Rgb> Pixels(const Bytes& aBgr32) {
  std::vector<Rgb> lPixels;
  for (size_t lAt = 0; lAt + 3 < aBgr32.size(); lAt += 4) {
    EXPECT_EQ(aBgr32[lAt + 3], 0xFF);
    lPixels.push_back({aBgr32[lAt + 2], aBgr32[lAt + 1], aBgr32[lAt]});
  }
  return lPixels;
}

// Grey sources of every depth and form reduced to 8 bits, and spread to BGR32.
TEST(PixelConverterTest, GreyToGrayscale8AndBGR32) {
  struct Case {
    LONGLONG mSource;
    Bytes mIn;  // 4 x 1 pixels
    Bytes mGrey;
  };
  const Case lCases[] = {
      {0x10001, {0, 1, 128, 255}, {0, 1, 128, 255}},
      {0x80001, {0, 1, 128, 255}, {0, 1, 128, 255}},
      {0x10002, Words({0, 3, 512, 1023}), {0, 0, 128, 255}},
      // 12 bits: 4095 -> 255, 2048 -> 128, 15 -> 0; bits above the 12 are ignored.
      {0x10003, Words({15, 2048, 4095, 0xF123}), {0, 128, 255, 0x12}},
      {0x10004, Words({0, 8192, 16383, 64}), {0, 128, 255, 1}},
      {0x10005, Words({0, 0x8000, 0xFFFF, 0x01FF}), {0, 128, 255, 1}},
      {0x110003, Words({0x00F0, 0x8000, 0xFFF0, 0x123F}), {0, 128, 255, 0x12}},
      // Packed 12 bits, LSB first: 0x801, 0xFFF, 0x000, 0x123.
      {0x410003, {0x01, 0xF8, 0xFF, 0x00, 0x30, 0x12}, {0x80, 0xFF, 0x00, 0x12}},
      // Packed 10 bits: 0x3FF, 0x000, 0x200, 0x001.
      {0x410002, {0xFF, 0x03, 0x00, 0x60, 0x00}, {0xFF, 0x00, 0x80, 0x00}},
  };
  for (const Case& lCase : lCases) {
    SCOPED_TRACE(::testing::Message() << std::hex << "0x" << lCase.mSource);
    EXPECT_EQ(Convert(lCase.mSource, 0x10001, lCase.mIn, 4, 1), lCase.mGrey);
    const std::vector<Rgb> lColor = Pixels(Convert(lCase.mSource, 0x20003, lCase.mIn, 4, 1));
    ASSERT_EQ(lColor.size(), 4u);
    for (size_t lX = 0; lX < 4; ++lX) {
      const int lGrey = lCase.mGrey[lX];
      EXPECT_EQ(lColor[lX], (Rgb{lGrey, lGrey, lGrey}));
    }
  }
  // Grey to grey of another depth keeps the top bits.
  EXPECT_EQ(Convert(0x10001, 0x10003, {0x80, 0xFF}, 2, 1), Words({0x800, 0xFF0}));
}

// A 4 x 4 GRBG tile, interpolated by hand:
//   G R G R     10  20  30  40
//   B G B G     50  60  70  80
//   G R G R     90 100 110 120
//   B G B G    130 140 150 160
const Bytes kTile = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150, 160};

TEST(PixelConverterTest, BayerTileToBGR32) {
  struct Case {
    int mX, mY;
    Rgb mRgb;
  };
  const Case lCases[] = {
      {0, 0, {20, 10, 50}},     // green, mirrored neighbours at the corner
      {1, 0, {20, 40, 60}},     // red
      {1, 1, {60, 60, 60}},     // green on a blue line
      {2, 1, {70, 70, 70}},     // blue
      {0, 3, {100, 115, 130}},  // blue at the bottom edge
      {3, 3, {120, 160, 150}},  // green at the far corner
  };
  const std::vector<Rgb> lByType = Pixels(Convert(0x20010, 0x20003, kTile, 4, 4));
  // A grey image interpolated as a GRBG mosaic gives the same.
  const std::vector<Rgb> lByFlags =
      Pixels(Convert(0x10001, 0x20003, kTile, 4, 4,
                     TbPixelConverter::FLAG_BAYER_INTERPOLATE | TbPixelConverter::FLAG_BAYER_GRBG));
  ASSERT_EQ(lByType.size(), 16u);
  EXPECT_EQ(lByType, lByFlags);
  for (const Case& lCase : lCases) {
    EXPECT_EQ(lByType[lCase.mY * 4 + lCase.mX], lCase.mRgb) << lCase.mX << "," << lCase.mY;
  }
  // 12-bit samples of the same tile (value << 4) give the same picture.
  Bytes lDeep;
  for (const BYTE lValue : kTile) {
    const Bytes lWord = Words({lValue << 4});
    lDeep.insert(lDeep.end(), lWord.begin(), lWord.end());
  }
  EXPECT_EQ(Pixels(Convert(0x20012, 0x20003, lDeep, 4, 4)), lByType);
  // A layout flag overrides the identifier's: read as RGGB, (0,0) is red.
  const std::vector<Rgb> lRggb =
      Pixels(Convert(0x20010, 0x20003, kTile, 4, 4, TbPixelConverter::FLAG_BAYER_RGGB));
  EXPECT_EQ(lRggb[0], (Rgb{10, 35, 60}));
  EXPECT_EQ(Pixels(Convert(0x20013, 0x20003, kTile, 4, 4)), lRggb);
}

// 8-bit mosaics, converted a row at a time in bytes, give what the same samples at 12 bits give
// through the general path, for every layout, both colour targets and the edge-case sizes.
TEST(PixelConverterTest, EightBitMosaicsMatchDeeperOnesAtEverySize) {
  struct Case {
    ULONG mWidth, mHeight;
    ULONG mFlags;
  };
  const Case lCases[] = {
      {1, 1, 0},
      {2, 2, TbPixelConverter::FLAG_BAYER_GBRG},
      {3, 5, TbPixelConverter::FLAG_BAYER_RGGB},
      {64, 3, TbPixelConverter::FLAG_BAYER_BGGR},
      {333, 17, 0},
      {1024, 4, TbPixelConverter::FLAG_BAYER_GRBG},
  };
  for (const Case& lCase : lCases) {
    for (const LONGLONG lTarget : {LONGLONG{0x20003}, LONGLONG{0x20002}}) {  // 32 and 24 bits
      SCOPED_TRACE(std::to_string(lCase.mWidth) + "x" + std::to_string(lCase.mHeight) + " flags " +
                   std::to_string(lCase.mFlags) + " target " + std::to_string(lTarget));
      Bytes lImage(static_cast<size_t>(lCase.mWidth) * lCase.mHeight);
      for (size_t lAt = 0; lAt < lImage.size(); ++lAt) lImage[lAt] = static_cast<BYTE>(lAt * 89 + lAt / 13);
      Bytes lDeep;
      for (const BYTE lValue : lImage) {
        const Bytes lWord = Words({lValue << 4});
        lDeep.insert(lDeep.end(), lWord.begin(), lWord.end());
      }
      EXPECT_EQ(Convert(0x20010, lTarget, lImage, lCase.mWidth, lCase.mHeight, lCase.mFlags),
                Convert(0x20012, lTarget, lDeep, lCase.mWidth, lCase.mHeight, lCase.mFlags));
    }
  }
}

TEST(PixelConverterTest, YuvKnownValues) {
  // White, black, then red twice (Y 81, U 90, V 240), in studio range.
  const std::vector<Rgb> lExpected = {{255, 255, 255}, {0, 0, 0}, {255, 0, 0}, {255, 0, 0}};
  const Bytes lUyvy = {128, 235, 128, 16, 90, 81, 240, 81};
  EXPECT_EQ(Pixels(Convert(0x40001, 0x20003, lUyvy, 4, 1)), lExpected);
  const Bytes lTen = Words({512, 940, 512, 64, 360, 324, 960, 324});
  EXPECT_EQ(Pixels(Convert(0x40002, 0x20003, lTen, 4, 1)), lExpected);
  const Bytes lYCrCb = {235, 128, 128, 16, 128, 128, 81, 240, 90, 81, 240, 90};
  EXPECT_EQ(Pixels(Convert(0x40005, 0x20003, lYCrCb, 4, 1)), lExpected);
  // An odd width: the last pixel has no V of its own and takes the neutral 128.
  const Bytes lOdd = {128, 235, 128, 16, 128, 235};
  EXPECT_EQ(Pixels(Convert(0x40001, 0x20003, lOdd, 3, 1)),
            (std::vector<Rgb>{{255, 255, 255}, {0, 0, 0}, {255, 255, 255}}));
}

TEST(PixelConverterTest, RgbFormsToEveryColourTarget) {
  // Two pixels, orange (255, 128, 0) and dark blue (0, 0, 64), in each source form.
  struct Case {
    LONGLONG mSource;
    Bytes mIn;
  };
  const Case lCases[] = {
      {0x20002, {0, 128, 255, 64, 0, 0}},
      {0x420002, {0, 128, 255, 64, 0, 0}},
      {0x20003, {0, 128, 255, 9, 64, 0, 0, 9}},
      {0x20007, {0, 128, 255, 9, 64, 0, 0, 9}},
      {0x20004, Words({0, 0x8000, 0xFF00, 0x4000, 0, 0})},
      {0x20005, Words({0, 0x8000, 0xFF00, 1, 0x4000, 0, 0, 1})},
      // Colour line formats: samples blue, green, red in bytes, words or a bit stream.
      {0x2000A, {0, 128, 255, 64, 0, 0}},
      {0x42000A, {0, 128, 255, 64, 0, 0}},
      {0x20008, Words({0, 512, 1023, 256, 0, 0})},
      {0x120008, Words({0, 0x8000, 0xFFC0, 0x4000, 0, 0})},
      {0x20009, Words({0, 512, 1023, 7, 256, 0, 0, 7})},
      {0x2000C, Words({0, 2048, 4095, 1024, 0, 0})},
      {0x12000C, Words({0, 0x8000, 0xFFF0, 0x4000, 0, 0})},
      {0x420008, Packed({0, 512, 1023, 256, 0, 0}, 10)},
      {0x42000C, Packed({0, 2048, 4095, 1024, 0, 0}, 12)},
  };
  for (const Case& lCase : lCases) {
    SCOPED_TRACE(::testing::Message() << std::hex << "0x" << lCase.mSource);
    EXPECT_EQ(Convert(lCase.mSource, 0x20003, lCase.mIn, 2, 1),
              (Bytes{0, 128, 255, 0xFF, 64, 0, 0, 0xFF}));
    EXPECT_EQ(Convert(lCase.mSource, 0x20002, lCase.mIn, 2, 1), (Bytes{0, 128, 255, 64, 0, 0}));
    EXPECT_EQ(Convert(lCase.mSource, 0x820002, lCase.mIn, 2, 1), (Bytes{255, 0, 128, 0, 0, 64}));
  }
  // 5-6-5: full red, full green, full blue, white.
  EXPECT_EQ(Pixels(Convert(0x20001, 0x20003, Words({0xF800, 0x07E0, 0x001F, 0xFFFF}), 4, 1)),
            (std::vector<Rgb>{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}}));
}

TEST(PixelConverterTest, InterlacedAndTapArrangedSources) {
  // One column, four lines: the frame holds lines 0 and 2, then 1 and 3.
  const Bytes lFields = {0, 20, 10, 30};
  EXPECT_EQ(Convert(0x210001, 0x10001, lFields, 1, 4), (Bytes{0, 10, 20, 30}));
  EXPECT_EQ(Convert(0x210001, 0x10001, lFields, 1, 4, TbPixelConverter::FLAG_INVERT_DEINTERLACER),
            (Bytes{10, 0, 30, 20}));
  EXPECT_EQ(Convert(0x2010001, 0x10001, {1, 2, 4, 3}, 4, 1), (Bytes{1, 2, 3, 4}));
  EXPECT_EQ(Convert(0x4010001, 0x10001, {2, 1, 3, 4}, 4, 1), (Bytes{1, 2, 3, 4}));
  EXPECT_EQ(Convert(0x1010001, 0x10001, {2, 1, 3, 4}, 4, 1), (Bytes{2, 1, 3, 4}));
}

TEST(PixelConverterTest, AreasAndArgumentChecks) {
  const TbPixelConverter& lConverter = TbPixelTypeFactory::GetConverter(0x10001, 0x10001);
  const Bytes lIn = {1, 2, 3, 4, 5, 6};  // 3 x 2
  Bytes lOut(8, 0);                       // 4 x 2
  // A 2 x 2 area of a 3 x 2 image into a 4 x 2 image; the rest of the output is untouched.
  EXPECT_EQ(lConverter.Convert(lIn.data(), 3, 2, lOut.data(), 4, 2, 2, 2, 0, 0), 0u);
  EXPECT_EQ(lOut, (Bytes{1, 2, 0, 0, 4, 5, 0, 0}));
  EXPECT_EQ(lConverter.Convert(lIn.data(), 3, 2, lOut.data(), 4, 2, 4, 2, 0, 0),
            TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(lConverter.Convert(lIn.data(), 3, 2, lOut.data(), 4, 1, 3, 2, 0, 0),
            TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(lConverter.Convert(nullptr, 3, 2, lOut.data(), 4, 2, 2, 2, 0, 0),
            TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(lConverter.Convert(lIn.data(), 3, 2, nullptr, 4, 2, 2, 2, 0, 0),
            TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(lConverter.Convert(lIn.data(), 3, 2, lOut.data(), 4, 2, 0, 2, 0, 0), 0u);
  // The byte-size form refuses buffers smaller than the images.
  EXPECT_EQ(lConverter.Convert(nullptr, lIn.data(), 5, lOut.data(), 8, 3, 2, 0, 0),
            TB_RESULT_BUFFER_TOO_SMALL);
  EXPECT_EQ(lConverter.Convert(nullptr, lIn.data(), 6, lOut.data(), 5, 3, 2, 0, 0),
            TB_RESULT_BUFFER_TOO_SMALL);
  EXPECT_EQ(lConverter.Convert(nullptr, lIn.data(), 6, lOut.data(), 6, 3, 2, 0, 0), 0u);
}

TEST(PixelConverterTest, UnsupportedPairsAreRefused) {
  const LONGLONG lPairs[][2] = {
      {0x20003, 0x10001},    // colour to grey
      {0x40001, 0x10001},    // YUV to grey
      {0x20010, 0x10001},    // Bayer to grey
      {0x10001, 0x40001},    // to YUV
      {0x10001, 0x20010},    // to a mosaic
      {0x10001, 0x210001},   // to an interlaced grey
      {0x10001, 0x410003},   // to a packed grey
      {0x10001, 0x20001},    // to RGB 16
      {0x820002, 0x20003},   // from planar RGB
      {0x12345, 0x20003},    // from an unknown identifier
      {0x10001, 0x12345},    // to an unknown identifier
  };
  Bytes lIn(64, 1);
  Bytes lOut(64, 0);
  for (const auto& lPair : lPairs) {
    SCOPED_TRACE(::testing::Message() << std::hex << "0x" << lPair[0] << " -> 0x" << lPair[1]);
    EXPECT_FALSE(TbPixelTypeFactory::HasConverter(lPair[0], lPair[1]));
    const TbPixelConverter& lConverter = TbPixelTypeFactory::GetConverter(lPair[0], lPair[1]);
    EXPECT_FALSE(lConverter.IsSupported());
    EXPECT_EQ(lConverter.Convert(lIn.data(), 2, 2, lOut.data(), 2, 2, 2, 2, 0, 0),
              TB_RESULT_UNSUPPORTED_CONVERSION);
    EXPECT_EQ(lConverter.Convert(nullptr, lIn.data(), 64, lOut.data(), 64, 2, 2, 0, 0),
              TB_RESULT_UNSUPPORTED_CONVERSION);
  }
  EXPECT_EQ(lOut, Bytes(64, 0));
}

TEST(PixelConverterTest, RGBFilterGainsAndOffsets) {
  TbRGBFilter lFilter(8);
  EXPECT_EQ(lFilter.GetEntryCount(), 256u);
  EXPECT_EQ(lFilter.GetRedValue8(77), 77);
  ASSERT_EQ(lFilter.SetMultipliers(2.0, 1.0, 0.5, 0, 10, static_cast<USHORT>(-3)), 0u);
  EXPECT_EQ(lFilter.GetRedValue8(200), 255);  // limited to the table's range
  EXPECT_EQ(lFilter.GetBlueValue8(2), 0);     // 1 - 3 limited to 0
  EXPECT_EQ(Pixels(Convert(0x10001, 0x20003, {100}, 1, 1, 0, &lFilter)),
            (std::vector<Rgb>{{200, 110, 47}}));
  // Grey targets take no filter.
  EXPECT_EQ(Convert(0x10001, 0x10001, {100}, 1, 1, 0, &lFilter), (Bytes{100}));

  // A 12-bit filter: 4096 entries, its 8-bit view scaled.
  TbRGBFilter lDeep(12);
  EXPECT_EQ(lDeep.GetBitSize(), 12u);
  EXPECT_EQ(lDeep.GetEntryCount(), 4096u);
  EXPECT_EQ(lDeep.SetGreenValue(4095, 0xFFFF), 0u);
  EXPECT_EQ(lDeep.GetGreenValue16(4095), 4095);
  EXPECT_EQ(lDeep.SetGreenValue(4096, 1), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(lDeep.GetGreenValue16(4096), 0);
  EXPECT_EQ(lDeep.SetRedValue(0x800, 0x400), 0u);
  EXPECT_EQ(lDeep.GetRedValue8(0x80), 0x40);
  EXPECT_EQ(lDeep.GetRedValue8(256), 0);
  // The filter sees the full 12 bits of the source: 0x801 keeps its identity entry.
  const std::vector<Rgb> lPixels =
      Pixels(Convert(0x10003, 0x20003, Words({0x800, 0x801}), 2, 1, 0, &lDeep));
  EXPECT_EQ(lPixels, (std::vector<Rgb>{{0x40, 0x80, 0x80}, {0x80, 0x80, 0x80}}));
  EXPECT_EQ(TbRGBFilter(4).GetBitSize(), 8u);
  EXPECT_EQ(TbRGBFilter(20).GetBitSize(), 16u);
}

// Every known source to every target, at small odd and even sizes and with every flag, reads
// and writes only inside buffers of exactly the advertised sizes (the sanitizer pass checks).
TEST(PixelConverterTest, EveryPairStaysInsideItsBuffers) {
  const LONGLONG lTargets[] = {0x10001, 0x10003, 0x10005, 0x20002, 0x20003,
                               0x20007, 0x420002, 0x820002};
  const ULONG lFlagSets[] = {0, TbPixelConverter::FLAG_INVERT_DEINTERLACER,
                             TbPixelConverter::FLAG_BAYER_INTERPOLATE |
                                 TbPixelConverter::FLAG_BAYER_BGGR};
  int lConverted = 0;
  for (const SizeCase& lSource : EveryIdentifier()) {
    for (const LONGLONG lTarget : lTargets) {
      const TbPixelConverter& lConverter = TbPixelTypeFactory::GetConverter(lSource.mID, lTarget);
      if (!lConverter.IsSupported()) continue;
      for (const ULONG lWidth : {1u, 2u, 3u, 5u}) {
        for (const ULONG lHeight : {1u, 2u, 3u}) {
          Bytes lIn(TbPixelTypeFactory::GetPixelType(lSource.mID).GetBufferSizeFor(lWidth, lHeight),
                    0xA5);
          Bytes lOut(TbPixelTypeFactory::GetPixelType(lTarget).GetBufferSizeFor(lWidth, lHeight));
          for (const ULONG lFlags : lFlagSets) {
            ASSERT_EQ(lConverter.Convert(nullptr, lIn.data(), static_cast<ULONG>(lIn.size()),
                                         lOut.data(), static_cast<ULONG>(lOut.size()), lWidth,
                                         lHeight, lFlags, 0),
                      0u)
                << std::hex << lSource.mID << " -> " << lTarget;
            ++lConverted;
          }
        }
      }
    }
  }
  EXPECT_GT(lConverted, 1000);
}

}  // namespace
