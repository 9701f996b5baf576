// The Camelia M1 in both forms against its camera models: the report, the update command by
// command, stale answers, the line speeds, the setters' checks, the XML element and the page.
#include <unistd.h>

#include "CameraTestSupport.h"
#include "TbAtmelCameliaM1.h"
#include "TbAtmelCameliaM1Page.h"
#include "TbResultCodes.h"
#include "TbXMLDocument.h"
#include "VidletCameliaCamera.h"

namespace {

using Commands = std::vector<std::string>;
using tbhardware::VidletSerialFault;
using CameraLinkM1 = TbAtmelCameliaM1<TbCameraLink>;
using LVDSM1 = TbAtmelCameliaM1<TbCameraLVDS>;

// The fixture pairs the Camera Link form with a camera built with false, the monochrome one, and
// Make() opens it at 9600 baud. mCamera, mDevice and mGrabber come from the base, so several
// objects made in one test talk to the same camera.
class CameliaCameraLinkTest : public CameraModelTest<tbhardware::VidletCameliaCamera> {
 protected:
  CameliaCameraLinkTest() : CameraModelTest(false) {}
  // Constructing the object already reads the camera's report, so presets and faults meant for
  // that reading must be in place before this is called.
  CameraLinkM1 Make() { return CameraLinkM1(&mGrabber, false, 9600); }
};

// The counterpart for the LVDS form: a colour camera, opened at 19200 baud.
class CameliaLVDSTest : public CameraModelTest<tbhardware::VidletCameliaCamera> {
 protected:
  CameliaLVDSTest() : CameraModelTest(true) {}
  LVDSM1 Make() { return LVDSM1(&mGrabber, true, 19200); }
};

// Follows the settings in a circle: presets to report, report to getters, getters back to
// commands. The camera's report must be the same after the update as before it, so reading and
// writing have to use the same units and codes.
TEST_F(CameliaCameraLinkTest, ReadsTheReportAndUpdates) {
  mCamera.Preset("T", 1);
  mCamera.Preset("B", 2);
  mCamera.Preset("I", 5);
  mCamera.Preset("G", 500);
  mCamera.Preset("S", 1);
  mCamera.Preset("D", 3);
  CameraLinkM1 lCamera = Make();
  ASSERT_EQ(lCamera.GetErrorInfo(nullptr), 0u) << ErrorText(lCamera);
  EXPECT_EQ(mDevice.GetPortConfig(1), "8N1-9600");
  // Construction costs one command, the report request. Taking the commands also empties the list,
  // so the check after the update sees the update's commands alone.
  EXPECT_EQ(TakeCommands(), Commands{"!=3"});
  ULONG lValue = 0;
  USHORT lShort = 0;
  UCHAR lByte = 0;
  lCamera.GetSynchronizationMode(lValue);
  // The numbers differ between camera and object: T=1 is synchronization mode 3, B=2 is a binning
  // of 4 in both directions, and I=5 counts milliseconds, so the exposure time is 5000 µs.
  EXPECT_EQ(lValue, 3u);
  lCamera.GetBinningX(lShort);
  EXPECT_EQ(lShort, 4);
  lCamera.GetBinningY(lShort);
  EXPECT_EQ(lShort, 4);
  lCamera.GetExposureTime(lValue);
  EXPECT_EQ(lValue, 5000u);
  lCamera.GetShutterDelay(lByte);
  EXPECT_EQ(lByte, 3);
  const std::string lBefore = mCamera.Report();
  ASSERT_EQ(lCamera.LocalUpdate(false), 0u) << ErrorText(lCamera);
  // The order is part of the check. Later tests pick commands by their place in this list: index 4
  // is the binning and index 8 the exposure.
  EXPECT_EQ(TakeCommands(), (Commands{"T=1", "G=500", "O=10", "M=0", "B=2", "S=1", "D=3", "A=0", "I=5", "F=0"}));
  EXPECT_EQ(mCamera.Report(), lBefore);
}

// A late answer to one command lies in the queue when the next is sent: it is no answer to it.
TEST_F(CameliaCameraLinkTest, StaleAnswersAreNotAcceptance) {
  CameraLinkM1 lCamera = Make();
  // With immediate change on, a setter sends its command at once and returns the outcome of the
  // exchange, which lets the test see how single answers are judged.
  lCamera.SetImmediateChange(true);
  mCamera.AddFault(VidletSerialFault::On("S=").Late(600));
  EXPECT_EQ(lCamera.SetShutterMode(1), TB_RESULT_NETWORK_ERROR);  // nothing within its polls
  Sleep(300);  // the late ">OK\r" has come
  // The refusal meets a queue that still holds the acceptance of the shutter mode. Were that old
  // answer taken for this command, the setter would return success.
  mCamera.AddFault(VidletSerialFault::On("D=").Refuse());
  EXPECT_EQ(lCamera.SetShutterDelay(2), TB_RESULT_NETWORK_ERROR);
  // Mixed case is no acceptance; ">OK\r" after other bytes is.
  const struct {
    // The three cases pin down the match: the case of the letters counts, the closing carriage
    // return is required, and bytes before or after the sequence do no harm.
    const char* mAnswer;
    ULONG mResult;
  } lAnswers[] = {{">Ok\r", TB_RESULT_NETWORK_ERROR}, {">OK", TB_RESULT_NETWORK_ERROR}, {"xx>OK\r\n", TB_RESULT_OK}};
  for (const auto& lAnswer : lAnswers) {
    // Clears the answer of the previous round, so that one scripted reply to "A=" is in force at a
    // time.
    mCamera.ClearFaults();
    mCamera.AddFault(VidletSerialFault::On("A=").ReplyWith(lAnswer.mAnswer));
    EXPECT_EQ(lCamera.SetAntiBloomingControl(true), lAnswer.mResult) << lAnswer.mAnswer;
  }
  // Silence: 19, not 30.
  mCamera.ClearFaults();
  mCamera.AddFault(VidletSerialFault::On("").NoAnswer());
  EXPECT_EQ(lCamera.SetShutterMode(0), TB_RESULT_NETWORK_ERROR);
  EXPECT_EQ(lCamera.UpdateToCamera(false), TB_RESULT_NETWORK_ERROR);
  // The failed update keeps the result code of the exchange but gives a text of its own.
  EXPECT_EQ(ErrorText(lCamera), "Could not send settings to camera");
}

TEST_F(CameliaCameraLinkTest, SettersAndBinning) {
  CameraLinkM1 lCamera = Make();
  EXPECT_EQ(lCamera.SetShutterMode(3), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(ErrorText(lCamera), "Invalid Shutter mode");
  EXPECT_EQ(lCamera.SetShutterDelay(4), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(ErrorText(lCamera), "Invalid Shutter delay");
  const struct {
    ULONG mTime;
    ULONG mResult;
  } lTimes[] = {{999, TB_RESULT_INVALID_ARGUMENT}, {1000, 0}, {2000000, 0}, {2000001, TB_RESULT_INVALID_ARGUMENT}};
  // Both ends of the range are allowed: 1000 and 2000000 µs pass, one less or one more is refused.
  for (const auto& lTime : lTimes) EXPECT_EQ(lCamera.SetRedIntegrationTime(lTime.mTime), lTime.mResult) << lTime.mTime;
  EXPECT_EQ(lCamera.SetBinningX(3), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(ErrorText(lCamera), "Binning value of 3 is invalid");
  lCamera.SetImmediateChange(true);
  mCamera.ClearReceived();
  // The monochrome form accepts the colour mode without an error but sends nothing for it, even
  // with immediate change on.
  EXPECT_EQ(lCamera.SetColorMode(true), 0u);
  EXPECT_TRUE(mCamera.GetReceived().empty());
  lCamera.SetImmediateChange(false);
  const struct {
    USHORT mX;
    USHORT mY;
    const char* mCommand;
    USHORT mAfter;
  } lBinnings[] = {{2, 1, "B=1", 2}, {3, 3, "B=1", 2}, {4, 1, "B=2", 4}, {1, 4, "B=0", 1}};
  // Only X decides the command. {1, 4} sends B=0 and {4, 1} sends B=2, and after the update Y has
  // taken the value that was sent, so {2, 1} reads back a Y of 2. An X of 3 goes down to 2.
  for (const auto& lBinning : lBinnings) {
    // The qualified call goes round the model's own setter, which refuses 3 above, so that the
    // update itself has to cope with such a value.
    lCamera.TbCameraInterface::SetBinningX(lBinning.mX);
    lCamera.TbCameraInterface::SetBinningY(lBinning.mY);
    mCamera.ClearReceived();
    ASSERT_EQ(lCamera.LocalUpdate(false), 0u);
    const Commands lCommands = TakeCommands();
    EXPECT_EQ(lCommands[4], lBinning.mCommand) << lBinning.mX;
    USHORT lY = 0;
    lCamera.GetBinningY(lY);
    EXPECT_EQ(lY, lBinning.mAfter) << lBinning.mX;
  }
  ASSERT_EQ(lCamera.SetExposureTime(1999), 0u);
  mCamera.ClearReceived();
  ASSERT_EQ(lCamera.LocalUpdate(false), 0u);
  // The exposure is cut to whole milliseconds and not rounded: 1999 µs is sent as 1.
  EXPECT_EQ(TakeCommands()[8], "I=1");
}

TEST_F(CameliaCameraLinkTest, ReportsAndSlaves) {
  // The Camera Link form ends its reading after "I="; the LVDS form needs the colour items.
  const std::string lMonochrome = "Camelia\rT=2\rB=0\rG=1\rO=2\rM=1\rS=0\rD=0\rA=1\rI=30\r>OK\r";
  // The report stops after "I=30" and has no C, J, K or L item. The reply is scripted before the
  // object is made because the constructor asks for the report.
  mCamera.AddFault(VidletSerialFault::On("!=3").ReplyWith(lMonochrome));
  CameraLinkM1 lCamera = Make();
  EXPECT_EQ(lCamera.GetErrorInfo(nullptr), 0u) << ErrorText(lCamera);
  mCamera.ClearFaults();
  mCamera.AddFault(VidletSerialFault::On("!=3").ReplyWith(lMonochrome));
  // The speed is 9600 here, as for the Camera Link object, so that the two readings differ in the
  // form and not in the line setting.
  LVDSM1 lColour(&mGrabber, true, 9600);
  EXPECT_EQ(lColour.GetErrorInfo(nullptr), TB_RESULT_NETWORK_ERROR);
  EXPECT_EQ(ErrorText(lColour), "Invalid response from camera");
  bool lOn = false;
  lColour.GetAntiBloomingControl(lOn);
  EXPECT_TRUE(lOn);  // the items before the missing one were taken
  mCamera.ClearFaults();
  mDevice.SetMulticastSlave(true);
  mCamera.ClearReceived();
  // A multicast slave leaves the camera alone: neither its construction nor its update sends a
  // command, and both count as success.
  CameraLinkM1 lSlave = Make();
  EXPECT_EQ(lSlave.GetErrorInfo(nullptr), 0u);
  EXPECT_EQ(lSlave.LocalUpdate(false), 0u);
  EXPECT_TRUE(mCamera.GetReceived().empty());
}

// The LVDS form runs at 19200 baud and sends the colour commands too.
TEST_F(CameliaLVDSTest, ColourFormAt19200Baud) {
  mCamera.Preset("C", 1);
  mCamera.Preset("J", 7);
  mCamera.Preset("K", 8);
  mCamera.Preset("L", 9);
  LVDSM1 lCamera = Make();
  ASSERT_EQ(lCamera.GetErrorInfo(nullptr), 0u) << ErrorText(lCamera);
  EXPECT_EQ(mDevice.GetPortConfig(1), "8N1-19200");
  bool lOn = false;
  ULONG lTime = 0;
  lCamera.GetColorMode(lOn);
  EXPECT_TRUE(lOn);
  lCamera.GetBlueIntegrationTime(lTime);
  EXPECT_EQ(lTime, 9000u);
  // The parameter name must lead to the same value as the typed getter would.
  EXPECT_EQ(lCamera.GetParameter(TbString("green_integration"), lTime), 0u);
  EXPECT_EQ(lTime, 8000u);
  mCamera.ClearReceived();
  const std::string lBefore = mCamera.Report();
  ASSERT_EQ(lCamera.LocalUpdate(false), 0u) << ErrorText(lCamera);
  // The four colour commands stand between "I=" and "F=", so "F=" stays last as in the monochrome
  // list.
  EXPECT_EQ(TakeCommands(), (Commands{"T=0", "G=100", "O=10", "M=0", "B=0", "S=0", "D=0", "A=0", "I=20", "C=1", "J=7",
                                      "K=8", "L=9", "F=0"}));
  EXPECT_EQ(mCamera.Report(), lBefore);
  // At 9600 baud the camera hears noise: nothing comes, the report is missing.
  LVDSM1 lSlow(&mGrabber, true, 9600);
  EXPECT_EQ(lSlow.GetErrorInfo(nullptr), TB_RESULT_NETWORK_ERROR);
}

TEST_F(CameliaLVDSTest, ElementRoundTrips) {
  // The process id in the name keeps test runs that go on at the same time from writing to one
  // file.
  TbXMLDocument lDocument{TbString((::testing::TempDir() + "camelia-" + std::to_string(getpid()) + ".xml").c_str())};
  ASSERT_EQ(lDocument.CreateDocument("Capture_Bench", 1, 0), 0u);
  LVDSM1 lFirst = Make();
  ASSERT_EQ(lFirst.SetShutterMode(2), 0u);
  ASSERT_EQ(lFirst.SetColorMode(true), 0u);
  ASSERT_EQ(lFirst.SetGreenIntegrationTime(123000), 0u);
  ASSERT_EQ(lFirst.SaveToXML(lDocument), 0u) << ErrorText(lFirst);
  // The second save must replace the element, not add another. The end of the test depends on
  // this: after one deletion, loading has to find no settings.
  ASSERT_EQ(lFirst.SaveToXML(lDocument), 0u) << ErrorText(lFirst);
  LVDSM1 lSecond = Make();
  mCamera.ClearReceived();
  ASSERT_EQ(lSecond.LoadFromXML(lDocument), 0u) << ErrorText(lSecond);
  // Loading fills the object only; the camera hears nothing until an update.
  EXPECT_TRUE(mCamera.GetReceived().empty());
  UCHAR lMode = 0;
  bool lOn = false;
  ULONG lTime = 0;
  lSecond.GetShutterMode(lMode);
  lSecond.GetColorMode(lOn);
  lSecond.GetGreenIntegrationTime(lTime);
  EXPECT_EQ(lMode, 2);
  EXPECT_TRUE(lOn);
  EXPECT_EQ(lTime, 123000u);
  ASSERT_EQ(lDocument.GotoElement("camera"), 0u);
  ASSERT_EQ(lDocument.GotoElement("atmel_camelia_m1"), 0u);
  ASSERT_EQ(lDocument.DeleteElement(), 0u);
  lDocument.GotoParentElement();
  EXPECT_EQ(lSecond.LoadFromXML(lDocument), TB_RESULT_CORRUPTED_FILE);
  EXPECT_EQ(ErrorText(lSecond), "No settings for Atmel Camelia M1 in XML");
}

// Drives the page from inside ShowDialog: which controls follow the modes, an entry that is
// refused, and the values the camera holds after the sheet closes.
TEST_F(CameliaLVDSTest, PageEnablesAndApplies) {
  LVDSM1 lCamera = Make();
  ASSERT_EQ(lCamera.SetColorMode(true), 0u);
  mCamera.ClearReceived();
  mDevice.SetConnected(false);
  using P = TbAtmelCameliaM1Page;
  bool lScripted = false;
  // The script runs while ShowDialog is on the stack. An ASSERT in it leaves only the lambda, and
  // lScripted shows afterwards that it was called at all.
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    lScripted = true;
    ASSERT_TRUE(aSheet.SelectPage(1));
    TbDialogDriver lPage = aSheet.Page();
    // The camera starts with I=20, which the page shows in microseconds.
    EXPECT_EQ(lPage.Text(P::IDC_EXPOSURE), "20000");
    EXPECT_TRUE(lPage.IsEnabled(P::IDC_COLOR_MODE));
    EXPECT_TRUE(lPage.IsEnabled(P::IDC_RED_EXPOSURE));
    EXPECT_FALSE(lPage.IsEnabled(P::IDC_SHUTTER_DELAY));
    // The shutter delay opens up only with this choice; the check just above finds it disabled
    // beforehand.
    ASSERT_TRUE(lPage.Select(P::IDC_SHUTTER_MODE, 1));
    EXPECT_TRUE(lPage.IsEnabled(P::IDC_SHUTTER_DELAY));
    ASSERT_TRUE(lPage.Select(P::IDC_CONTROL_MODE, 2));
    EXPECT_FALSE(lPage.IsEnabled(P::IDC_EXPOSURE));
    EXPECT_FALSE(lPage.IsEnabled(P::IDC_BLUE_EXPOSURE));
    // 929 is one above the largest gain: Ok leaves the sheet open, and the same sheet closes once
    // 928 is typed.
    ASSERT_TRUE(lPage.Type(P::IDC_GAIN, "929"));
    aSheet.Ok();
    EXPECT_FALSE(aSheet.HasEnded());
    TbDialogDriver lAgain = aSheet.Page();
    ASSERT_TRUE(lAgain.Type(P::IDC_GAIN, "928"));
    ASSERT_TRUE(lAgain.Select(P::IDC_SHUTTER_DELAY, 2));
    aSheet.Ok();
    EXPECT_TRUE(aSheet.HasEnded()) << ErrorText(lCamera);
  });
  EXPECT_EQ(lCamera.ShowDialog(nullptr), 0u) << ErrorText(lCamera);
  EXPECT_TRUE(lScripted);
  TbUi::TakePrompts();
  // The accepted values have reached the camera, not just the object. The selected list positions
  // arrive as the command values: control mode 2 as T=2, shutter mode 1 as S=1.
  EXPECT_EQ(mCamera.Value("G"), 928);
  EXPECT_EQ(mCamera.Value("T"), 2);
  EXPECT_EQ(mCamera.Value("S"), 1);
  EXPECT_EQ(mCamera.Value("D"), 2);
}

// On the monochrome form the colour mode and the red exposure stay disabled while the common
// exposure can be edited.
TEST_F(CameliaCameraLinkTest, MonochromePageHasNoColour) {
  CameraLinkM1 lCamera = Make();
  mDevice.SetConnected(false);
  using P = TbAtmelCameliaM1Page;
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    ASSERT_TRUE(aSheet.SelectPage(1));
    TbDialogDriver lPage = aSheet.Page();
    EXPECT_FALSE(lPage.IsEnabled(P::IDC_COLOR_MODE));
    EXPECT_FALSE(lPage.IsEnabled(P::IDC_RED_EXPOSURE));
    EXPECT_TRUE(lPage.IsEnabled(P::IDC_EXPOSURE));
    aSheet.Cancel();
  });
  lCamera.ShowDialog(nullptr);
}

}  // namespace

namespace {

// The camera's answer time swept from a few ms to past the exchange's wait: an answer that
// straddles two reads is taken; one that comes after the wait ends the update with 19 and
// nothing more is sent.
TEST_F(CameliaCameraLinkTest, UpdateAtEveryAnswerDelay) {
  // Even the slowest delay in the list, 300 ms, must pass both the report and the ten commands of
  // the monochrome update.
  for (ULONG lDelayMs : {5u, 20u, 30u, 40u, 50u, 60u, 70u, 100u, 150u, 200u, 300u}) {
    SCOPED_TRACE(lDelayMs);
    mCamera.SetAnswerDelay(lDelayMs);
    CameraLinkM1 lCamera = Make();
    ASSERT_EQ(lCamera.GetErrorInfo(nullptr), 0u) << ErrorText(lCamera);
    ASSERT_EQ(lCamera.SetGain(1, 321), 0u);
    TakeCommands();
    EXPECT_EQ(lCamera.UpdateToCamera(false), 0u) << ErrorText(lCamera);
    EXPECT_EQ(TakeCommands().size(), 10u);
    EXPECT_EQ(mCamera.Value("G"), 321);
    // Puts the gain back, so that finding 321 in the next round proves that round's update wrote
    // it.
    mCamera.Preset("G", 100);
  }
  mCamera.SetAnswerDelay(600);
  CameraLinkM1 lCamera = Make();
  // Drops the report request of the construction, whose own answer is late as well, so that only
  // the update's commands are compared.
  TakeCommands();
  EXPECT_EQ(lCamera.UpdateToCamera(false), TB_RESULT_NETWORK_ERROR);
  // The update gives up on its first command without an answer and does not try the other nine.
  EXPECT_EQ(TakeCommands(), Commands{"T=0"});
}

}  // namespace
