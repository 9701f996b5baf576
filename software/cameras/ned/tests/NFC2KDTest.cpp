// The NFC2KD against its camera model: the reset at construction, the output and control-mode
// mappings, the four commands of the update, the one 50 ms wait, failures with their texts,
// the multicast slave and the page.
#include "MfcDriver.h"
#include "NedTestSupport.h"
#include "TbNEDNFC2KDPage.h"
#include "TbNedNFC2KD.h"
#include "TbResultCodes.h"

namespace {

using tbplatform::Clock;
using tbplatform::kMillisecond;

class TbNFC2KDProbe : public TbNedNFC2KD {
 public:
  using TbNedNFC2KD::TbNedNFC2KD;
};

class TbNFC2KDSheetProbe : public TbNedNFC2KD {
 public:
  using TbNedNFC2KD::AddPropertyPage;
  using TbNedNFC2KD::TbNedNFC2KD;
};

TEST_F(NFC2KDTest, ConstructionResetsTheCamera) {
  mCamera.Preset('g', 300);
  TbNFC2KDProbe lCamera(&mGrabber);
  EXPECT_EQ(lCamera.GetErrorInfo(nullptr), 0u) << ErrorText(lCamera);
  EXPECT_EQ(mDevice.GetPortConfig(1), "8N1-9600");
  EXPECT_EQ(TakeCommands(), Commands{"z"});
  EXPECT_EQ(mCamera.Value('g'), 0);
  LONGLONG lPixelType = 0;
  lCamera.GetPixelType(lPixelType);
  EXPECT_EQ(lPixelType, 0x10001);
  // A silent camera's reset is passed over.
  mCamera.AddFault(VidletSerialFault::On("").NoAnswer());
  TbNFC2KDProbe lSilent(&mGrabber);
  EXPECT_EQ(lSilent.GetErrorInfo(nullptr), 0u);
}

TEST_F(NFC2KDTest, OutputAndControlModeCommands) {
  struct Case {
    LONGLONG mPixelType;
    ULONG mMode;
    const char* mOutput;
    const char* mControl;
  };
  const Case lCases[] = {{0x10001, 0, "v0", "t0"},  {0x10002, 1, "v1", "t0"}, {0x110002, 2, "v1", "t1"},
                         {0x410002, 3, "v1", "t0"}, {0x510001, 4, "v0", "t0"}, {0x20010, 2, "v1", "t1"}};
  for (const Case& lCase : lCases) {
    SCOPED_TRACE(lCase.mPixelType);
    EXPECT_EQ(std::string(TbNedNFC2KD::OutputCommandOf(lCase.mPixelType)), std::string(lCase.mOutput) + "\r");
    EXPECT_EQ(std::string(TbNedNFC2KD::ControlCommandOf(lCase.mMode)), std::string(lCase.mControl) + "\r");
  }
  TbNFC2KDProbe lCamera(&mGrabber);
  for (const Case& lCase : {lCases[0], lCases[2]}) {
    ASSERT_EQ(lCamera.SetPixelType(lCase.mPixelType), 0u) << ErrorText(lCamera);
    ASSERT_EQ(lCamera.SetSynchronizationMode(lCase.mMode), 0u) << ErrorText(lCamera);
    lCamera.SetGain(1, 100);
    lCamera.SetOffset(1, 3);
    TakeCommands();
    EXPECT_EQ(lCamera.LocalUpdate(false), 0u) << ErrorText(lCamera);
    EXPECT_EQ(TakeCommands(), (Commands{lCase.mOutput, "g100", "o3", lCase.mControl}));
    EXPECT_EQ(mCamera.Value('v'), lCase.mOutput[1] - '0');
    EXPECT_EQ(mCamera.Value('t'), lCase.mControl[1] - '0');
    EXPECT_EQ(mCamera.Value('g'), 100);
    EXPECT_EQ(mCamera.Value('o'), 3);
  }
}

// One wait of 50 ms and one look (the device's own look lasts up to 20 ms): an answer that
// comes later fails the first command with its own text, and the update wraps it.
TEST_F(NFC2KDTest, AnswerLaterThanTheWaitFails) {
  for (ULONG lDelay : {2u, 20u, 40u, 100u, 200u}) {
    SCOPED_TRACE(lDelay);
    mCamera.SetAnswerDelay(2);
    TbNFC2KDProbe lCamera(&mGrabber);
    TakeCommands();
    mCamera.SetAnswerDelay(lDelay);
    const ULONG lResult = lCamera.LocalUpdate(false);
    if (lDelay <= 40) {
      EXPECT_EQ(lResult, 0u) << ErrorText(lCamera);
      EXPECT_EQ(TakeCommands().size(), 4u);
    } else {
      EXPECT_EQ(lResult, TB_RESULT_NETWORK_ERROR);
      EXPECT_EQ(ErrorText(lCamera), "Invalid response from camera");
      EXPECT_EQ(TakeCommands(), Commands{"v0"});
      // The late answer arrives and the next update's reset drops it.
      Clock::SleepFor(1000 * kMillisecond);
      EXPECT_EQ(lCamera.UpdateToCamera(false), TB_RESULT_NETWORK_ERROR);
      EXPECT_EQ(ErrorText(lCamera), "Could not send settings to camera");
    }
    Clock::SleepFor(1000 * kMillisecond);
  }
}

// A refusal, a device that fails and a silent camera each leave a text of their own when the
// page is applied, whose result is the update's, so the host never shows a stale message.
TEST_F(NFC2KDTest, FailedApplyRecordsItsText) {
  struct Case {
    const char* mName;
    bool mSerialFailure;
    VidletSerialFault mFault;
  };
  const Case lCases[] = {
      {"refusal", false, VidletSerialFault::On("g").Refuse()},
      {"silence", false, VidletSerialFault::On("g").NoAnswer()},
      {"device", true, VidletSerialFault::On("nothing")},
  };
  for (const Case& lCase : lCases) {
    SCOPED_TRACE(lCase.mName);
    mCamera.ClearFaults();
    mDevice.SetSerialFailure(false);
    TbNFC2KDSheetProbe lCamera(&mGrabber);
    CPropertySheet lSheet("Camera Configuration");
    ASSERT_EQ(lCamera.AddPropertyPage(&lSheet), 0u);
    ASSERT_EQ(lSheet.GetPageCount(), 2);
    lCamera.SetErrorInfo("stale", 5, __FILE__, __LINE__, 0);
    mCamera.AddFault(lCase.mFault);
    mDevice.SetSerialFailure(lCase.mSerialFailure);
    const ULONG lResult = lCamera.OnApply(lSheet.GetPage(1));
    EXPECT_NE(lResult, 0u);
    EXPECT_EQ(lCamera.GetErrorInfo(nullptr), lResult);
    const std::string lText = ErrorText(lCamera);
    EXPECT_NE(lText, "stale");
    EXPECT_FALSE(lText.empty());
    if (lCase.mSerialFailure) {
      EXPECT_NE(lResult, TB_RESULT_NETWORK_ERROR);
    } else {
      EXPECT_EQ(lResult, TB_RESULT_NETWORK_ERROR);
      EXPECT_EQ(lText, "Invalid response from camera");
    }
    for (int lPage = lSheet.GetPageCount() - 1; lPage >= 0; --lPage) delete lSheet.GetPage(lPage);
  }
}

TEST_F(NFC2KDTest, MulticastSlaveSendsNothing) {
  mDevice.SetMulticastSlave(true);
  TbNFC2KDProbe lCamera(&mGrabber);
  EXPECT_EQ(lCamera.LocalUpdate(false), 0u);
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    ASSERT_TRUE(aSheet.SelectPage(1));
    ASSERT_TRUE(aSheet.Page().Type(TbNEDNFC2KDPage::IDC_GAIN, "50"));
    aSheet.Ok();
  });
  EXPECT_EQ(lCamera.ShowDialog(nullptr), 0u);
  EXPECT_TRUE(mCamera.GetReceived().empty());
}

// The page opens on "Ex Sync, Level-Controlled" for mode 2 only and applies the mode back.
TEST_F(NFC2KDTest, PageControlModeAndApply) {
  for (ULONG lMode : {0u, 2u}) {
    SCOPED_TRACE(lMode);
    TbNFC2KDProbe lCamera(&mGrabber);
    lCamera.SetSynchronizationMode(lMode);
    lCamera.SetGain(1, 7);
    TakeCommands();
    TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
      EXPECT_EQ(aSheet.PageTitles(), (std::vector<std::string>{"Camera", "NED NFC 2KD"}));
      ASSERT_TRUE(aSheet.SelectPage(1));
      TbDialogDriver lPage = aSheet.Page();
      EXPECT_EQ(lPage.Selection(TbNEDNFC2KDPage::IDC_CONTROL_MODE), lMode == 2 ? 1 : 0);
      EXPECT_EQ(lPage.Text(TbNEDNFC2KDPage::IDC_GAIN), "7");
      ASSERT_TRUE(lPage.Type(TbNEDNFC2KDPage::IDC_GAIN, "408"));
      aSheet.Ok();
      EXPECT_TRUE(aSheet.IsOpen());
      EXPECT_TRUE(TakeCommands().empty());
      ASSERT_TRUE(aSheet.Page().Type(TbNEDNFC2KDPage::IDC_GAIN, "407"));
      ASSERT_TRUE(aSheet.Page().Select(TbNEDNFC2KDPage::IDC_CONTROL_MODE, lMode == 2 ? 0 : 1));
      aSheet.Ok();
      EXPECT_TRUE(aSheet.HasEnded());
    });
    EXPECT_EQ(lCamera.ShowDialog(nullptr), 0u);
    TbUi::TakePrompts();
    ULONG lNow = 9;
    lCamera.GetSynchronizationMode(lNow);
    EXPECT_EQ(lNow, lMode == 2 ? 0u : 2u);
    // The frame's page goes first and sends what the camera held; then the page's own values.
    const Commands lCommands = TakeCommands();
    ASSERT_GE(lCommands.size(), 4u);
    EXPECT_EQ(Commands(lCommands.end() - 4, lCommands.end()), (Commands{"v0", "g407", "o0", lMode == 2 ? "t0" : "t1"}));
    EXPECT_EQ(mCamera.Value('g'), 407);
  }
}

}  // namespace
