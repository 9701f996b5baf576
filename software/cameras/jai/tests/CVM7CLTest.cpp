// The CV-M4+CL and CV-M7+CL against their camera model: creation under the gate, what the
// constructor reads, what the update sends, conversions and trigger table, answers as the
// wire delivers them, the XML element and the page.
#include <memory>
#include <thread>

#include "JAIModelTest.h"
#include "TbCVM7CLPage.h"
#include "TbJAICVM7CL.h"
#include "TbPixelConverter.h"
#include "VidletJAICVM7CLModel.h"

namespace {

using M = TbJAICVM7CL;
using Commands = std::vector<std::string>;
using tbhardware::VidletSerialFault;

// Each test starts from a camera model with known settings, so the numbers expected further down
// (gain 300, black level 60, exposure 4028) come from the table in SetUp. A test that needs
// another starting value presets it before it builds the camera, because the constructor does the
// reading.
class CVM7CLTest : public JAIModelTest<tbhardware::VidletJAICVM7CLModel> {
 protected:
  void SetUp() override {
    JAIModelTest::SetUp();
    // These are wire codes, not settings: BI 1 is read as a binning of 2, TR 3 as mode 3 with
    // frame delay readout, and SO 1 with SE 1 as the EEN output.
    const std::pair<const char*, int> lValues[] = {{"GA", 300}, {"RP", 1}, {"SU", 60}, {"BI", 1}, {"SL", 1},
                                                   {"SO", 1},   {"SE", 1}, {"TI", 0},  {"TP", 0}, {"FP", 0},
                                                   {"TR", 3},   {"SC", 1}, {"SM", 1},  {"SH", 4}, {"ML", 1},
                                                   {"PE", 100}};
    for (const auto& lValue : lValues) mPeer.Preset(lValue.first, lValue.second);
  }
  // Create returns a bare pointer, which the unique_ptr takes over. Tests keep the camera in a
  // local, so it is gone before the fixture and its mGrabber are torn down.
  std::unique_ptr<M> Camera(M::Model aModel = M::Model::CV_M7) {
    return std::unique_ptr<M>(M::Create(&mGrabber, aModel));
  }
};

UCHAR ByName(const M& aCamera, const char* aKey) {
  // The return code is dropped, so the start value has to tell: 0xEE is no value these tests
  // expect, and a lookup that leaves it alone cannot pass for a real setting such as 0.
  UCHAR lValue = 0xEE;
  aCamera.GetParameter(TbString(aKey), lValue);
  return lValue;
}
bool FlagByName(const M& aCamera, const char* aKey) {
  // Starts at false, so a true result has to come from the camera object.
  bool lValue = false;
  aCamera.GetParameter(TbString(aKey), lValue);
  return lValue;
}

TEST_F(CVM7CLTest, ConstructorReadsTheCamera) {
  auto lCamera = Camera();
  EXPECT_EQ(lCamera->GetErrorInfo(nullptr), 0u);
  // The comparison covers the order too. SO has to be asked before SE, because its answer decides
  // whether SE is asked at all.
  EXPECT_EQ(mPeer.GetCommands(), (Commands{"GA?", "RP?", "SU?", "BI?", "SL?", "SO?", "SE?", "TI?", "TP?", "FP?",
                                           "TR?", "SC?", "SM?", "SH?", "ML?", "PE?"}));
  SHORT lGain = 0;
  USHORT lValue = 0;
  ULONG lLong = 0;
  lCamera->GetGain(1, lGain);
  EXPECT_EQ(lGain, 300);
  lCamera->GetBlackLevel(lValue);
  EXPECT_EQ(lValue, 60);
  lCamera->GetBinningY(lValue);
  EXPECT_EQ(lValue, 2);
  lCamera->GetSynchronizationMode(lLong);
  EXPECT_EQ(lLong, 3u);
  EXPECT_TRUE(FlagByName(*lCamera, "frame_delay_readout"));
  EXPECT_TRUE(FlagByName(*lCamera, "external_gain"));
  EXPECT_TRUE(FlagByName(*lCamera, "smearless"));
  EXPECT_TRUE(FlagByName(*lCamera, "multiple_shutter"));
  EXPECT_EQ(ByName(*lCamera, "signal_output"), M::OUTPUT_EEN);
  EXPECT_EQ(ByName(*lCamera, "trigger_input"), M::HIROSE_CONNECTOR);
  EXPECT_EQ(ByName(*lCamera, "scan_mode"), 1);
  EXPECT_EQ(ByName(*lCamera, "shutter_speed"), 4);
  lCamera->GetExposureTime(lLong);
  EXPECT_EQ(lLong, 4028u);  // 102.5 × 39.3, truncated

  // The output off: "SE?" is not asked; SE 0 is the sync output.
  mPeer.Preset("SO", 0);
  mPeer.ClearReceived();
  auto lOff = Camera();
  EXPECT_EQ(ByName(*lOff, "signal_output"), M::OUTPUT_OFF);
  const Commands lAsked = mPeer.GetCommands();
  EXPECT_EQ(std::count(lAsked.begin(), lAsked.end(), "SE?"), 0);
  mPeer.Preset("SO", 1);
  mPeer.Preset("SE", 0);
  // The temporary camera lives until the end of the whole expression, so ByName may still read
  // from it.
  EXPECT_EQ(ByName(*Camera(), "signal_output"), M::OUTPUT_SYNC);
}

// Only the colour model demosaics, with the layout of its pixel type; the monochrome model's
// images stay grey.
TEST_F(CVM7CLTest, BayerFilterOnTheColourModelOnly) {
  auto lColour = Camera(M::Model::CV_M7);
  auto lMono = Camera(M::Model::CV_M4);
  bool lEnabled = true;
  ULONG lLayout = 0;
  LONGLONG lPixelType = 0;
  EXPECT_TRUE(lColour->IsColour());
  lColour->GetParameter(TB_CAMERA_BAYER_ENABLED, lEnabled);
  lColour->GetParameter(TB_CAMERA_BAYER_FILTER, lLayout);
  lColour->GetPixelType(lPixelType);
  EXPECT_TRUE(lEnabled);
  EXPECT_EQ(lLayout, TbPixelConverter::FLAG_BAYER_GRBG);
  EXPECT_EQ(lPixelType, 0x120011);
  EXPECT_EQ(lColour->GetLimits().GetPixelTypeCount(), 7u);
  EXPECT_FALSE(lMono->IsColour());
  // lEnabled is still true from the colour camera, so the false expected next must have been
  // written by this call.
  lMono->GetParameter(TB_CAMERA_BAYER_ENABLED, lEnabled);
  EXPECT_FALSE(lEnabled);
  EXPECT_EQ(lMono->GetLimits().GetPixelTypeCount(), 3u);
}

// Two creations at once, one of each model, each get their own model's limits.
TEST_F(CVM7CLTest, CreationsInTwoThreadsKeepTheirLimits) {
  mDevice.SetMulticastSlave(true);  // no serial traffic: the two threads share one port
  // How the two creations overlap differs from run to run, so one round could pass by luck. The
  // pixel type counts, 7 and 3, tell whose limits each camera received.
  for (int lRound = 0; lRound < 20; ++lRound) {
    std::unique_ptr<M> lColour, lMono;
    std::thread lThread([&] { lColour.reset(M::Create(&mGrabber, M::Model::CV_M7)); });
    lMono.reset(M::Create(&mGrabber, M::Model::CV_M4));
    // The other thread writes lColour through the reference capture, so it may be read only after
    // the join.
    lThread.join();
    ASSERT_EQ(lColour->GetLimits().GetPixelTypeCount(), 7u);
    ASSERT_EQ(lMono->GetLimits().GetPixelTypeCount(), 3u);
  }
}

TEST(CVM7CLConversions, ExposureAndTrigger) {
  // The expected values follow (PE + 2.5) × 39.3, truncated: PE 0 gives 98.25, so 98, and PE 1052
  // gives 41441.85, so 41441.
  const std::pair<int, ULONG> lRead[] = {{0, 98}, {1, 137}, {100, 4028}, {1052, 41441}};
  for (const auto& lCase : lRead) EXPECT_EQ(M::ExposureOfPE(lCase.first, 94), lCase.second) << lCase.first;
  // The way back gives the largest PE whose exposure does not exceed the request, and 0 when even
  // PE 0 is too long. Plain division would not do: 137 / 39.3 − 2.5 is 0.99, which truncates to 0,
  // yet 137 is exactly what PE 1 reads as.
  const std::pair<ULONG, ULONG> lSent[] = {{94, 0}, {98, 0}, {136, 0}, {137, 1}, {41441, 1052}, {41464, 1052}};
  for (const auto& lCase : lSent) EXPECT_EQ(M::PEOfExposure(lCase.first), lCase.second) << lCase.first;
  // Neighbouring PE values lie 39 or 40 apart after truncation, so no two share an exposure and
  // each one must come back unchanged.
  for (int lPE = 0; lPE <= 1052; ++lPE) ASSERT_EQ(M::PEOfExposure(M::ExposureOfPE(lPE, 94)), ULONG(lPE)) << lPE;
  const struct {
    int mTR;
    ULONG mMode;
    bool mDelay;
  } lTable[] = {{0, 0, false}, {1, 3, false}, {2, 2, false}, {3, 3, true}, {4, 0, false}, {-1, 0, false}};
  for (const auto& lRow : lTable) {
    // Both outputs start at values that most rows do not expect, which shows that SettingsOfTR
    // writes them even for codes outside 0 to 3. Those codes fall back to mode 0 without delay.
    ULONG lMode = 99;
    bool lDelay = true;
    M::SettingsOfTR(lRow.mTR, lMode, lDelay);
    EXPECT_EQ(lMode, lRow.mMode) << lRow.mTR;
    EXPECT_EQ(lDelay, lRow.mDelay) << lRow.mTR;
  }
  EXPECT_EQ(M::TROf(1, true), 0);
  EXPECT_EQ(M::TROf(3, false), 1);
  EXPECT_EQ(M::TROf(2, false), 2);
  // The two directions are not mirror images: mode 2 with delay is sent as TR 3, and TR 3 is read
  // back as mode 3.
  EXPECT_EQ(M::TROf(2, true), 3);
  EXPECT_EQ(M::TROf(3, true), 3);
}

// Construct, change, update, and a new camera reads the same values: no step lost.
TEST_F(CVM7CLTest, RoundTripThroughTheCamera) {
  auto lCamera = Camera();
  lCamera->SetSynchronizationMode(2);
  // The delay has to be cleared along with the mode change. Left on, mode 2 would go out as TR=3
  // instead of the TR=2 expected below.
  lCamera->SetFrameDelayReadout(false);
  lCamera->SetSignalOutput(M::OUTPUT_SYNC);
  lCamera->SetBinningY(1);
  lCamera->SetExposureTime(41441);
  mPeer.ClearReceived();
  ASSERT_EQ(lCamera->UpdateToCamera(false), 0u) << ErrorOf(*lCamera);
  // The writes follow their own order, not that of the queries: ML goes out before SO. Binning 1
  // becomes BI=0, the sync output becomes SO=1 with SE=0, and 41441 becomes PE=1052.
  EXPECT_EQ(mPeer.GetCommands(), (Commands{"GA=300", "RP=1", "SU=60", "BI=0", "SL=1", "ML=1", "SO=1", "SE=0", "TI=0",
                                           "TP=0", "FP=0", "TR=2", "SC=1", "SM=1", "SH=4", "PE=1052"}));
  // A second camera takes its values from the model, so this checks what arrived there and not
  // what the first object still remembers.
  auto lAgain = Camera();
  ULONG lExposure = 0, lMode = 0;
  lAgain->GetExposureTime(lExposure);
  lAgain->GetSynchronizationMode(lMode);
  EXPECT_EQ(lExposure, 41441u);
  EXPECT_EQ(lMode, 2u);
  EXPECT_EQ(ByName(*lAgain, "signal_output"), M::OUTPUT_SYNC);
  ASSERT_EQ(lAgain->LocalUpdate(false), 0u);
  EXPECT_EQ(mPeer.Value("PE"), 1052);
}

// A late answer is taken for its own command and never for the next; answers split across
// reads are read whole; a refusal stops the update.
TEST_F(CVM7CLTest, AnswersAsTheWireDeliversThem) {
  auto lCamera = Camera();
  mPeer.AddFault(VidletSerialFault::On("RP=").Late(300));
  mPeer.AddFault(VidletSerialFault::On("SU=").Refuse());
  // The update meets the faults in sending order, not in the order they are added: GA split, RP
  // late, SU refused. That SU is sent at all shows the first two were overcome, and nothing after
  // SU may follow.
  mPeer.AddFault(VidletSerialFault::On("GA=").Split({2, 3}, 30));
  mPeer.ClearReceived();
  EXPECT_EQ(lCamera->UpdateToCamera(false), TB_RESULT_NETWORK_ERROR);
  EXPECT_EQ(ErrorOf(*lCamera), "Could not send settings to camera");
  EXPECT_EQ(mPeer.GetCommands(), (Commands{"GA=300", "RP=1", "SU=60"}));
  // A query answered with another command's letters leaves the setting and the reading goes on.
  mPeer.ClearFaults();
  mPeer.AddFault(VidletSerialFault::On("GA?").ReplyWith("GB=5\r\n"));
  mPeer.AddFault(VidletSerialFault::On("SU?").ReplyWith("SU=\r\n"));
  // SH is asked well after GA and SU, so reading 7 here proves that the two unusable answers did
  // not end the reading.
  mPeer.Preset("SH", 7);
  auto lOther = Camera();
  SHORT lGain = 0;
  lOther->GetGain(1, lGain);
  EXPECT_NE(lGain, 5);
  EXPECT_EQ(ByName(*lOther, "shutter_speed"), 7);
  EXPECT_EQ(lOther->GetErrorInfo(nullptr), 0u);
}

TEST_F(CVM7CLTest, SettersAndByName) {
  auto lCamera = Camera();
  struct Case {
    const char* mKey;
    UCHAR mValue;
    const char* mText;
  };
  const Case lCases[] = {{"trigger_input", 2, "Invalid trigger input"},
                         {"trigger_polarity", 2, "Invalid trigger polarity"},
                         {"een_polarity", 2, "Invalid EEN/LEN/FEN polarity"},
                         {"shutter_mode", 2, "Invalid shutter mode"},
                         {"shutter_speed", 10, "Invalid shutter speed"},
                         {"signal_output", 3, "Invalid signal output"},
                         {"scan_mode", 4, "Invalid scan mode"}};
  for (const Case& lCase : lCases) {
    // A refused value must leave the old one in place, neither clamped nor reset, so each setting
    // is compared with its own value from before the call.
    const UCHAR lBefore = ByName(*lCamera, lCase.mKey);
    EXPECT_EQ(lCamera->SetParameter(TbString(lCase.mKey), lCase.mValue), TB_RESULT_INVALID_ARGUMENT) << lCase.mKey;
    EXPECT_EQ(ErrorOf(*lCamera), lCase.mText);
    EXPECT_EQ(ByName(*lCamera, lCase.mKey), lBefore);
  }
  mPeer.ClearReceived();
  // Setting by name only stores the value. UCHAR{9} picks the UCHAR overload and is the highest
  // speed this test sees accepted, next to the refused 10.
  EXPECT_EQ(lCamera->SetParameter(TbString("shutter_speed"), UCHAR{9}), 0u);
  EXPECT_TRUE(mPeer.GetReceived().empty());
  EXPECT_EQ(lCamera->SetShutterSpeed(M::SHUTTER_SPEED_50, true), 0u);
  EXPECT_EQ(mPeer.Value("SH"), 1);
  EXPECT_EQ(lCamera->SetParameter(TbString("multiple_shutter"), false), 0u);
  EXPECT_FALSE(FlagByName(*lCamera, "multiple_shutter"));
}

TEST_F(CVM7CLTest, XmlRoundTrip) {
  auto lCamera = Camera();
  lCamera->SetSignalOutput(M::OUTPUT_SYNC);
  lCamera->SetEENPolarity(M::POSITIVE);
  lCamera->SetSmearless(false);
  ASSERT_EQ(lCamera->SaveToXML(mDocument), 0u) << ErrorOf(*lCamera);
  // The second camera starts with its output off, and smearless is then switched on by hand. Both
  // differ from the saved values, so a match afterwards can only come from the document.
  mPeer.Preset("SO", 0);
  mPeer.Preset("SL", 0);
  // The element was saved by the other model, so this also shows that the two models can load each
  // other's settings.
  auto lOther = Camera(M::Model::CV_M4);
  lOther->SetSmearless(true);
  mPeer.ClearReceived();
  ASSERT_EQ(lOther->LoadFromXML(mDocument), 0u) << ErrorOf(*lOther);
  EXPECT_TRUE(mPeer.GetReceived().empty());
  EXPECT_EQ(ByName(*lOther, "signal_output"), M::OUTPUT_SYNC);
  EXPECT_EQ(ByName(*lOther, "een_polarity"), M::POSITIVE);
  EXPECT_FALSE(FlagByName(*lOther, "smearless"));
  EXPECT_TRUE(FlagByName(*lOther, "frame_delay_readout"));
}

TEST_F(CVM7CLTest, PageShowsFollowsItsRulesAndApplies) {
  auto lCamera = Camera();  // frame delay readout, programmable exposure
  mPeer.ClearReceived();
  using P = TbCVM7CLPage;
  // The script is only registered here. It runs while ShowDialog below has the sheet open, so its
  // expectations are checked during that call.
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    EXPECT_EQ(aSheet.PageTitles(), (std::vector<std::string>{"Camera", "Jai CV-M4/M7+CL"}));
    ASSERT_TRUE(aSheet.SelectPage(1));
    TbDialogDriver lPage = aSheet.Page();
    EXPECT_EQ(lPage.Items(P::IDC_SIGNAL_OUTPUT), (std::vector<std::string>{"Sync", "EEN", "Off"}));
    EXPECT_EQ(lPage.Selection(P::IDC_SIGNAL_OUTPUT), 1);
    EXPECT_EQ(lPage.Selection(P::IDC_TRIGGER_MODE), 3);
    EXPECT_EQ(lPage.Selection(P::IDC_INPUT), 0);
    EXPECT_EQ(lPage.Text(P::IDC_EXPOSURE), "4028");
    EXPECT_EQ(lPage.Text(P::IDC_GAIN), "300");
    // Both ends are values the conversion accepts: 94 goes to PE 0 and 41464 to PE 1052.
    EXPECT_EQ(lPage.Range(P::IDC_EXPOSURE_SPIN), std::make_pair(94, 41464));
    EXPECT_EQ(lPage.Range(P::IDC_GAIN_SPIN), std::make_pair(0, 510));
    EXPECT_EQ(lPage.Range(P::IDC_BLACK_LEVEL_SPIN), std::make_pair(0, 255));
    EXPECT_TRUE(lPage.IsEnabled(P::IDC_MULTIPLE_SHUTTER));
    EXPECT_TRUE(lPage.IsEnabled(P::IDC_SMEARLESS));
    EXPECT_FALSE(lPage.IsEnabled(P::IDC_SHUTTER_SPEED));
    EXPECT_TRUE(lPage.IsEnabled(P::IDC_EXPOSURE));
    // Which controls are enabled follows the current selections at once, before OK. Trigger entry
    // 2 rules out the multiple shutter and the exposure, and entry 0 rules out smearless.
    ASSERT_TRUE(lPage.Select(P::IDC_TRIGGER_MODE, 2));
    EXPECT_FALSE(lPage.IsEnabled(P::IDC_MULTIPLE_SHUTTER));
    EXPECT_FALSE(lPage.IsEnabled(P::IDC_EXPOSURE));
    ASSERT_TRUE(lPage.Select(P::IDC_TRIGGER_MODE, 0));
    EXPECT_FALSE(lPage.IsEnabled(P::IDC_SMEARLESS));
    ASSERT_TRUE(lPage.Click(P::IDC_SHUTTER_NORMAL));
    EXPECT_TRUE(lPage.IsEnabled(P::IDC_SHUTTER_SPEED));
    ASSERT_TRUE(lPage.Select(P::IDC_SIGNAL_OUTPUT, 0));
    // One past the upper limit. OK must then report the range and keep the sheet open, so the same
    // sheet can be corrected and confirmed.
    ASSERT_TRUE(lPage.Type(P::IDC_BLACK_LEVEL, "256"));
    aSheet.Ok();
    EXPECT_TRUE(aSheet.IsOpen());
    ASSERT_TRUE(aSheet.Page().Type(P::IDC_BLACK_LEVEL, "255"));
    aSheet.Ok();
    EXPECT_TRUE(aSheet.HasEnded());
  });
  EXPECT_EQ(lCamera->ShowDialog(nullptr), 0u);
  EXPECT_TRUE(SawRangeMessage("Please enter an integer between 0 and 255."));
  EXPECT_EQ(ByName(*lCamera, "signal_output"), M::OUTPUT_SYNC);
  ULONG lMode = 9;
  lCamera->GetSynchronizationMode(lMode);
  EXPECT_EQ(lMode, 0u);
  // OK sends as well as stores, so the accepted values must also have reached the camera model.
  EXPECT_EQ(mPeer.Value("SU"), 255);
  EXPECT_EQ(mPeer.Value("SO"), 1);
  EXPECT_EQ(mPeer.Value("SE"), 0);
  EXPECT_EQ(mPeer.Value("TR"), 0);
}

TEST_F(CVM7CLTest, MulticastSlave) {
  mDevice.SetMulticastSlave(true);
  auto lCamera = Camera();
  EXPECT_EQ(lCamera->LocalUpdate(false), 0u);
  EXPECT_TRUE(mPeer.GetReceived().empty());
  // The presets would read as EEN, so OFF shows that the constructor asked nothing and kept its
  // default.
  EXPECT_EQ(ByName(*lCamera, "signal_output"), M::OUTPUT_OFF);
}

}  // namespace
