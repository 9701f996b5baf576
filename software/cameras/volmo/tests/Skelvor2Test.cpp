// The Skelvor 2 against its camera model: the read-back of the dump, the exposure modes, the
// update's commands, the element, and the page with its calibrations.
#include <unistd.h>

#include "MfcPropertySheet.h"
#include "TbCalibrationDialog.h"
#include "TbParameterAccess.h"
#include "TbVolmoExposureModes.h"
#include "TbVolmoSkelvor2.h"
#include "TbVolmoSkelvor2Page.h"
#include "TbXMLDocument.h"
#include "VolmoTestSupport.h"

namespace {

using tbhardware::VidletSerialFault;
using tbplatform::Clock;
using tbplatform::kMillisecond;
using S = TbVolmoSkelvor2;
using P = TbVolmoSkelvor2Page;

SHORT Gain(const S& aCamera, USHORT aChannel) {
  SHORT lValue = 0;
  aCamera.GetGain(aChannel, lValue);
  return lValue;
}
SHORT Offset(const S& aCamera, USHORT aChannel) {
  SHORT lValue = 0;
  aCamera.GetOffset(aChannel, lValue);
  return lValue;
}
LONGLONG PixelType(const S& aCamera) {
  LONGLONG lValue = 0;
  aCamera.GetPixelType(lValue);
  return lValue;
}
ULONG Exposure(const S& aCamera) {
  ULONG lValue = 0;
  aCamera.GetExposureTime(lValue);
  return lValue;
}
ULONG Decimal(const S& aCamera) {
  ULONG lValue = 0;
  aCamera.GetExposureTimeDecimal(lValue);
  return lValue;
}

class Skelvor2Test : public VolmoTest {};

// The exposure modes: settings to camera mode to page item and back, for every row.
TEST(Skelvor2ModesTest, ExposureModesBothWays) {
  struct Row {
    ULONG mCameraMode;
    ULONG mSynchronization;
    bool mMaximum;
    bool mPixelReset;
    int mItem;
  };
  const Row lRows[] = {{1, 0, true, false, 1}, {2, 0, false, false, 0}, {3, 3, true, false, 4},
                       {4, 2, false, false, 3}, {5, 3, false, true, 5}, {6, 3, false, false, 2}};
  for (const Row& lRow : lRows) {
    EXPECT_EQ(tbvolmo::CameraModeOf(lRow.mSynchronization, lRow.mMaximum, lRow.mPixelReset), lRow.mCameraMode);
    EXPECT_EQ(tbvolmo::PageItemOfCameraMode(lRow.mCameraMode), lRow.mItem);
    ULONG lMode = 99;
    bool lMaximum = !lRow.mMaximum;
    bool lPixelReset = !lRow.mPixelReset;
    tbvolmo::SettingsOfCameraMode(lRow.mCameraMode, lMode, lMaximum, lPixelReset);
    EXPECT_EQ(lMode, lRow.mSynchronization) << lRow.mCameraMode;
    EXPECT_EQ(lMaximum, lRow.mMaximum) << lRow.mCameraMode;
    EXPECT_EQ(lPixelReset, lRow.mPixelReset) << lRow.mCameraMode;
    lMode = 99;
    tbvolmo::SettingsOfPageItem(lRow.mItem, lMode, lMaximum, lPixelReset);
    EXPECT_EQ(tbvolmo::CameraModeOf(lMode, lMaximum, lPixelReset), lRow.mCameraMode) << lRow.mItem;
  }
  // Sync mode 2 with a flag is an external-sync mode of its own; other modes are free-run.
  EXPECT_EQ(tbvolmo::CameraModeOf(2, true, false), 3u);
  EXPECT_EQ(tbvolmo::CameraModeOf(2, false, true), 5u);
  EXPECT_EQ(tbvolmo::CameraModeOf(4, false, false), 2u);
  // A camera mode outside 2 to 6 reads as mode 1; a page item outside the list as item 0.
  for (const ULONG lOdd : {0u, 7u, 99u}) {
    ULONG lMode = 99;
    bool lMaximum = false;
    bool lPixelReset = true;
    tbvolmo::SettingsOfCameraMode(lOdd, lMode, lMaximum, lPixelReset);
    EXPECT_EQ(tbvolmo::CameraModeOf(lMode, lMaximum, lPixelReset), 1u) << lOdd;
  }
  ULONG lMode = 99;
  bool lMaximum = true;
  bool lPixelReset = true;
  tbvolmo::SettingsOfPageItem(-1, lMode, lMaximum, lPixelReset);
  EXPECT_EQ(tbvolmo::CameraModeOf(lMode, lMaximum, lPixelReset), 2u);
}

// The constructor reads the dump into the settings; gains round to the nearest tenth and the
// exposure to the nearest thousandth.
TEST_F(Skelvor2Test, ConstructorReadsTheDump) {
  mCamera.Preset("sg", 0.7, 1);
  mCamera.Preset("sg", -1.3, 2);
  mCamera.Preset("sao", 12, 1);
  mCamera.Preset("sao", 900, 2);
  mCamera.Preset("sdm", 1);
  mCamera.Preset("sem", 5);
  mCamera.Preset("ssf", 8000);
  mCamera.Preset("set", 12.345);
  S lCamera(&mGrabber);
  EXPECT_EQ(lCamera.GetErrorInfo(nullptr), 0u) << ErrorText(lCamera);
  EXPECT_EQ(TakeCommands(), (std::vector<std::string>{"", "gcp"}));
  EXPECT_EQ(Gain(lCamera, 1), 7);
  EXPECT_EQ(Gain(lCamera, 2), -13);
  EXPECT_EQ(Offset(lCamera, 1), 12);
  EXPECT_EQ(Offset(lCamera, 2), 900);
  EXPECT_EQ(PixelType(lCamera), 0x10002);
  ULONG lSync = 0;
  lCamera.GetSynchronizationMode(lSync);
  EXPECT_EQ(lSync, 3u);
  bool lFlag = false;
  lCamera.GetExternalPixelReset(lFlag);
  EXPECT_TRUE(lFlag);
  double lRate = 0.0;
  lCamera.GetFrameRate(lRate);
  EXPECT_EQ(lRate, 8000.0);
  EXPECT_EQ(Exposure(lCamera), 12u);
  EXPECT_EQ(Decimal(lCamera), 345u);
}

// Odd dumps: what each leaves and what each records.
TEST_F(Skelvor2Test, ConstructorCopesWithOddDumps) {
  struct Case {
    const char* mDump;
    ULONG mError;
    LONGLONG mPixelType;
    SHORT mGain1;
    ULONG mExposure;
    ULONG mDecimal;
    ULONG mSync;
    bool mMaximum;
  };
  const Case lCases[] = {
      // No data mode: the pixel type stays; an exposure mode of 7 reads as free-run maximum.
      {"Analog Gain (dB): 0.75    -1.25\r\nExposure Mode: 7\r\nExposure Time: 199.9996\r\nOK>", 0, 0x10001, 7, 200,
       0, 0, true},
      // A single gain number ends the reading: what follows keeps its default.
      {"Analog Gain (dB): 1.5\r\nData Mode: 1\r\nOK>", TB_RESULT_NETWORK_ERROR, 0x10001, 0, 197, 0, 0, false},
      // A value that is only blanks does not scan.
      {"Data Mode: 1\r\nSYNC Frequency:    \r\nOK>", TB_RESULT_NETWORK_ERROR, 0x10002, 0, 197, 0, 0, false},
      // Gains to the nearest tenth, not cut toward zero.
      {"Analog Gain (dB): 0.29    -1.25\r\nExposure Time: 12.3456\r\nOK>", 0, 0x10001, 3, 12, 346, 0, false},
      // No keys at all: every default stays.
      {"OK>", 0, 0x10001, 0, 197, 0, 0, false},
  };
  for (const Case& lCase : lCases) {
    mCamera.ClearFaults();
    mCamera.AddFault(VidletSerialFault::On("gcp").ReplyWith(lCase.mDump));
    S lCamera(&mGrabber);
    EXPECT_EQ(lCamera.GetErrorInfo(nullptr), lCase.mError) << lCase.mDump;
    if (lCase.mError != 0) {
      EXPECT_EQ(ErrorText(lCamera), "Invalid response from camera");
    }
    EXPECT_EQ(PixelType(lCamera), lCase.mPixelType) << lCase.mDump;
    EXPECT_EQ(Gain(lCamera, 1), lCase.mGain1) << lCase.mDump;
    EXPECT_EQ(Exposure(lCamera), lCase.mExposure) << lCase.mDump;
    EXPECT_EQ(Decimal(lCamera), lCase.mDecimal) << lCase.mDump;
    ULONG lSync = 9;
    lCamera.GetSynchronizationMode(lSync);
    EXPECT_EQ(lSync, lCase.mSync) << lCase.mDump;
    bool lMaximum = !lCase.mMaximum;
    lCamera.GetMaximumExposureTime(lMaximum);
    EXPECT_EQ(lMaximum, lCase.mMaximum) << lCase.mDump;
  }
  // The normalized and packed forms follow the grabber.
  mCamera.ClearFaults();
  mCamera.Preset("sdm", 1);
  ASSERT_EQ(mGrabber.SetParameter(ULONG{15}, true, false), 0u);
  S lNormalized(&mGrabber);
  EXPECT_EQ(PixelType(lNormalized), 0x110002);
  // A silent camera leaves 30 and the defaults.
  mCamera.AddFault(VidletSerialFault::On("gcp").NoAnswer());
  S lSilent(&mGrabber);
  EXPECT_EQ(lSilent.GetErrorInfo(nullptr), TB_RESULT_TIMEOUT);
  EXPECT_EQ(Exposure(lSilent), 197u);
}

// The update's commands for the settings, as the camera hears them.
TEST_F(Skelvor2Test, UpdateSendsTheSettings) {
  S lCamera(&mGrabber);
  struct Case {
    const char* mName;
    ULONG mSync;
    bool mMaximum;
    bool mPixelReset;
    USHORT mVideo;
    bool mGainCalibration;
    bool mOffsetCalibration;
    std::vector<std::string> mCommands;
  };
  const std::vector<std::string> lGains = {"sg 1 1.5", "sg 2 -0.7", "ssg 1 200", "ssg 2 511"};
  const std::vector<std::string> lOffsets = {"sao 1 10", "sao 2 1023"};
  const auto lJoin = [](std::vector<std::vector<std::string>> aParts) {
    std::vector<std::string> lAll;
    for (const auto& lPart : aParts) lAll.insert(lAll.end(), lPart.begin(), lPart.end());
    return lAll;
  };
  const Case lCases[] = {
      {"free-run programmable", 0, false, false, 1, false, false,
       lJoin({{"svm 1", "sdm 1"}, lOffsets, {"sem 2", "ssf 5000", "set 200.500"}, lGains})},
      {"external sync level-controlled with PRIN", 3, false, true, 0, false, false,
       lJoin({{"svm 0", "sdm 1"}, lOffsets, {"sem 5"}, lGains})},
      {"external sync programmable", 3, false, false, 0, false, false,
       lJoin({{"svm 0", "sdm 1"}, lOffsets, {"sem 6", "set 200.500"}, lGains})},
      {"test pattern", 2, false, false, 2, false, false, {"svm 2", "sdm 1", "sem 4"}},
      {"gain calibration on", 0, true, false, 0, true, false, lJoin({{"svm 0", "sdm 1"}, lOffsets, {"sem 1"}})},
      {"offset calibration on", 2, true, false, 0, false, true, lJoin({{"svm 0", "sdm 1", "sem 3"}, lGains})},
  };
  ASSERT_EQ(lCamera.SetPixelType(0x410002), 0u);
  ASSERT_EQ(lCamera.SetFrameRate(5000.0), 0u);
  ASSERT_EQ(lCamera.SetExposureTime(250), 0u);
  ASSERT_EQ(lCamera.SetExposureTimeDecimal(500), 0u);
  ASSERT_EQ(lCamera.SetGain(1, 15), 0u);
  ASSERT_EQ(lCamera.SetGain(2, -7), 0u);
  ASSERT_EQ(lCamera.SetGain(3, 200), 0u);
  ASSERT_EQ(lCamera.SetGain(4, 511), 0u);
  ASSERT_EQ(lCamera.SetOffset(1, 10), 0u);
  ASSERT_EQ(lCamera.SetOffset(2, 1023), 0u);
  for (const Case& lCase : lCases) {
    ASSERT_EQ(lCamera.SetSynchronizationMode(lCase.mSync), 0u);
    lCamera.SetMaximumExposureTime(lCase.mMaximum);
    lCamera.SetExternalPixelReset(lCase.mPixelReset);
    ASSERT_EQ(lCamera.SetTestPattern(lCase.mVideo), 0u);
    lCamera.SetAutomaticGainCalibration(false, 0, 0, 0);
    lCamera.SetAutomaticOffsetCalibration(false, 0, 0, 0);
    if (lCase.mGainCalibration) {
      ASSERT_EQ(lCamera.SetAutomaticGainCalibration(true, 0, 600, 5000), 0u);
    }
    if (lCase.mOffsetCalibration) {
      ASSERT_EQ(lCamera.SetAutomaticOffsetCalibration(true, 0, 40, 5000), 0u);
    }
    TakeCommands();
    ASSERT_EQ(lCamera.LocalUpdate(false), 0u) << lCase.mName << ": " << ErrorText(lCamera);
    EXPECT_EQ(TakeCommands(), lCase.mCommands) << lCase.mName;
  }
  EXPECT_EQ(mCamera.Value("sg", 1), 1.5);
  EXPECT_EQ(mCamera.Value("sg", 2), -0.7);
  EXPECT_EQ(mCamera.Value("set"), 200.5);
}

// A refused command ends the update with 19 and the camera's text; nothing is sent after it.
// A silent camera gives 30; a failing device its code, nothing recorded.
TEST_F(Skelvor2Test, UpdateStopsAtTheFirstFailure) {
  S lCamera(&mGrabber);
  ASSERT_EQ(lCamera.SetFrameRate(20000.0 / 2), 0u);
  mCamera.AddFault(VidletSerialFault::On("sem").Refuse().Times(1));
  TakeCommands();
  EXPECT_EQ(lCamera.LocalUpdate(false), TB_RESULT_NETWORK_ERROR);
  EXPECT_EQ(ErrorText(lCamera), "Error communicating with camera Error: Invalid command\r\n>");
  EXPECT_EQ(TakeCommands().back(), "sem 2");
  mCamera.AddFault(VidletSerialFault::On("svm").NoAnswer().Times(1));
  EXPECT_EQ(lCamera.LocalUpdate(false), TB_RESULT_TIMEOUT);
  EXPECT_EQ(TakeCommands(), std::vector<std::string>{"svm 0"});
  // A line rate the camera refuses stops there too.
  ASSERT_EQ(lCamera.SetFrameRate(12461.0), 0u);
  mCamera.Preset("ssf", 5000);
  EXPECT_EQ(lCamera.UpdateToCamera(false), 0u) << ErrorText(lCamera);
  EXPECT_EQ(mCamera.Value("ssf"), 12461.0);
  const ULONG lFailed = FailDevice();
  EXPECT_EQ(lCamera.LocalUpdate(false), lFailed);
}

// A multicast slave reads nothing and sends nothing.
TEST_F(Skelvor2Test, MulticastSlave) {
  mDevice.SetMulticastSlave(true);
  mCamera.Preset("set", 50.0);
  S lCamera(&mGrabber);
  EXPECT_EQ(lCamera.GetErrorInfo(nullptr), 0u);
  EXPECT_EQ(Exposure(lCamera), 197u);
  EXPECT_EQ(lCamera.LocalUpdate(false), 0u);
  EXPECT_TRUE(mCamera.GetReceived().empty());
}

class Skelvor2ElementTest : public VolmoTest {
 protected:
  void SetUp() override { ASSERT_EQ(mDocument.CreateDocument("Capture_Bench", 1, 0), 0u); }
  TbXMLDocument mDocument{TbString((::testing::TempDir() + "skelvor2-" + std::to_string(getpid()) + ".xml").c_str())};
};

TEST_F(Skelvor2ElementTest, PixelResetRoundTrip) {
  S lFirst(&mGrabber);
  ASSERT_EQ(lFirst.SetParameter(TB_CAMERA_MODEL, TbString("Volmo Skelvor 2"), false), 0u);
  ASSERT_EQ(lFirst.SetParameter(TbString("external_pixel_reset"), true), 0u);
  ASSERT_EQ(lFirst.SaveToXML(mDocument), 0u) << ErrorText(lFirst);
  S lSecond(&mGrabber);
  ASSERT_EQ(lSecond.SetParameter(TB_CAMERA_MODEL, TbString("Volmo Skelvor 2"), false), 0u);
  mCamera.ClearReceived();
  ASSERT_EQ(lSecond.LoadFromXML(mDocument), 0u) << ErrorText(lSecond);
  EXPECT_TRUE(mCamera.GetReceived().empty());
  bool lFlag = false;
  ASSERT_EQ(lSecond.GetParameter(TbString("external_pixel_reset"), lFlag), 0u);
  EXPECT_TRUE(lFlag);
  ASSERT_EQ(mDocument.GotoElement("camera"), 0u);
  ASSERT_EQ(mDocument.GotoElement("Volmo_Skelvor2"), 0u);
  ASSERT_EQ(mDocument.DeleteElement(), 0u);
  mDocument.GotoParentElement();
  EXPECT_NE(lSecond.LoadFromXML(mDocument), 0u);
  EXPECT_EQ(ErrorText(lSecond), "Inexistent Volmo Skelvor2 tag");
}

class Skelvor2PageTest : public VolmoTest {
 protected:
  static void Open(TbDialogDriver& aSheet) { ASSERT_TRUE(aSheet.SelectPage(1)); }
};

// The page shows the settings, checks its ranges and applies what it shows.
TEST_F(Skelvor2PageTest, ShowsChecksAndApplies) {
  mCamera.Preset("sg", 1.5, 1);
  mCamera.Preset("sem", 6);
  mCamera.Preset("ssf", 4000);
  mCamera.Preset("set", 120.25);
  S lCamera(&mGrabber);
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    EXPECT_EQ(aSheet.PageTitles(), (std::vector<std::string>{"Camera", "Volmo Skelvor 2"}));
    Open(aSheet);
    TbDialogDriver lPage = aSheet.Page();
    EXPECT_EQ(lPage.Selection(P::IDC_CONTROL_MODE), 2);
    EXPECT_EQ(lPage.Selection(P::IDC_VIDEO_MODE), 0);
    EXPECT_EQ(lPage.Text(P::IDC_LINE_RATE), "4000");
    EXPECT_EQ(std::stod(lPage.Text(P::IDC_EXPOSURE_TIME)), 120.25);
    EXPECT_EQ(std::stod(lPage.Text(P::IDC_ANALOG_GAIN_1)), 1.5);
    // The digital gains are not in what the camera reports: they start at 0.
    EXPECT_EQ(lPage.Text(P::IDC_DIGITAL_GAIN_1), "0");
    EXPECT_EQ(lPage.Text(P::IDC_OFFSET_2), "64");
    EXPECT_TRUE(lPage.IsEnabled(P::IDC_ANALOG_GAIN_1));
    EXPECT_FALSE(lPage.IsChecked(P::IDC_GAIN_CALIBRATION));
    // An exposure longer than the line period of the rate typed with it is refused.
    ASSERT_TRUE(lPage.Type(P::IDC_LINE_RATE, "5000"));
    ASSERT_TRUE(lPage.Type(P::IDC_EXPOSURE_TIME, "201"));
    aSheet.Ok();
    EXPECT_TRUE(aSheet.IsOpen());
    ASSERT_TRUE(aSheet.Page().Type(P::IDC_EXPOSURE_TIME, "199.9996"));
    ASSERT_TRUE(aSheet.Page().Type(P::IDC_ANALOG_GAIN_2, "10.1"));
    aSheet.Ok();
    EXPECT_TRUE(aSheet.IsOpen());
    ASSERT_TRUE(aSheet.Page().Type(P::IDC_ANALOG_GAIN_2, "0.29"));
    ASSERT_TRUE(aSheet.Page().Type(P::IDC_DIGITAL_GAIN_2, "512"));
    aSheet.Ok();
    EXPECT_TRUE(aSheet.IsOpen());
    ASSERT_TRUE(aSheet.Page().Type(P::IDC_DIGITAL_GAIN_2, "511"));
    ASSERT_TRUE(aSheet.Page().Select(P::IDC_CONTROL_MODE, 0));
    aSheet.Ok();
    EXPECT_TRUE(aSheet.HasEnded());
  });
  EXPECT_EQ(lCamera.ShowDialog(nullptr), 0u);
  EXPECT_EQ(Gain(lCamera, 2), 3);
  EXPECT_EQ(Gain(lCamera, 4), 511);
  EXPECT_EQ(Exposure(lCamera), 200u);
  EXPECT_EQ(Decimal(lCamera), 0u);
  EXPECT_EQ(mCamera.Value("sem"), 2.0);
  EXPECT_EQ(mCamera.Value("ssf"), 5000.0);
  EXPECT_EQ(mCamera.Value("set"), 200.0);
  EXPECT_EQ(mCamera.Value("sg", 2), 0.3);
  EXPECT_EQ(mCamera.Value("ssg", 2), 511.0);
}

// With the sheet's user data set the page stores its values and sends nothing.
TEST_F(Skelvor2PageTest, StoresOnlyWhenTheSheetSaysSo) {
  S lCamera(&mGrabber);
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    ::SetWindowLong(aSheet.Window(), GWL_USERDATA, 1);
    Open(aSheet);
    ASSERT_TRUE(aSheet.Page().Type(P::IDC_OFFSET_1, "333"));
    TakeCommands();
    aSheet.Ok();
  });
  EXPECT_EQ(lCamera.ShowDialog(nullptr), 0u);
  EXPECT_EQ(Offset(lCamera, 1), 333);
  EXPECT_TRUE(TakeCommands().empty());
  EXPECT_EQ(mCamera.Value("sao", 1), 64.0);
}

// The calibration boxes: the dialog's range follows the pixel type, the camera calibrates, the
// gains are read back and their edits locked; a failure shows its message and leaves the box
// off; unchecking switches the calibration off.
TEST_F(Skelvor2PageTest, CalibrationFromThePage) {
  S lCamera(&mGrabber);
  ASSERT_EQ(lCamera.SetPixelType(0x110002), 0u);
  mCamera.Preset("sg", -2.5, 1);
  mCamera.Preset("sg", 3.0, 2);
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    Open(aSheet);
    TbDialogDriver lPage = aSheet.Page();
    TbUi::Script().OnDialog([](TbDialogDriver& aDialog) {
      EXPECT_EQ(aDialog.Range(TbCalibrationDialog::IDC_VALUE_SPIN), (std::pair<int, int>{512, 1007}));
      ASSERT_TRUE(aDialog.Type(TbCalibrationDialog::IDC_VALUE, "800"));
      aDialog.Ok();
    });
    ASSERT_TRUE(lPage.Click(P::IDC_GAIN_CALIBRATION));
    EXPECT_TRUE(lPage.IsChecked(P::IDC_GAIN_CALIBRATION));
    EXPECT_FALSE(lPage.IsEnabled(P::IDC_ANALOG_GAIN_1));
    EXPECT_EQ(std::stod(lPage.Text(P::IDC_ANALOG_GAIN_1)), -2.5);
    EXPECT_EQ(std::stod(lPage.Text(P::IDC_ANALOG_GAIN_2)), 3.0);
    // The offset calibration refused by the camera.
    mCamera.AddFault(VidletSerialFault::On("cao").Refuse().Times(1));
    TbUi::Script().OnDialog([](TbDialogDriver& aDialog) {
      EXPECT_EQ(aDialog.Range(TbCalibrationDialog::IDC_VALUE_SPIN), (std::pair<int, int>{4, 400}));
      aDialog.Ok();
    });
    ASSERT_TRUE(lPage.Click(P::IDC_OFFSET_CALIBRATION));
    EXPECT_FALSE(lPage.IsChecked(P::IDC_OFFSET_CALIBRATION));
    EXPECT_TRUE(lPage.IsEnabled(P::IDC_OFFSET_1));
    // A cancelled dialog calibrates nothing.
    TbUi::Script().OnDialog([](TbDialogDriver& aDialog) { aDialog.Cancel(); });
    ASSERT_TRUE(lPage.Click(P::IDC_OFFSET_CALIBRATION));
    EXPECT_FALSE(lPage.IsChecked(P::IDC_OFFSET_CALIBRATION));
    aSheet.Ok();
  });
  EXPECT_EQ(lCamera.ShowDialog(nullptr), 0u);
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{"Could not perform calibration because Error communicating with "
                                                     "camera Error: Invalid command\r\n>"});
  EXPECT_EQ(mCamera.CountCalibrations("cag"), 1u);
  EXPECT_EQ(mCamera.CountCalibrations("cao"), 0u);
  bool lOn = false;
  lCamera.GetAutomaticGainCalibration(lOn);
  EXPECT_TRUE(lOn);
  lCamera.GetAutomaticOffsetCalibration(lOn);
  EXPECT_FALSE(lOn);
  EXPECT_EQ(Gain(lCamera, 1), -25);

  // Opened again: the box shows the calibration; unchecking switches it off.
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    Open(aSheet);
    TbDialogDriver lPage = aSheet.Page();
    EXPECT_TRUE(lPage.IsChecked(P::IDC_GAIN_CALIBRATION));
    EXPECT_FALSE(lPage.IsEnabled(P::IDC_ANALOG_GAIN_2));
    ASSERT_TRUE(lPage.Click(P::IDC_GAIN_CALIBRATION));
    EXPECT_TRUE(lPage.IsEnabled(P::IDC_ANALOG_GAIN_2));
    aSheet.Cancel();
  });
  EXPECT_EQ(lCamera.ShowDialog(nullptr), 1u);
  lCamera.GetAutomaticGainCalibration(lOn);
  EXPECT_FALSE(lOn);
}

}  // namespace
