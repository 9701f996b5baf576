// The movie writer over the Video for Windows stand-in: compressor names, a failed open and a
// good one on the same writer, movies written one after the other, the frame rate.
#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "SmallDisk.h"
#include "TbErrorInfo.h"
#include "TbVideoCompressor.h"
#include "TrabonTestSupport.h"

namespace {

std::string Probe(const std::string& aPath) {
  std::string lOutput;
  const std::string lCommand = "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                               "stream=codec_name,width,height,r_frame_rate,nb_read_frames -of csv=p=0 '" +
                               aPath + "' 2>&1";
  if (FILE* lPipe = ::popen(lCommand.c_str(), "r")) {
    char lBuffer[256];
    while (std::fgets(lBuffer, sizeof lBuffer, lPipe) != nullptr) lOutput += lBuffer;
    ::pclose(lPipe);
  }
  return lOutput;
}

// The movie's first frame decoded as BGRA bytes, rows from top to bottom.
std::vector<UCHAR> FirstFrame(const std::string& aPath) {
  std::vector<UCHAR> lBytes;
  const std::string lCommand = "ffmpeg -v error -i '" + aPath + "' -frames:v 1 -f rawvideo -pix_fmt bgra - 2>/dev/null";
  if (FILE* lPipe = ::popen(lCommand.c_str(), "r")) {
    UCHAR lBuffer[4096];
    size_t lRead = 0;
    while ((lRead = std::fread(lBuffer, 1, sizeof lBuffer, lPipe)) > 0) lBytes.insert(lBytes.end(), lBuffer, lBuffer + lRead);
    ::pclose(lPipe);
  }
  return lBytes;
}

// A frame whose every row and column differ: a flipped or mirrored movie shows.
std::vector<UCHAR> Gradient(int aWidth, int aHeight) {
  std::vector<UCHAR> lFrame(static_cast<size_t>(aWidth) * aHeight * 4);
  for (int y = 0; y < aHeight; ++y) {
    for (int x = 0; x < aWidth; ++x) {
      UCHAR* lPixel = &lFrame[(static_cast<size_t>(y) * aWidth + x) * 4];
      lPixel[0] = static_cast<UCHAR>(y * 16);
      lPixel[1] = static_cast<UCHAR>(x * 8);
      lPixel[2] = static_cast<UCHAR>(255 - y * 16);
      lPixel[3] = 0xFF;
    }
  }
  return lFrame;
}

class VideoCompressorTest : public TrabonTest {};

TEST_F(VideoCompressorTest, CompressorNames) {
  COMPVARS lChoice{};
  std::string lName = "x";
  EXPECT_EQ(TbVideoCompressor::GetCompressorName(&lChoice, lName), 0u);
  EXPECT_EQ(lName, "") << "nothing chosen";
  lChoice.fccType = ICTYPE_VIDEO;
  lChoice.fccHandler = TB_HANDLER_DIB;
  EXPECT_EQ(TbVideoCompressor::GetCompressorName(&lChoice, lName), 0u);
  EXPECT_EQ(lName, "Full Frames (Uncompressed)");
  lChoice.fccHandler = TB_HANDLER_FFV1;
  EXPECT_EQ(TbVideoCompressor::GetCompressorName(&lChoice, lName), 0u);
  EXPECT_EQ(lName, "FFV1 Lossless");
  lChoice.fccHandler = mmioFOURCC('X', 'V', 'I', 'D');
  EXPECT_THROW(TbVideoCompressor::GetCompressorName(&lChoice, lName), TbErrorInfo);
  TbVideoCompressor lWriter;
  lWriter.mCompVars = lChoice;
  EXPECT_EQ(lWriter.GetCompressorName(lName), TB_RESULT_UNEXPECTED_EXCEPTION) << "the member form records it";
  TbErrorInfo lError;
  lWriter.GetErrorInfo(&lError);
  EXPECT_STREQ(lError.mMessage, "Cannot open the video compressor!");

  // The system's choice: cancelled leaves the record, chosen fills it.
  COMPVARS lRecord{};
  TbUi::Script().OnDialog([](TbDialogDriver& aChoice) { aChoice.Cancel(); });
  EXPECT_EQ(TbVideoCompressor::ChooseCompressor(&lRecord, nullptr), 1u);
  EXPECT_EQ(lRecord.fccHandler, 0u);
  TbUi::Script().OnDialog([](TbDialogDriver& aChoice) {
    EXPECT_EQ(aChoice.Items(0x7F21),
              (std::vector<std::string>{"Full Frames (Uncompressed)", "Motion JPEG", "FFV1 Lossless"}));
    EXPECT_TRUE(aChoice.Select(0x7F21, "FFV1 Lossless"));
    aChoice.Ok();
  });
  EXPECT_EQ(TbVideoCompressor::ChooseCompressor(&lRecord, nullptr), 0u);
  EXPECT_EQ(lRecord.fccHandler, TB_HANDLER_FFV1);
  EXPECT_EQ(lRecord.cbSize, static_cast<LONG>(sizeof(COMPVARS)));
}

TEST_F(VideoCompressorTest, OneWriterServesSeveralMoviesAfterAFailedOpen) {
  TbVideoCompressor lWriter;
  lWriter.mCompVars.fccType = ICTYPE_VIDEO;
  lWriter.mCompVars.fccHandler = TB_HANDLER_MJPG;
  lWriter.mCompVars.lQ = 9000;
  lWriter.mFileName = mFolder + "no/such/folder/movie.avi";
  EXPECT_EQ(lWriter.Open(8, 4, 4, 25.0), TB_RESULT_CANNOT_OPEN_FILE);
  EXPECT_FALSE(lWriter.IsOpen());
  TbErrorInfo lError;
  lWriter.GetErrorInfo(&lError);
  EXPECT_STREQ(lError.mMessage, "Cannot open movie file for writing!");

  const std::vector<UCHAR> lFrame(8 * 4 * 4, 0x80);
  lWriter.mFileName = mFolder + "first.avi";
  ASSERT_EQ(lWriter.Open(8, 4, 4, 25.0), 0u);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(lWriter.AddFrame(lFrame.data()), 0u);
  lWriter.Close();
  lWriter.mFileName = mFolder + "second.avi";
  ASSERT_EQ(lWriter.Open(8, 4, 4, 7.5), 0u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(lWriter.AddFrame(lFrame.data()), 0u);
  lWriter.Close();
  EXPECT_EQ(Probe(mFolder + "first.avi"), "mjpeg,8,4,25/1,2\n");
  EXPECT_EQ(Probe(mFolder + "second.avi"), "mjpeg,8,4,15/2,3\n");
}

// Frames are given top row first and a movie plays them that way, whatever the compressor.
TEST_F(VideoCompressorTest, TheMovieShowsTheFrameTheRightWayUp) {
  constexpr int kWidth = 16;
  constexpr int kHeight = 12;
  const std::vector<UCHAR> lFrame = Gradient(kWidth, kHeight);
  for (const DWORD lHandler : {TB_HANDLER_FFV1, TB_HANDLER_DIB}) {
    TbVideoCompressor lWriter;
    lWriter.mCompVars.fccType = ICTYPE_VIDEO;
    lWriter.mCompVars.fccHandler = lHandler;
    lWriter.mFileName = mFolder + "rows.avi";
    ASSERT_EQ(lWriter.Open(kWidth, kHeight, 4, 25.0), 0u);
    ASSERT_EQ(lWriter.AddFrame(lFrame.data()), 0u);
    lWriter.Close();
    // The stream's format in the file is the plain 40-byte bitmap header.
    const std::string lFile = ReadFile(mFolder + "rows.avi");
    const size_t lFormat = lFile.find("strf");
    ASSERT_NE(lFormat, std::string::npos);
    ASSERT_GE(lFile.size(), lFormat + 12);
    EXPECT_EQ(static_cast<UCHAR>(lFile[lFormat + 8]), 40) << "biSize";
    const std::vector<UCHAR> lShown = FirstFrame(mFolder + "rows.avi");
    ASSERT_EQ(lShown.size(), lFrame.size()) << std::hex << lHandler;
    for (size_t i = 0; i < lFrame.size(); i += 4) {
      // Blue, green and red; the alpha byte is not kept.
      ASSERT_TRUE(std::equal(&lFrame[i], &lFrame[i] + 3, &lShown[i]))
          << std::hex << lHandler << std::dec << ": pixel " << i / 4 << " (row " << i / 4 / kWidth << ")";
    }
  }
}

// A full disk: the frame that does not fit fails with the system's cause, and the movie holds
// every frame reported written.
TEST_F(VideoCompressorTest, AFullDiskFailsTheFrameThatDoesNotFitWithItsCause) {
  TbSmallDisk lDisk(mFolder + "disk", 64 * 1024);
  TB_NEED_SMALL_DISK(lDisk);
  constexpr int kWidth = 32;
  constexpr int kHeight = 24;  // 3 KiB a frame, uncompressed
  const std::vector<UCHAR> lFrame = Gradient(kWidth, kHeight);
  TbVideoCompressor lWriter;
  lWriter.mCompVars.fccType = ICTYPE_VIDEO;
  lWriter.mCompVars.fccHandler = TB_HANDLER_DIB;
  lWriter.mFileName = lDisk.Folder() + "/movie.avi";
  ASSERT_EQ(lWriter.Open(kWidth, kHeight, 4, 25.0), 0u);
  int lWritten = 0;
  ULONG lResult = 0;
  while (lWritten < 100 && (lResult = lWriter.AddFrame(lFrame.data())) == 0) ++lWritten;
  EXPECT_EQ(lResult, TB_RESULT_UNEXPECTED_EXCEPTION);
  EXPECT_GT(lWritten, 0) << "some frames fit";
  EXPECT_LT(lWritten, 100) << "the disk ran full";
  TbErrorInfo lError;
  lWriter.GetErrorInfo(&lError);
  EXPECT_STREQ(lError.mMessage, "Cannot compress image!");
  EXPECT_EQ(lError.mSystemError, static_cast<ULONG>(ENOSPC));
  lWriter.Close();
  // The part of the failed frame that reached the disk is reported by the reader and skipped.
  const std::string lProbe = Probe(lWriter.mFileName);
  const size_t lLast = lProbe.rfind('\n', lProbe.size() - 2);
  EXPECT_EQ(lProbe.substr(lLast == std::string::npos ? 0 : lLast + 1),
            "rawvideo,32,24,25/1," + std::to_string(lWritten) + "\n")
      << lProbe;
}

}  // namespace
