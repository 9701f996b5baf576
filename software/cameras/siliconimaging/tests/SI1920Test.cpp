// The SI-1920 against its camera model: its described parameters and gains, the registers of
// its update, the window blocks, the exposure start line with its write-back, the calibration
// request and the grabber's fixed offsets.
#include "SiliconImagingTestSupport.h"
#include "TbPixelTypeFactory.h"
#include "TbSI1920.h"
#include "TbXMLDocument.h"
#include "VidletSI1920Model.h"

namespace {

using tbhardware::VidletSiliconImagingCamera;

using SI1920Test = SiliconImagingTest<tbhardware::VidletSI1920Model>;

// Returns aCount commands from the first one that begins with aFirst, so a test can name a
// register without knowing its position or value. With no match, or too few commands after it, the
// result is empty, and the comparison fails instead of reading past the end.
Commands Between(const Commands& aCommands, const std::string& aFirst, size_t aCount) {
  const auto lAt = std::find_if(aCommands.begin(), aCommands.end(),
                                [&](const std::string& aCommand) { return aCommand.rfind(aFirst, 0) == 0; });
  if (lAt == aCommands.end() || static_cast<size_t>(aCommands.end() - lAt) < aCount) return {};
  return Commands(lAt, lAt + static_cast<long>(aCount));
}

TEST_F(SI1920Test, ConstructionDescribesTheCameraAndSetsThePortMapping) {
  for (const bool lColour : {false, true}) {
    // A fresh grabber for each model, so that the port mapping read below was set by this camera's
    // constructor and not by the one before.
    TbGrabber lGrabber(mDevice, false, 0);
    TbSI1920 lCamera(&lGrabber, lColour);
    EXPECT_EQ(lCamera.GetErrorInfo(nullptr), 0u) << ErrorText(lCamera);
    UCHAR lMapping = 0;
    lGrabber.GetParameter(25, lMapping);
    EXPECT_EQ(lMapping, 5);
    LONGLONG lPixelType = 0;
    lCamera.GetPixelType(lPixelType);
    EXPECT_EQ(lPixelType, lColour ? 0x420015 : 0x110003);
    EXPECT_TRUE(TbPixelTypeFactory::HasPixelType(lPixelType));
    EXPECT_STREQ(lCamera.GetParameterDescription(TbString("FPN Correction")).c_str_ascii(),
                 "Enables the FPN Correction.\n\nSet the \"Generate FPN data\" parameter to true to calibrate.");
    // Channel 4 changes its meaning with the model: red on the colour camera, the single
    // monochrome gain otherwise. That is why the last valid channel below is 7 or 4.
    EXPECT_STREQ(lCamera.GetParameterDescription(TB_CAMERA_GAIN + 4).c_str_ascii(),
                 lColour ? "Red Gain" : "Monochrome Gain");
    SHORT lGain = 0;
    lCamera.GetGain(1, lGain);
    EXPECT_EQ(lGain, 240);
    // 247 is refused for channel 1, whose default is 240.
    EXPECT_EQ(lCamera.SetGain(1, 247), TB_RESULT_INVALID_ARGUMENT);
    // The last channel: blue on the colour model, the monochrome gain otherwise.
    EXPECT_EQ(lCamera.SetGain(lColour ? 7 : 4, 8), 0u);
    EXPECT_NE(lCamera.SetGain(lColour ? 8 : 5, 0), 0u);
    bool lGamma = false;
    lCamera.GetParameter(TbString("Gamma Correction"), lGamma);
    EXPECT_TRUE(lGamma);
  }
}

// The monochrome update is 23 commands and the colour one 22. They also differ in register f4,
// 0030 against 0032, and after ec the colour camera goes on with 6c where the monochrome one sends
// bc.
TEST_F(SI1920Test, DefaultUpdatesOfBothModels) {
  TbSI1920 lMono(&mGrabber, false);
  ASSERT_EQ(lMono.UpdateToCamera(false), 0u) << ErrorText(lMono);
  EXPECT_EQ(mPeer.GetCommands(),
            (Commands{"ly7000c0", "ly710020", "lyfe0084", "ly880000", "lyeb00F0", "lyb80004", "lyb00000", "lyf40030",
                      "lyec0000", "lybc003C", "ly3e003C", "ly3c003C", "lybe003C", "ly730080", "lc306882", "lyd80000",
                      "lyd90078", "lyda0000", "lydb0079", "ly800000", "lya0000f", "lycb001c", "c"}));
  mPeer.ClearReceived();
  TbSI1920 lColour(&mGrabber, true);
  ASSERT_EQ(lColour.UpdateToCamera(false), 0u) << ErrorText(lColour);
  EXPECT_EQ(mPeer.GetCommands().size(), 22u);
  EXPECT_EQ(Between(mPeer.GetCommands(), "lyf4", 3), (Commands{"lyf40032", "lyec0000", "ly6c0000"}));
}

// Registers d8 and d9 count in blocks of 16 columns, so 1920 is 78 hex, or 120. Starts land on
// even blocks: column 20 goes to block 0 and column 40 to block 2, which is column 32. Rows 9 and
// 18 give row blocks 1 and 2. The counts take in more than the size asks for, as 100 columns get
// 0A, or 160 columns.
TEST_F(SI1920Test, WindowBlocks) {
  struct Case {
    ULONG mOffsetX, mSizeX, mOffsetY, mSizeY;
    Commands mWindow;
  };
  const Case lCases[] = {
      {0, 1920, 0, 1080, {"lyd80000", "lyd90078", "lyda0000", "lydb0079"}},
      {20, 980, 9, 1070, {"lyd80000", "lyd90040", "lyda0001", "lydb0079"}},
      {40, 100, 18, 90, {"lyd80002", "lyd9000A", "lyda0002", "lydb000D"}},
  };
  for (const Case& lCase : lCases) {
    mPeer.ClearReceived();
    TbSI1920 lCamera(&mGrabber, false);
    lCamera.SetSizeX(lCase.mSizeX);
    lCamera.SetSizeY(lCase.mSizeY);
    lCamera.SetOffsetX(lCase.mOffsetX);
    lCamera.SetOffsetY(lCase.mOffsetY);
    ASSERT_EQ(lCamera.LocalUpdate(false), 0u) << ErrorText(lCamera);
    EXPECT_EQ(Between(mPeer.GetCommands(), "lyd8", 4), lCase.mWindow) << lCase.mOffsetX << "+" << lCase.mSizeX;
  }
}

// The exposure sets the line the exposure starts on; the exposure is written back as the lines
// it gets.
TEST_F(SI1920Test, ExposureStartLineAndWriteBack) {
  struct Case {
    ULONG mExposure;
    const char* mCommand;
    ULONG mWrittenBack;
  };
  const Case lCases[] = {
      {57672, "ly800000", 57672},  // 1080 lines of 53.4 µs
      {99999, "ly800000", 57672},
      {5340, "ly8003d4", 5340},    // 100 lines: starts on line 980
      {6, "ly800437", 53},         // below one line: line 1079, one line truncated
  };
  for (const Case& lCase : lCases) {
    mPeer.ClearReceived();
    TbSI1920 lCamera(&mGrabber, true);
    lCamera.SetExposureTime(lCase.mExposure);
    ASSERT_EQ(lCamera.LocalUpdate(false), 0u) << ErrorText(lCamera);
    EXPECT_EQ(Between(mPeer.GetCommands(), "ly80", 1), Commands{lCase.mCommand}) << lCase.mExposure;
    ULONG lExposure = 0;
    // LocalUpdate changes the stored exposure, so code that reads it after an update may not get
    // the value it set.
    lCamera.GetExposureTime(lExposure);
    EXPECT_EQ(lExposure, lCase.mWrittenBack) << lCase.mExposure;
  }
}

TEST_F(SI1920Test, GainsFlagsAndTheCalibrationRequest) {
  TbSI1920 lCamera(&mGrabber, true);
  lCamera.SetGain(TbSI1920::sGreen1Gain, 3);
  lCamera.SetGain(TbSI1920::sBlueGain, 5);
  lCamera.SetGain(TbSI1920::sRedGain, 8);
  lCamera.SetGain(TbSI1920::sGreen2Gain, 0);
  lCamera.SetParameter(TbString("Gamma Correction"), false);
  lCamera.SetParameter(TbString("FPN Correction"), true);
  lCamera.SetParameter(TbString("Generate FPN data"), true);
  lCamera.SetSynchronizationMode(3);
  ASSERT_EQ(lCamera.LocalUpdate(false), 0u) << ErrorText(lCamera);
  const Commands lSent = mPeer.GetCommands();
  // With gamma off and FPN correction on, registers 70 and 71 carry 0040 and 00c0 instead of the
  // default 00c0 and 0020.
  EXPECT_EQ(Commands(lSent.begin(), lSent.begin() + 2), (Commands{"ly700040", "ly7100c0"}));
  // Two gains share a register, one in each hex digit: blue 5 and green 1 at 3 make 53 in ec,
  // green 2 at 0 and red 8 make 08 in 6c.
  EXPECT_EQ(Between(lSent, "lyec", 2), (Commands{"lyec0053", "ly6c0008"}));
  // The calibration command b goes out last, after the mode letter.
  EXPECT_EQ(Commands(lSent.end() - 2, lSent.end()), (Commands{"f", "b"}));
  EXPECT_EQ(mPeer.CountReloads(), 1);
  bool lRequest = true;
  lCamera.GetParameter(TbString("Generate FPN data"), lRequest);
  // The update clears the request once it is sent, so calibration runs once. The second update
  // below therefore ends with the mode letter again.
  EXPECT_FALSE(lRequest);
  mPeer.ClearReceived();
  ASSERT_EQ(lCamera.LocalUpdate(false), 0u);
  EXPECT_EQ(mPeer.GetCommands().back(), "f");
}

// A camera that ends no answer with a blank line: the gamma command fails after 10 s.
TEST_F(SI1920Test, SilentCameraFailsTheFirstCommand) {
  mPeer.SetAnswer(VidletSiliconImagingCamera::Answer::Prompt);
  TbSI1920 lCamera(&mGrabber, false);
  EXPECT_EQ(lCamera.UpdateToCamera(false), TB_RESULT_TIMEOUT);
  EXPECT_EQ(ErrorText(lCamera), "Could not send settings to camera");
  // No later command follows the one that timed out.
  EXPECT_EQ(mPeer.GetCommands(), (Commands{"ly7000c0"}));
}

// The grabber takes the picture from column 64 and row 9; the user's offsets stand again
// afterwards, also when the grabber refuses the shifted ones.
TEST_F(SI1920Test, GrabberGetsFixedOffsetsAndTheUserKeepsHis) {
  TbSI1920 lCamera(&mGrabber, true);
  lCamera.SetOffsetX(32);
  lCamera.SetOffsetY(18);
  ASSERT_EQ(lCamera.UpdateToCamera(false), 0u) << ErrorText(lCamera);
  ULONG lOffset = 0;
  mGrabber.GetParameter(TB_GRABBER_OFFSET_X, lOffset);
  // The grabber's 64 and 9 do not depend on the user's 32 and 18, which go to the camera's own
  // window.
  EXPECT_EQ(lOffset, 64u);
  mGrabber.GetParameter(TB_GRABBER_OFFSET_Y, lOffset);
  EXPECT_EQ(lOffset, 9u);
  TbNarrowGrabber lNarrow(mDevice, 10);
  TbSI1920 lRefused(&lNarrow, true);
  lRefused.SetOffsetX(5);
  lRefused.SetOffsetY(6);
  const ULONG lResult = lRefused.UpdateToCamera(false);
  EXPECT_NE(lResult, 0u);
  // The failure is also kept in the camera object, so putting the user's offsets back has not
  // wiped the error.
  EXPECT_EQ(lResult, lRefused.GetErrorInfo(nullptr));
  USHORT lUser = 0;
  lRefused.GetOffsetX(lUser);
  EXPECT_EQ(lUser, 5);
  lRefused.GetOffsetY(lUser);
  EXPECT_EQ(lUser, 6);
}

// A multicast slave: nothing on the line, the grabber still programmed, the port mapping
// untouched.
TEST_F(SI1920Test, MulticastSlave) {
  // Must come before the camera is built, because the constructor is where the port mapping would
  // be set.
  mDevice.SetMulticastSlave(true);
  UCHAR lBefore = 0;
  mGrabber.GetParameter(25, lBefore);
  TbSI1920 lCamera(&mGrabber, true);
  UCHAR lMapping = 0;
  mGrabber.GetParameter(25, lMapping);
  EXPECT_EQ(lMapping, lBefore);
  lCamera.SetSizeX(960);
  EXPECT_EQ(lCamera.UpdateToCamera(false), 0u) << ErrorText(lCamera);
  EXPECT_TRUE(mPeer.GetReceived().empty());
  ULONG lSizeX = 0;
  mGrabber.GetParameter(TB_GRABBER_SIZE_X, lSizeX);
  EXPECT_EQ(lSizeX, 960u);
}

TEST_F(SI1920Test, ParametersRoundTripThroughADocument) {
  TbXMLDocument lDocument{TbString((::testing::TempDir() + "si1920-" + std::to_string(getpid()) + ".xml").c_str())};
  ASSERT_EQ(lDocument.CreateDocument("Capture_Bench", 1, 0), 0u);
  TbSI1920 lCamera(&mGrabber, false);
  // The braces give each value the type of the variable it is read back into.
  lCamera.SetParameter(TbString("Deviant Pixel Level"), UCHAR{77});
  lCamera.SetParameter(TbString("Vertical Blank"), USHORT{100}, false);
  lCamera.SetParameter(TbString("Gamma Correction"), false);
  ASSERT_EQ(lCamera.SaveToXML(lDocument), 0u) << ErrorText(lCamera);
  TbSI1920 lLoaded(&mGrabber, false);
  ASSERT_EQ(lLoaded.LoadFromXML(lDocument), 0u) << ErrorText(lLoaded);
  UCHAR lLevel = 0;
  USHORT lBlank = 0;
  // Starts as true, and true is also the camera's default, so the false expected below can come
  // only from the document.
  bool lGamma = true;
  lLoaded.GetParameter(TbString("Deviant Pixel Level"), lLevel);
  lLoaded.GetParameter(TbString("Vertical Blank"), lBlank);
  lLoaded.GetParameter(TbString("Gamma Correction"), lGamma);
  EXPECT_EQ(lLevel, 77);
  EXPECT_EQ(lBlank, 100);
  EXPECT_FALSE(lGamma);
}

}  // namespace
