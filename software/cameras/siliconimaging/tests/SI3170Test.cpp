// The SI3170 against its camera model: the byte-counted register writes of its update, the gain
// order, the frame and exposure bounds, the blank-line answers and the element.
#include "SiliconImagingTestSupport.h"
#include "TbSI3170.h"
#include "TbXMLDocument.h"
#include "VidletSI3170Model.h"

namespace {

using tbhardware::VidletSerialFault;
using tbhardware::VidletSiliconImagingCamera;
using tbplatform::Clock;

using SI3170Test = SiliconImagingTest<tbhardware::VidletSI3170Model>;

TEST_F(SI3170Test, UpdateSendsTheDefaultsAndTheCameraKeepsThem) {
  TbSI3170 lCamera(&mGrabber);
  EXPECT_EQ(lCamera.GetErrorInfo(nullptr), 0u) << ErrorText(lCamera);
  EXPECT_TRUE(mPeer.GetCommands().empty());
  ASSERT_EQ(lCamera.UpdateToCamera(false), 0u) << ErrorText(lCamera);
  EXPECT_EQ(mPeer.GetCommands(), (Commands{"lyda0101", "lydb0100", "lydc0100", "lydd0100", "lc306882", "ly810100",
                                           "lyb6020c06", "lyb8020806", "ly810101", "c"}));
  EXPECT_EQ(mPeer.Register(0xb6), 0x060c);
  EXPECT_EQ(mPeer.Register(0xb8), 0x0608);
  EXPECT_EQ(mPeer.Register(0x81), 1);
  // Neither the frame rate nor the exposure is written back; the grabber gets the window.
  double lRate = 0.0;
  lCamera.GetFrameRate(lRate);
  EXPECT_EQ(lRate, 12.11);
  ULONG lOffset = 0;
  mGrabber.GetParameter(TB_GRABBER_OFFSET_X, lOffset);
  EXPECT_EQ(lOffset, 10u);
}

TEST_F(SI3170Test, SettingsReachTheirRegisters) {
  struct Case {
    const char* mName;
    std::function<void(TbSI3170&)> mSet;
    std::vector<std::string> mExpected;
  };
  const Case lCases[] = {
      // Gains go out global, red, green, blue: channels 1, 2, 4, 3; green is the last channel.
      {"gains", [](TbSI3170& aCamera) { aCamera.SetGain(1, 0); aCamera.SetGain(2, 1); aCamera.SetGain(3, 2); aCamera.SetGain(4, 3); },
       {"lyda0100", "lydb0101", "lydc0103", "lydd0102"}},
      // So low a frame rate that the value passes 4095: ff 0f, low byte first.
      {"rate 0.0298", [](TbSI3170& aCamera) { aCamera.SetFrameRate(0.0298); }, {"lyb602ff0f", "lyb8020906"}},
      // Size Y 1 and a frame rate past the limits' 48 (widened here, as no rate within them makes
      // a frame this short): 24 lines at least, value 4, exposure 4 rows.
      {"short frame",
       [](TbSI3170& aCamera) {
         aCamera.GetLimits().mMaxFrameRate = 5000.0;
         aCamera.SetSizeY(1);
         aCamera.SetFrameRate(5000.0);
       },
       {"lyb6020400", "lyb8020400"}},
      // An exposure shorter than 4 lines: 4 rows.
      {"short exposure", [](TbSI3170& aCamera) { aCamera.SetExposureTime(6); }, {"lyb8020400"}},
      {"external sync", [](TbSI3170& aCamera) { aCamera.SetSynchronizationMode(3); }, {"ly810103", "f"}},
      {"clock 42.5", [](TbSI3170& aCamera) { aCamera.SetClockRate(42.5f); }, {"lc306882"}},
  };
  for (const Case& lCase : lCases) {
    mPeer.ClearReceived();
    TbSI3170 lCamera(&mGrabber);
    lCase.mSet(lCamera);
    ASSERT_EQ(lCamera.LocalUpdate(false), 0u) << lCase.mName << ": " << ErrorText(lCamera);
    const Commands lSent = mPeer.GetCommands();
    for (const std::string& lCommand : lCase.mExpected) {
      const bool lFound = std::find_if(lSent.begin(), lSent.end(), [&](const std::string& aSent) {
                            return aSent.compare(0, lCommand.size(), lCommand) == 0;
                          }) != lSent.end();
      EXPECT_TRUE(lFound) << lCase.mName << ": " << lCommand;
    }
  }
  // The gains in the camera, in the order they went out.
  EXPECT_EQ(mPeer.Register(0xda), 1);
}

TEST_F(SI3170Test, ClockRateRangeAndByName) {
  TbSI3170 lCamera(&mGrabber);
  EXPECT_EQ(lCamera.SetClockRate(5.0f), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(ErrorText(lCamera), "Invalid clock rate, must be between 10 and 110.");
  EXPECT_EQ(lCamera.SetParameter(TbString("clock_rate"), 110.5f), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(lCamera.SetParameter(TbString("clock_rate"), 80.0f), 0u);
  float lRate = 0.0f;
  EXPECT_EQ(lCamera.GetParameter(TbString("clock_rate"), lRate), 0u);
  EXPECT_EQ(lRate, 80.0f);
}

// The update waits for each answer's blank line: a camera that ends none fails the first
// command after 10 s, and nothing after it is sent; one that dribbles is read whole.
TEST_F(SI3170Test, BlankLineAnswersDecideTheUpdate) {
  TbSI3170 lCamera(&mGrabber);
  mPeer.AddFault(VidletSerialFault::On("ly").Split({3, 9}, 30));
  ASSERT_EQ(lCamera.LocalUpdate(false), 0u) << ErrorText(lCamera);
  EXPECT_EQ(mPeer.GetCommands().size(), 10u);
  mPeer.ClearFaults();
  mPeer.ClearReceived();
  mPeer.SetAnswer(VidletSiliconImagingCamera::Answer::Prompt);
  const tbplatform::Nanoseconds lStart = Clock::Now();
  EXPECT_EQ(lCamera.UpdateToCamera(false), TB_RESULT_TIMEOUT);
  EXPECT_GE(Clock::Now() - lStart, 10 * tbplatform::kSecond);
  EXPECT_EQ(ErrorText(lCamera), "Could not send settings to camera");
  EXPECT_EQ(ErrorText(mDevice), "Timeout while waiting for response from camera!");
  EXPECT_EQ(mPeer.GetCommands(), (Commands{"lyda0101"}));
}

TEST_F(SI3170Test, MulticastSlaveSendsNothing) {
  mDevice.SetMulticastSlave(true);
  TbSI3170 lCamera(&mGrabber);
  EXPECT_EQ(lCamera.UpdateToCamera(false), 0u) << ErrorText(lCamera);
  EXPECT_TRUE(mPeer.GetReceived().empty());
  ULONG lSizeY = 0;
  mGrabber.GetParameter(TB_GRABBER_SIZE_Y, lSizeY);
  EXPECT_EQ(lSizeY, 1024u);
}

TEST_F(SI3170Test, ElementRoundTripAndLoadFailures) {
  TbXMLDocument lDocument{TbString((::testing::TempDir() + "si3170-" + std::to_string(getpid()) + ".xml").c_str())};
  ASSERT_EQ(lDocument.CreateDocument("Capture_Bench", 1, 0), 0u);
  TbSI3170 lCamera(&mGrabber);
  lCamera.SetClockRate(65.0f);
  ASSERT_EQ(lCamera.SaveToXML(lDocument), 0u) << ErrorText(lCamera);
  ASSERT_EQ(lCamera.SaveToXML(lDocument), 0u) << ErrorText(lCamera);
  TbSI3170 lLoaded(&mGrabber);
  ASSERT_EQ(lLoaded.LoadFromXML(lDocument), 0u) << ErrorText(lLoaded);
  float lRate = 0.0f;
  lLoaded.GetClockRate(lRate);
  EXPECT_EQ(lRate, 65.0f);
  ASSERT_EQ(lDocument.GotoElement("camera"), 0u);
  ASSERT_EQ(lDocument.GotoElement("siliconimaging_si3170"), 0u);
  ASSERT_EQ(lDocument.DeleteElement(), 0u);
  lDocument.GotoParentElement();
  EXPECT_EQ(lLoaded.LoadFromXML(lDocument), TB_RESULT_CORRUPTED_FILE);
  EXPECT_EQ(ErrorText(lLoaded), "No settings for Silicon Imaging SI3170 in XML");
}

}  // namespace
