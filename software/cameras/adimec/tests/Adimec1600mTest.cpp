// The 1600m against its camera model: the reading, exposure in µs with its 25 µs, the defect
// pixel table, the update command by command, round trips without drift and its element.
#include <unistd.h>

#include "AdimecTestSupport.h"
#include "TbAdimec1600m.h"
#include "TbAdimecMCamera.h"
#include "TbAdimecMPage.h"
#include "TbResultCodes.h"
#include "TbXMLDocument.h"

namespace {

using Commands = std::vector<std::string>;
using tbhardware::VidletAdimecCamera;
using tbhardware::VidletSerialFault;

// Here mCamera plays the device end of the serial line, and the camera objects under test reach it
// through mGrabber. Presets decide what a query returns, and the received commands show what an
// object sent.
class Adimec1600mTest : public AdimecCameraTest {
 protected:
  Adimec1600mTest() : AdimecCameraTest(VidletAdimecCamera::Kind::M1600) {}
};

TEST_F(Adimec1600mTest, ReadsTheCamera) {
  // The presets have to come before the construction, because the constructor does the reading; a
  // later preset would not reach this object.
  mCamera.Preset("IT", {100});
  mCamera.Preset("FP", {2500});
  mCamera.Preset("MO", {1});
  mCamera.Preset("DPE", {0});
  mCamera.Preset("FM", {8, 996, 1});
  TbAdimec1600m lCamera(&mGrabber, false);
  ASSERT_EQ(lCamera.GetErrorInfo(nullptr), 0u) << ErrorText(lCamera);
  // A Single form does not ask for the analog gain, so the list starts at "@GA?" instead of
  // "@AG?".
  EXPECT_EQ(TakeCommands(), (Commands{"@GA?", "@BL?", "@DPE?", "@EP?", "@FM?", "@MO?", "@FP?", "@IT?", "@MI?", "@OR?",
                                      "@ID?"}));
  ULONG lValue = 0;
  double lRate = 0.0;
  USHORT lShort = 0;
  bool lFlag = true;
  lCamera.GetExposureTime(lValue);
  EXPECT_EQ(lValue, 2025u);  // 100 x 20 + 25
  lCamera.GetFrameRate(lRate);
  // 2500 counts of 20 µs make a period of 50 ms, hence 20 frames per second.
  EXPECT_DOUBLE_EQ(lRate, 20.0);
  lCamera.GetSynchronizationMode(lValue);
  // The camera's mode number is not the synchronization mode itself: "@MO" 1 reads back as mode 2.
  EXPECT_EQ(lValue, 2u);
  lCamera.GetOffsetY(lShort);
  EXPECT_EQ(lShort, 8);
  lCamera.GetDefectPixelCorrection(lFlag);
  EXPECT_FALSE(lFlag);
  TbString lText;
  lCamera.GetCameraModel(lText);
  // The model text is the camera's own identification, so it can end in "/D" although this object
  // was built as the Single form.
  EXPECT_STREQ(lText.c_str_ascii(), "Adimec-1600m/D");
  // Any mode is taken: 9 is external sync.
  mCamera.Preset("MO", {9});
  TbAdimec1600m lOdd(&mGrabber, true);
  EXPECT_EQ(lOdd.GetErrorInfo(nullptr), 0u) << ErrorText(lOdd);
  EXPECT_EQ(TakeCommands().front(), "@AG?");
}

TEST_F(Adimec1600mTest, DefectPixels) {
  TbAdimec1600m lCamera(&mGrabber, false);
  mCamera.ClearReceived();
  ULONG lCount = 0;
  // Index 0 of the defect pixel table returns the number of entries. Asking twice shows that the
  // count is not cached: each call sends its own query.
  for (int lTime = 0; lTime < 2; ++lTime) {
    EXPECT_EQ(lCamera.GetParameter(TbString("defect_pixel_count"), lCount), 0u);
    EXPECT_EQ(lCount, 3u);
  }
  EXPECT_EQ(TakeCommands(), (Commands{"@DP?0", "@DP?0"}));
  ULONG lOther = 0;
  // Read as a number through the ULONG overload, the correction is answered from the object
  // without a query.
  EXPECT_EQ(lCamera.GetParameter(TbString("defect_pixel_correction"), lOther), 0u);
  EXPECT_TRUE(TakeCommands().empty());
  USHORT lX = 0;
  USHORT lY = 0;
  EXPECT_EQ(lCamera.GetDefectPixelCoord(3, lX, lY), 0u);
  EXPECT_EQ(lX, 120);
  EXPECT_EQ(lY, 45);
  EXPECT_EQ(TakeCommands(), Commands{"@DP?3"});
  // The table has three entries, so index 9 gets no valid reply. The outputs are written only on
  // success, which is why lX still holds the 120 of entry 3.
  EXPECT_EQ(lCamera.GetDefectPixelCoord(9, lX, lY), TB_RESULT_NETWORK_ERROR);
  EXPECT_EQ(lX, 120);
  EXPECT_EQ(ErrorText(lCamera), "GetDefectPixelCoord (@DP?9\r): Invalid response from camera");
  // By name the correction changes the member only; the camera hears it with the update.
  mCamera.ClearReceived();
  EXPECT_EQ(lCamera.SetParameter(TbString("defect_pixel_correction"), false), 0u);
  EXPECT_TRUE(mCamera.GetReceived().empty());
  ASSERT_EQ(lCamera.LocalUpdate(false), 0u) << ErrorText(lCamera);
  EXPECT_EQ(mCamera.Values("DPE"), std::vector<int>{0});
}

TEST_F(Adimec1600mTest, UpdateAndRoundTrips) {
  TbAdimec1600m lCamera(&mGrabber, false);
  ASSERT_EQ(lCamera.SetExposureTime(58000), 0u);
  // 1601 pixels lie above the wide threshold, so the update has to end with "@OS1".
  ASSERT_EQ(lCamera.SetSizeX(1601), 0u);
  mCamera.ClearReceived();
  ASSERT_EQ(lCamera.LocalUpdate(false), 0u) << ErrorText(lCamera);
  // The exposure count is truncated: (58000 - 25) / 20 = 2898.75 gives 2898. The last value of
  // "@FM" is the vertical binning less one, so 1 stands for a binning of 2.
  EXPECT_EQ(TakeCommands(), (Commands{"@GA1", "@BL20;20", "@DPE1", "@EP1", "@FM0;1200;1", "@IT2898", "@FP4000", "@MI0",
                                      "@MO0", "@OP4;0", "@OR8", "@OS1"}));
  TbAdimec1600m lDual(&mGrabber, true);
  ASSERT_EQ(lDual.SetExposureTime(58000), 0u);
  ASSERT_EQ(lDual.LocalUpdate(false), 0u);
  // With the Dual time base of 10 µs the same exposure gives (58000 - 25) / 10 = 5797.5, truncated
  // to 5797.
  EXPECT_EQ(mCamera.Values("IT"), std::vector<int>{5797});
  // The camera's counts read and written back stay, at periods where truncation would drift.
  for (const int lPeriod : {7, 3, 2500, 4000}) {
    mCamera.Preset("FP", {lPeriod});
    // Two counts read as 2 x 10 + 25 = 45 µs, and (45 - 25) / 10 gives 2 again, so truncation
    // loses nothing here.
    mCamera.Preset("IT", {2});
    for (int lRound = 0; lRound < 3; ++lRound) {
      // A new object each round forces the counts through a full read, conversion and write, so an
      // error of one count would add up over the rounds.
      TbAdimec1600m lAgain(&mGrabber, true);
      ASSERT_EQ(lAgain.GetErrorInfo(nullptr), 0u) << ErrorText(lAgain);
      ASSERT_EQ(lAgain.LocalUpdate(false), 0u);
      EXPECT_EQ(mCamera.Values("FP"), std::vector<int>{lPeriod}) << lPeriod << " round " << lRound;
      EXPECT_EQ(mCamera.Values("IT"), std::vector<int>{2});
    }
  }
  mCamera.AddFault(VidletSerialFault::On("@IT").Refuse());
  // lCamera still holds its own 58000 µs, whatever the Dual objects have sent since. The refused
  // command stops the update, and the error names LocalUpdate although UpdateToCamera was called.
  EXPECT_EQ(lCamera.UpdateToCamera(false), TB_RESULT_NETWORK_ERROR);
  EXPECT_EQ(ErrorText(lCamera), "LocalUpdate (@IT2898\r): Invalid response from camera");
}

TEST_F(Adimec1600mTest, ElementRoundTrips) {
  // The process id in the name keeps test processes running at the same time from sharing one
  // file.
  TbXMLDocument lDocument{TbString((::testing::TempDir() + "a1600m-" + std::to_string(getpid()) + ".xml").c_str())};
  ASSERT_EQ(lDocument.CreateDocument("Capture_Bench", 1, 0), 0u);
  TbAdimec1600m lFirst(&mGrabber, true);
  ASSERT_EQ(lFirst.SetOffsetY(64), 0u);
  ASSERT_EQ(lFirst.SetDefectPixelCorrection(false), 0u);
  ASSERT_EQ(lFirst.SetCC1Polarity(false), 0u);
  ASSERT_EQ(lFirst.SaveToXML(lDocument), 0u) << ErrorText(lFirst);
  // Saving again into the same document must work when the element is already there.
  ASSERT_EQ(lFirst.SaveToXML(lDocument), 0u) << ErrorText(lFirst);
  TbAdimec1600m lSecond(&mGrabber, true);
  mCamera.ClearReceived();
  ASSERT_EQ(lSecond.LoadFromXML(lDocument), 0u) << ErrorText(lSecond);
  // Loading only stores the values in the object; nothing goes to the camera until an update.
  EXPECT_TRUE(mCamera.GetReceived().empty());
  USHORT lOffset = 0;
  bool lFlag = true;
  lSecond.GetOffsetY(lOffset);
  EXPECT_EQ(lOffset, 64);
  lSecond.GetDefectPixelCorrection(lFlag);
  EXPECT_FALSE(lFlag);
  // Set back to true so that the false left by the previous getter cannot pass for the polarity.
  lFlag = true;
  lSecond.GetCC1Polarity(lFlag);
  EXPECT_FALSE(lFlag);
}

}  // namespace

namespace {

// The page: the defect pixel correction in place of the automatic maximum, exposure in µs, and
// after the apply the values the camera reports.
TEST_F(Adimec1600mTest, PageShowsAndApplies) {
  TbAdimec1600m lCamera(&mGrabber, false);
  ASSERT_EQ(lCamera.GetErrorInfo(nullptr), 0u) << ErrorText(lCamera);
  mDevice.SetConnected(false);
  using P = TbAdimecMPage;
  bool lScripted = false;
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    lScripted = true;
    EXPECT_EQ(aSheet.PageTitles(), (std::vector<std::string>{"Camera", "Adimec 1600m"}));
    ASSERT_TRUE(aSheet.SelectPage(1));
    TbDialogDriver lPage = aSheet.Page();
    EXPECT_FALSE(lPage.Has(P::IDC_AUTOMATIC_MAXIMUM));
    EXPECT_TRUE(lPage.IsChecked(P::IDC_DEFECT_PIXEL_CORRECTION));
    EXPECT_EQ(lPage.Text(P::IDC_EXPOSURE), std::to_string(1000 * 20 + 25));
    // An exposure of 34 µs is refused, so OK leaves the sheet open and the script can correct the
    // value on the same page.
    ASSERT_TRUE(lPage.Type(P::IDC_EXPOSURE, "34"));
    aSheet.Ok();
    EXPECT_FALSE(aSheet.HasEnded());
    TbDialogDriver lAgain = aSheet.Page();
    ASSERT_TRUE(lAgain.Type(P::IDC_EXPOSURE, "58000"));
    // The box was checked, so one click turns the correction off and the apply sends "@DPE" with
    // 0.
    ASSERT_TRUE(lAgain.Click(P::IDC_DEFECT_PIXEL_CORRECTION));
    aSheet.Ok();
    EXPECT_TRUE(aSheet.HasEnded()) << ErrorText(lCamera);
  });
  EXPECT_EQ(lCamera.ShowDialog(nullptr), 0u) << ErrorText(lCamera);
  // The expectations inside the script count only if the dialog really opened; without this check
  // a sheet that never appeared would pass them unnoticed.
  EXPECT_TRUE(lScripted);
  TbUi::TakePrompts();
  EXPECT_EQ(mCamera.Values("IT"), std::vector<int>{2898});
  EXPECT_EQ(mCamera.Values("DPE"), std::vector<int>{0});
}

// The 1600m's analog gain edit takes digits only, where the 1000m's takes a sign too; the spin
// still reaches a negative gain.
TEST_F(Adimec1600mTest, AnalogGainEditTakesDigitsOnly) {
  // The Dual form is needed here, since the analog gain entry is not enabled for a Single.
  TbAdimec1600m lCamera(&mGrabber, true);
  ASSERT_EQ(lCamera.GetErrorInfo(nullptr), 0u) << ErrorText(lCamera);
  mDevice.SetConnected(false);
  using P = TbAdimecMPage;
  bool lScripted = false;
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    lScripted = true;
    ASSERT_TRUE(aSheet.SelectPage(1));
    TbDialogDriver lPage = aSheet.Page();
    lPage.Type(P::IDC_ANALOG_GAIN, "-1a2");
    // The minus sign and the letter are dropped one by one while the digits around them stay, so
    // "-1a2" leaves "12" rather than an empty field.
    EXPECT_EQ(lPage.Text(P::IDC_ANALOG_GAIN), "12");
    lPage.Type(P::IDC_ANALOG_GAIN, "0");
    // The spin starts from the 0 just typed, and three steps down show "-3": the digit filter
    // applies to typing, not to text the spin sets.
    ASSERT_TRUE(lPage.Spin(P::IDC_ANALOG_GAIN_SPIN, -3));
    EXPECT_EQ(lPage.Text(P::IDC_ANALOG_GAIN), "-3");
    aSheet.Cancel();
  });
  lCamera.ShowDialog(nullptr);
  EXPECT_TRUE(lScripted);
  TbUi::TakePrompts();
}

}  // namespace
