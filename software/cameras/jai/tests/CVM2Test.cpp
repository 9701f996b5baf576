// The CV-M2 against its camera model: what the constructor reads, what the update sends, the
// times in lines, the answers' parsing, answers as the wire delivers them, the XML element and
// the page.
#include "JAIModelTest.h"
#include "TbCVM2Page.h"
#include "TbJAIAscii.h"
#include "TbJAICVM2.h"
#include "VidletJAICVM2Model.h"

namespace {

using C = TbJAICVM2;
using Commands = std::vector<std::string>;
using tbhardware::VidletSerialFault;

// Fixture with a camera whose registers are filled before a test constructs a TbJAICVM2. EB, OS
// and BA are not preset and keep the peer model's own values.
class CVM2Test : public JAIModelTest<tbhardware::VidletJAICVM2Model> {
 protected:
  void SetUp() override {
    JAIModelTest::SetUp();
    const std::pair<const char*, int> lValues[] = {
        {"SC", 4},   {"PS", 100}, {"PC", 600}, {"TR", 4},  {"SM", 1},  {"SH", 3},   {"PE", 200}, {"BSH1", 10},
        {"BSH2", 20}, {"BSH3", 30}, {"BSH4", 40}, {"BSH5", 1216}, {"LS", 1}, {"TI", 1}, {"TP", 1}, {"SG", 1},
        {"GS", 1},   {"BL", 100}, {"BLF", -5}, {"GA", 2000}, {"GAF", -100}, {"KN", 1}, {"KL", 700}, {"KLF", -7},
        {"RP", 1},   {"AU", 2}};
    for (const auto& lValue : lValues) mPeer.Preset(lValue.first, lValue.second);
  }
};

// Reads a parameter by name; T has to be the parameter's own type, since it selects the
// GetParameter overload. The result code is ignored, and a lookup that leaves the output alone
// gives 0 or false.
template <typename T>
T Get(const C& aCamera, const char* aKey) {
  T lValue{};
  aCamera.GetParameter(TbString(aKey), lValue);
  return lValue;
}

TEST_F(CVM2Test, ConstructorReadsTheCamera) {
  C lCamera(&mGrabber);
  EXPECT_EQ(lCamera.GetErrorInfo(nullptr), 0u) << ErrorOf(lCamera);
  // EB=0 is the one command that sets something and has to come before the queries. The list is
  // exact in content and order.
  EXPECT_EQ(mPeer.GetCommands(),
            (Commands{"EB=0", "OS?", "BA?", "SC?", "PS?", "PC?", "TR?", "SM?", "SH?", "PE?", "BSH1?", "BSH2?", "BSH3?",
                      "BSH4?", "BSH5?", "LS?", "TI?", "TP?", "SG?", "GS?", "BL?", "BLF?", "GA?", "GAF?", "KN?", "KL?",
                      "KLF?", "RP?", "AU?"}));
  EXPECT_EQ(Get<UCHAR>(lCamera, "scanning_format"), 4);
  EXPECT_EQ(Get<USHORT>(lCamera, "programmable_partial_scan_start"), 100);
  EXPECT_EQ(Get<USHORT>(lCamera, "programmable_partial_scan_height"), 600);
  ULONG lMode = 0, lExposure = 0;
  // TR=4 yields both synchronisation mode 3 here and the burst trigger mode below.
  lCamera.GetSynchronizationMode(lMode);
  EXPECT_EQ(lMode, 3u);
  EXPECT_EQ(Get<UCHAR>(lCamera, "trigger_mode"), C::TRIGGER_MODE_BURST_EPS);
  lCamera.GetExposureTime(lExposure);
  EXPECT_EQ(lExposure, 9603950u);  // 200.5 lines of 47.9 µs
  // Burst times use the same half line as the exposure: BSH3=30 is 30.5 * 47900 ns = 1460950 ns.
  EXPECT_EQ(Get<ULONG>(lCamera, "eps_burst_shutter3"), 1460950u);
  EXPECT_EQ(Get<ULONG>(lCamera, "eps_burst_shutter5"), 58270350u);
  EXPECT_EQ(Get<UCHAR>(lCamera, "gamma_select"), 1);  // read as it is written
  EXPECT_TRUE(Get<bool>(lCamera, "external_gain"));
  EXPECT_TRUE(Get<bool>(lCamera, "knee_select"));
  EXPECT_EQ(Get<UCHAR>(lCamera, "auto_dual_adjust"), 2);
  SHORT lLevel = 0;
  // GetGain serves four registers through its index: 1 is GA, 2 is GAF, 3 is BL and 4 is BLF.
  const std::pair<USHORT, SHORT> lLevels[] = {{1, 2000}, {2, -100}, {3, 100}, {4, -5}};
  for (const auto& lExpected : lLevels) {
    lCamera.GetGain(lExpected.first, lLevel);
    EXPECT_EQ(lLevel, lExpected.second) << lExpected.first;
  }
}

// "<any name>=<number>": the name is not compared, but it must be there, and a long answer
// without "=" is refused without reading past it.
TEST(CVM2Answers, NamedAnswerParsing) {
  const struct {
    std::string mText;
    bool mParsed;
    // Blanks and a sign before the number are accepted, and so is a missing line end. A missing
    // name, a missing number and a number too large for int are refused. The last case puts "=" on
    // the final byte, so a parser that looks for digits after it without checking the length would
    // read past the end.
    int mValue;
  } lCases[] = {{"XY=12\r\n", true, 12},  {"GAF= -2048\r\n", true, -2048}, {"BSH1=+7", true, 7},
                {"=12\r\n", false, 0},    {"GA12\r\n", false, 0},         {"GA=\r\n", false, 0},
                {"GA=x\r\n", false, 0},   {"GA=99999999999\r\n", false, 0}, {std::string(1023, 'A'), false, 0},
                {std::string(1022, 'A') + "=", false, 0}};
  for (const auto& lCase : lCases) {
    // -1 is there to be kept: a refused answer must not touch the output, so a caller's earlier
    // value survives.
    int lValue = -1;
    EXPECT_EQ(tbjai::ParseNamedAnswer(lCase.mText.data(), lCase.mText.size(), lValue), lCase.mParsed)
        << lCase.mText.substr(0, 20);
    EXPECT_EQ(lValue, lCase.mParsed ? lCase.mValue : -1);
  }
}

TEST(CVM2Times, LinesAndNanoseconds) {
  // A time is (lines + 0.5) times the line period, given in tenths of a microsecond. 0 lines at
  // 479 is 0.5 * 47900 = 23950 ns, and 1216 lines is 1216.5 * 47900 = 58270350 ns.
  EXPECT_EQ(C::TimeOfLines(0, 479), 23950u);
  EXPECT_EQ(C::TimeOfLines(1216, 479), 58270350u);
  EXPECT_EQ(C::TimeOfLines(0, 273), 13650u);
  // One line starts at 1.5 * 47900 = 71850 ns; 71849 still counts as 0 because the result is
  // rounded down. A time of 0 gives 0 and not a negative count.
  const std::pair<ULONG, LONGLONG> lLines[] = {{27300, 0}, {71849, 0}, {71850, 1}, {58270350, 1216}, {0, 0}};
  for (const auto& lCase : lLines) EXPECT_EQ(C::LinesOfTime(lCase.first, 479), lCase.second) << lCase.first;
  // Covers each line count from 0 to 1216 for both line periods, so a value read from the camera
  // can be written back without moving by a line.
  for (LONGLONG lTenths : {479, 273}) {
    for (LONGLONG lLine = 0; lLine <= 1216; ++lLine) ASSERT_EQ(C::LinesOfTime(C::TimeOfLines(lLine, lTenths), lTenths), lLine);
  }
  // TR and the pair of synchronisation mode and trigger mode.
  const struct {
    int mTR;
    ULONG mMode;
    C::TriggerMode mTrigger;
  } lTable[] = {{0, 0, C::TRIGGER_MODE_NORMAL},    {1, 3, C::TRIGGER_MODE_NORMAL}, {2, 3, C::TRIGGER_MODE_RESTART},
                {3, 2, C::TRIGGER_MODE_NORMAL},    {4, 3, C::TRIGGER_MODE_BURST_EPS}, {5, 3, C::TRIGGER_MODE_PIV},
                {7, 0, C::TRIGGER_MODE_NORMAL}};
  for (const auto& lRow : lTable) {
    ULONG lMode = 9;
    C::TriggerMode lTrigger = C::TRIGGER_MODE_PIV;
    C::SettingsOfTR(lRow.mTR, lMode, lTrigger);
    EXPECT_EQ(lMode, lRow.mMode) << lRow.mTR;
    EXPECT_EQ(lTrigger, lRow.mTrigger) << lRow.mTR;
    // TR 7 is unknown and falls back to mode 0 with the normal trigger, which would be written as
    // 0, so the way back is checked for the known values only.
    if (lRow.mTR <= 5) {
      EXPECT_EQ(C::TROf(lMode, lTrigger), lRow.mTR);
    }
  }
  // In synchronisation mode 1 the trigger mode has no effect and TR is 0. A trigger mode outside
  // the enumeration gives -1.
  EXPECT_EQ(C::TROf(1, C::TRIGGER_MODE_PIV), 0);
  EXPECT_EQ(C::TROf(2, 4), -1);
}

TEST_F(CVM2Test, SettersAndTheirRanges) {
  C lCamera(&mGrabber);
  struct Case {
    // Lambdas without captures convert to this plain function pointer, which lets one table drive
    // setters with different signatures.
    ULONG (*mSet)(C&);
    ULONG mResult;
    const char* mText;
  };
  const Case lCases[] = {
      {[](C& c) { return c.SetPartialScanStart(0); }, 18, "Invalid partial scan start"},
      {[](C& c) { return c.SetPartialScanStart(1152); }, 18, "Invalid partial scan start"},
      {[](C& c) { return c.SetPartialScanHeight(49); }, 18, "Invalid partial scan height"},
      {[](C& c) { return c.SetTriggerMode(static_cast<C::TriggerMode>(4)); }, 18, "Invalid trigger mode"},
      {[](C& c) { return c.SetKneeLevel(1024); }, 18, "Invalid knee level"},
      {[](C& c) { return c.SetKneeLevelRFine(512); }, 18, "Invalid knee level r fine"},
      {[](C& c) { return c.SetAutoDualAdjust(static_cast<C::AutoDualAdjust>(3)); }, 18,
       "Invalid auto dual adjust argument"},
      {[](C& c) { return c.SetEPSBurstShutterTime(1, 27300); }, 18, "Invalid EPS burst shutter time"},
      {[](C& c) { return c.SetEPSBurstShutterTime(6, 71850); }, 18, "Invalid EPS burst shutter time index"},
      {[](C& c) {
         // Indices run from 1 to 5, so 0 is refused here as 6 is in the setter. The text is
         // compared exactly, the two spaces after "Invalid" included.
         ULONG lTime = 0;
         return c.GetEPSBurstShutterTime(0, lTime);
       },
       18, "Invalid  EPS burst shutter time index"},
  };
  for (const Case& lCase : lCases) {
    EXPECT_EQ(lCase.mSet(lCamera), lCase.mResult) << lCase.mText;
    EXPECT_EQ(ErrorOf(lCamera), lCase.mText);
  }
  // 71850 ns is the shortest burst time, one line; the 27300 refused in the table comes to 0
  // lines.
  EXPECT_EQ(lCamera.SetEPSBurstShutterTime(1, 71850), 0u);
  EXPECT_EQ(Get<ULONG>(lCamera, "eps_burst_shutter1"), 71850u);
  // Removes the error left by the table, so the check below can show that SetGain returns its
  // failure without recording one.
  lCamera.ClearErrorInfo();
  EXPECT_EQ(lCamera.SetGain(1, -1), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(lCamera.GetErrorInfo(nullptr), 0u);
  // Index 4 is the fine black level, which takes negative values, while index 1 has just refused
  // -1.
  EXPECT_EQ(lCamera.SetGain(4, -512), 0u);
  EXPECT_EQ(lCamera.SetGammaSelect(static_cast<C::GammaSelect>(2)), 0u);
  EXPECT_EQ(Get<UCHAR>(lCamera, "gamma_select"), 1);
  EXPECT_EQ(lCamera.SetParameter(TbString("external_gain"), false), 0u);
  EXPECT_FALSE(Get<bool>(lCamera, "external_gain"));
  // The knee levels have no accessor of their own: the name reaches the repository only.
  EXPECT_EQ(lCamera.SetParameter(TbString("knee_point_master_level"), SHORT{5}, false), 0u);
  SHORT lKnee = 0;
  lCamera.GetKneeLevel(lKnee);
  EXPECT_EQ(lKnee, 700);
}

// Construct, change, update, and a new camera reads the same values: no line lost; the rear
// potentiometer gain is written too.
TEST_F(CVM2Test, RoundTripThroughTheCamera) {
  C lCamera(&mGrabber);
  lCamera.SetExternalGain(false);
  // The longest exposure, 1216 lines. It has to come back as PE=1216 and not as 1215.
  lCamera.SetExposureTime(58270350);
  lCamera.SetEPSBurstShutterTime(2, 71850);
  lCamera.SetSynchronizationMode(2);
  lCamera.SetTriggerMode(C::TRIGGER_MODE_NORMAL);
  mPeer.ClearReceived();
  ASSERT_EQ(lCamera.UpdateToCamera(false), 0u) << ErrorOf(lCamera);
  const Commands lSent = mPeer.GetCommands();
  // Checked for presence and not for order. TR=3 comes from synchronisation mode 2 with the normal
  // trigger, and BSH2=1 from 71850 ns.
  for (const char* lCommand : {"OS=0", "BA=1", "TR=3", "PE=1216", "BSH2=1", "GS=1", "RP=0", "AU=2", "GAF=-100"}) {
    EXPECT_NE(std::find(lSent.begin(), lSent.end(), lCommand), lSent.end()) << lCommand;
  }
  EXPECT_EQ(mPeer.Value("RP"), 0);
  C lAgain(&mGrabber);
  ULONG lExposure = 0, lMode = 0;
  lAgain.GetExposureTime(lExposure);
  lAgain.GetSynchronizationMode(lMode);
  EXPECT_EQ(lExposure, 58270350u);
  EXPECT_EQ(lMode, 2u);
  EXPECT_FALSE(Get<bool>(lAgain, "external_gain"));
  for (int lBurst = 1; lBurst <= 5; ++lBurst) {
    const std::string lKey = "eps_burst_shutter" + std::to_string(lBurst);
    EXPECT_EQ(Get<ULONG>(lAgain, lKey.c_str()), Get<ULONG>(lCamera, lKey.c_str())) << lKey;
  }
  // Writes back values that were themselves read, so a loss that appears only in the second cycle
  // shows in the third camera.
  ASSERT_EQ(lAgain.LocalUpdate(false), 0u);
  C lThird(&mGrabber);
  lThird.GetExposureTime(lExposure);
  EXPECT_EQ(lExposure, 58270350u);
  // An exposure of 0 goes as one line.
  lThird.GetLimits().mMinExposureTime = 0;
  ASSERT_EQ(lThird.SetExposureTime(0), 0u);
  ASSERT_EQ(lThird.LocalUpdate(false), 0u);
  EXPECT_EQ(mPeer.Value("PE"), 1);
}

// Silence: 30 and "No response from camera" after 10 s of the clock seam; a refused first
// command ends the reading; answers in pieces or late are read whole; a failing update says so.
TEST_F(CVM2Test, FailuresAndTheWire) {
  mPeer.AddFault(VidletSerialFault::On("").NoAnswer());
  const tbplatform::Nanoseconds lStart = tbplatform::Clock::Now();
  C lSilent(&mGrabber);
  const tbplatform::Nanoseconds lWaited = tbplatform::Clock::Now() - lStart;
  EXPECT_EQ(lSilent.GetErrorInfo(nullptr), TB_RESULT_TIMEOUT);
  EXPECT_EQ(ErrorOf(lSilent), "No response from camera");
  EXPECT_GE(lWaited, 10 * tbplatform::kSecond);
  // The upper bound shows that the constructor gives up after the first silent command. Waiting 10
  // s for each of the 29 commands would take almost five minutes.
  EXPECT_LT(lWaited, 11 * tbplatform::kSecond);

  mPeer.ClearFaults();
  // The answer has no name before "=", so the parser refuses it, and the scanning format stays 0
  // although the peer holds 4.
  mPeer.AddFault(VidletSerialFault::On("SC?").ReplyWith("=4\r\n"));
  C lWrong(&mGrabber);
  EXPECT_EQ(lWrong.GetErrorInfo(nullptr), 0u);  // a wrong answer records nothing, but ends the reading
  EXPECT_EQ(Get<UCHAR>(lWrong, "scanning_format"), 0);
  EXPECT_EQ(mPeer.GetCommands().back(), "SC?");

  mPeer.ClearFaults();
  mPeer.ClearReceived();
  mPeer.AddFault(VidletSerialFault::On("BSH3?").Split({3, 1}, 40));
  // 300 ms is well within the 10 s that a silent camera is given.
  mPeer.AddFault(VidletSerialFault::On("KL?").Late(300));
  C lPieces(&mGrabber);
  EXPECT_EQ(lPieces.GetErrorInfo(nullptr), 0u) << ErrorOf(lPieces);
  EXPECT_EQ(Get<ULONG>(lPieces, "eps_burst_shutter3"), 1460950u);
  SHORT lKnee = 0;
  lPieces.GetKneeLevel(lKnee);
  EXPECT_EQ(lKnee, 700);

  mPeer.AddFault(VidletSerialFault::On("SG=").Refuse());
  mPeer.ClearReceived();
  EXPECT_EQ(lPieces.LocalUpdate(false), TB_RESULT_NETWORK_ERROR);
  EXPECT_EQ(ErrorOf(lPieces), "Error communicating with camera");
  // The update stops at the refused command; what follows SG in the order is not sent.
  EXPECT_EQ(mPeer.GetCommands().back(), "SG=1");
}

TEST_F(CVM2Test, XmlRoundTrip) {
  C lCamera(&mGrabber);
  ASSERT_EQ(lCamera.SaveToXML(mDocument), 0u) << ErrorOf(lCamera);
  ASSERT_EQ(lCamera.SaveToXML(mDocument), 0u) << ErrorOf(lCamera);
  // Changes the peer after the save, so the second camera constructs with other values than the
  // document holds. The matches below can then come only from the load.
  mPeer.Preset("BSH4", 1);
  mPeer.Preset("KLF", 0);
  mPeer.Preset("AU", 0);
  C lOther(&mGrabber);
  mPeer.ClearReceived();
  ASSERT_EQ(lOther.LoadFromXML(mDocument), 0u) << ErrorOf(lOther);
  EXPECT_TRUE(mPeer.GetReceived().empty());
  EXPECT_EQ(Get<ULONG>(lOther, "eps_burst_shutter4"), Get<ULONG>(lCamera, "eps_burst_shutter4"));
  SHORT lFine = 0;
  lOther.GetKneeLevelRFine(lFine);
  EXPECT_EQ(lFine, -7);
  EXPECT_EQ(Get<UCHAR>(lOther, "auto_dual_adjust"), 2);
  ASSERT_EQ(mDocument.GotoElement("camera"), 0u);
  ASSERT_EQ(mDocument.GotoElement("jai_cvm2"), 0u);
  // Takes out the model's own element but leaves its camera parent, so the load fails for the
  // missing CV-M2 settings.
  ASSERT_EQ(mDocument.DeleteElement(), 0u);
  mDocument.GotoParentElement();
  EXPECT_EQ(lOther.LoadFromXML(mDocument), TB_RESULT_CORRUPTED_FILE);
  EXPECT_EQ(ErrorOf(lOther), "No settings for Jai CV-M2 in XML");
}

TEST_F(CVM2Test, PageShowsFollowsItsRulesAndApplies) {
  C lCamera(&mGrabber);
  mPeer.ClearReceived();
  using P = TbCVM2Page;
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    ASSERT_TRUE(aSheet.SelectPage(1));
    TbDialogDriver lPage = aSheet.Page();
    EXPECT_EQ(lPage.Selection(P::IDC_TRIGGER_MODE), 4);
    // The page shows microseconds while the settings hold nanoseconds: 10.5 * 47900 ns = 502950
    // ns.
    EXPECT_EQ(lPage.Text(P::IDC_BURST_TIME), "502.95");  // burst 1: 10.5 lines
    EXPECT_FALSE(lPage.IsChecked(P::IDC_LVAL_SYNC_ACCUM));  // ticked when accumulation is on (0)
    EXPECT_TRUE(lPage.IsChecked(P::IDC_AUTO_DUAL_ADJUST));
    EXPECT_TRUE(lPage.IsEnabled(P::IDC_KNEE_LEVEL));
    EXPECT_TRUE(lPage.IsEnabled(P::IDC_PARTIAL_START));
    EXPECT_EQ(lPage.Range(P::IDC_GAIN_FINE_SPIN), std::make_pair(-2048, 2047));
    ASSERT_TRUE(lPage.Click(P::IDC_KNEE_SELECT));
    EXPECT_FALSE(lPage.IsEnabled(P::IDC_KNEE_LEVEL));
    EXPECT_FALSE(lPage.IsEnabled(P::IDC_KNEE_FINE));
    ASSERT_TRUE(lPage.Select(P::IDC_SCAN_MODE, 0));
    EXPECT_FALSE(lPage.IsEnabled(P::IDC_PARTIAL_HEIGHT));
    // List positions count from 0, so position 2 is burst 3 and position 1, chosen below, is burst
    // 2.
    ASSERT_TRUE(lPage.Select(P::IDC_BURST, 2));
    EXPECT_EQ(lPage.Text(P::IDC_BURST_TIME), "1460.95");
    // Leaving the burst for another one is what takes the typed time over. 30 µs is below the
    // 71.85 µs of one line, so burst 3 must still hold 1460950 ns at the end.
    ASSERT_TRUE(lPage.Type(P::IDC_BURST_TIME, "30"));  // below one line: refused, the time stays
    ASSERT_TRUE(lPage.Select(P::IDC_BURST, 1));
    ASSERT_TRUE(lPage.Type(P::IDC_BURST_TIME, "71.85"));
    // 100000 µs is above the 58270.35 µs of 1216 lines. The exposure field is brought down to the
    // limit without a message, whereas the fine gain below is refused and keeps the sheet open.
    ASSERT_TRUE(lPage.Type(P::IDC_EXPOSURE, "100000"));  // clamped to the longest exposure
    ASSERT_TRUE(lPage.Type(P::IDC_GAIN_FINE, "-2049"));
    aSheet.Ok();
    EXPECT_TRUE(aSheet.IsOpen());
    ASSERT_TRUE(aSheet.Page().Type(P::IDC_GAIN_FINE, "-2048"));
    aSheet.Ok();
    EXPECT_TRUE(aSheet.HasEnded());
  });
  EXPECT_EQ(lCamera.ShowDialog(nullptr), 0u);
  EXPECT_TRUE(SawRangeMessage("Please enter an integer between -2048 and 2047."));
  ULONG lExposure = 0;
  lCamera.GetExposureTime(lExposure);
  EXPECT_EQ(lExposure, 58270350u);
  EXPECT_EQ(Get<ULONG>(lCamera, "eps_burst_shutter2"), 71850u);
  EXPECT_EQ(Get<ULONG>(lCamera, "eps_burst_shutter3"), 1460950u);
  EXPECT_FALSE(Get<bool>(lCamera, "knee_select"));
  // The register has modes 0 to 2 but the box only two states, so a box left ticked must not
  // replace mode 2 with 1.
  EXPECT_EQ(Get<UCHAR>(lCamera, "auto_dual_adjust"), 2);  // the box stayed ticked: the mode is kept
  EXPECT_EQ(mPeer.Value("GAF"), -2048);
  EXPECT_EQ(mPeer.Value("BSH2"), 1);
  EXPECT_EQ(mPeer.Value("PE"), 1216);
  EXPECT_EQ(mPeer.Value("AU"), 2);
}

TEST_F(CVM2Test, MulticastSlave) {
  // Comes before the construction because the constructor would otherwise send EB=0 and its
  // queries.
  mDevice.SetMulticastSlave(true);
  C lCamera(&mGrabber);
  EXPECT_EQ(lCamera.GetErrorInfo(nullptr), 0u);
  EXPECT_EQ(lCamera.LocalUpdate(false), 0u);
  EXPECT_TRUE(mPeer.GetReceived().empty());
}

}  // namespace
