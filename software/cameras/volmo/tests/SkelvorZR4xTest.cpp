// The Skelvor ZR 4x against its camera model: pixel types by grabber, the dump's read-back,
// the update's commands, the element and the page.
#include <unistd.h>

#include "TbGrabberMedium.h"
#include "TbParameterAccess.h"
#include "TbVolmoSkelvorZR4XPage.h"
#include "TbVolmoSkelvorZR4x.h"
#include "TbXMLDocument.h"
#include "VidletVolmoSkelvorZR4xModel.h"
#include "VolmoTestSupport.h"

namespace {

using tbhardware::VidletSerialFault;
using Z = TbVolmoSkelvorZR4x;
using P = TbVolmoSkelvorZR4XPage;

// Tests preset values in the camera model first and build the camera object after that, because
// the constructor is what reads them back.
class SkelvorZR4xTest : public CameraModelTest<tbhardware::VidletVolmoSkelvorZR4xModel> {
 protected:
  // Channels 1 to 4 are the analog gains in tenths of a dB ("sg" by tap), 5 to 8 the digital ones
  // ("ssg"), so channel 6 is "ssg" of tap 2. The status is dropped and the value starts at 0, so a
  // test that expects 0 here would not notice a failed call.
  SHORT Gain(const Z& aCamera, USHORT aChannel) {
    SHORT lValue = 0;
    aCamera.GetGain(aChannel, lValue);
    return lValue;
  }
  // Numbered like the gains: 1 to 4 are the analog offsets ("sao"), 5 to 8 the digital ones
  // ("sdo"), so channel 8 is "sdo" of tap 4.
  SHORT Offset(const Z& aCamera, USHORT aChannel) {
    SHORT lValue = 0;
    aCamera.GetOffset(aChannel, lValue);
    return lValue;
  }
};

// A grabber without the four-tap port.
class TbTwoTapGrabber : public TbGrabber {
 public:
  // Removal goes by name, so number 41 is first turned into its name, which works only once the
  // base has been built with the parameter in place.
  explicit TbTwoTapGrabber(TbDevice& aDevice) : TbGrabber(aDevice, false, 0) { RemoveParameter(GetParameterName(41)); }
};

// The grabber decides the pixel types and taps: the plain grabber has the four-tap port, one
// without it gets two taps, the medium-mode grabber 10 bits on four taps.
TEST_F(SkelvorZR4xTest, PixelTypesByGrabber) {
  {
    Z lCamera(&mGrabber);
    EXPECT_EQ(lCamera.GetErrorInfo(nullptr), 0u) << ErrorText(lCamera);
    // A pixel type is held together with its tap count, so the same type can be present on four
    // taps and absent on two.
    EXPECT_TRUE(lCamera.GetLimits().HasPixelType(0x1010001, 4));
    EXPECT_TRUE(lCamera.GetLimits().HasPixelType(0x1010002, 4));
    EXPECT_FALSE(lCamera.GetLimits().HasPixelType(0x1010001, 2));
    UCHAR lTaps = 0;
    lCamera.GetTapQuantity(lTaps);
    EXPECT_EQ(lTaps, 4);
    // No update has been called, so the grabber has to hold these values as soon as the
    // constructor returns.
    EXPECT_EQ(TbGetParameterValue(mGrabber, 41), 2048);
    EXPECT_EQ(TbGetParameterValue(mGrabber, 42), -1);
    EXPECT_EQ(TbGetParameterValue(mGrabber, 39), 4);
    EXPECT_EQ(TbGetParameterValue(mGrabber, 40), 1);
    EXPECT_EQ(TbGetParameterValue(mGrabber, 38), 1);
    // The plain grabber has no parameters 144 to 147: they are written only where they exist.
    EXPECT_FALSE(mGrabber.HasParameter(ULONG{144}));
  }
  {
    TbTwoTapGrabber lTwoTaps(mDevice);
    ASSERT_FALSE(lTwoTaps.HasParameter(ULONG{41}));
    // Declared after its grabber, so it is destroyed first and the pointer it was given stays
    // valid for its whole life.
    Z lCamera(&lTwoTaps);
    EXPECT_TRUE(lCamera.GetLimits().HasPixelType(0x1010001, 2));
    EXPECT_TRUE(lCamera.GetLimits().HasPixelType(0x1010002, 2));
    EXPECT_FALSE(lCamera.GetLimits().HasPixelType(0x1010001, 4));
    UCHAR lTaps = 0;
    lCamera.GetTapQuantity(lTaps);
    EXPECT_EQ(lTaps, 2);
  }
  TbGrabberMedium lMedium;
  // Set before the camera is built, since the pixel types are checked straight after construction.
  lMedium.SetParameter(ULONG{23}, LONGLONG{0}, false);
  Z lCamera(&lMedium);
  EXPECT_TRUE(lCamera.GetLimits().HasPixelType(0x1010002, 4));
  EXPECT_FALSE(lCamera.GetLimits().HasPixelType(0x1010001, 4));
  EXPECT_EQ(TbGetParameterValue(lMedium, 514), 4);
  LONGLONG lPixelType = 0;
  lCamera.GetPixelType(lPixelType);
  // The limits are asked for 0x1010002, while the current type reads 0x10002. The two forms differ
  // in the high bits and can't be compared directly.
  EXPECT_EQ(lPixelType, 0x10002);
}

// The dump taken over: gains to the nearest tenth (0.7 dB is 7), TDI stages, binning, video.
TEST_F(SkelvorZR4xTest, ConstructorReadsTheDump) {
  mCamera.Preset("sdm", 1);
  mCamera.Preset("ssf", 12000);
  mCamera.Preset("sbh", 2);
  mCamera.Preset("stg", 32);
  mCamera.Preset("sg", 0.7, 1);
  // -1.25 dB is 12.5 tenths, halfway between two steps; the expected result is -12, not -13.
  mCamera.Preset("sg", -1.25, 4);
  mCamera.Preset("ssg", 300, 2);
  mCamera.Preset("sao", 700, 3);
  mCamera.Preset("sdo", 9, 4);
  mCamera.Preset("svm", 1);
  Z lCamera(&mGrabber);
  EXPECT_EQ(lCamera.GetErrorInfo(nullptr), 0u) << ErrorText(lCamera);
  // An empty command goes out ahead of "gcp", and that single dump has to supply every value
  // checked below.
  EXPECT_EQ(TakeCommands(), (std::vector<std::string>{"", "gcp"}));
  EXPECT_EQ(Gain(lCamera, 1), 7);
  EXPECT_EQ(Gain(lCamera, 4), -12);
  EXPECT_EQ(Gain(lCamera, 6), 300);
  EXPECT_EQ(Offset(lCamera, 3), 700);
  EXPECT_EQ(Offset(lCamera, 8), 9);
  UCHAR lStages = 0;
  // The name "tdi_stages" and GetTDIStages reach the same value; other tests use the getter.
  lCamera.GetParameter(TbString("tdi_stages"), lStages);
  EXPECT_EQ(lStages, 32);
  USHORT lBinning = 0;
  lCamera.GetBinningX(lBinning);
  EXPECT_EQ(lBinning, 2);
  double lRate = 0.0;
  lCamera.GetFrameRate(lRate);
  // The line rate set with "ssf" is what the camera object reports as its frame rate.
  EXPECT_EQ(lRate, 12000.0);
  USHORT lPattern = 0;
  lCamera.GetTestPattern(lPattern);
  EXPECT_EQ(lPattern, 1);
  LONGLONG lPixelType = 0;
  lCamera.GetPixelType(lPixelType);
  EXPECT_EQ(lPixelType, 0x10002);
}

TEST_F(SkelvorZR4xTest, ConstructorCopesWithOddDumps) {
  // The lines shared by most cases. Data mode, exposure mode, line rate and video mode are left
  // out so that each case can put its own around them.
  const std::string lRest = "Binning Factor(H,V): 1       1\r\nStage Selection: 48\r\n"
                            "Analog Gain (dB): 1.0    1.0    1.0    1.0\r\nSystem Gain: 1       2       3       4\r\n"
                            "Analog Offset: 1     2     3     4\r\nDigital Offset: 5       6       7       8\r\n";
  struct Case {
    std::string mDump;
    ULONG mError;
    ULONG mMode;
    double mRate;
    UCHAR mStages;
    USHORT mPattern;
  };
  // The values left at their defaults show where the reading stopped. In the last case the shared
  // lines say 48 stages, yet 64 is expected, so a missing line rate ends the reading before the
  // stages are taken. In the third, exposure mode 3 is already taken when the stages fail. The
  // first two differ in the case of "Test Pattern": only the lower-case form gives pattern 1.
  const Case lCases[] = {
      // External sync: no line rate is looked for.
      {"Data Mode: 2\r\nExposure Mode: 3\r\n" + lRest + "Video Mode: Test Pattern\r\nOK>", 0, 3, 8000.0, 48, 0},
      {"Data Mode: 3\r\nExposure Mode: 5\r\nSYNC Frequency: 2000\r\n" + lRest + "Video Mode: test pattern\r\nOK>", 0, 0,
       2000.0, 48, 1},
      // Twenty stages are refused: 18, and the stage count stays.
      {"Data Mode: 2\r\nExposure Mode: 3\r\nBinning Factor(H,V): 1       1\r\nStage Selection: 20\r\nOK>",
       TB_RESULT_INVALID_ARGUMENT, 3, 8000.0, 64, 0},
      // Free-running without a line rate: 19.
      {"Data Mode: 2\r\nExposure Mode: 7\r\n" + lRest + "OK>", TB_RESULT_NETWORK_ERROR, 0, 8000.0, 64, 0},
  };
  for (const Case& lCase : lCases) {
    // Without this the previous case's dump would still be set up as an answer to "gcp".
    mCamera.ClearFaults();
    mCamera.AddFault(VidletSerialFault::On("gcp").ReplyWith(lCase.mDump));
    Z lCamera(&mGrabber);
    EXPECT_EQ(lCamera.GetErrorInfo(nullptr), lCase.mError) << lCase.mDump;
    // No case expects 9, so a getter that leaves the variable untouched fails the check instead of
    // passing as mode 0. The pattern below starts at 9 for the same reason.
    ULONG lMode = 9;
    lCamera.GetSynchronizationMode(lMode);
    EXPECT_EQ(lMode, lCase.mMode) << lCase.mDump;
    double lRate = 0.0;
    lCamera.GetFrameRate(lRate);
    EXPECT_EQ(lRate, lCase.mRate) << lCase.mDump;
    UCHAR lStages = 0;
    lCamera.GetTDIStages(lStages);
    EXPECT_EQ(lStages, lCase.mStages) << lCase.mDump;
    USHORT lPattern = 9;
    lCamera.GetTestPattern(lPattern);
    EXPECT_EQ(lPattern, lCase.mPattern) << lCase.mDump;
  }
  // Packed wins over normalized.
  mCamera.ClearFaults();
  mCamera.Preset("sdm", 3);
  // Both parameters are on at once, and before construction, because the precedence shows only
  // when the two compete.
  ASSERT_EQ(mGrabber.SetParameter(ULONG{15}, true, false), 0u);
  ASSERT_EQ(mGrabber.SetParameter(ULONG{16}, true, false), 0u);
  Z lPacked(&mGrabber);
  LONGLONG lPixelType = 0;
  lPacked.GetPixelType(lPixelType);
  EXPECT_EQ(lPixelType, 0x410002);
}

// The update's commands; a refusal does not stop it.
TEST_F(SkelvorZR4xTest, UpdateSendsEveryCommandAndGoesOnAfterARefusal) {
  Z lCamera(&mGrabber);
  // Gains are set in tenths of a dB and sent in dB: 15 goes out as "sg 1 1.500000".
  ASSERT_EQ(lCamera.SetGain(1, 15), 0u);
  ASSERT_EQ(lCamera.SetGain(5, 100), 0u);
  ASSERT_EQ(lCamera.SetOffset(4, 1000), 0u);
  ASSERT_EQ(lCamera.SetTDIStages(24), 0u);
  // The refused 20 must leave the earlier 24 in place, which "stg 24" in the list below confirms.
  EXPECT_EQ(lCamera.SetTDIStages(20), TB_RESULT_INVALID_ARGUMENT);
  mCamera.AddFault(VidletSerialFault::On("sbh").Refuse());
  // Drops what the constructor sent, so that the list compared below starts with the update.
  TakeCommands();
  ASSERT_EQ(lCamera.LocalUpdate(false), 0u) << ErrorText(lCamera);
  // The order is part of the check: the general settings first, then "ssg", "sg", "sdo" and "sao"
  // for each tap, and the video mode last. Channel 5 appears as "ssg 1 100" and offset 4 as "sao 4
  // 1000"; the taps not touched keep 256, 0 dB, 0 and 100. "sbv 1" directly after the refused "sbh
  // 1" shows that the update carried on.
  const std::vector<std::string> lExpected = {
      "sdm 2",       "stg 24",      "sbh 1",       "sbv 1",       "sem 7",       "ssf 8000",
      "ssg 1 100",   "sg 1 1.500000", "sdo 1 0",   "sao 1 100",   "ssg 2 256",   "sg 2 0.000000",
      "sdo 2 0",     "sao 2 100",   "ssg 3 256",   "sg 3 0.000000", "sdo 3 0",   "sao 3 100",
      "ssg 4 256",   "sg 4 0.000000", "sdo 4 0",   "sao 4 1000",  "svm 0"};
  EXPECT_EQ(TakeCommands(), lExpected);
  EXPECT_EQ(mCamera.Value("stg"), 24.0);
  EXPECT_EQ(mCamera.Value("sao", 4), 1000.0);
  // External sync: no line rate; 10 bits on four taps is data mode 1 and the grabber's 16-bit path.
  ASSERT_EQ(lCamera.SetSynchronizationMode(3), 0u);
  ASSERT_EQ(lCamera.SetPixelType(0x10002), 0u);
  ASSERT_EQ(lCamera.LocalUpdate(false), 0u);
  const std::vector<std::string> lCommands = TakeCommands();
  EXPECT_EQ(lCommands[0], "sdm 1");
  EXPECT_EQ(lCommands[4], "sem 3");
  // In free-run this position held "ssf 8000"; with the line rate left out, the first gain moves
  // up to it.
  EXPECT_EQ(lCommands[5], "ssg 1 100");
  EXPECT_EQ(TbGetParameterValue(mGrabber, 38), 0);
  // Silence ends it with 30.
  mCamera.AddFault(VidletSerialFault::On("stg").NoAnswer());
  // Silence is treated differently from a refusal: "stg" is the second command, and nothing may
  // follow it.
  EXPECT_EQ(lCamera.LocalUpdate(false), TB_RESULT_TIMEOUT);
  EXPECT_EQ(TakeCommands().back(), "stg 24");
}

TEST_F(SkelvorZR4xTest, MulticastSlaveIsSilent) {
  // Has to come before the construction, as the constructor would otherwise already send to the
  // camera.
  mDevice.SetMulticastSlave(true);
  Z lCamera(&mGrabber);
  EXPECT_EQ(lCamera.GetErrorInfo(nullptr), 0u);
  TbString lText;
  float lTemperature = 0.0f;
  EXPECT_EQ(lCamera.GetCameraModel(lText), TB_RESULT_NOT_SUPPORTED);
  EXPECT_EQ(lCamera.GetSerialNumber(lText), TB_RESULT_NOT_SUPPORTED);
  EXPECT_EQ(lCamera.GetTemperature(lTemperature), TB_RESULT_NOT_SUPPORTED);
  EXPECT_EQ(lCamera.ResetCamera(), TB_RESULT_NOT_SUPPORTED);
  // The update reports success without sending, whereas the queries and the reset above report
  // that they are not supported.
  EXPECT_EQ(lCamera.LocalUpdate(false), 0u);
  // Checked last, so it covers the constructor and all the calls above.
  EXPECT_TRUE(mCamera.GetReceived().empty());
}

TEST_F(SkelvorZR4xTest, QueriesAndReset) {
  Z lCamera(&mGrabber);
  TbString lText;
  ASSERT_EQ(lCamera.GetCameraModel(lText), 0u);
  EXPECT_EQ(std::string(lText.c_str_ascii()), "Skelvor ZR 4x");
  float lTemperature = 0.0f;
  ASSERT_EQ(lCamera.GetParameter(TbString("temperature"), lTemperature), 0u);
  EXPECT_FLOAT_EQ(lTemperature, 38.5f);
  mCamera.ClearReceived();
  ASSERT_EQ(lCamera.ResetCamera(), 0u);
  // Gives the bytes time to reach the model before they are compared.
  tbplatform::Clock::SleepFor(50 * tbplatform::kMillisecond);
  EXPECT_EQ(mCamera.GetReceived(), (std::vector<UCHAR>{'r', 'c', '\r'}));
}

class SkelvorZR4xElementTest : public SkelvorZR4xTest {
 protected:
  // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without its
  // document.
  void SetUp() override { ASSERT_EQ(mDocument.CreateDocument("Capture_Bench", 1, 0), 0u); }
  // The process id keeps test runs going on at the same time from writing to the same file.
  TbXMLDocument mDocument{TbString((::testing::TempDir() + "zr4x-" + std::to_string(getpid()) + ".xml").c_str())};
};

TEST_F(SkelvorZR4xElementTest, TDIStagesRoundTrip) {
  Z lFirst(&mGrabber);
  ASSERT_EQ(lFirst.SetParameter(TB_CAMERA_MODEL, TbString("Volmo Skelvor ZR 4x"), false), 0u);
  ASSERT_EQ(lFirst.SetParameter(TbString("tdi_stages"), UCHAR{16}), 0u);
  ASSERT_EQ(lFirst.SaveToXML(mDocument), 0u) << ErrorText(lFirst);
  // A second object does the loading, so the 16 has to come from the document and not from what
  // the first one still holds.
  Z lSecond(&mGrabber);
  ASSERT_EQ(lSecond.SetParameter(TB_CAMERA_MODEL, TbString("Volmo Skelvor ZR 4x"), false), 0u);
  ASSERT_EQ(lSecond.LoadFromXML(mDocument), 0u) << ErrorText(lSecond);
  UCHAR lStages = 0;
  lSecond.GetTDIStages(lStages);
  EXPECT_EQ(lStages, 16);
  ASSERT_EQ(mDocument.GotoElement("camera"), 0u);
  ASSERT_EQ(mDocument.GotoElement("volmo_skelvor_zr_4x"), 0u);
  ASSERT_EQ(mDocument.DeleteElement(), 0u);
  // The steps above moved the document's position downwards; it is taken back up before the load
  // is tried again.
  mDocument.GotoParentElement();
  EXPECT_NE(lSecond.LoadFromXML(mDocument), 0u);
  EXPECT_EQ(ErrorText(lSecond), "Inexistent camera tag");
}

// The page shows the camera, checks its ranges, and applies: gains to the nearest tenth.
TEST_F(SkelvorZR4xTest, PageShowsChecksAndApplies) {
  // 48 stages must show up as list item 3, and the gain of tap 2 in the field with index 1, as the
  // fields count from 0.
  mCamera.Preset("stg", 48);
  mCamera.Preset("sg", 1.5, 2);
  Z lCamera(&mGrabber);
  // SetTDIStages refuses 20, but the item lookup still gives an entry for it.
  EXPECT_EQ(Z::TDIItemOf(20), 4);
  // The script is registered here and runs while ShowDialog has the sheet open. A failed ASSERT
  // inside returns from the lambda only, so the checks after ShowDialog still run.
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    EXPECT_EQ(aSheet.PageTitles(), (std::vector<std::string>{"Camera", "Volmo Skelvor ZR 4x"}));
    ASSERT_TRUE(aSheet.SelectPage(1));
    TbDialogDriver lPage = aSheet.Page();
    EXPECT_EQ(lPage.Selection(P::IDC_TDI_STAGES), 3);
    EXPECT_EQ(lPage.Text(P::IDC_LINE_RATE), "8000");
    // Compared as a number, so the way the field formats its decimals doesn't matter.
    EXPECT_EQ(std::stod(lPage.Text(P::sAnalogGainIds[1])), 1.5);
    EXPECT_TRUE(lPage.IsEnabled(P::IDC_LINE_RATE));
    ASSERT_TRUE(lPage.Select(P::IDC_CONTROL_MODE, 1));
    EXPECT_FALSE(lPage.IsEnabled(P::IDC_LINE_RATE));
    // Back to the first mode, because the line rate field is disabled in the other one and is
    // typed into next.
    ASSERT_TRUE(lPage.Select(P::IDC_CONTROL_MODE, 0));
    ASSERT_TRUE(lPage.Type(P::IDC_LINE_RATE, "999"));
    // 999 is out of range, so OK must leave the sheet open.
    aSheet.Ok();
    EXPECT_TRUE(aSheet.IsOpen());
    ASSERT_TRUE(aSheet.Page().Type(P::IDC_LINE_RATE, "51540"));
    ASSERT_TRUE(aSheet.Page().Type(P::sAnalogGainIds[0], "0.7"));
    ASSERT_TRUE(aSheet.Page().Type(P::sDigitalOffsetIds[3], "512"));
    // The line rate is now valid; 512 in the last digital offset is what still holds the sheet
    // open, one above the 511 accepted below.
    aSheet.Ok();
    EXPECT_TRUE(aSheet.IsOpen());
    ASSERT_TRUE(aSheet.Page().Type(P::sDigitalOffsetIds[3], "511"));
    ASSERT_TRUE(aSheet.Page().Select(P::IDC_TDI_STAGES, 0));
    aSheet.Ok();
    EXPECT_TRUE(aSheet.HasEnded());
  });
  EXPECT_EQ(lCamera.ShowDialog(nullptr), 0u);
  EXPECT_EQ(Gain(lCamera, 1), 7);
  EXPECT_EQ(Offset(lCamera, 8), 511);
  // No update is called in this test: confirming the sheet has to send the settings to the camera
  // by itself.
  EXPECT_EQ(mCamera.Value("ssf"), 51540.0);
  EXPECT_EQ(mCamera.Value("stg"), 16.0);
  EXPECT_EQ(mCamera.Value("sdo", 4), 511.0);
}

}  // namespace
