// The movie writer over the Video for Windows stand-in: compressor names, a failed open and a
// good one on the same writer, movies written one after the other, the frame rate.
#include <cstdio>
#include <filesystem>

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

}  // namespace
