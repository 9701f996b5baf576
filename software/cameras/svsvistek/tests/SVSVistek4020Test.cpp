// The 4020 against its camera model: the exposure counter both ways (and the times whose counter
// would fall below zero), the read-back defaults, the update and its failure, the empty XML
// element with its errors returned, the page's ranges, apply and store-only word, the multicast
// slave.
#include <unistd.h>

#include <algorithm>

#include "MfcDriver.h"
#include "SVSVistekTestSupport.h"
#include "TbResultCodes.h"
#include "TbSVSVistek4020.h"
#include "TbSVSVistek4020Page.h"
#include "TbXMLDocument.h"

namespace {

using P = TbSVSVistek4020Page;
using State = tbhardware::VidletSVSVistekCamera::State;

class TbSVS4020Probe : public TbSVSVistek4020 {
 public:
  using TbSVSVistek4020::AddPropertyPage;
  using TbSVSVistek4020::InternalLoad;
  using TbSVSVistek4020::InternalSave;
  using TbSVSVistek4020::InternalUpdate;
  using TbSVSVistek4020::SetParameterRange;
  explicit TbSVS4020Probe(TbGrabber* aGrabber) : TbSVSVistek4020(aGrabber, Limits()) {}
};

class SVS4020Test : public SVSVistek4020Test {
 protected:
  void SetUp() override { ASSERT_EQ(mDocument.CreateDocument("Capture_Bench", 1, 0), 0u); }
  TbXMLDocument mDocument{TbString((::testing::TempDir() + "svs4020-" + std::to_string(getpid()) + ".xml").c_str())};
};

// Each exposure time as the counter the update sends, and whether the camera took it.
TEST_F(SVS4020Test, ExposureCounterBothWays) {
  struct Case {
    ULONG mExposure;
    const char* mCommand;
  };
  const Case lCases[] = {
      {61, "T0814"}, {100, "T0814"}, {4209, "T07D0"}, {32582, "T05FF"},
      // From 2070 steps on the counter stays at 0, the camera's longest exposure.
      {126148, "T0001"}, {126270, "T0000"}, {127634, "T0000"},
  };
  TbSVS4020Probe lCamera(&mGrabber);
  for (const Case& lCase : lCases) {
    SCOPED_TRACE(lCase.mExposure);
    ASSERT_EQ(lCamera.SetExposureTime(lCase.mExposure), 0u) << ErrorText(lCamera);
    TakeCommands();
    EXPECT_EQ(lCamera.LocalUpdate(false), 0u) << ErrorText(lCamera);
    const Commands lCommands = TakeCommands();
    ASSERT_EQ(lCommands.size(), 4u);
    EXPECT_EQ(lCommands[2], lCase.mCommand);
    EXPECT_EQ(mCamera.GetState().mCounter, std::stol(lCase.mCommand + 1, nullptr, 16));
  }
  EXPECT_EQ(TbSVSVistek4020::ExposureTimeOf(2000), 4209);
  EXPECT_EQ(TbSVSVistek4020::ExposureTimeOf(0), 2069 * 61);
}

TEST_F(SVS4020Test, ReadBackAndItsDefaults) {
  State lState;
  lState.mCounter = 0x07D0;
  lState.mGain = 0x100;
  lState.mOffset = 0x002;
  lState.mMode = 2;
  lState.mFramesPerSecond = 0x0F;
  mCamera.Preset(lState);
  {
    TbSVS4020Probe lCamera(&mGrabber);
    EXPECT_EQ(lCamera.GetErrorInfo(nullptr), 0u);
    ULONG lExposure = 0;
    lCamera.GetExposureTime(lExposure);
    EXPECT_EQ(lExposure, 4209u);
    ULONG lMode = 0;
    lCamera.GetSynchronizationMode(lMode);
    EXPECT_EQ(lMode, 3u);
    double lRate = 0;
    lCamera.GetFrameRate(lRate);
    EXPECT_EQ(lRate, 15.0);
    TakeCommands();
    ASSERT_EQ(lCamera.LocalUpdate(false), 0u);
    EXPECT_EQ(TakeCommands(), (Commands{"O1,002", "G1,100", "T07D0", "M02"}));
  }
  // Without gain, offset and counter the camera starts at 48, 49 and 32582 µs.
  mCamera.AddFault(VidletSerialFault::On("C").ReplyWith(ReplyOf({"OK", "CamMode: 00"})));
  TbSVS4020Probe lCamera(&mGrabber);
  TakeCommands();
  ASSERT_EQ(lCamera.LocalUpdate(false), 0u);
  EXPECT_EQ(TakeCommands(), (Commands{"O1,031", "G1,030", "T05FF", "M00"}));
}

TEST_F(SVS4020Test, FailedUpdateAndMulticastSlave) {
  TbSVS4020Probe lCamera(&mGrabber);
  mCamera.AddFault(VidletSerialFault::On("T").Refuse());
  EXPECT_EQ(lCamera.InternalUpdate(false), TB_RESULT_NETWORK_ERROR);
  EXPECT_EQ(ErrorText(lCamera), "Could not send settings to camera");
  mCamera.ClearFaults();
  TakeCommands();
  mDevice.SetMulticastSlave(true);
  TbSVS4020Probe lSlave(&mGrabber);
  EXPECT_EQ(lSlave.LocalUpdate(false), 0u);
  EXPECT_TRUE(mCamera.GetReceived().empty());
  EXPECT_EQ(lSlave.ResetCamera(), 0u);
  EXPECT_EQ(TakeCommands(), Commands{"R"});
}

// The element is empty and replaced on each save; a document without it is refused with 9 and
// the text, returned rather than thrown.
TEST_F(SVS4020Test, EmptyElementAndItsErrors) {
  TbSVS4020Probe lCamera(&mGrabber);
  ASSERT_EQ(lCamera.SaveToXML(mDocument), 0u) << ErrorText(lCamera);
  ASSERT_EQ(lCamera.SaveToXML(mDocument), 0u) << ErrorText(lCamera);
  ASSERT_EQ(mDocument.GotoElement("camera"), 0u);
  ASSERT_EQ(mDocument.GotoElement("svs_vistek_4020"), 0u);
  EXPECT_NE(mDocument.GotoFirstChild(), 0u);
  ASSERT_EQ(mDocument.DeleteElement(), 0u);
  mDocument.GotoParentElement();
  TbSVS4020Probe lOther(&mGrabber);
  EXPECT_EQ(lOther.LoadFromXML(mDocument), TB_RESULT_CORRUPTED_FILE);
  EXPECT_EQ(ErrorText(lOther), "No settings for SVS Vistek 4020 in XML");
  ASSERT_EQ(lCamera.SaveToXML(mDocument), 0u);
  EXPECT_EQ(lOther.LoadFromXML(mDocument), 0u) << ErrorText(lOther);
}

// The page opens on the camera's values; its exposure runs within the camera's limits, gain
// and offset within theirs; index 1 is external sync, level-controlled, sent as M01.
TEST_F(SVS4020Test, PageRangesAndApply) {
  TbSVS4020Probe lCamera(&mGrabber);
  lCamera.SetExposureTime(4209);
  lCamera.SetSynchronizationMode(3);
  TakeCommands();
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    EXPECT_EQ(aSheet.PageTitles(), (std::vector<std::string>{"Camera", "SVS Vistek 4020"}));
    ASSERT_TRUE(aSheet.SelectPage(1));
    TbDialogDriver lPage = aSheet.Page();
    EXPECT_EQ(lPage.Selection(P::IDC_CONTROL_MODE), 2);
    EXPECT_EQ(lPage.Text(P::IDC_EXPOSURE_TIME), "4209");
    EXPECT_EQ(lPage.Range(P::IDC_GAIN_SPIN), (std::pair<int, int>{0, 511}));
    EXPECT_EQ(lPage.Range(P::IDC_OFFSET_SPIN), (std::pair<int, int>{0, 1023}));
    for (auto [lId, lText] : {std::pair<int, const char*>{P::IDC_EXPOSURE_TIME, "127635"},
                              {P::IDC_EXPOSURE_TIME, "60"}, {P::IDC_GAIN, "512"}, {P::IDC_OFFSET, "1024"}}) {
      ASSERT_TRUE(aSheet.Page().Type(lId, lText));
      aSheet.Ok();
      EXPECT_TRUE(aSheet.IsOpen()) << lText;
      EXPECT_FALSE(TbUi::TakePrompts().empty()) << lText;
      ASSERT_TRUE(aSheet.Page().Type(P::IDC_EXPOSURE_TIME, "127634"));
      ASSERT_TRUE(aSheet.Page().Type(P::IDC_GAIN, "10"));
      ASSERT_TRUE(aSheet.Page().Type(P::IDC_OFFSET, "20"));
    }
    EXPECT_TRUE(TakeCommands().empty());
    ASSERT_TRUE(aSheet.Page().Select(P::IDC_CONTROL_MODE, 1));
    aSheet.Ok();
    EXPECT_TRUE(aSheet.HasEnded());
  });
  EXPECT_EQ(lCamera.ShowDialog(nullptr), 0u) << ErrorText(lCamera);
  TbUi::TakePrompts();
  ULONG lMode = 0;
  lCamera.GetSynchronizationMode(lMode);
  EXPECT_EQ(lMode, 2u);
  const Commands lCommands = TakeCommands();
  ASSERT_GE(lCommands.size(), 4u);
  EXPECT_EQ(Commands(lCommands.end() - 4, lCommands.end()), (Commands{"O1,014", "G1,00A", "T0000", "M01"}));
}

// A value the camera object refuses, or a failing update, keeps the sheet open with the
// camera's error; a store-only sheet stores and sends nothing; a multicast slave stores nothing.
TEST_F(SVS4020Test, ApplyFailuresStoreOnlyAndSlave) {
  TbSVS4020Probe lCamera(&mGrabber);
  ASSERT_EQ(lCamera.SetParameterRange(ULONG{TB_CAMERA_GAIN + 1}, LONGLONG{0}, LONGLONG{5}), 0u);
  TakeCommands();
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    ASSERT_TRUE(aSheet.SelectPage(1));
    ASSERT_TRUE(aSheet.Page().Type(P::IDC_GAIN, "6"));
    aSheet.Ok();
    EXPECT_TRUE(aSheet.IsOpen());
    EXPECT_EQ(ErrorText(lCamera), "Value 6 does not fit in the range of 0-5 for property GainA");
    ASSERT_TRUE(aSheet.Page().Type(P::IDC_GAIN, "5"));
    // The frame's page sends first; the refusal hits this page's own gain command.
    mCamera.AddFault(VidletSerialFault::On("G").Refuse().After(1).Times(1));
    aSheet.Ok();
    EXPECT_TRUE(aSheet.IsOpen());
    EXPECT_EQ(ErrorText(lCamera), "Cannot send configuration to camera");
    aSheet.Ok();
    EXPECT_TRUE(aSheet.HasEnded());
  });
  EXPECT_EQ(lCamera.ShowDialog(nullptr), 0u);
  TbUi::TakePrompts();
  EXPECT_EQ(mCamera.GetState().mGain, 5);
  TakeCommands();

  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    ::SetWindowLong(aSheet.Window(), GWL_USERDATA, 1);
    ASSERT_TRUE(aSheet.SelectPage(1));
    ASSERT_TRUE(aSheet.Page().Type(P::IDC_GAIN, "3"));
    aSheet.Ok();
  });
  EXPECT_EQ(lCamera.ShowDialog(nullptr), 0u);
  SHORT lGain = 0;
  lCamera.GetGain(1, lGain);
  EXPECT_EQ(lGain, 3);
  EXPECT_TRUE(mCamera.GetReceived().empty());

  mDevice.SetMulticastSlave(true);
  TbSVS4020Probe lSlave(&mGrabber);
  CPropertySheet lSheet("Camera Configuration");
  ASSERT_EQ(lSlave.AddPropertyPage(&lSheet), 0u);
  auto* lPage = static_cast<P*>(lSheet.GetPage(1));
  lPage->mGain = 99;
  lPage->mControlMode = 1;
  EXPECT_EQ(lSlave.OnApply(lPage), 0u);
  lSlave.GetGain(1, lGain);
  EXPECT_NE(lGain, 99);
  EXPECT_TRUE(mCamera.GetReceived().empty());
  for (int lIndex = lSheet.GetPageCount() - 1; lIndex >= 0; --lIndex) delete lSheet.GetPage(lIndex);
}

}  // namespace
