// The MS4100's page and dialogs against the camera model: the mode mapping and enable rules,
// rows and channels, the averages, the two dialogs (cancelled and applied), a linked serial
// port, and OnApply checking everything before it sends.
#include <algorithm>

#include "MfcDriver.h"
#include "MfcPropertySheet.h"
#include "RedLakeTestSupport.h"
#include "TbDuncanTechMS4100Page.h"
#include "TbExposureControlDialog.h"
#include "TbResultCodes.h"
#include "TbWhiteBalanceDialog.h"

namespace {

using P = TbDuncanTechMS4100Page;

// The using declarations inherit the constructors and let a test call AddPropertyPage directly, so
// a page can be built and applied without a dialog running.
class TbMS4100SheetProbe : public TbDuncanTechMS4100 {
 public:
  using TbDuncanTechMS4100::AddPropertyPage;
  using TbDuncanTechMS4100::TbDuncanTechMS4100;
};

class MS4100PageTest : public MS4100Test {
 protected:
  // The frames of one identifier among those taken.
  static std::vector<VidletBytes> Of(const std::vector<VidletBytes>& aFrames, int aID) {
    // Index 3 is the identifier: it follows the start byte and the two LEN bytes. The frames keep
    // the order in which they were sent, so back() is the last request of that kind. The result is
    // empty when none was sent.
    std::vector<VidletBytes> lOf;
    for (const VidletBytes& lFrame : aFrames) {
      if (lFrame[3] == aID) lOf.push_back(lFrame);
    }
    return lOf;
  }
};

TEST_F(MS4100PageTest, ModesEnableRulesAndEdgeControlledApply) {
  TbMS4100SheetProbe lCamera(&mGrabber);
  // The mode is set before the frames are taken, so its own traffic does not count among those
  // checked after the dialog.
  lCamera.SetSynchronizationMode(2);
  TakeFrames();
  // The handler has to be queued before ShowDialog, because it runs while that call is in
  // progress. The camera and the frames are checked once the call has returned.
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    EXPECT_EQ(aSheet.PageTitles(), (std::vector<std::string>{"Camera", "DuncanTech MS4100"}));
    ASSERT_TRUE(aSheet.SelectPage(1));
    TbDialogDriver lPage = aSheet.Page();
    EXPECT_EQ(lPage.Selection(P::IDC_SYNC_MODE), 2);
    EXPECT_EQ(lPage.Text(P::IDC_RED_AVERAGE), "N/A");
    // The spin runs in microseconds, from one count of 101 µs to 1087 counts, 1087 * 101 = 109787.
    EXPECT_EQ(lPage.Range(P::IDC_RED_INTEGRATION_SPIN), (std::pair<int, int>{101, 109787}));
    EXPECT_FALSE(lPage.IsEnabled(P::IDC_GREEN_INTEGRATION));
    EXPECT_TRUE(lPage.IsEnabled(P::IDC_TRIGGERED_BY_CC));
    ASSERT_TRUE(lPage.Select(P::IDC_SYNC_MODE, 0));
    EXPECT_TRUE(lPage.IsEnabled(P::IDC_GREEN_INTEGRATION));
    EXPECT_FALSE(lPage.IsEnabled(P::IDC_TRIGGERED_BY_CC));
    EXPECT_FALSE(lPage.IsEnabled(P::IDC_POSITIVE_TRIGGER));
    EXPECT_TRUE(lPage.IsEnabled(P::IDC_EXPOSURE_CONTROL));
    EXPECT_TRUE(lPage.IsEnabled(P::IDC_WHITE_BALANCE));
    // A value the integration spin now reaches.
    ASSERT_TRUE(lPage.Type(P::IDC_RED_INTEGRATION, "202"));
    ASSERT_TRUE(lPage.Type(P::IDC_GREEN_SHIFT, "2"));
    // The list position is not the mode number: position 3 stands for mode 4, while position 2 was
    // mode 2 above.
    ASSERT_TRUE(lPage.Select(P::IDC_SYNC_MODE, 3));
    EXPECT_FALSE(lPage.IsEnabled(P::IDC_GREEN_INTEGRATION));
    aSheet.Ok();
    EXPECT_TRUE(aSheet.HasEnded());
  });
  EXPECT_EQ(lCamera.ShowDialog(nullptr), 0u) << ErrorText(lCamera);
  TbUi::TakePrompts();
  ULONG lMode = 0;
  lCamera.GetSynchronizationMode(lMode);
  EXPECT_EQ(lMode, 4u);
  // The sheet may send a block more than once while it applies its settings one by one, so the
  // trigger and outputs checks look at the last frame of each, which holds the final state.
  const std::vector<VidletBytes> lFrames = TakeFrames();
  const std::vector<VidletBytes> lTrigger = Of(lFrames, 22);
  ASSERT_FALSE(lTrigger.empty());
  // The low two bits carry the mode's code, and mode 4 goes out as 1.
  EXPECT_EQ(DataOf(lTrigger.back())[0] & 3, 1);
  const std::vector<VidletBytes> lOutputs = Of(lFrames, 26);
  ASSERT_FALSE(lOutputs.empty());
  // Green is channel 1, whose shift takes the lowest two bits of the third byte, so a shift of 2
  // gives 0x02. The first two bytes hold the port selections.
  EXPECT_EQ(DataOf(lOutputs.back()), (VidletBytes{0x01, 0x3A, 0x02}));
  // Red is channel 2: 202 µs is two counts.
  const std::vector<VidletBytes> lIntegrations = Of(lFrames, 20);
  // All three rows are sent although the green integration was disabled when the sheet closed. Red
  // comes first because the rows, not the channel numbers, set the order.
  ASSERT_EQ(lIntegrations.size(), 3u);
  EXPECT_EQ(DataOf(lIntegrations[0]), (VidletBytes{2, 2, 0}));
  EXPECT_EQ(mCamera.GetState().mIntegrations[1], 2);
}

// Rows are red, green, blue; the averages of the first three bytes go to green, red, blue.
TEST_F(MS4100PageTest, RowsAndAverages) {
  // The state goes into the model before the camera object exists, since construction is what
  // reads the gains. They are stored by channel: green 111, red 222, blue 333.
  auto lState = mCamera.GetState();
  lState.mGains = {111, 222, 333};
  mCamera.SetState(lState);
  TbMS4100SheetProbe lCamera(&mGrabber);
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    ASSERT_TRUE(aSheet.SelectPage(1));
    TbDialogDriver lPage = aSheet.Page();
    EXPECT_EQ(lPage.Text(P::IDC_RED_GAIN), "222");
    EXPECT_EQ(lPage.Text(P::IDC_GREEN_GAIN), "111");
    EXPECT_EQ(lPage.Text(P::IDC_BLUE_GAIN), "333");
    // The gains change behind the open page, so the 555 in the red row can only come from Refresh
    // reading the camera again.
    auto lNow = mCamera.GetState();
    lNow.mGains = {444, 555, 666};
    mCamera.SetState(lNow);
    ASSERT_TRUE(lPage.Click(P::IDC_REFRESH));
    EXPECT_EQ(lPage.Text(P::IDC_GREEN_AVERAGE), "10");
    EXPECT_EQ(lPage.Text(P::IDC_RED_AVERAGE), "20");
    EXPECT_EQ(lPage.Text(P::IDC_BLUE_AVERAGE), "30");
    EXPECT_EQ(lPage.Text(P::IDC_RED_GAIN), "555");
    aSheet.Cancel();
  });
  lCamera.ShowDialog(nullptr);
}

// Cancelled dialogs change nothing; applied ones set the camera at once and the enable rules
// follow the automatic exposure. With it on and integration-controlled, no integration goes.
TEST_F(MS4100PageTest, DialogsCancelledAndApplied) {
  TbMS4100SheetProbe lCamera(&mGrabber);
  // Mode 0 leaves both the exposure and the white-balance button enabled, which the clicks below
  // depend on.
  lCamera.SetSynchronizationMode(0);
  TakeFrames();
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    ASSERT_TRUE(aSheet.SelectPage(1));
    TbDialogDriver lPage = aSheet.Page();
    // Each inner handler is queued just before the click that opens its dialog, because the click
    // does not return until that dialog has closed.
    TbUi::Script().OnDialog([](TbDialogDriver& aDialog) {
      EXPECT_EQ(aDialog.Caption(), "Exposure Control");
      EXPECT_EQ(aDialog.Items(TbExposureControlDialog::IDC_CAMERA_TYPE), (std::vector<std::string>{"RGB", "CIR"}));
      EXPECT_FALSE(aDialog.IsEnabled(TbExposureControlDialog::IDC_MAX_GAIN));
      EXPECT_TRUE(aDialog.IsEnabled(TbExposureControlDialog::IDC_CONTROL_MODE));
      aDialog.Cancel();
    });
    ASSERT_TRUE(lPage.Click(P::IDC_EXPOSURE_CONTROL));
    TbUi::Script().OnDialog([](TbDialogDriver& aDialog) {
      EXPECT_EQ(aDialog.Caption(), "White Balance");
      // The camera types stand in the opposite order to the exposure dialog's list, so the same
      // position means a different type in each dialog.
      EXPECT_EQ(aDialog.Items(TbWhiteBalanceDialog::IDC_CAMERA_TYPE), (std::vector<std::string>{"CIR", "RGB"}));
      EXPECT_FALSE(aDialog.IsEnabled(TbWhiteBalanceDialog::IDC_CAMERA_TYPE));
      ASSERT_TRUE(aDialog.Click(TbWhiteBalanceDialog::IDC_ENABLED));
      EXPECT_TRUE(aDialog.IsEnabled(TbWhiteBalanceDialog::IDC_CAMERA_TYPE));
      aDialog.Cancel();
    });
    ASSERT_TRUE(lPage.Click(P::IDC_WHITE_BALANCE));
    EXPECT_TRUE(TakeFrames().empty());
    TbUi::Script().OnDialog([](TbDialogDriver& aDialog) {
      ASSERT_TRUE(aDialog.Click(TbExposureControlDialog::IDC_AUTO_EXPOSURE));
      EXPECT_TRUE(aDialog.IsEnabled(TbExposureControlDialog::IDC_MAX_GAIN));
      ASSERT_TRUE(aDialog.Select(TbExposureControlDialog::IDC_CONTROL_MODE, 1));
      ASSERT_TRUE(aDialog.Type(TbExposureControlDialog::IDC_MAX_INTEGRATION, "10100"));
      aDialog.Ok();
    });
    ASSERT_TRUE(lPage.Click(P::IDC_EXPOSURE_CONTROL));
    // The frame is there before the sheet's own OK, so the exposure dialog applies by itself.
    // Taking it here also leaves only the sheet's traffic for the checks at the end.
    const std::vector<VidletBytes> lSent = TakeFrames();
    ASSERT_EQ(lSent.size(), 1u);
    // 0x07 is on (1), integration-controlled (2) and ganged (4). Then come the range 90 to 110,
    // the longest integration 10100 / 101 = 100 counts, and the maximum gain 0x03FF = 1023, both
    // low byte first.
    EXPECT_EQ(DataOf(lSent[0]), (VidletBytes{0x07, 90, 110, 100, 0, 0xFF, 0x03, 0}));
    EXPECT_FALSE(lPage.IsEnabled(P::IDC_RED_INTEGRATION));
    EXPECT_FALSE(lPage.IsEnabled(P::IDC_WHITE_BALANCE));
    EXPECT_TRUE(lPage.IsEnabled(P::IDC_RED_GAIN));
    aSheet.Ok();
  });
  EXPECT_EQ(lCamera.ShowDialog(nullptr), 0u) << ErrorText(lCamera);
  TbUi::TakePrompts();
  const std::vector<VidletBytes> lFrames = TakeFrames();
  EXPECT_TRUE(Of(lFrames, 20).empty());
  // A trigger frame shows that the sheet did apply, so the lack of integration frames is not just
  // a sheet that sent nothing.
  EXPECT_FALSE(Of(lFrames, 22).empty());
}

// A serial port linked to the PC: the exposure button is off and the white balance does nothing.
class LinkedDevice : public tbhardware::VidletDeviceDouble {
 public:
  using VidletDeviceDouble::VidletDeviceDouble;
  bool IsSystemSerialPortEnabled() const override { return mLinked; }
  bool mLinked = false;
};

// A fixture of its own, because the device must be one whose link can be switched. The members are
// built in order: the clock, the camera model, the device that refers to it, and the grabber that
// refers to the device.
class MS4100LinkedTest : public ::testing::Test {
 protected:
  MS4100LinkedTest() { tbplatform::Clock::SetAutoGrace(20 * tbplatform::kMicrosecond); }
  void TearDown() override {
    TbUi::Reset();
    // The grace is a static setting of the clock and outlives the fixture, so it is set again for
    // the tests that follow.
    tbplatform::Clock::SetAutoGrace(10 * tbplatform::kMillisecond);
  }
  tbplatform::VirtualClockScope mClock{tbplatform::ClockMode::VirtualAuto};
  Model mCamera;
  LinkedDevice mDevice{mCamera};
  TbGrabber mGrabber{mDevice, false, 0};
};

TEST_F(MS4100LinkedTest, LinkedSerialPortKeepsTheDialogsShut) {
  TbMS4100SheetProbe lCamera(&mGrabber);
  // The link is made only after construction, which still talks to the camera over the free port.
  // ClearReceived then drops that traffic, so the last check covers the dialog alone.
  mDevice.mLinked = true;
  mCamera.ClearReceived();
  bool lDialog = false;
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    ASSERT_TRUE(aSheet.SelectPage(1));
    TbDialogDriver lPage = aSheet.Page();
    EXPECT_FALSE(lPage.IsEnabled(P::IDC_EXPOSURE_CONTROL));
    // This handler would run only if the click opened a dialog. The flag must therefore stay
    // false.
    TbUi::Script().OnDialog([&](TbDialogDriver& aOther) {
      lDialog = true;
      aOther.Cancel();
    });
    lPage.Click(P::IDC_WHITE_BALANCE);
    EXPECT_FALSE(lDialog);
    aSheet.Cancel();
  });
  lCamera.ShowDialog(nullptr);
  EXPECT_FALSE(lDialog);
  EXPECT_TRUE(mCamera.GetReceived().empty());
}

// OnApply checks the page first: a refused port or multiplier sends nothing; a refused
// integration ends the apply with its code; the store-only word holds for every send.
TEST_F(MS4100PageTest, OnApplyChecksFirstAndReturnsTheFirstFailure) {
  TbMS4100SheetProbe lCamera(&mGrabber);
  CPropertySheet lSheet("Camera Configuration");
  ASSERT_EQ(lCamera.AddPropertyPage(&lSheet), 0u);
  // The cast holds because page 0 is the general camera page and page 1 the MS4100's.
  auto* lPage = static_cast<P*>(lSheet.GetPage(1));
  struct Case {
    const char* mName;
    int mPort;
    int mShift;
    const char* mText;
  };
  for (const Case& lCase : {Case{"port", 8, 0, "Invalid data port output selection"},
                            Case{"multiplier", 1, 3, "Invalid digital shift selection"}}) {
    SCOPED_TRACE(lCase.mName);
    TakeFrames();
    // Each case has one fault: port 8 is above the last selection, 7, and the second case puts a
    // valid port back before it tries shift 3.
    lPage->mPort[2] = lCase.mPort;
    lPage->mShift[1] = lCase.mShift;
    EXPECT_EQ(lCamera.OnApply(lPage), TB_RESULT_INVALID_ARGUMENT);
    EXPECT_EQ(ErrorText(lCamera), lCase.mText);
    EXPECT_TRUE(TakeFrames().empty());
  }
  lPage->mPort[2] = 2;
  lPage->mShift[1] = 0;
  lPage->mIntegration[0] = 1010;
  // The prefix is the start byte, LEN 4 (identifier and three data bytes) and identifier 20, so it
  // matches an integration request of any channel. Only the first one is refused.
  mCamera.AddFault(VidletSerialFault::On(VidletBytes{0x02, 0x04, 0x00, 0x14}).Refuse().Times(1));
  EXPECT_EQ(lCamera.OnApply(lPage), TB_RESULT_NETWORK_ERROR);
  // One identifier means the apply stopped at the refused integration and did not go on to the
  // other channels or settings.
  EXPECT_EQ(TakeIDs(), std::vector<int>{20});
  // The sheet is never shown here, and the test deletes the pages itself. Going from the last
  // index down keeps the lower ones valid even if a deleted page leaves the list.
  for (int lPage0 = lSheet.GetPageCount() - 1; lPage0 >= 0; --lPage0) delete lSheet.GetPage(lPage0);
}

TEST_F(MS4100PageTest, StoreOnlyWordSendsNothing) {
  TbMS4100SheetProbe lCamera(&mGrabber);
  TakeFrames();
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    ::SetWindowLong(aSheet.Window(), GWL_USERDATA, 1);
    // The word is the sheet window's user data, set to 1 before the page is chosen and edited.
    ASSERT_TRUE(aSheet.SelectPage(1));
    TbDialogDriver lPage = aSheet.Page();
    ASSERT_TRUE(lPage.Select(P::IDC_SYNC_MODE, 1));
    ASSERT_TRUE(lPage.Type(P::IDC_RED_INTEGRATION, "5050"));
    ASSERT_TRUE(lPage.Select(P::IDC_PORT1, 6));
    aSheet.Ok();
  });
  EXPECT_EQ(lCamera.ShowDialog(nullptr), 0u) << ErrorText(lCamera);
  EXPECT_TRUE(TakeFrames().empty());
  ULONG lTime = 0;
  // Red is channel 2, so the time typed in the red row is found there, although no frame carried
  // it.
  lCamera.GetIntegrationTime(2, lTime);
  EXPECT_EQ(lTime, 5050u);
  UCHAR lPort = 0;
  lCamera.GetOutputMux(1, lPort);
  EXPECT_EQ(lPort, 6);
  // The next apply sends again.
  EXPECT_EQ(lCamera.SetCrosshairs(true), 0u);
  EXPECT_EQ(TakeIDs(), std::vector<int>{63});
}

}  // namespace
