// The CV-A10CL and CV-A70CL against their camera models: what the constructor reads, what the
// update sends, conversions and trigger table, answers as the wire delivers them, the XML
// element and the page.
#include "JAIModelTest.h"
#include "TbCVA70CLPage.h"
#include "TbJAICVA70CL.h"
#include "TbParameterAccess.h"
#include "VidletJAICVA70CLModel.h"

namespace {

using A = TbJAICVA70CL;
using Commands = std::vector<std::string>;
using tbhardware::VidletSerialFault;

// Fixture for the monochrome model. The peer has to hold its values before a test builds a camera,
// because the constructor reads them. Some differ from the class's defaults, such as AG=500
// against 380 and SL=1 against false, so a query that is dropped shows in the getters.
class CVA10CLTest : public JAIModelTest<tbhardware::VidletJAICVA10CLModel> {
 protected:
  void SetUp() override {
    JAIModelTest::SetUp();
    const std::pair<const char*, int> lValues[] = {{"BA", 0},  {"GA", -20}, {"AG", 500}, {"BL", 40}, {"HB", 1},
                                                   {"VB", 3},  {"SL", 1},   {"TI", 1},   {"TP", 0},  {"TR", 3},
                                                   {"SC", 2},  {"GS", 1},   {"AS", 1},   {"SM", 1},  {"SH", 9},
                                                   {"PE", 10}};
    for (const auto& lValue : lValues) mPeer.Preset(lValue.first, lValue.second);
  }
};
// Fixture for the colour model. It presets nothing, so its tests start from the values the peer
// model holds by itself.
class CVA70CLTest : public JAIModelTest<tbhardware::VidletJAICVA70CLModel> {};

// Reads a UCHAR parameter through the name table. The result code is ignored; the value starts at
// 0xEE, which no test here expects, so a lookup that leaves the output alone fails the comparison
// instead of passing as 0.
UCHAR ByName(const A& aCamera, const char* aKey) {
  UCHAR lValue = 0xEE;
  aCamera.GetParameter(TbString(aKey), lValue);
  return lValue;
}

TEST_F(CVA10CLTest, ConstructorReadsTheCamera) {
  A lCamera(&mGrabber, false);
  EXPECT_EQ(lCamera.GetErrorInfo(nullptr), 0u);
  EXPECT_EQ(mDevice.GetPortConfig(1), "8N1-9600");
  // The list is compared in content and order, so a query that is added or moved has to be entered
  // here. The update writes the same sixteen registers in the same order, as
  // RoundTripThroughTheCamera shows.
  EXPECT_EQ(mPeer.GetCommands(), (Commands{"BA?", "GA?", "AG?", "BL?", "HB?", "VB?", "SL?", "TI?", "TP?", "TR?",
                                           "SC?", "GS?", "AS?", "SM?", "SH?", "PE?"}));
  LONGLONG lPixelType = 0;
  lCamera.GetPixelType(lPixelType);
  EXPECT_EQ(lPixelType, 0x10002);
  SHORT lGain = 0;
  USHORT lValue = 0;
  ULONG lLong = 0;
  bool lFlag = false;
  lCamera.GetGain(1, lGain);
  EXPECT_EQ(lGain, -20);
  lCamera.GetAGCReference(lValue);
  EXPECT_EQ(lValue, 500);
  lCamera.GetBlackLevel(lValue);
  EXPECT_EQ(lValue, 40);
  // HB=1 and VB=3 read as factors 2 and 4, one more than the register. The round trip checks the
  // way back, where factor 1 goes out as VB=0.
  lCamera.GetBinningX(lValue);
  EXPECT_EQ(lValue, 2);
  lCamera.GetBinningY(lValue);
  EXPECT_EQ(lValue, 4);
  lCamera.GetSmearless(lFlag);
  EXPECT_TRUE(lFlag);
  // TR=3 holds two settings in one register: synchronisation mode 2 here and the sensor gate
  // trigger mode on the next line.
  lCamera.GetSynchronizationMode(lLong);
  EXPECT_EQ(lLong, 2u);
  EXPECT_EQ(ByName(lCamera, "trigger_mode"), A::TRIGGER_MODE_SENSOR_GATE);
  EXPECT_EQ(ByName(lCamera, "trigger_input"), 1);
  EXPECT_EQ(ByName(lCamera, "trigger_polarity"), 0);
  EXPECT_EQ(ByName(lCamera, "scan_mode"), 2);
  EXPECT_EQ(ByName(lCamera, "gamma_select"), 1);
  EXPECT_EQ(ByName(lCamera, "gain_select"), 1);
  EXPECT_EQ(ByName(lCamera, "shutter_mode"), 1);
  EXPECT_EQ(ByName(lCamera, "shutter_speed"), 9);
  lCamera.GetExposureTime(lLong);
  EXPECT_EQ(lLong, 200u);
}

// The colour model never asks or sends the binning; the monochrome one does both.
TEST_F(CVA70CLTest, BayerModelHasNoBinning) {
  A lCamera(&mGrabber, true);
  // Drops the constructor's queries, so the loop below looks at the update's commands only.
  mPeer.ClearReceived();
  ASSERT_EQ(lCamera.LocalUpdate(false), 0u);
  for (const std::string& lCommand : mPeer.GetCommands()) {
    EXPECT_TRUE(lCommand.compare(0, 2, "HB") != 0 && lCommand.compare(0, 2, "VB") != 0) << lCommand;
  }
  // The limits agree with the protocol: with no binning command to send, the largest decimation
  // offered is 1.
  EXPECT_EQ(lCamera.GetLimits().mMaxDecimationX, 1u);
  EXPECT_EQ(lCamera.GetLimits().GetPixelTypeCount(), 10u);
}

// Exposure: the worked values read as they stand; an exposure is sent as the largest PE that
// does not exceed it, so every PE read and written back stays the same.
TEST(CVA70CLConversions, ExposureAndTrigger) {
  // From PE 4 up the expected values fit (PE - 2.5) * 80 / 3, cut to a whole number: 10 gives 7.5
  // * 80 / 3 = 200, and 2000 gives 53266.67, read as 53266. PE 0 to 3 lie below that line and have
  // values of their own.
  const std::pair<int, ULONG> lRead[] = {{0, 3}, {1, 6}, {3, 13}, {4, 40}, {10, 200}, {628, 16680}, {2000, 53266}};
  for (const auto& lCase : lRead) EXPECT_EQ(A::ExposureOfPE(lCase.first, 3), lCase.second) << lCase.first;
  EXPECT_EQ(A::ExposureOfPE(0, 5), 5u);  // raised to the minimum
  // 39 still goes out as 3 because PE 4 starts at 40, and 16700 as 628 because PE 629 would be
  // 16706. 2 is shorter than the shortest exposure and is sent as PE 0 rather than refused.
  const std::pair<ULONG, ULONG> lSent[] = {{3, 0}, {2, 0}, {14, 3}, {39, 3}, {40, 4}, {16700, 628}, {200, 10}};
  for (const auto& lCase : lSent) EXPECT_EQ(A::PEOfExposure(lCase.first), lCase.second) << lCase.first;
  // Reading cuts off the fraction, so the way back has to compare with the cut value. Comparing
  // with the exact one would turn PE 10 or 628 back correctly but could lose a step where a
  // fraction was dropped, as at 16706 for PE 629.
  for (int lPE = 0; lPE <= 628; ++lPE) ASSERT_EQ(A::PEOfExposure(A::ExposureOfPE(lPE, 3)), ULONG(lPE)) << lPE;

  // TR answer: synchronisation mode and trigger mode; and back.
  const struct {
    int mTR;
    ULONG mMode;
    A::TriggerMode mTrigger;
  } lTable[] = {{0, 0, A::TRIGGER_MODE_NORMAL},       {1, 3, A::TRIGGER_MODE_NORMAL},
                {2, 2, A::TRIGGER_MODE_NORMAL},       {3, 2, A::TRIGGER_MODE_SENSOR_GATE},
                {4, 2, A::TRIGGER_MODE_RESTART_CONT}, {10, 2, A::TRIGGER_MODE_RESTART_CONT},
                {7, 0, A::TRIGGER_MODE_NORMAL},       {-1, 0, A::TRIGGER_MODE_NORMAL}};
  // Both outputs start with values that SettingsOfTR has to overwrite. Unknown answers, here 7 and
  // -1, must give synchronisation mode 0 with the normal trigger and not leave the outputs as they
  // were.
  for (const auto& lRow : lTable) {
    ULONG lMode = 99;
    A::TriggerMode lTrigger = A::TRIGGER_MODE_SENSOR_GATE;
    A::SettingsOfTR(lRow.mTR, lMode, lTrigger);
    EXPECT_EQ(lMode, lRow.mMode) << lRow.mTR;
    EXPECT_EQ(lTrigger, lRow.mTrigger) << lRow.mTR;
  }
  // In synchronisation modes 0 and 1 the trigger mode has no effect and TR is 0. Sensor gate gives
  // 3 even with synchronisation mode 3, although TR 3 is read back as mode 2.
  EXPECT_EQ(A::TROf(0, A::TRIGGER_MODE_RESTART_CONT), 0);
  EXPECT_EQ(A::TROf(1, A::TRIGGER_MODE_NORMAL), 0);
  EXPECT_EQ(A::TROf(3, A::TRIGGER_MODE_NORMAL), 1);
  EXPECT_EQ(A::TROf(2, A::TRIGGER_MODE_NORMAL), 2);
  EXPECT_EQ(A::TROf(3, A::TRIGGER_MODE_SENSOR_GATE), 3);
  // TR 4 and TR 10 are both read as restart continuous, but only 10 is written, so a camera found
  // at 4 is moved to 10 by the next update.
  EXPECT_EQ(A::TROf(2, A::TRIGGER_MODE_RESTART_CONT), 10);
  // A trigger mode outside the enumeration has no TR value; -1 marks that.
  EXPECT_EQ(A::TROf(2, 3), -1);
}

// Construct, change, update, and a new camera reads the same values: no step lost.
TEST_F(CVA10CLTest, RoundTripThroughTheCamera) {
  A lCamera(&mGrabber, false);
  lCamera.SetSynchronizationMode(2);
  lCamera.SetTriggerMode(A::TRIGGER_MODE_RESTART_CONT);
  // 13 is what PE 3 reads as, so it has to go out as PE=3. Falling one step short would send a
  // lower PE and shorten the exposure with each cycle of reading and writing.
  lCamera.SetExposureTime(13);
  lCamera.SetGain(1, 77);
  lCamera.SetAGCReference(1023);
  lCamera.SetBinningY(1);
  lCamera.SetShutterSpeed(A::SHUTTER_SPEED_300000, false);
  mPeer.ClearReceived();
  ASSERT_EQ(lCamera.UpdateToCamera(false), 0u) << ErrorOf(lCamera);
  // Settings that were not changed go out too, with the values the constructor read, such as BL=40
  // and HB=1. The update writes the whole set and not just the differences.
  EXPECT_EQ(mPeer.GetCommands(), (Commands{"BA=0", "GA=77", "AG=1023", "BL=40", "HB=1", "VB=0", "SL=1", "TI=1", "TP=0",
                                           "TR=10", "SC=2", "GS=1", "AS=1", "SM=1", "SH=14", "PE=3"}));
  A lAgain(&mGrabber, false);
  ULONG lMode = 0, lExposure = 0;
  lAgain.GetSynchronizationMode(lMode);
  lAgain.GetExposureTime(lExposure);
  EXPECT_EQ(lMode, 2u);
  EXPECT_EQ(ByName(lAgain, "trigger_mode"), A::TRIGGER_MODE_RESTART_CONT);
  EXPECT_EQ(lExposure, 13u);
  mPeer.ClearReceived();
  // A second cycle, now starting from values that were themselves read from the camera. A rounding
  // loss that one pass hides would show in the third camera.
  ASSERT_EQ(lAgain.LocalUpdate(false), 0u);
  A lThird(&mGrabber, false);
  lThird.GetExposureTime(lExposure);
  EXPECT_EQ(lExposure, 13u);
  EXPECT_EQ(mPeer.Value("PE"), 3);
  EXPECT_EQ(mPeer.Value("TR"), 10);
}

// Answers split across reads, or later than the pause before the read, are read to their
// line end; refused and wrong answers give 19 and leave no error after construction.
TEST_F(CVA10CLTest, AnswersAsTheWireDeliversThem) {
  mPeer.AddFault(VidletSerialFault::On("GA?").Split({3}, 40));       // "GA=", 40 ms, "-20\r\n"
  mPeer.AddFault(VidletSerialFault::On("BL?").Late(100));
  mPeer.AddFault(VidletSerialFault::On("AG?").ReplyWith("AG=0\r\n"));  // refused by the setter
  // An answer has to carry the name of the command it was asked for. This one does not, so
  // smearless keeps its default of false although the peer holds SL=1.
  mPeer.AddFault(VidletSerialFault::On("SL?").ReplyWith("XX=0\r\n"));  // another command's answer
  mPeer.AddFault(VidletSerialFault::On("PE?").ReplyWith(std::string(1100, '7')));  // fills the buffer
  A lCamera(&mGrabber, false);
  EXPECT_EQ(lCamera.GetErrorInfo(nullptr), 0u);
  SHORT lGain = 0;
  USHORT lValue = 0;
  bool lSmearless = false;
  lCamera.GetGain(1, lGain);
  EXPECT_EQ(lGain, -20);
  lCamera.GetBlackLevel(lValue);
  EXPECT_EQ(lValue, 40);
  lCamera.GetAGCReference(lValue);
  // AG=0 is well formed but below the range of 1 to 1023, so the setter turns it down and the
  // default of 380 stays.
  EXPECT_EQ(lValue, 380);
  lCamera.GetSmearless(lSmearless);
  EXPECT_FALSE(lSmearless);
  EXPECT_EQ(ByName(lCamera, "gamma_select"), 1);  // the queries after them still run
  ULONG lExposure = 0;
  lCamera.GetExposureTime(lExposure);
  EXPECT_NE(lExposure, 200u);

  mPeer.ClearFaults();
  mPeer.AddFault(VidletSerialFault::On("BA=").Split({5}, 60));  // "COMPL", 60 ms, "ETE\r\n"
  EXPECT_EQ(lCamera.LocalUpdate(false), 0u);
  // An answer later than its time: 19, the update's text, and nothing sent after it.
  mPeer.ClearFaults();
  // 700 ms is past the time an update waits for an answer, while the 60 ms gap above was within
  // it. GA is the second command, so the exact list further down proves that AG and the rest were
  // held back.
  mPeer.AddFault(VidletSerialFault::On("GA=").Late(700));
  mPeer.ClearReceived();
  EXPECT_EQ(lCamera.UpdateToCamera(false), TB_RESULT_NETWORK_ERROR);
  EXPECT_EQ(ErrorOf(lCamera), "Could not send settings to camera");
  EXPECT_EQ(mPeer.GetCommands(), (Commands{"BA=0", "GA=-20"}));
  // A refusal likewise; a failing device gives its own code.
  mPeer.ClearFaults();
  mPeer.AddFault(VidletSerialFault::On("AG=").Refuse());
  EXPECT_EQ(lCamera.LocalUpdate(false), TB_RESULT_NETWORK_ERROR);
  // The device's code reaches the caller as it is and is not turned into the network error that a
  // refused or late answer gives.
  mDevice.SetSerialFailure(true);
  EXPECT_EQ(lCamera.LocalUpdate(false), TB_RESULT_DEVICE_ERROR);
}

TEST_F(CVA10CLTest, SettersRefuseValuesOutsideTheirSets) {
  A lCamera(&mGrabber, false);
  struct Case {
    const char* mKey;
    UCHAR mValue;
    const char* mText;
  };
  // The values lie just outside what the setters take: shutter speed 15, for example, follows
  // SHUTTER_SPEED_300000, which goes out as SH=14.
  const Case lCases[] = {{"trigger_mode", 3, "Invalid trigger mode"},    {"trigger_input", 2, "Invalid trigger input"},
                         {"trigger_polarity", 2, "Invalid trigger polarity"}, {"shutter_mode", 3, "Invalid shutter mode"},
                         {"shutter_speed", 15, "Invalid shutter speed"},  {"scan_mode", 4, "Invalid scan mode"},
                         {"gamma_select", 2, "Invalid gamma mode"},       {"gain_select", 2, "Invalid gain mode"}};
  for (const Case& lCase : lCases) {
    // Taken before the call to show that a refused value leaves the stored one unchanged.
    const UCHAR lBefore = ByName(lCamera, lCase.mKey);
    EXPECT_EQ(lCamera.SetParameter(TbString(lCase.mKey), lCase.mValue), TB_RESULT_INVALID_ARGUMENT) << lCase.mKey;
    EXPECT_EQ(ErrorOf(lCamera), lCase.mText);
    EXPECT_EQ(ByName(lCamera, lCase.mKey), lBefore);
  }
  // The literal has to be a USHORT, since its type selects the SetParameter overload. 0 and 1024
  // are the neighbours of the valid range on either side.
  EXPECT_EQ(lCamera.SetParameter(TbString("agc_reference"), USHORT{0}), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(ErrorOf(lCamera), "Invalid AGC reference");
  EXPECT_EQ(lCamera.SetAGCReference(1024), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(lCamera.SetParameter(TbString("smearless"), false), 0u);
  bool lSmearless = true;
  EXPECT_EQ(lCamera.GetParameter(TbString("smearless"), lSmearless), 0u);
  EXPECT_FALSE(lSmearless);
  mPeer.ClearReceived();
  // With true as second argument the setter sends its own command at once, and only that one,
  // without a whole update.
  EXPECT_EQ(lCamera.SetShutterSpeed(A::SHUTTER_SPEED_250, true), 0u);
  EXPECT_EQ(mPeer.GetCommands(), Commands{"SH=3"});
  // A camera answer outside a set keeps the default and leaves no error.
  mPeer.Preset("AG", 0);
  A lOther(&mGrabber, false);
  USHORT lReference = 0;
  lOther.GetAGCReference(lReference);
  EXPECT_EQ(lReference, 380);
  EXPECT_EQ(lOther.GetErrorInfo(nullptr), 0u);
}

TEST_F(CVA70CLTest, XmlRoundTrip) {
  A lCamera(&mGrabber, true);
  lCamera.SetSmearless(true);
  lCamera.SetTriggerMode(A::TRIGGER_MODE_RESTART_CONT);
  lCamera.SetShutterSpeed(A::SHUTTER_SPEED_75000, false);
  lCamera.SetGainSelect(A::GAIN_AGC);
  lCamera.SetAGCReference(999);
  ASSERT_EQ(lCamera.SaveToXML(mDocument), 0u) << ErrorOf(lCamera);
  // The second save meets the element written by the first and has to succeed as well.
  ASSERT_EQ(lCamera.SaveToXML(mDocument), 0u) << ErrorOf(lCamera);
  ASSERT_EQ(mDocument.GotoElement("camera"), 0u);
  EXPECT_EQ(mDocument.GotoElement("jai_cvA70cl"), 0u);
  // Two steps up undo the two GotoElement calls, so the load below starts from the position where
  // the save left the document.
  mDocument.GotoParentElement();
  mDocument.GotoParentElement();
  A lOther(&mGrabber, true);
  mPeer.ClearReceived();
  ASSERT_EQ(lOther.LoadFromXML(mDocument), 0u) << ErrorOf(lOther);
  // Loading changes the settings in memory only; a separate update is needed to bring them to the
  // camera.
  EXPECT_TRUE(mPeer.GetReceived().empty());
  bool lSmearless = false;
  USHORT lReference = 0;
  lOther.GetSmearless(lSmearless);
  lOther.GetAGCReference(lReference);
  EXPECT_TRUE(lSmearless);
  EXPECT_EQ(lReference, 999);
  EXPECT_EQ(ByName(lOther, "trigger_mode"), A::TRIGGER_MODE_RESTART_CONT);
  EXPECT_EQ(ByName(lOther, "shutter_speed"), A::SHUTTER_SPEED_75000);
  EXPECT_EQ(ByName(lOther, "gain_select"), A::GAIN_AGC);
  // The monochrome model has an element of its own.
  A lMono(&mGrabber, false);
  EXPECT_EQ(lMono.LoadFromXML(mDocument), TB_RESULT_CORRUPTED_FILE);
  EXPECT_EQ(ErrorOf(lMono), "No settings for Jai CV-A10/70CL in XML");
}

TEST_F(CVA10CLTest, PageShowsFollowsItsRulesAndApplies) {
  A lCamera(&mGrabber, false);  // trigger: sensor gate; programmable exposure; AGC
  mPeer.ClearReceived();
  using P = TbCVA70CLPage;
  // The script is registered first and runs inside ShowDialog. A failing ASSERT in it leaves the
  // lambda, not the test, so the checks after ShowDialog still run.
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    EXPECT_EQ(aSheet.PageTitles(), (std::vector<std::string>{"Camera", "Jai CV-A10CL"}));
    ASSERT_TRUE(aSheet.SelectPage(1));
    TbDialogDriver lPage = aSheet.Page();
    // List positions are not TriggerMode values: position 3 stands for sensor gate, and position
    // 4, chosen further down, ends as TRIGGER_MODE_RESTART_CONT and TR=10.
    EXPECT_EQ(lPage.Selection(P::IDC_TRIGGER_MODE), 3);
    EXPECT_EQ(lPage.Selection(P::IDC_SHUTTER_SPEED), 9);
    EXPECT_TRUE(lPage.IsChecked(P::IDC_SHUTTER_PROGRAMMABLE));
    EXPECT_TRUE(lPage.IsChecked(P::IDC_SMEARLESS));
    EXPECT_EQ(lPage.Text(P::IDC_EXPOSURE), "200");
    EXPECT_EQ(lPage.Text(P::IDC_GAIN), "-20");
    EXPECT_EQ(lPage.Text(P::IDC_AGC_REFERENCE), "500");
    EXPECT_EQ(lPage.Range(P::IDC_GAIN_SPIN), std::make_pair(-50, 150));
    EXPECT_EQ(lPage.Range(P::IDC_AGC_REFERENCE_SPIN), std::make_pair(1, 1023));
    EXPECT_TRUE(lPage.IsEnabled(P::IDC_SMEARLESS));
    EXPECT_FALSE(lPage.IsEnabled(P::IDC_SHUTTER_SPEED));
    EXPECT_TRUE(lPage.IsEnabled(P::IDC_EXPOSURE));
    EXPECT_FALSE(lPage.IsEnabled(P::IDC_GAIN));
    EXPECT_TRUE(lPage.IsEnabled(P::IDC_AGC_REFERENCE));
    ASSERT_TRUE(lPage.Select(P::IDC_TRIGGER_MODE, 2));
    EXPECT_FALSE(lPage.IsEnabled(P::IDC_EXPOSURE));
    ASSERT_TRUE(lPage.Select(P::IDC_TRIGGER_MODE, 0));
    EXPECT_FALSE(lPage.IsEnabled(P::IDC_SMEARLESS));
    // Manual gain frees the gain field and locks the AGC reference; the automatic shutter below
    // needs the reference again and unlocks it while the gain stays manual.
    ASSERT_TRUE(lPage.Select(P::IDC_GAIN_MODE, 0));
    EXPECT_TRUE(lPage.IsEnabled(P::IDC_GAIN));
    EXPECT_FALSE(lPage.IsEnabled(P::IDC_AGC_REFERENCE));
    ASSERT_TRUE(lPage.Click(P::IDC_SHUTTER_AUTO));
    EXPECT_TRUE(lPage.IsEnabled(P::IDC_AGC_REFERENCE));
    EXPECT_FALSE(lPage.IsEnabled(P::IDC_EXPOSURE));
    ASSERT_TRUE(lPage.Click(P::IDC_SHUTTER_NORMAL));
    EXPECT_TRUE(lPage.IsEnabled(P::IDC_SHUTTER_SPEED));
    ASSERT_TRUE(lPage.Select(P::IDC_TRIGGER_MODE, 4));
    // 151 is one above the range, so OK must keep the sheet open and show the message checked
    // below. The corrected -50 is the lower limit itself and has to pass.
    ASSERT_TRUE(lPage.Type(P::IDC_GAIN, "151"));
    aSheet.Ok();
    EXPECT_TRUE(aSheet.IsOpen());
    ASSERT_TRUE(aSheet.Page().Type(P::IDC_GAIN, "-50"));
    aSheet.Ok();
    EXPECT_TRUE(aSheet.HasEnded());
  });
  EXPECT_EQ(lCamera.ShowDialog(nullptr), 0u);
  EXPECT_TRUE(SawRangeMessage("Please enter an integer between -50 and 150."));
  SHORT lGain = 0;
  lCamera.GetGain(1, lGain);
  EXPECT_EQ(lGain, -50);
  EXPECT_EQ(ByName(lCamera, "trigger_mode"), A::TRIGGER_MODE_RESTART_CONT);
  EXPECT_EQ(ByName(lCamera, "shutter_mode"), A::SHUTTER_MODE_NORMAL);
  // The accepted sheet reaches the camera too, not only the settings object: the peer now holds
  // the new values without an update being called here.
  EXPECT_EQ(mPeer.Value("GA"), -50);
  EXPECT_EQ(mPeer.Value("TR"), 10);
  EXPECT_EQ(mPeer.Value("AS"), 0);
}

// On a multicast slave nothing is read, sent or applied.
TEST_F(CVA70CLTest, MulticastSlave) {
  // Has to be set before the camera is built, because the constructor already talks to the device.
  mDevice.SetMulticastSlave(true);
  A lCamera(&mGrabber, true);
  EXPECT_EQ(lCamera.GetErrorInfo(nullptr), 0u);
  EXPECT_EQ(lCamera.LocalUpdate(false), 0u);
  EXPECT_TRUE(mPeer.GetReceived().empty());
  EXPECT_EQ(ByName(lCamera, "trigger_polarity"), A::NEGATIVE);
}

}  // namespace
