// AVI files written through the stand-in, read back by ffprobe and ffmpeg: every compressor,
// the frame rate, frame order and orientation, and the calls that must refuse.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Vfw.h"

namespace {

// Runs the command through the shell and returns what it wrote to standard output, zero bytes
// included. The exit status is not looked at, and a failed popen gives an empty string, so trouble
// with a tool shows up as an output mismatch in the caller.
std::string RunTool(const std::string& aCommand) {
  std::string lOutput;
  if (FILE* lPipe = ::popen(aCommand.c_str(), "r")) {
    char lBuffer[4096];
    size_t lRead;
    while ((lRead = std::fread(lBuffer, 1, sizeof lBuffer, lPipe)) > 0) lOutput.append(lBuffer, lRead);
    ::pclose(lPipe);
  }
  return lOutput;
}

// Describes uncompressed 32-bit pixels; the positive height means the rows are stored bottom-up.
// For 4 x 2 pixels biSizeImage is 4 * 2 * 4 = 32 bytes.
BITMAPINFOHEADER Format(LONG aWidth, LONG aHeight) {
  BITMAPINFOHEADER lFormat{};
  lFormat.biSize = sizeof lFormat;
  lFormat.biWidth = aWidth;
  lFormat.biHeight = aHeight;
  lFormat.biPlanes = 1;
  lFormat.biBitCount = 32;
  lFormat.biCompression = BI_RGB;
  lFormat.biSizeImage = static_cast<DWORD>(aWidth * aHeight * 4);
  return lFormat;
}

class AviFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test runs going on at the same time out of each other's folder. The
    // closing slash lets tests append a bare file name.
    mFolder = ::testing::TempDir() + "vfw-" + std::to_string(::getpid()) + "/";
    std::filesystem::create_directories(mFolder);
  }
  void TearDown() override { std::filesystem::remove_all(mFolder); }

  // A movie of aFrames frames of 4 x 2 pixels: frame i has its top row blue i, bottom row red.
  void Write(const std::string& aPath, DWORD aHandler, DWORD aRate, int aFrames) {
    // A failed ASSERT here returns from this helper only; the calling test carries on with
    // whatever file exists by then.
    PAVIFILE lFile = nullptr;
    ASSERT_EQ(AVIFileOpen(&lFile, aPath.c_str(), OF_WRITE | OF_CREATE, nullptr), AVIERR_OK);
    AVISTREAMINFO lInfo{};
    lInfo.fccType = streamtypeVIDEO;
    // Frames per second are dwRate / dwScale, so with this scale a rate of 2500 means 25.
    lInfo.dwScale = 100;
    lInfo.dwRate = aRate;
    PAVISTREAM lStream = nullptr;
    ASSERT_EQ(AVIFileCreateStream(lFile, &lStream, &lInfo), AVIERR_OK);
    AVICOMPRESSOPTIONS lOptions{};
    lOptions.fccType = streamtypeVIDEO;
    lOptions.fccHandler = aHandler;
    lOptions.dwQuality = 10000;
    PAVISTREAM lCompressed = nullptr;
    ASSERT_EQ(AVIMakeCompressedStream(&lCompressed, lStream, &lOptions, nullptr), AVIERR_OK);
    // The format has to be set before the first frame: a write without one is refused with
    // AVIERR_BADFORMAT.
    const BITMAPINFOHEADER lFormat = Format(4, 2);
    ASSERT_EQ(AVIStreamSetFormat(lCompressed, 0, &lFormat, sizeof lFormat), AVIERR_OK);
    for (int i = 0; i < aFrames; ++i) {
      // Bottom-up: the first row in memory is the bottom one.
      std::vector<UCHAR> lFrame(4 * 2 * 4, 0);
      for (int x = 0; x < 4; ++x) {
        // A pixel is blue, green, red and one spare byte, hence + 2 for red.
        lFrame[x * 4 + 2] = 200;                                // bottom row: red
        // The second row starts at byte 4 * 4 = 16. Its blue is 50, 60, 70 for frames 0, 1, 2, so
        // a swapped or repeated frame can be told from its pixels.
        lFrame[16 + x * 4 + 0] = static_cast<UCHAR>(10 * i + 50);  // top row: blue
      }
      LONG lSamples = 0;
      LONG lBytes = 0;
      ASSERT_EQ(AVIStreamWrite(lCompressed, i, 1, lFrame.data(), static_cast<LONG>(lFrame.size()), 0, &lSamples,
                               &lBytes),
                AVIERR_OK);
      EXPECT_EQ(lSamples, 1);
      // The count expected is the size of the raw frame handed in, 4 * 2 * 4, whichever compressor
      // is in use.
      EXPECT_EQ(lBytes, 32);
    }
    // The streams are let go before the file they belong to. Callers read the movie as soon as
    // this helper returns, so it must be complete by then.
    AVIStreamRelease(lCompressed);
    AVIStreamRelease(lStream);
    AVIFileRelease(lFile);
  }
  // Returns one line of codec, width, height, frame rate and frame count, such as
  // "ffv1,4,2,15/2,2". With -count_frames the frames are really read, not taken from the header.
  // Error text is merged into the result, so it breaks the comparison and appears in the failure
  // message.
  static std::string Probe(const std::string& aPath) {
    return RunTool("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                   "stream=codec_name,width,height,r_frame_rate,nb_read_frames -of csv=p=0 '" + aPath + "' 2>&1");
  }

  std::string mFolder;
};

TEST_F(AviFileTest, EveryCompressorWritesAMovieFfprobeReads) {
  const struct {
    DWORD mHandler;
    // Handler 0 stands for no compressor chosen and must give the same raw video as
    // TB_HANDLER_DIB.
    const char* mCodec;
  } lCases[] = {{TB_HANDLER_DIB, "rawvideo"}, {TB_HANDLER_MJPG, "mjpeg"}, {TB_HANDLER_FFV1, "ffv1"}, {0, "rawvideo"}};
  for (const auto& lCase : lCases) {
    // Two cases share the codec name "rawvideo"; the handler number keeps their files apart.
    const std::string lPath = mFolder + lCase.mCodec + std::to_string(lCase.mHandler) + ".avi";
    Write(lPath, lCase.mHandler, 2500, 3);
    EXPECT_EQ(Probe(lPath), std::string(lCase.mCodec) + ",4,2,25/1,3\n") << lCase.mHandler;
  }
  // 7.5 frames/s: rate 750 over scale 100.
  Write(mFolder + "slow.avi", TB_HANDLER_FFV1, 750, 2);
  // ffprobe reduces the fraction: 750/100 becomes 15/2.
  EXPECT_EQ(Probe(mFolder + "slow.avi"), "ffv1,4,2,15/2,2\n");
}

TEST_F(AviFileTest, FramesKeepTheirOrderAndComeOutTopRowFirst) {
  const std::string lPath = mFolder + "order.avi";
  // FFV1 is lossless, so the pixels can be compared exactly; Motion JPEG would alter them.
  Write(lPath, TB_HANDLER_FFV1, 2500, 3);
  // Asking for bgra gives the byte order Write used. Errors are dropped, since text mixed into the
  // pixels would shift them.
  const std::string lPixels = RunTool("ffmpeg -v error -i '" + lPath + "' -f rawvideo -pix_fmt bgra - 2>/dev/null");
  ASSERT_EQ(lPixels.size(), 3u * 32u);
  for (int i = 0; i < 3; ++i) {
    // Read as unsigned bytes: where char is signed, 200 would come out as -56.
    const auto* lFrame = reinterpret_cast<const UCHAR*>(lPixels.data()) + i * 32;
    EXPECT_EQ(lFrame[0], 10 * i + 50) << "top row first, blue of frame " << i;
    EXPECT_EQ(lFrame[16 + 2], 200) << "bottom row red";
  }
}

TEST_F(AviFileTest, CallsThatCannotWorkAreRefused) {
  PAVIFILE lFile = nullptr;
  // Creating a file does not create the folders above it.
  EXPECT_EQ(AVIFileOpen(&lFile, (mFolder + "no/such/folder/x.avi").c_str(), OF_WRITE | OF_CREATE, nullptr),
            AVIERR_FILEOPEN);
  EXPECT_EQ(lFile, nullptr);
  ASSERT_EQ(AVIFileOpen(&lFile, (mFolder + "refused.avi").c_str(), OF_WRITE | OF_CREATE, nullptr), AVIERR_OK);
  AVISTREAMINFO lInfo{};
  lInfo.fccType = streamtypeVIDEO;
  lInfo.dwScale = 100;
  PAVISTREAM lStream = nullptr;
  // dwRate is still 0 from the initialisation.
  EXPECT_EQ(AVIFileCreateStream(lFile, &lStream, &lInfo), AVIERR_BADPARAM) << "no frame rate";
  lInfo.dwRate = 2500;
  ASSERT_EQ(AVIFileCreateStream(lFile, &lStream, &lInfo), AVIERR_OK);
  AVICOMPRESSOPTIONS lOptions{};
  lOptions.fccHandler = mmioFOURCC('X', 'V', 'I', 'D');
  PAVISTREAM lCompressed = nullptr;
  // The refusal leaves the source stream usable: the same one is compressed as Motion JPEG just
  // below.
  EXPECT_EQ(AVIMakeCompressedStream(&lCompressed, lStream, &lOptions, nullptr), AVIERR_NOCOMPRESSOR);
  lOptions.fccHandler = TB_HANDLER_MJPG;
  ASSERT_EQ(AVIMakeCompressedStream(&lCompressed, lStream, &lOptions, nullptr), AVIERR_OK);
  BITMAPINFOHEADER lFormat = Format(4, 2);
  lFormat.biBitCount = 16;
  EXPECT_EQ(AVIStreamSetFormat(lCompressed, 0, &lFormat, sizeof lFormat), AVIERR_BADFORMAT);
  UCHAR lFrame[32] = {};
  // The rejected 16-bit format must not have been kept, so the stream still counts as having none.
  EXPECT_EQ(AVIStreamWrite(lCompressed, 0, 1, lFrame, sizeof lFrame, 0, nullptr, nullptr), AVIERR_BADFORMAT)
      << "no format set";
  lFormat = Format(4, 2);
  ASSERT_EQ(AVIStreamSetFormat(lCompressed, 0, &lFormat, sizeof lFormat), AVIERR_OK);
  // One byte less than the 32 that a 4 x 2 frame needs.
  EXPECT_EQ(AVIStreamWrite(lCompressed, 0, 1, lFrame, 31, 0, nullptr, nullptr), AVIERR_BADPARAM) << "short frame";
  AVIStreamRelease(lCompressed);
  AVIStreamRelease(lStream);
  AVIFileRelease(lFile);
  // Codec, size and rate come from the stream's settings alone; ffprobe prints N/A where it
  // counted no frames.
  EXPECT_EQ(Probe(mFolder + "refused.avi"), "mjpeg,4,2,25/1,N/A\n") << "a movie without frames is still a movie";
}

TEST(Compressors, InformationAndFormatQuery) {
  EXPECT_EQ(ICOpen(ICTYPE_VIDEO, mmioFOURCC('X', 'V', 'I', 'D'), ICMODE_QUERY), nullptr);
  HIC lCompressor = ICOpen(ICTYPE_VIDEO, TB_HANDLER_MJPG, ICMODE_QUERY);
  ASSERT_NE(lCompressor, nullptr);
  ICINFO lInfo{};
  // Success is reported as the number of bytes filled in, not as ICERR_OK.
  ASSERT_EQ(ICGetInfo(lCompressor, &lInfo, sizeof lInfo), static_cast<LRESULT>(sizeof lInfo));
  EXPECT_EQ(lInfo.fccHandler, TB_HANDLER_MJPG);
  EXPECT_EQ(std::u16string(lInfo.szDescription), u"Motion JPEG");
  BITMAPINFOHEADER lFormat = Format(640, 480);
  // A null output format asks only whether the input can be compressed.
  EXPECT_EQ(ICCompressQuery(lCompressor, &lFormat, nullptr), ICERR_OK);
  lFormat.biCompression = 1;
  EXPECT_EQ(ICCompressQuery(lCompressor, &lFormat, nullptr), ICERR_BADFORMAT);
  EXPECT_EQ(ICClose(lCompressor), ICERR_OK);
}

}  // namespace
