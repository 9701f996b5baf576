// The Brantel 2 against its camera model: the read-back of the dump, the exposure modes, the
// update's commands with the line-period limit, the element, and the page.
#include <unistd.h>

#include "CameraTestSupport.h"
#include "MfcPropertySheet.h"
#include "TbCalibrationDialog.h"
#include "TbParameterAccess.h"
#include "TbResultCodes.h"
#include "TbVolmoBrantel2.h"
#include "TbVolmoBrantel2Page.h"
#include "TbXMLDocument.h"
#include "VidletSerialFaults.h"
#include "VidletVolmoBrantel2Model.h"
#include "VolmoTestSupport.h"

namespace {

using tbhardware::VidletSerialFault;
using B = TbVolmoBrantel2;
using P = TbVolmoBrantel2Page;

// The getter's status is dropped, and a channel that writes nothing reads as 0. Gains come back in
// tenths of a dB, so 15 stands for 1.5 dB.
SHORT Gain(const B& aCamera, USHORT aChannel) {
  SHORT lValue = 0;
  aCamera.GetGain(aChannel, lValue);
  return lValue;
}
ULONG Exposure(const B& aCamera) {
  ULONG lValue = 0;
  aCamera.GetExposureTime(lValue);
  return lValue;
}
// The thousandths are kept apart from the whole microseconds: an exposure of 12.345 µs reads as 12
// from Exposure and 345 from here.
ULONG Decimal(const B& aCamera) {
  ULONG lValue = 0;
  aCamera.GetExposureTimeDecimal(lValue);
  return lValue;
}
double Rate(const B& aCamera) {
  double lValue = 0.0;
  aCamera.GetFrameRate(lValue);
  return lValue;
}

// GoogleTest builds a new fixture for each test, so presets, faults and recorded commands do not
// carry over from one test to the next.
class Brantel2Test : public CameraModelTest<tbhardware::VidletVolmoBrantel2Model> {};

// Each camera exposure mode read from the dump gives its settings and page item; the page item
// applied gives back its "sem".
TEST_F(Brantel2Test, ExposureModesThroughDumpPageAndUpdate) {
  struct Case {
    ULONG mCameraMode;
    ULONG mSync;
    bool mMaximum;
    bool mPixelReset;
    int mItem;
  };
  // Camera modes 1 and 7 both become synchronisation 0 with maximum exposure, page item 1. Modes
  // 6, 3 and 5 share synchronisation 3 and are told apart only by the two flags.
  const Case lCases[] = {{2, 0, false, false, 0}, {1, 0, true, false, 1}, {6, 3, false, false, 2},
                         {4, 2, false, false, 3}, {3, 3, true, false, 4}, {5, 3, false, true, 5},
                         {7, 0, true, false, 1}};
  for (const Case& lCase : lCases) {
    // The preset has to come before the construction, because the constructor is what reads the
    // dump.
    mCamera.Preset("sem", lCase.mCameraMode);
    B lCamera(&mGrabber);
    ASSERT_EQ(lCamera.GetErrorInfo(nullptr), 0u) << ErrorText(lCamera);
    ULONG lSync = 9;
    // Both flags start as the opposite of what is expected, and the mode as 9, which no case uses,
    // so a getter that writes nothing fails the comparison.
    bool lMaximum = !lCase.mMaximum;
    bool lPixelReset = !lCase.mPixelReset;
    lCamera.GetSynchronizationMode(lSync);
    lCamera.GetMaximumExposureTime(lMaximum);
    lCamera.GetParameter(TbString("external_pixel_reset"), lPixelReset);
    EXPECT_EQ(lSync, lCase.mSync) << lCase.mCameraMode;
    EXPECT_EQ(lMaximum, lCase.mMaximum) << lCase.mCameraMode;
    EXPECT_EQ(lPixelReset, lCase.mPixelReset) << lCase.mCameraMode;
    // The script is registered first because ShowDialog returns only after the sheet has ended;
    // the script drives the sheet while that call is running.
    TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
      ASSERT_TRUE(aSheet.SelectPage(1));
      EXPECT_EQ(aSheet.Page().Selection(P::IDC_CONTROL_MODE), lCase.mItem) << lCase.mCameraMode;
      // Clearing the model's mode makes the check after the dialog prove that OK sent "sem", not
      // that the old value was still there.
      mCamera.Preset("sem", 0);
      aSheet.Ok();
    });
    EXPECT_EQ(lCamera.ShowDialog(nullptr), 0u) << ErrorText(lCamera);
    // Mode 7 does not survive the round trip: it was read as the same settings as mode 1, so the
    // update sends 1.
    EXPECT_EQ(mCamera.Value("sem"), lCase.mCameraMode == 7 ? 1.0 : lCase.mCameraMode);
  }
}

// The dump's values: gains to the nearest tenth (a tie toward zero), exposures to the nearest
// thousandth with the carry; a missing key keeps its default.
TEST_F(Brantel2Test, DumpTenthsAndThousandths) {
  struct Case {
    const char* mDump;
    SHORT mGain;
    ULONG mExposure;
    ULONG mDecimal;
    double mRate;
  };
  // 2.55 dB is 25.5 tenths and the tie goes down to 25; -0.75 dB is -7.5 tenths and goes up to -7.
  // 199.9996 µs rounds to 200000 thousandths, which carries into 200 and 0. Where a key is absent
  // the defaults show: gain 0, exposure 197, rate 5000.
  const Case lCases[] = {
      {"Analog Gain (dB): 0.7\r\nExposure Time: 12.5\r\nOK>", 7, 12, 500, 5000.0},
      {"Analog Gain (dB): 0.75\r\nExposure Time: 12.345\r\nOK>", 7, 12, 345, 5000.0},
      {"Analog Gain (dB): 2.55\r\nExposure Time: 199.9996\r\nOK>", 25, 200, 0, 5000.0},
      {"Analog Gain (dB): -0.75\r\nSYNC Frequency: 7000\r\nOK>", -7, 197, 0, 7000.0},
      {"Data Mode: 1\r\nOK>", 0, 197, 0, 5000.0},
  };
  for (const Case& lCase : lCases) {
    // Without this the reply set for the previous case would still be registered when the next
    // camera reads its dump.
    mCamera.ClearFaults();
    mCamera.AddFault(VidletSerialFault::On("gcp").ReplyWith(lCase.mDump));
    B lCamera(&mGrabber);
    EXPECT_EQ(lCamera.GetErrorInfo(nullptr), 0u) << lCase.mDump;
    EXPECT_EQ(Gain(lCamera, B::sAnalogGainIndex), lCase.mGain) << lCase.mDump;
    EXPECT_EQ(Exposure(lCamera), lCase.mExposure) << lCase.mDump;
    EXPECT_EQ(Decimal(lCamera), lCase.mDecimal) << lCase.mDump;
    EXPECT_EQ(Rate(lCamera), lCase.mRate) << lCase.mDump;
  }
  // An unreadable value ends the reading with 19.
  mCamera.ClearFaults();
  // The key is present but "x" is no number, which is an error, unlike a missing key.
  mCamera.AddFault(VidletSerialFault::On("gcp").ReplyWith("Analog Offset: x\r\nOK>"));
  B lBad(&mGrabber);
  EXPECT_EQ(lBad.GetErrorInfo(nullptr), TB_RESULT_NETWORK_ERROR);
  EXPECT_EQ(ErrorText(lBad), "Invalid response from camera");
}

// The update as the camera hears it, per exposure mode and video mode.
TEST_F(Brantel2Test, UpdateSendsTheSettings) {
  mCamera.Preset("sem", 2);
  B lCamera(&mGrabber);
  ASSERT_EQ(lCamera.SetGain(B::sAnalogGainIndex, 15), 0u);
  ASSERT_EQ(lCamera.SetGain(B::sDigitalGainIndex, 200), 0u);
  ASSERT_EQ(lCamera.SetOffset(B::sAnalogOffsetIndex, 10), 0u);
  ASSERT_EQ(lCamera.SetExposureTime(150), 0u);
  // 25 means 25 thousandths, so it has to be padded when sent: "150.025", not "150.25".
  ASSERT_EQ(lCamera.SetExposureTimeDecimal(25), 0u);
  struct Case {
    ULONG mSync;
    bool mMaximum;
    USHORT mVideo;
    std::vector<std::string> mCommands;
  };
  // The line rate goes out only in mode 2, and the exposure only in modes 2 and 6, where neither
  // maximum exposure nor an external width sets it. The last case, with video mode 2, expects no
  // gain commands. The comparison covers the whole list, so order counts as well as content.
  const Case lCases[] = {
      {0, false, 1, {"svm 1", "sdm 0", "sao 1 10", "sem 2", "ssf 5000", "set 150.025", "sg 1 1.5", "ssg 1 200"}},
      {0, true, 0, {"svm 0", "sdm 0", "sao 1 10", "sem 1", "sg 1 1.5", "ssg 1 200"}},
      {3, false, 0, {"svm 0", "sdm 0", "sao 1 10", "sem 6", "set 150.025", "sg 1 1.5", "ssg 1 200"}},
      {2, false, 2, {"svm 2", "sdm 0", "sem 4"}},
  };
  for (const Case& lCase : lCases) {
    ASSERT_EQ(lCamera.SetSynchronizationMode(lCase.mSync), 0u);
    lCamera.SetMaximumExposureTime(lCase.mMaximum);
    ASSERT_EQ(lCamera.SetTestPattern(lCase.mVideo), 0u);
    // Taking the commands empties the record, so the comparison below sees only what LocalUpdate
    // sends.
    TakeCommands();
    ASSERT_EQ(lCamera.LocalUpdate(false), 0u) << ErrorText(lCamera);
    EXPECT_EQ(TakeCommands(), lCase.mCommands) << lCase.mSync << " " << lCase.mVideo;
  }
  // The last case sent no gain, so this is still the 1.5 dB from the earlier ones: 15 tenths
  // arrived as decibels.
  EXPECT_EQ(mCamera.Value("sg", 1), 1.5);
}

// The exposure with its thousandths is held to the line period less 0.3 µs, and sent as that
// limit to the thousandth.
TEST_F(Brantel2Test, ExposureHeldToTheLinePeriod) {
  B lCamera(&mGrabber);
  ASSERT_EQ(lCamera.SetSynchronizationMode(0), 0u);
  lCamera.SetMaximumExposureTime(false);
  // 5000 lines a second give a period of 200 µs, so the limit is 199.7 µs.
  ASSERT_EQ(lCamera.SetFrameRate(5000.0), 0u);
  struct Case {
    ULONG mExposure;
    ULONG mDecimal;
    const char* mSent;
  };
  // The cases lie around the limit: 300 and 199.999 are cut to 199.700, 199.700 itself passes, and
  // 199.699 is left alone. The last shows 5 thousandths padded to ".005".
  for (const Case& lCase : {Case{300, 0, "set 199.700"}, Case{199, 999, "set 199.700"}, Case{199, 700, "set 199.700"},
                            Case{199, 699, "set 199.699"}, Case{12, 5, "set 12.005"}}) {
    ASSERT_EQ(lCamera.SetExposureTime(lCase.mExposure), 0u);
    ASSERT_EQ(lCamera.SetExposureTimeDecimal(lCase.mDecimal), 0u);
    TakeCommands();
    ASSERT_EQ(lCamera.LocalUpdate(false), 0u);
    const std::vector<std::string> lCommands = TakeCommands();
    // In this mode "set" is the sixth command, after svm, sdm, sao, sem and ssf; the size check
    // keeps the index below within the list.
    ASSERT_GE(lCommands.size(), 6u);
    EXPECT_EQ(lCommands[5], lCase.mSent) << lCase.mExposure << "." << lCase.mDecimal;
    // The limit applies only to what is sent. The stored exposure stays as asked, so a lower line
    // rate later can let the full value through.
    EXPECT_EQ(Exposure(lCamera), lCase.mExposure) << "the setting itself stays";
  }
  // A period that does not divide evenly: 1000000 / 3000 is 333.333 µs, less 0.3 gives 333.033,
  // counted in thousandths.
  EXPECT_EQ(B::ExposureLimitThousandths(3000.0), 333033u);
}

// A refused command ends the update with 19; a multicast slave reads and sends nothing.
TEST_F(Brantel2Test, RefusalAndMulticastSlave) {
  B lCamera(&mGrabber);
  mCamera.AddFault(VidletSerialFault::On("sem").Refuse().Times(1));
  TakeCommands();
  EXPECT_EQ(lCamera.LocalUpdate(false), TB_RESULT_NETWORK_ERROR);
  // "sem" being the last command heard shows that the refusal stopped the update before the line
  // rate, exposure and gains.
  EXPECT_EQ(TakeCommands().back(), "sem 2");
  mDevice.SetMulticastSlave(true);
  // The model now holds 50 µs, so the default of 197 in the slave's object shows that its
  // constructor did not read the dump.
  mCamera.Preset("set", 50.0);
  B lSlave(&mGrabber);
  EXPECT_EQ(lSlave.GetErrorInfo(nullptr), 0u);
  EXPECT_EQ(Exposure(lSlave), 197u);
  // The update on a slave reports success although it sends nothing.
  EXPECT_EQ(lSlave.LocalUpdate(false), 0u);
  EXPECT_TRUE(TakeCommands().empty());
}

// Saves one camera, loads the element into a second one and then removes the element to see the
// load fail. Loading only fills the camera object; no command goes to the camera until an update.
TEST_F(Brantel2Test, ElementRoundTrip) {
  // The process number in the name keeps test runs going on at the same time from sharing a file.
  TbXMLDocument lDocument{TbString((::testing::TempDir() + "brantel2-" + std::to_string(getpid()) + ".xml").c_str())};
  ASSERT_EQ(lDocument.CreateDocument("Capture_Bench", 1, 0), 0u);
  B lFirst(&mGrabber);
  ASSERT_EQ(lFirst.SetParameter(TB_CAMERA_MODEL, TbString("Volmo Brantel 2"), false), 0u);
  ASSERT_EQ(lFirst.SetParameter(TbString("external_pixel_reset"), true), 0u);
  ASSERT_EQ(lFirst.SetExposureTimeDecimal(250), 0u);
  ASSERT_EQ(lFirst.SaveToXML(lDocument), 0u) << ErrorText(lFirst);
  ASSERT_EQ(lFirst.SaveToXML(lDocument), 0u) << "a second save replaces the element";
  B lSecond(&mGrabber);
  ASSERT_EQ(lSecond.SetParameter(TB_CAMERA_MODEL, TbString("Volmo Brantel 2"), false), 0u);
  TakeCommands();
  ASSERT_EQ(lSecond.LoadFromXML(lDocument), 0u) << ErrorText(lSecond);
  EXPECT_TRUE(TakeCommands().empty());
  bool lFlag = false;
  ASSERT_EQ(lSecond.GetParameter(TbString("external_pixel_reset"), lFlag), 0u);
  EXPECT_TRUE(lFlag);
  EXPECT_EQ(Decimal(lSecond), 250u);
  // The camera's own element lies inside "camera", so the document is moved there step by step
  // before the deletion, and back to the parent before the next load.
  ASSERT_EQ(lDocument.GotoElement("camera"), 0u);
  ASSERT_EQ(lDocument.GotoElement("Volmo_Brantel2"), 0u);
  ASSERT_EQ(lDocument.DeleteElement(), 0u);
  lDocument.GotoParentElement();
  EXPECT_NE(lSecond.LoadFromXML(lDocument), 0u);
  EXPECT_EQ(ErrorText(lSecond), "Inexistent Volmo Brantel2 tag");
}

// The page: its ranges (a gain below -1.0 dB is refused there, not dropped later), the
// exposure within the line period, the values applied and sent.
TEST_F(Brantel2Test, PageChecksAndApplies) {
  mCamera.Preset("sg", 1.5, 1);
  mCamera.Preset("set", 120.25);
  B lCamera(&mGrabber);
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    EXPECT_EQ(aSheet.PageTitles(), (std::vector<std::string>{"Camera", "Volmo Brantel 2"}));
    ASSERT_TRUE(aSheet.SelectPage(1));
    TbDialogDriver lPage = aSheet.Page();
    EXPECT_EQ(std::stod(lPage.Text(P::IDC_ANALOG_GAIN)), 1.5);
    EXPECT_EQ(std::stod(lPage.Text(P::IDC_EXPOSURE_TIME)), 120.25);
    EXPECT_EQ(lPage.Text(P::IDC_LINE_RATE), "5000");
    // The refusals come one at a time: each OK meets a single bad value, and the sheet staying
    // open is the sign that it was refused. The bad value is corrected before the next one is
    // typed.
    ASSERT_TRUE(lPage.Type(P::IDC_ANALOG_GAIN, "-5.0"));
    aSheet.Ok();
    EXPECT_TRUE(aSheet.IsOpen());
    ASSERT_TRUE(aSheet.Page().Type(P::IDC_ANALOG_GAIN, "-1.0"));
    // The line rate of 5000 allows 199.7 µs, so 199.8 is refused here and 199.6 is taken below.
    ASSERT_TRUE(aSheet.Page().Type(P::IDC_EXPOSURE_TIME, "199.8"));
    aSheet.Ok();
    EXPECT_TRUE(aSheet.IsOpen());
    ASSERT_TRUE(aSheet.Page().Type(P::IDC_EXPOSURE_TIME, "199.6"));
    // Item 5 is the external pixel reset, which reaches the camera as "sem 5".
    ASSERT_TRUE(aSheet.Page().Select(P::IDC_CONTROL_MODE, 5));
    ASSERT_TRUE(aSheet.Page().Type(P::IDC_OFFSET, "1024"));
    aSheet.Ok();
    EXPECT_TRUE(aSheet.IsOpen());
    ASSERT_TRUE(aSheet.Page().Type(P::IDC_OFFSET, "1023"));
    TakeCommands();
    aSheet.Ok();
    EXPECT_TRUE(aSheet.HasEnded());
  });
  EXPECT_EQ(lCamera.ShowDialog(nullptr), 0u);
  // The page works in decibels and the camera object in tenths, so -1.0 is stored as -10; likewise
  // 199.6 µs is split into 199 and 600.
  EXPECT_EQ(Gain(lCamera, B::sAnalogGainIndex), -10);
  EXPECT_EQ(Exposure(lCamera), 199u);
  EXPECT_EQ(Decimal(lCamera), 600u);
  EXPECT_EQ(mCamera.Value("sg", 1), -1.0);
  EXPECT_EQ(mCamera.Value("sem"), 5.0);
  EXPECT_EQ(mCamera.Value("sao", 1), 1023.0);
}

// A gain calibration from the page: the range of the pixel type, the camera's gain shown and its
// edit locked, also when the page opens again; the sheet's user data keeps the page from sending.
TEST_F(Brantel2Test, PageCalibrationAndStoreOnly) {
  mCamera.Preset("sg", -0.5, 1);
  B lCamera(&mGrabber);
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    ASSERT_TRUE(aSheet.SelectPage(1));
    // The calibration dialog opens from within the click, so its script has to be registered
    // before the click.
    TbUi::Script().OnDialog([](TbDialogDriver& aDialog) {
      EXPECT_EQ(aDialog.Range(TbCalibrationDialog::IDC_VALUE_SPIN), (std::pair<int, int>{128, 251}));
      aDialog.Ok();
    });
    ASSERT_TRUE(aSheet.Page().Click(P::IDC_GAIN_CALIBRATION));
    EXPECT_TRUE(aSheet.Page().IsChecked(P::IDC_GAIN_CALIBRATION));
    EXPECT_FALSE(aSheet.Page().IsEnabled(P::IDC_ANALOG_GAIN));
    aSheet.Cancel();
  });
  lCamera.ShowDialog(nullptr);
  // The sheet was cancelled, yet the calibration was sent once: it starts when its own dialog is
  // accepted and does not wait for the sheet.
  EXPECT_EQ(mCamera.CountCalibrations("cag"), 1u);
  // A gain changed behind the camera object's back, as a calibration does; the reopened page must
  // show 2.5 and not the -0.5 read at construction.
  mCamera.Preset("sg", 2.5, 1);
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    ::SetWindowLong(aSheet.Window(), GWL_USERDATA, 1);
    ASSERT_TRUE(aSheet.SelectPage(1));
    EXPECT_TRUE(aSheet.Page().IsChecked(P::IDC_GAIN_CALIBRATION));
    EXPECT_FALSE(aSheet.Page().IsEnabled(P::IDC_ANALOG_GAIN));
    EXPECT_EQ(std::stod(aSheet.Page().Text(P::IDC_ANALOG_GAIN)), 2.5);
    ASSERT_TRUE(aSheet.Page().Type(P::IDC_OFFSET, "333"));
    // Opening the page may already have talked to the camera, so the record is emptied just before
    // OK.
    TakeCommands();
    aSheet.Ok();
  });
  EXPECT_EQ(lCamera.ShowDialog(nullptr), 0u);
  SHORT lOffset = 0;
  lCamera.GetOffset(B::sAnalogOffsetIndex, lOffset);
  // The offset has reached the camera object even though no command was sent.
  EXPECT_EQ(lOffset, 333);
  EXPECT_TRUE(TakeCommands().empty());
}

// OK on the page without a change sends back what the camera object held: no value drifts
// through the page's float and dB forms.
TEST_F(Brantel2Test, PageWithoutChangesKeepsTheSettings) {
  B lCamera(&mGrabber);
  // Neither -0.7 dB nor 150.025 µs has an exact binary form, so a conversion that cut off instead
  // of rounding could lose a tenth or a thousandth.
  ASSERT_EQ(lCamera.SetGain(B::sAnalogGainIndex, -7), 0u);
  ASSERT_EQ(lCamera.SetExposureTime(150), 0u);
  ASSERT_EQ(lCamera.SetExposureTimeDecimal(25), 0u);
  TbUi::Script().OnDialog([](TbDialogDriver& aSheet) { aSheet.Ok(); });
  EXPECT_EQ(lCamera.ShowDialog(nullptr), 0u);
  EXPECT_EQ(Gain(lCamera, B::sAnalogGainIndex), -7);
  EXPECT_EQ(Exposure(lCamera), 150u);
  EXPECT_EQ(Decimal(lCamera), 25u);
  // The exposure is sent because the model starts in mode 2, and it arrives uncut because it lies
  // below the 199.7 µs limit of the default line rate.
  EXPECT_EQ(mCamera.Value("set"), 150.025);
}

}  // namespace
