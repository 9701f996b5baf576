/*
 * Writes images to raw and bitmap files and loads them back, through the static SaveRaw and
 * SaveBitmap and through a buffer's own Save and Load. The fixture gives every test its own
 * temporary folder and removes it afterwards, so file names must differ only within one test.
 * Results are read back as plain bytes and compared with values worked out by hand, with a
 * separate conversion of the same image, or with what ImageMagick's identify reports. Size
 * assertions come before the checks at fixed offsets, because those index the bytes directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TbImageBuffer.h"
#include "TbPixelConverter.h"
#include "TbPixelConverter.h"
#include "TbPixelTypeFactory.h"
#include "TbPixelTypeID.h"
#include "TbRGBFilter.h"
#include "TbResultCodes.h"

namespace {

namespace fs = std::filesystem;
using ID = TbPixelTypeID;

class ImageFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name together keep tests that run at the same time in separate processes
    // out of each other's folders.
    mFolder = fs::temp_directory_path() /
              ("tbimagefiles_" + std::to_string(::getpid()) +
               "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(mFolder);
  }
  void TearDown() override { fs::remove_all(mFolder); }

  std::string PathOf(const std::string& aName) const { return (mFolder / aName).string(); }
  static std::vector<UCHAR> Read(const std::string& aPath) {
    std::ifstream lIn(aPath, std::ios::binary);
    // The stream buffer iterator hands over raw characters, so bytes that look like white space
    // are kept. A file that cannot be opened gives an empty vector, which the comparisons then
    // report.
    return std::vector<UCHAR>(std::istreambuf_iterator<char>(lIn), {});
  }
  // Joins four bytes, lowest first, as bitmap headers store them: 36 04 00 00 gives 0x436, or
  // 1078. The caller must know that aAt + 3 lies inside the bytes. The top byte is widened before
  // its shift so that values from 0x80 up do not reach the sign bit of an int.
  static ULONG U32(const std::vector<UCHAR>& aBytes, size_t aAt) {
    return aBytes[aAt] | (aBytes[aAt + 1] << 8) | (aBytes[aAt + 2] << 16) |
           (ULONG{aBytes[aAt + 3]} << 24);
  }
  // What ImageMagick's identify makes of a file: "width height depth class colorspace".
  static std::string Identify(const std::string& aPath) {
    // Error output joins the same pipe, so a file the tool rejects shows its message in the failed
    // comparison.
    const std::string lCommand = "identify -format '%w %h %z %r' '" + aPath + "' 2>&1";
    std::FILE* lPipe = popen(lCommand.c_str(), "r");
    if (lPipe == nullptr) return "";
    std::string lOut;
    char lChunk[256];
    while (std::fgets(lChunk, sizeof lChunk, lPipe) != nullptr) lOut += lChunk;
    pclose(lPipe);
    while (!lOut.empty() && (lOut.back() == '\n' || lOut.back() == ' ')) lOut.pop_back();
    return lOut;
  }

  fs::path mFolder;
};

TEST_F(ImageFilesTest, RawFilesHoldTheBytes) {
  const std::vector<UCHAR> lImage = {0, 1, 2, 0xFF, 0x80};
  ASSERT_EQ(TbImageBuffer::SaveRaw(PathOf("00000007.raw").c_str(), lImage.data(), 5), 0u);
  EXPECT_EQ(Read(PathOf("00000007.raw")), lImage);
  // The folder "missing" is never made: SaveRaw does not create parent folders but reports that
  // the file cannot be opened.
  EXPECT_EQ(TbImageBuffer::SaveRaw(PathOf("missing/x.raw").c_str(), lImage.data(), 5),
            TB_RESULT_CANNOT_OPEN_FILE);
  EXPECT_EQ(TbImageBuffer::SaveRaw(PathOf("null.raw").c_str(), nullptr, 5),
            TB_RESULT_INVALID_ARGUMENT);
}

// An 8-bit grey bitmap byte by byte: headers, grey palette, rows bottom-up padded to 4 bytes.
TEST_F(ImageFilesTest, GreyBitmapLayout) {
  std::vector<UCHAR> lImage(12);
  // Three pixels in each of four rows: the top row is 0, 20, 40 and the bottom row 180, 200, 220.
  for (size_t lAt = 0; lAt < lImage.size(); ++lAt) lImage[lAt] = static_cast<UCHAR>(lAt * 20);
  const std::string lPath = PathOf("grey.bmp");
  ASSERT_EQ(TbImageBuffer::SaveBitmap(lPath.c_str(), lImage.data(), 12, 3, 4, ID::GRAYSCALE_8, 0,
                                      nullptr),
            0u);
  const std::vector<UCHAR> lFile = Read(lPath);
  // File header, info header, 256 palette entries of 4 bytes, and four rows of 3 bytes padded to
  // 4: 1094 bytes. The pixels therefore start at 14 + 40 + 1024 = 1078.
  ASSERT_EQ(lFile.size(), 14u + 40u + 1024u + 16u);
  EXPECT_EQ(lFile[0], 'B');
  EXPECT_EQ(lFile[1], 'M');
  EXPECT_EQ(U32(lFile, 2), lFile.size());
  EXPECT_EQ(U32(lFile, 10), 1078u);  // pixel offset
  EXPECT_EQ(U32(lFile, 18), 3u);
  EXPECT_EQ(U32(lFile, 22), 4u);
  EXPECT_EQ(lFile[28], 8);            // bits per pixel
  EXPECT_EQ(U32(lFile, 46), 256u);    // palette entries
  // Palette entry n starts at 54 + 4 * n. Entry 200 holds 200 (0xC8) for blue, green and red and
  // zero in its fourth byte, so a grey value is its own index.
  EXPECT_EQ(U32(lFile, 54 + 4 * 200), 0x00C8C8C8u);
  const std::vector<UCHAR> lBottomRow(lFile.begin() + 1078, lFile.begin() + 1082);
  EXPECT_EQ(lBottomRow, (std::vector<UCHAR>{180, 200, 220, 0}));
  const std::vector<UCHAR> lTopRow(lFile.end() - 4, lFile.end());
  EXPECT_EQ(lTopRow, (std::vector<UCHAR>{0, 20, 40, 0}));
}

// Every family lands in a bitmap that a standard tool reads with the right size and depth:
// grey ones with a palette, colour ones as true colour.
TEST_F(ImageFilesTest, StandardToolsReadEveryFamily) {
  // The shell returns non-zero when the tool is not found; the test is then skipped, not failed.
  if (std::system("command -v identify > /dev/null 2>&1") != 0) {
    GTEST_SKIP() << "ImageMagick's identify is not installed (bash scripts/setup)";
  }
  struct Case {
    const char* mName;
    LONGLONG mType;
    ULONG mSizeX, mSizeY;
    ULONG mFlags;
    const char* mIdentified;
  };
  // PseudoClass stands for a palette image and DirectClass for true colour. The 12-bit grey image
  // is expected at depth 8. The mosaic case has a grey pixel type, and its Bayer flags alone turn
  // the result into colour.
  const Case lCases[] = {
      {"grey8", ID::GRAYSCALE_8, 5, 3, 0, "5 3 8 PseudoClass Gray"},
      {"grey12", ID::GRAYSCALE_12, 7, 2, 0, "7 2 8 PseudoClass Gray"},
      {"rgb24", ID::RGB_24, 5, 2, 0, "5 2 8 DirectClass sRGB"},
      {"bayer", ID::BAYER_RGGB_8, 6, 4, 0, "6 4 8 DirectClass sRGB"},
      {"yuv", ID::YUV_8, 4, 2, 0, "4 2 8 DirectClass sRGB"},
      {"mosaic", ID::GRAYSCALE_8, 4, 4,
       TbPixelConverter::FLAG_BAYER_INTERPOLATE | TbPixelConverter::FLAG_BAYER_GRBG,
       "4 4 8 DirectClass sRGB"},
  };
  for (const Case& lCase : lCases) {
    // One size serves all cases: it is more than any of them needs, and SaveBitmap must accept the
    // surplus. The step of 37 is odd, so the pattern runs through all 256 byte values before it
    // repeats.
    std::vector<UCHAR> lImage(4096);
    for (size_t lAt = 0; lAt < lImage.size(); ++lAt) lImage[lAt] = static_cast<UCHAR>(lAt * 37);
    const std::string lPath = PathOf(std::string(lCase.mName) + ".bmp");
    ASSERT_EQ(TbImageBuffer::SaveBitmap(lPath.c_str(), lImage.data(),
                                        static_cast<ULONG>(lImage.size()), lCase.mSizeX,
                                        lCase.mSizeY, lCase.mType, lCase.mFlags, nullptr),
              0u)
        << lCase.mName;
    EXPECT_EQ(Identify(lPath), lCase.mIdentified) << lCase.mName;
  }
}

// Colour goes through the filter: bytes blue, green, red in, the same order out, red gained
// away here.
TEST_F(ImageFilesTest, ColourPassesTheFilter) {
  const std::vector<UCHAR> lImage = {10, 20, 30, 40, 50, 60};  // two pixels, B G R
  TbRGBFilter lFilter;
  // The first multiplier acts on red, the third byte of a pixel, so 30 and 60 become 0 while blue
  // and green pass unchanged.
  ASSERT_EQ(lFilter.SetMultipliers(0.0, 1.0, 1.0, 0, 0, 0), 0u);
  const std::string lPath = PathOf("filtered.bmp");
  ASSERT_EQ(TbImageBuffer::SaveBitmap(lPath.c_str(), lImage.data(), 6, 2, 1, ID::RGB_24, 0,
                                      &lFilter),
            0u);
  const std::vector<UCHAR> lFile = Read(lPath);
  // No palette here, so pixels follow the 54 header bytes directly; the single row of 6 bytes is
  // padded to 8.
  ASSERT_EQ(lFile.size(), 54u + 8u);
  EXPECT_EQ(lFile[28], 24);
  EXPECT_EQ(std::vector<UCHAR>(lFile.begin() + 54, lFile.end()),
            (std::vector<UCHAR>{10, 20, 0, 40, 50, 0, 0, 0}));
}

// A colour bitmap's rows are the image's 32-bit conversion without its fourth byte, bottom row
// first, each padded with zeros to four bytes, for every padding and every kind of source.
TEST_F(ImageFilesTest, ColourBitmapRowsAreTheConvertedRowsBottomUpAndPadded) {
  struct Case {
    const char* mName;
    LONGLONG mType;
    ULONG mBytesPerPixel;
    ULONG mWidth, mHeight;
  };
  const Case kCases[] = {
      {"24-bit, no padding", ID::RGB_24, 3, 4, 3},
      {"24-bit, three bytes of padding", ID::RGB_24, 3, 1, 2},
      {"32-bit, two bytes of padding", ID::RGB_32, 4, 2, 3},
      {"mosaic, one byte of padding", ID::BAYER_RGGB_8, 1, 5, 4},
      {"mosaic 1023 x 3, three bytes of padding", ID::BAYER_GRBG_8, 1, 1023, 3},
      {"mosaic, no padding", ID::BAYER_GRBG_8, 1, 8, 5},
      {"32-bit, one row", ID::RGB_32, 4, 4, 1},
  };
  for (const Case& lCase : kCases) {
    SCOPED_TRACE(lCase.mName);
    std::vector<UCHAR> lImage(static_cast<size_t>(lCase.mWidth) * lCase.mHeight * lCase.mBytesPerPixel);
    // Adding lAt / 7 keeps the pattern from simply repeating every 256 bytes, so a misplaced row
    // or pixel is more likely to show.
    for (size_t lAt = 0; lAt < lImage.size(); ++lAt) lImage[lAt] = static_cast<UCHAR>(lAt * 37 + lAt / 7);
    std::vector<UCHAR> lColour(static_cast<size_t>(lCase.mWidth) * lCase.mHeight * 4);
    // The reference comes straight from the converter, with neither filter nor flags, to match the
    // null filter and zero flags given to SaveBitmap below.
    ASSERT_EQ(TbPixelTypeFactory::GetConverter(lCase.mType, ID::RGB_32)
                  .Convert(nullptr, lImage.data(), static_cast<ULONG>(lImage.size()), lColour.data(),
                           static_cast<ULONG>(lColour.size()), lCase.mWidth, lCase.mHeight, 0, 0),
              0u);
    // Rounds the row up to a multiple of four: width 5 has 15 bytes and takes 16, width 1023 has
    // 3069 and takes 3072.
    const size_t lRowBytes = (lCase.mWidth * 3 + 3) / 4 * 4;
    std::vector<UCHAR> lExpected;
    // The test comes before the decrement, so an unsigned row counts down to 0 and stops: height 3
    // visits rows 2, 1 and 0.
    for (ULONG lRow = lCase.mHeight; lRow-- > 0;) {
      for (ULONG lX = 0; lX < lCase.mWidth; ++lX) {
        const UCHAR* lPixel = &lColour[(static_cast<size_t>(lRow) * lCase.mWidth + lX) * 4];
        lExpected.insert(lExpected.end(), lPixel, lPixel + 3);
      }
      // Growing the vector appends the zero padding of this row; with a width of 8, 24 bytes
      // already fit and nothing is added.
      lExpected.resize(lExpected.size() + lRowBytes - lCase.mWidth * 3, 0);
    }
    const std::string lPath = PathOf("colour.bmp");
    ASSERT_EQ(TbImageBuffer::SaveBitmap(lPath.c_str(), lImage.data(), static_cast<ULONG>(lImage.size()), lCase.mWidth,
                                        lCase.mHeight, lCase.mType, 0, nullptr),
              0u);
    const std::vector<UCHAR> lFile = Read(lPath);
    ASSERT_EQ(lFile.size(), 54u + lExpected.size());
    EXPECT_EQ(lFile[28], 24);
    // The size field counts the padding too, not only the pixels.
    EXPECT_EQ(U32(lFile, 34), lExpected.size()) << "image size";
    // This form of std::equal has no end for the file's bytes and relies on the length asserted
    // above.
    EXPECT_TRUE(std::equal(lExpected.begin(), lExpected.end(), lFile.begin() + 54));
  }
}

TEST_F(ImageFilesTest, BitmapRefusals) {
  std::vector<UCHAR> lImage(64);
  const TbString lPath = PathOf("refused.bmp").c_str();
  // A 4 x 4 image with one byte per pixel needs 16 bytes, so 15 is one short.
  EXPECT_EQ(TbImageBuffer::SaveBitmap(lPath, lImage.data(), 15, 4, 4, ID::GRAYSCALE_8, 0, nullptr),
            TB_RESULT_BUFFER_TOO_SMALL);
  EXPECT_EQ(TbImageBuffer::SaveBitmap(lPath, lImage.data(), 64, 4, 4, 0x7777, 0, nullptr),
            TB_RESULT_UNSUPPORTED_CONVERSION);
  EXPECT_EQ(TbImageBuffer::SaveBitmap(lPath, nullptr, 64, 4, 4, ID::GRAYSCALE_8, 0, nullptr),
            TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(TbImageBuffer::SaveBitmap(lPath, lImage.data(), 64, 0, 4, ID::GRAYSCALE_8, 0, nullptr),
            TB_RESULT_INVALID_ARGUMENT);
  // All the refusals above must come before the file is created, so that no empty or partial file
  // is left behind.
  EXPECT_FALSE(fs::exists(lPath.c_str_ascii()));
  EXPECT_EQ(TbImageBuffer::SaveBitmap(PathOf("missing/x.bmp").c_str(), lImage.data(), 64, 4, 4,
                                      ID::GRAYSCALE_8, 0, nullptr),
            TB_RESULT_CANNOT_OPEN_FILE);
}

// The buffer's own files: Save writes the next image to be read, raw or as a bitmap, Load
// queues a raw file, converted when it holds another pixel type.
TEST_F(ImageFilesTest, BufferLoadsAndSavesItsImages) {
  TbImageBuffer lBuffer(4, 2, ID::GRAYSCALE_8);
  // With an empty queue Save returns at once instead of waiting for an image.
  EXPECT_EQ(lBuffer.Save(PathOf("none.raw").c_str(), 0, 0), TB_RESULT_NO_AVAILABLE_DATA);

  const std::vector<UCHAR> lGrey = {0, 1, 2, 3, 4, 5, 6, 7};
  ASSERT_EQ(TbImageBuffer::SaveRaw(PathOf("grey.raw").c_str(), lGrey.data(), 8), 0u);
  ASSERT_EQ(lBuffer.Load(PathOf("grey.raw").c_str(), 0, 0), 0u);
  EXPECT_EQ(lBuffer.GetQueueItemCount(), 1u);

  ASSERT_EQ(lBuffer.Save(PathOf("again.raw").c_str(), ID::GRAYSCALE_8, 0), 0u);
  EXPECT_EQ(Read(PathOf("again.raw")), lGrey);
  // Eight grey pixels become 32 bytes. Pixel 1, with value 1, lies at bytes 4 to 7 as 1, 1, 1 and
  // a fourth byte of 255.
  ASSERT_EQ(lBuffer.Save(PathOf("bgr.raw").c_str(), ID::RGB_32, 0), 0u);
  const std::vector<UCHAR> lBGR = Read(PathOf("bgr.raw"));
  ASSERT_EQ(lBGR.size(), 32u);
  EXPECT_EQ(std::vector<UCHAR>(lBGR.begin() + 4, lBGR.begin() + 8),
            (std::vector<UCHAR>{1, 1, 1, 255}));
  // The last argument selects a bitmap. Rows of 4 bytes need no padding, so 8 pixel bytes follow
  // the headers and palette. A bitmap takes no pixel type of its own: asking for one below is
  // refused.
  ASSERT_EQ(lBuffer.Save(PathOf("image.bmp").c_str(), 0, 1), 0u);
  EXPECT_EQ(Read(PathOf("image.bmp")).size(), 54u + 1024u + 8u);
  EXPECT_EQ(lBuffer.Save(PathOf("image.bmp").c_str(), ID::RGB_32, 1), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(lBuffer.GetQueueItemCount(), 1u);  // saving leaves the image queued

  // 16-bit words reduced to their top byte on the way in.
  const std::vector<UCHAR> lWide = {0x00, 0x12, 0x00, 0x34, 0x00, 0x56, 0x00, 0x78,
                                    0xFF, 0xFF, 0x00, 0x00, 0x00, 0x80, 0x00, 0x01};
  ASSERT_EQ(TbImageBuffer::SaveRaw(PathOf("wide.raw").c_str(), lWide.data(), 16), 0u);
  // Emptied first, so that the image locked below can only be the one loaded next.
  ASSERT_EQ(lBuffer.ClearQueue(), 0u);
  // Words are stored low byte first: 00 12 is 0x1200 and becomes 0x12, and 00 01 is 0x0100 and
  // becomes 0x01.
  ASSERT_EQ(lBuffer.Load(PathOf("wide.raw").c_str(), ID::GRAYSCALE_16, 0), 0u);
  const UCHAR* lData = nullptr;
  ULONG lSize = 0;
  ASSERT_EQ(lBuffer.LockForRead(&lData, &lSize, TbImageBuffer::FLAG_NO_WAIT), 0u);
  EXPECT_EQ(std::vector<UCHAR>(lData, lData + lSize),
            (std::vector<UCHAR>{0x12, 0x34, 0x56, 0x78, 0xFF, 0x00, 0x80, 0x01}));
  ASSERT_EQ(lBuffer.SignalReadEnd(), 0u);

  // Type 0 means the buffer's own format, which needs 8 bytes here; the 16 in the file do not
  // match.
  EXPECT_EQ(lBuffer.Load(PathOf("wide.raw").c_str(), 0, 0), TB_RESULT_CORRUPTED_FILE);
  EXPECT_EQ(lBuffer.Load(PathOf("nothing.raw").c_str(), 0, 0), TB_RESULT_CANNOT_OPEN_FILE);
  EXPECT_EQ(lBuffer.Load(PathOf("image.bmp").c_str(), 0, 1), TB_RESULT_NOT_SUPPORTED);
  EXPECT_EQ(lBuffer.Load(nullptr, 0, 0), TB_RESULT_INVALID_ARGUMENT);
  // The locked image has left the queue, and none of the failed loads may have added one.
  EXPECT_EQ(lBuffer.GetQueueItemCount(), 0u);
}

}  // namespace
