// The N3CL2048DCL against its camera model: the reset at construction, the six commands of the
// update in order, the first failing one ending it, silence, a late answer left for the next
// reset, device failures, the multicast slave and the page.
#include <algorithm>

#include "MfcDriver.h"
#include "NedTestSupport.h"
#include "TbDevice.h"
#include "TbNEDN3CL2048DCL.h"
#include "TbNEDN3CL2048DCLPage.h"
#include "TbResultCodes.h"

namespace {

using tbplatform::Clock;
using tbplatform::kMillisecond;

class TbN3CLProbe : public TbNEDN3CL2048DCL {
 public:
  using TbNEDN3CL2048DCL::AddPropertyPage;
  using TbNEDN3CL2048DCL::InternalUpdate;
  using TbNEDN3CL2048DCL::TbNEDN3CL2048DCL;
};

TEST_F(N3CLTest, ConstructionResetsTheCameraAtItsLine) {
  mCamera.Preset('r', 999);
  TbN3CLProbe lCamera(&mGrabber);
  EXPECT_EQ(lCamera.GetErrorInfo(nullptr), 0u) << ErrorText(lCamera);
  EXPECT_EQ(mDevice.GetPortConfig(1), "8N1-9600");
  EXPECT_EQ(TakeCommands(), Commands{"z"});
  EXPECT_EQ(mCamera.Value('r'), 240);
  SHORT lValue = 0;
  lCamera.GetGain(TbNEDN3CL2048DCL::sBlueGain, lValue);
  EXPECT_EQ(lValue, 240);
  lCamera.GetOffset(TbNEDN3CL2048DCL::sGreenOffset, lValue);
  EXPECT_EQ(lValue, 5);
  USHORT lSize = 0;
  lCamera.GetSizeX(lSize);
  EXPECT_EQ(lSize, 2048);
  ULONG lMode = 0;
  lCamera.GetSynchronizationMode(lMode);
  EXPECT_EQ(lMode, 2u);
}

// A refused reset stays in the error record; the camera is still usable.
TEST_F(N3CLTest, FailedResetStaysRecorded) {
  mCamera.AddFault(VidletSerialFault::On("z").Refuse().Times(1));
  TbN3CLProbe lCamera(&mGrabber);
  EXPECT_EQ(lCamera.GetErrorInfo(nullptr), TB_RESULT_NETWORK_ERROR);
  EXPECT_EQ(ErrorText(lCamera), "Invalid response from camera");
  EXPECT_EQ(lCamera.LocalUpdate(false), 0u);
}

TEST_F(N3CLTest, UpdateSendsSixCommandsInOrder) {
  TbN3CLProbe lCamera(&mGrabber);
  TakeCommands();
  EXPECT_EQ(lCamera.LocalUpdate(false), 0u) << ErrorText(lCamera);
  EXPECT_EQ(TakeCommands(), (Commands{"r240", "g240", "b240", "q5", "o5", "p5"}));
  lCamera.SetGain(1, 1023);
  lCamera.SetGain(2, 0);
  lCamera.SetGain(3, 512);
  lCamera.SetOffset(1, 15);
  lCamera.SetOffset(2, 0);
  lCamera.SetOffset(3, 7);
  EXPECT_EQ(lCamera.UpdateToCamera(false), 0u) << ErrorText(lCamera);
  EXPECT_EQ(TakeCommands(), (Commands{"r1023", "g0", "b512", "q15", "o0", "p7"}));
  for (const auto& lHeld : {std::pair{'r', 1023L}, {'g', 0L}, {'b', 512L}, {'q', 15L}, {'o', 0L}, {'p', 7L}}) {
    EXPECT_EQ(mCamera.Value(lHeld.first), lHeld.second) << lHeld.first;
  }
}

// An answer without "OK" to the second command: 19, and nothing after it is sent; the update
// passes the code and text on unchanged.
TEST_F(N3CLTest, FailureAtTheSecondCommandEndsTheUpdate) {
  TbN3CLProbe lCamera(&mGrabber);
  lCamera.SetGain(1, 100);
  lCamera.SetGain(2, 101);
  TakeCommands();
  mCamera.AddFault(VidletSerialFault::On("g").ReplyWith("ERR\r"));
  EXPECT_EQ(lCamera.UpdateToCamera(false), TB_RESULT_NETWORK_ERROR);
  EXPECT_EQ(ErrorText(lCamera), "Invalid response from camera");
  EXPECT_EQ(TakeCommands(), (Commands{"r100", "g101"}));
  EXPECT_EQ(mCamera.Value('r'), 100);
  EXPECT_EQ(mCamera.Value('g'), 240);
}

// The camera's answer delay swept past the ten polls: within them every command is taken, a
// later answer is missing (19) after those polls and before a second has passed.
TEST_F(N3CLTest, AnswerDelaySweep) {
  for (ULONG lDelay : {2u, 40u, 120u, 200u, 300u, 600u}) {
    SCOPED_TRACE(lDelay);
    mCamera.SetAnswerDelay(2);
    TbN3CLProbe lCamera(&mGrabber);
    mCamera.SetAnswerDelay(lDelay);
    const auto lStart = Clock::Now();
    const ULONG lResult = lCamera.LocalUpdate(false);
    if (lDelay <= 200) {
      EXPECT_EQ(lResult, 0u) << ErrorText(lCamera);
    } else {
      EXPECT_EQ(lResult, TB_RESULT_NETWORK_ERROR);
      EXPECT_EQ(ErrorText(lCamera), "Invalid response from camera");
      EXPECT_GE(Clock::Now() - lStart, 250 * kMillisecond);
      EXPECT_LT(Clock::Now() - lStart, 1000 * kMillisecond);
    }
    // Let a late answer arrive before the next camera's reset drops it.
    Clock::SleepFor(1000 * kMillisecond);
  }
}

// An answer after the tenth poll counts as missing; its bytes wait in the queue until the next
// update empties it, so they are never taken for the answer to that update's first command.
TEST_F(N3CLTest, LateAnswerIsLeftForTheNextReset) {
  TbN3CLProbe lCamera(&mGrabber);
  TakeCommands();
  mCamera.AddFault(VidletSerialFault::On("g").Late(400).Times(1));
  EXPECT_EQ(lCamera.LocalUpdate(false), TB_RESULT_NETWORK_ERROR);
  EXPECT_EQ(TakeCommands(), (Commands{"r240", "g240"}));
  Clock::SleepFor(500 * kMillisecond);
  mCamera.AddFault(VidletSerialFault::On("r").NoAnswer().Times(1));
  EXPECT_EQ(lCamera.LocalUpdate(false), TB_RESULT_NETWORK_ERROR);
  EXPECT_EQ(TakeCommands(), Commands{"r240"});
  EXPECT_EQ(lCamera.LocalUpdate(false), 0u) << ErrorText(lCamera);
}

TEST_F(N3CLTest, DeviceFailureCopiesTheDevicesRecord) {
  TbN3CLProbe lCamera(&mGrabber);
  mDevice.SetSerialFailure(true);
  const ULONG lResult = lCamera.LocalUpdate(false);
  EXPECT_NE(lResult, 0u);
  EXPECT_NE(lResult, TB_RESULT_NETWORK_ERROR);
  EXPECT_EQ(lCamera.GetErrorInfo(nullptr), lResult);
  EXPECT_FALSE(ErrorText(lCamera).empty());
  EXPECT_NE(ErrorText(lCamera), "Invalid response from camera");
}

// On a multicast slave only the reset goes to the camera.
TEST_F(N3CLTest, MulticastSlaveSendsOnlyItsReset) {
  mDevice.SetMulticastSlave(true);
  TbN3CLProbe lCamera(&mGrabber);
  EXPECT_EQ(lCamera.GetErrorInfo(nullptr), 0u);
  EXPECT_EQ(lCamera.LocalUpdate(false), 0u);
  EXPECT_TRUE(TakeCommands().empty());
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    ASSERT_TRUE(aSheet.SelectPage(1));
    ASSERT_TRUE(aSheet.Page().Type(TbNEDN3CL2048DCLPage::IDC_RED_GAIN, "17"));
    aSheet.Ok();
  });
  EXPECT_EQ(lCamera.ShowDialog(nullptr), 0u);
  EXPECT_TRUE(TakeCommands().empty());
  SHORT lGain = 0;
  lCamera.GetGain(1, lGain);
  EXPECT_EQ(lGain, 240);
  EXPECT_EQ(lCamera.ResetCamera(), 0u);
  EXPECT_EQ(TakeCommands(), Commands{"z"});
}

// The page shows the six values, refuses a gain above 1023 without asking the camera, and
// applies through the camera's update (after the frame's page, which sends the values the
// camera held); a refused command keeps the sheet open with its text.
TEST_F(N3CLTest, PageShowsRefusesAndApplies) {
  TbN3CLProbe lCamera(&mGrabber);
  lCamera.SetGain(2, 300);
  lCamera.SetOffset(3, 9);
  TakeCommands();
  bool lScripted = false;
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    lScripted = true;
    EXPECT_EQ(aSheet.PageTitles(), (std::vector<std::string>{"Camera", "NED N3CL2048DCL"}));
    ASSERT_TRUE(aSheet.SelectPage(1));
    TbDialogDriver lPage = aSheet.Page();
    EXPECT_EQ(lPage.Text(TbNEDN3CL2048DCLPage::IDC_RED_GAIN), "240");
    EXPECT_EQ(lPage.Text(TbNEDN3CL2048DCLPage::IDC_GREEN_GAIN), "300");
    EXPECT_EQ(lPage.Text(TbNEDN3CL2048DCLPage::IDC_BLUE_OFFSET), "9");
    ASSERT_TRUE(lPage.Type(TbNEDN3CL2048DCLPage::IDC_RED_GAIN, "1024"));
    aSheet.Ok();
    EXPECT_TRUE(aSheet.IsOpen());
    EXPECT_TRUE(TakeCommands().empty());
    ASSERT_TRUE(aSheet.Page().Type(TbNEDN3CL2048DCLPage::IDC_RED_GAIN, "1000"));
    mCamera.AddFault(VidletSerialFault::On("b").Refuse().After(1).Times(1));
    aSheet.Ok();
    EXPECT_TRUE(aSheet.IsOpen());
    EXPECT_EQ(ErrorText(lCamera), "Invalid response from camera");
    EXPECT_EQ(TakeCommands(), (Commands{"r240", "g300", "b240", "q5", "o5", "p9", "r1000", "g300", "b240"}));
    ASSERT_TRUE(aSheet.SelectPage(1));
    ASSERT_TRUE(aSheet.Page().Type(TbNEDN3CL2048DCLPage::IDC_BLUE_OFFSET, "15"));
    aSheet.Ok();
    EXPECT_TRUE(aSheet.HasEnded());
  });
  EXPECT_EQ(lCamera.ShowDialog(nullptr), 0u);
  EXPECT_TRUE(lScripted);
  TbUi::TakePrompts();
  const Commands lCommands = TakeCommands();
  ASSERT_GE(lCommands.size(), 6u);
  EXPECT_EQ(Commands(lCommands.end() - 6, lCommands.end()), (Commands{"r1000", "g300", "b240", "q5", "o5", "p15"}));
  EXPECT_EQ(mCamera.Value('r'), 1000);
  EXPECT_EQ(mCamera.Value('p'), 15);
}

TEST_F(N3CLTest, StoreOnlyWordAndForeignPages) {
  TbN3CLProbe lCamera(&mGrabber);
  TakeCommands();
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    ::SetWindowLong(aSheet.Window(), GWL_USERDATA, 1);
    ASSERT_TRUE(aSheet.SelectPage(1));
    ASSERT_TRUE(aSheet.Page().Type(TbNEDN3CL2048DCLPage::IDC_GREEN_OFFSET, "12"));
    aSheet.Ok();
  });
  EXPECT_EQ(lCamera.ShowDialog(nullptr), 0u);
  SHORT lOffset = 0;
  lCamera.GetOffset(2, lOffset);
  EXPECT_EQ(lOffset, 12);
  EXPECT_TRUE(TakeCommands().empty());
  CPropertyPage lForeign(TbNEDN3CL2048DCLPage::IDD);
  EXPECT_EQ(lCamera.OnApply(&lForeign), 0u);
  EXPECT_TRUE(TakeCommands().empty());
}

}  // namespace
