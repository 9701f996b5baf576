// The Aviiva SC2 against its camera model: the report read by line-start keys whatever its
// order, the synchronisation with two inputs, the update command by command and back without
// drift, the XML element and the page.
#include <unistd.h>

#include "CameraTestSupport.h"
#include "TbAtmelAviivaSC2.h"
#include "TbAviivaSC2Page.h"
#include "TbPixelTypeID.h"
#include "TbResultCodes.h"
#include "TbXMLDocument.h"
#include "VidletAviivaSC2Camera.h"

namespace {

using Commands = std::vector<std::string>;
using tbhardware::VidletSerialFault;
using SC2 = TbAtmelAviivaSC2;
using ID = TbPixelTypeID;

// Checks the SC2 camera object against its serial model: construction reads the report into gains,
// offsets and modes, and an update sends them back as commands. The order of this list matters,
// since its nine keys fill gain channels 7 to 15, after the six gains in 1 to 6 and before the
// digital gain in 16. PresetAll gives the model known values and has to run before a camera is
// built. The later tests add an XML document and a scripted property sheet.
const std::vector<std::string> MATRIX = {"CRR", "CRG", "CRB", "CGR", "CGG", "CGB", "CBR", "CBG", "CBB"};

class AviivaSC2Test : public CameraModelTest<tbhardware::VidletAviivaSC2Camera> {
 protected:
  // Every setting at a value of its own, the matrix negative where it can be.
  void PresetAll() {
    // The values are chosen to be told apart after reading. H=5, S=2 and M=3 stand for the 40 MHz
    // clock, the RGB_10_LINE pixel type and synchronisation mode 2 with one input.
    const std::pair<const char*, long> lValues[] = {{"G", 300}, {"A", 11}, {"B", 12}, {"J", 21}, {"K", 22}, {"L", 23},
                                                    {"H", 5},   {"S", 2},  {"T", 1},  {"N", 1},  {"I", 4321}, {"M", 3},
                                                    {"O", 31},  {"P", 32}, {"Q", -33}, {"R", 99}};
    for (const auto& lValue : lValues) mCamera.Preset(lValue.first, lValue.second);
    // Gives CRR -100 and counts down to -108 for CBB, so each coefficient names its place in
    // MATRIX.
    for (size_t lAt = 0; lAt < MATRIX.size(); ++lAt) mCamera.Preset(MATRIX[lAt], -100 - static_cast<long>(lAt));
  }
  // -999 lies below the lowest coefficient, -512, so a GetGain that writes nothing cannot look
  // like a reading.
  static SHORT Gain(const SC2& aCamera, USHORT aChannel) {
    SHORT lValue = -999;
    aCamera.GetGain(aChannel, lValue);
    return lValue;
  }
  static SHORT Offset(const SC2& aCamera, USHORT aChannel) {
    SHORT lValue = -999;
    aCamera.GetOffset(aChannel, lValue);
    return lValue;
  }
};

// The gains "G=", "A=" and "B=" stand inside "CGG=", "CRB=" and "CBB=": a report with the matrix
// first must still give every gain its own value.
TEST_F(AviivaSC2Test, ReportReadWhateverItsOrder) {
  PresetAll();
  const std::vector<std::string> lOrders[] = {
      {"G", "A", "B", "J", "K", "L", "H", "S", "T", "CRR", "CRG", "CRB", "CGR", "CGG", "CGB", "CBR", "CBG", "CBB", "N", "I",
       "M", "O", "P", "Q", "R"},
      {"CRR", "CRG", "CRB", "CGR", "CGG", "CGB", "CBR", "CBG", "CBB", "R", "Q", "P", "O", "M", "I", "N", "T", "S", "H", "L",
       "K", "J", "B", "A", "G"}};
  for (const auto& lOrder : lOrders) {
    // In the second order "CGG=", "CRB=" and "CBB=" come before "G=", "A=" and "B=". A plain
    // search for "G=" would stop inside "CGG=" and give the main gain -104 instead of 300.
    mCamera.SetReportOrder(lOrder);
    SC2 lCamera(&mGrabber);
    ASSERT_EQ(lCamera.GetErrorInfo(nullptr), 0u) << ErrorText(lCamera);
    EXPECT_EQ(TakeCommands(), Commands{"!=3"});
    // The gains in channel order, from the keys G, A, B, J, K and L.
    const SHORT lGains[] = {300, 11, 12, 21, 22, 23};
    for (USHORT lChannel = 1; lChannel <= 6; ++lChannel) EXPECT_EQ(Gain(lCamera, lChannel), lGains[lChannel - 1]) << lChannel;
    for (USHORT lAt = 0; lAt < 9; ++lAt) EXPECT_EQ(Gain(lCamera, 7 + lAt), -100 - lAt) << MATRIX[lAt];
    EXPECT_EQ(Gain(lCamera, 16), 99);
    EXPECT_EQ(Offset(lCamera, 1), 31);
    EXPECT_EQ(Offset(lCamera, 2), 32);
    EXPECT_EQ(Offset(lCamera, 3), -33);
    SC2::ClockMode lClock{};
    lCamera.GetClockMode(lClock);
    EXPECT_EQ(lClock, SC2::INTERNAL_40_MHZ);
    LONGLONG lPixelType = 0;
    lCamera.GetPixelType(lPixelType);
    EXPECT_EQ(lPixelType, ID::RGB_10_LINE);
    SC2::ColourSpaceEnable lColour{};
    lCamera.GetColourSpaceCorrectionEnable(lColour);
    EXPECT_EQ(lColour, SC2::COLOUR_SPACE_ON);
    ULONG lValue = 0;
    lCamera.GetExposureTime(lValue);
    EXPECT_EQ(lValue, 4321u);
    lCamera.GetSynchronizationMode(lValue);
    EXPECT_EQ(lValue, 2u);
    EXPECT_FALSE(lCamera.HasTwoInputs());
  }
}

TEST_F(AviivaSC2Test, OddReports) {
  // Holds every key but "R=", which the rows add or leave out. H=9, S=7 and N=2 are numbers
  // without a row of their own; M=4 is a regular one and selects the two-input mode.
  const std::string lAll = "G=1\rA=2\rB=3\rJ=4\rK=5\rL=6\rH=9\rS=7\rT=1\rCRR=-7\rCRG=0\rCRB=0\rCGR=0\rCGG=0\rCGB=0\r"
                           "CBR=0\rCBG=0\rCBB=0\rN=2\rI=50\rM=4\rO=1\rP=2\rQ=3\r";
  const struct {
    const char* mName;
    std::string mReport;
    ULONG mResult;
    // -512 is what channel 16 holds when no digital gain was read.
    SHORT mDigitalGain;
  } lCases[] = {{"complete", lAll + "R=8\r>OK\r", TB_RESULT_OK, 8},
                {"no R=", lAll + ">OK\r", TB_RESULT_NETWORK_ERROR, -512},
                // "R=" inside "CRR=" is no digital gain.
                {"R= only inside CRR=", lAll + "XCRR=5\r>OK\r", TB_RESULT_NETWORK_ERROR, -512}};
  for (const auto& lCase : lCases) {
    // Clears the fault of the previous row, whose reply would otherwise still be set for "!=3".
    mCamera.ClearFaults();
    mCamera.AddFault(VidletSerialFault::On("!=3").ReplyWith(lCase.mReport));
    SC2 lCamera(&mGrabber);
    EXPECT_EQ(lCamera.GetErrorInfo(nullptr), lCase.mResult) << lCase.mName;
    if (lCase.mResult != TB_RESULT_OK) {
      EXPECT_EQ(ErrorText(lCamera), "Invalid response from camera");
    }
    // Everything before the missing key was taken.
    EXPECT_EQ(Gain(lCamera, 7), -7) << lCase.mName;
    EXPECT_EQ(Offset(lCamera, 3), 3) << lCase.mName;
    EXPECT_EQ(Gain(lCamera, 16), lCase.mDigitalGain) << lCase.mName;
    // Odd numbers take the default rows; "N=2" leaves the setting.
    SC2::ClockMode lClock{};
    lCamera.GetClockMode(lClock);
    EXPECT_EQ(lClock, SC2::EXTERNAL_DOUBLE_RATE);
    LONGLONG lPixelType = 0;
    lCamera.GetPixelType(lPixelType);
    EXPECT_EQ(lPixelType, ID::RGB_24_PACKED);
    SC2::ColourSpaceEnable lColour{};
    lCamera.GetColourSpaceCorrectionEnable(lColour);
    EXPECT_EQ(lColour, SC2::COLOUR_SPACE_OFF);
    SC2::SynchronizationMode lMode{};
    lCamera.GetSynchronizationMode(lMode);
    EXPECT_EQ(lMode, SC2::EX_SYNC_LEVEL_CONTROLLED_TWO_INPUTS);
  }
}

TEST_F(AviivaSC2Test, SynchronizationWithTwoInputs) {
  SC2 lCamera(&mGrabber);
  // The object keeps this mode in two parts: the base class holds the standard mode 2 and
  // HasTwoInputs tells it from the one-input form. The getter of the derived class puts them
  // together again.
  ASSERT_EQ(lCamera.SetSynchronizationMode(SC2::EX_SYNC_LEVEL_CONTROLLED_TWO_INPUTS), 0u);
  ULONG lStandard = 0;
  // The qualified call reads the base's part alone, which must be 2 and not the camera's own 5.
  lCamera.TbCameraInterface::GetSynchronizationMode(lStandard);
  EXPECT_EQ(lStandard, 2u);
  EXPECT_TRUE(lCamera.HasTwoInputs());
  // A mode the camera refuses changes neither the mode nor the inputs.
  EXPECT_EQ(lCamera.SetSynchronizationMode(static_cast<SC2::SynchronizationMode>(1)), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_TRUE(lCamera.HasTwoInputs());
  SC2::SynchronizationMode lMode{};
  lCamera.GetSynchronizationMode(lMode);
  EXPECT_EQ(lMode, SC2::EX_SYNC_LEVEL_CONTROLLED_TWO_INPUTS);
  mCamera.ClearReceived();
  ASSERT_EQ(lCamera.LocalUpdate(false), 0u) << ErrorText(lCamera);
  // Mode 2 alone would be sent as M=3; the second input makes it M=4.
  EXPECT_EQ(mCamera.Value("M"), 4);
  ASSERT_EQ(lCamera.SetSynchronizationMode(static_cast<SC2::SynchronizationMode>(3)), 0u);
  // Setting any other valid mode must also clear the inputs, or mode 3 would keep a leftover of
  // the old one.
  EXPECT_FALSE(lCamera.HasTwoInputs());
  // Reports 0 and 7 fall back to mode 0, which is written as 1, so the way back is checked for 1
  // to 4 only.
  const struct {
    long mReport;
    ULONG mMode;
  } lCases[] = {{1, 0}, {2, 3}, {3, 2}, {4, 5}, {0, 0}, {7, 0}};
  for (const auto& lCase : lCases) {
    EXPECT_EQ(SC2::SynchronizationOfReport(lCase.mReport), lCase.mMode) << lCase.mReport;
    if (lCase.mReport >= 1 && lCase.mReport <= 4) {
      EXPECT_EQ(SC2::ReportOfSynchronization(lCase.mMode), lCase.mReport);
    }
  }
}

TEST_F(AviivaSC2Test, OutputFormats) {
  // Several pixel types share one format: 0x20008, 0x120008 and 0x420008 all give 2. Types without
  // a format of their own, such as 0x10001, give 0.
  const struct {
    LONGLONG mPixelType;
    int mFormat;
  } lCases[] = {{ID::RGB_24_PACKED, 0}, {0x2000A, 1},  {0x42000A, 1}, {0x12000A, 0}, {0x20008, 2}, {0x120008, 2},
                {0x420008, 2},          {0x2000C, 3},  {0x12000C, 3}, {0x42000C, 3}, {0x10001, 0}, {0x20002, 0}};
  for (const auto& lCase : lCases) EXPECT_EQ(SC2::OutputFormatOf(lCase.mPixelType), lCase.mFormat) << std::hex << lCase.mPixelType;
  // Whatever type a report number selects, writing it must give the same number, or an update
  // would change the camera's format.
  for (long lFormat = 0; lFormat <= 3; ++lFormat) EXPECT_EQ(SC2::OutputFormatOf(SC2::PixelTypeOfReport(lFormat)), lFormat);
}

TEST_F(AviivaSC2Test, UpdateSendsEverySettingAndRoundTrips) {
  PresetAll();
  const std::string lBefore = mCamera.Report();
  SC2 lCamera(&mGrabber);
  ASSERT_EQ(lCamera.GetErrorInfo(nullptr), 0u) << ErrorText(lCamera);
  mCamera.ClearReceived();
  // The second round sends what the object holds after the first, so a value altered by sending
  // would show in the second half of the list.
  for (int lRound = 0; lRound < 2; ++lRound) ASSERT_EQ(lCamera.UpdateToCamera(false), 0u) << ErrorText(lCamera);
  // All 25 commands in their order: nine settings, the nine matrix coefficients, then seven more.
  // Unlike the M2's update, no "E=1" stands around them.
  const Commands lExpected = {"G=300",  "A=11",   "B=12",   "J=21",   "K=22",   "L=23",   "H=5",    "S=2",    "T=1",
                              "CRR=-100", "CRG=-101", "CRB=-102", "CGR=-103", "CGG=-104", "CGB=-105", "CBR=-106",
                              "CBG=-107", "CBB=-108", "N=1", "I=4321", "M=3", "O=31", "P=32", "Q=-33", "R=99"};
  Commands lTwice = lExpected;
  lTwice.insert(lTwice.end(), lExpected.begin(), lExpected.end());
  EXPECT_EQ(TakeCommands(), lTwice);
  EXPECT_EQ(mCamera.Report(), lBefore);
  mCamera.AddFault(VidletSerialFault::On("CGG=").Refuse());
  EXPECT_EQ(lCamera.UpdateToCamera(false), TB_RESULT_NETWORK_ERROR);
  EXPECT_EQ(ErrorText(lCamera), "Could not send settings to camera");
  // The refused command is the last one sent; the coefficients and settings after it are not
  // tried.
  EXPECT_EQ(TakeCommands().back(), "CGG=-104");
  mDevice.SetMulticastSlave(true);
  // The list was emptied by TakeCommands, so what the model holds now would come from the slave,
  // which neither asks for the report nor sends an update.
  SC2 lSlave(&mGrabber);
  EXPECT_EQ(lSlave.LocalUpdate(false), 0u);
  EXPECT_TRUE(mCamera.GetReceived().empty());
}

class AviivaSC2SettingsTest : public AviivaSC2Test {
 protected:
  void SetUp() override { ASSERT_EQ(mDocument.CreateDocument("Capture_Bench", 1, 0), 0u); }
  TbXMLDocument mDocument{TbString((::testing::TempDir() + "sc2-" + std::to_string(getpid()) + ".xml").c_str())};
};

TEST_F(AviivaSC2SettingsTest, ElementRoundTrips) {
  SC2 lFirst(&mGrabber);
  ASSERT_EQ(lFirst.SetClockMode(SC2::INTERNAL_60_MHZ), 0u);
  ASSERT_EQ(lFirst.SetColourSpaceCorrectionEnable(SC2::COLOUR_SPACE_ON), 0u);
  ASSERT_EQ(lFirst.SetSynchronizationMode(SC2::EX_SYNC_LEVEL_CONTROLLED_TWO_INPUTS), 0u);
  ASSERT_EQ(lFirst.SaveToXML(mDocument), 0u) << ErrorText(lFirst);
  // The second save must replace the element and not add another: further down one deletion is
  // enough for the load to find no settings.
  ASSERT_EQ(lFirst.SaveToXML(mDocument), 0u) << ErrorText(lFirst);
  SC2 lSecond(&mGrabber);
  mCamera.ClearReceived();
  ASSERT_EQ(lSecond.LoadFromXML(mDocument), 0u) << ErrorText(lSecond);
  EXPECT_TRUE(mCamera.GetReceived().empty());
  SC2::ClockMode lClock{};
  lSecond.GetClockMode(lClock);
  EXPECT_EQ(lClock, SC2::INTERNAL_60_MHZ);
  EXPECT_TRUE(lSecond.HasTwoInputs());
  // The second byte is a guard. The parameter is one byte wide, and a getter that wrote more would
  // overwrite 0xEE.
  UCHAR lBytes[2] = {0xEE, 0xEE};
  EXPECT_EQ(lSecond.GetParameter(TbString("colour_space_enable"), lBytes[0]), 0u);
  EXPECT_EQ(lBytes[0], 1);
  EXPECT_EQ(lBytes[1], 0xEE);
  // A colour-space value of 2 ends the load with 18 before "two_inputs" is read.
  ASSERT_EQ(mDocument.GotoElement("camera"), 0u);
  ASSERT_EQ(mDocument.GotoElement("atmel_aviiva_sc2"), 0u);
  ASSERT_EQ(mDocument.GotoElement("colour_space_enable"), 0u);
  ASSERT_EQ(mDocument.DeleteElement(), 0u);
  ASSERT_EQ(mDocument.CreateElement(TbString("colour_space_enable"), 2), 0u);
  mDocument.GotoParentElement();
  mDocument.GotoParentElement();
  SC2 lThird(&mGrabber);
  EXPECT_EQ(lThird.LoadFromXML(mDocument), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_FALSE(lThird.HasTwoInputs());
  ASSERT_EQ(mDocument.GotoElement("camera"), 0u);
  ASSERT_EQ(mDocument.GotoElement("atmel_aviiva_sc2"), 0u);
  // Removes the whole element this time, which changes the result from an invalid argument to a
  // corrupted file.
  ASSERT_EQ(mDocument.DeleteElement(), 0u);
  mDocument.GotoParentElement();
  EXPECT_EQ(lThird.LoadFromXML(mDocument), TB_RESULT_CORRUPTED_FILE);
  EXPECT_EQ(ErrorText(lThird), "No settings for Atmel Aviiva SC2 in XML");
}

TEST_F(AviivaSC2SettingsTest, PageShowsAndApplies) {
  PresetAll();
  SC2 lCamera(&mGrabber);
  ASSERT_EQ(lCamera.GetErrorInfo(nullptr), 0u) << ErrorText(lCamera);
  mCamera.ClearReceived();
  using P = TbAviivaSC2Page;
  // Set inside the script, so that a dialog that never ran it cannot pass with its checks skipped.
  bool lScripted = false;
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    lScripted = true;
    EXPECT_EQ(aSheet.PageTitles(), (std::vector<std::string>{"Camera", "Atmel Aviiva SC2"}));
    ASSERT_TRUE(aSheet.SelectPage(1));
    TbDialogDriver lPage = aSheet.Page();
    // Entry 2 of the control modes 0, 3, 2, 5 is synchronisation mode 2, which the preset M=3
    // stands for.
    EXPECT_EQ(lPage.Selection(P::IDC_CONTROL_MODE), 2);
    EXPECT_EQ(lPage.Text(P::IDC_EXPOSURE), "4321");
    EXPECT_EQ(lPage.Selection(P::IDC_CLOCK_MODE), 5);
    EXPECT_EQ(lPage.Text(P::IDC_GAIN_MAIN), "300");
    EXPECT_EQ(lPage.Text(P::IDC_GAIN_BLUE), "23");
    EXPECT_EQ(lPage.Text(P::IDC_MATRIX_RED + 2), "-102");
    // The control numbers of the blue row come before those of the green row, while the values run
    // red, green, blue. These two lines check that CGR, -103, lands in the green row and CBB,
    // -108, in the blue one.
    EXPECT_EQ(lPage.Text(P::IDC_MATRIX_GREEN), "-103");
    EXPECT_EQ(lPage.Text(P::IDC_MATRIX_BLUE + 2), "-108");
    EXPECT_EQ(lPage.Text(P::IDC_DIGITAL_OFFSET), "-33");
    EXPECT_TRUE(lPage.IsChecked(P::IDC_COLOUR_SPACE));
    // The third red coefficient takes the range of the other eight.
    ASSERT_TRUE(lPage.Type(P::IDC_MATRIX_RED + 2, "512"));
    aSheet.Ok();
    // 512 is one above the range, so Ok must leave the sheet open for another try.
    EXPECT_FALSE(aSheet.HasEnded());
    TbDialogDriver lAgain = aSheet.Page();
    ASSERT_TRUE(lAgain.Type(P::IDC_MATRIX_RED + 2, "-512"));
    // Entry 3 is mode 5, the two-input form, which reaches the camera as M=4.
    ASSERT_TRUE(lAgain.Select(P::IDC_CONTROL_MODE, 3));
    ASSERT_TRUE(lAgain.Type(P::IDC_GAIN_EVEN, "40"));
    // The box was ticked by N=1, so one click clears it and N=0 is expected.
    ASSERT_TRUE(lAgain.Click(P::IDC_COLOUR_SPACE));
    aSheet.Ok();
    EXPECT_TRUE(aSheet.HasEnded()) << ErrorText(lCamera);
  });
  EXPECT_EQ(lCamera.ShowDialog(nullptr), 0u) << ErrorText(lCamera);
  EXPECT_TRUE(lScripted);
  std::vector<std::string> lMessages;
  for (const TbPrompt& lPrompt : TbUi::TakePrompts()) {
    if (lPrompt.mKind == TbPromptKind::MessageBox) lMessages.push_back(lPrompt.mText);
  }
  // Just one message: the first Ok raised it, and the second, with -512 at the very edge of the
  // range, raised none.
  EXPECT_EQ(lMessages, std::vector<std::string>{"Please enter an integer between -512 and 511."});
  // Read from the model and not from the object, so these values prove that closing the sheet with
  // Ok also sent the settings.
  EXPECT_EQ(mCamera.Value("CRB"), -512);
  EXPECT_EQ(mCamera.Value("M"), 4);
  EXPECT_EQ(mCamera.Value("A"), 40);
  EXPECT_EQ(mCamera.Value("N"), 0);
  EXPECT_TRUE(lCamera.HasTwoInputs());
}

}  // namespace
