// The Aviiva M2 and C2 against their camera models: the settings report read whole, its
// tables, the update command by command and back without drift, and the frame's hooks.
#include <unistd.h>

#include "AviivaTestSupport.h"
#include "TbAtmelAviivaM2.h"
#include "TbPixelTypeID.h"
#include "TbResultCodes.h"
#include "TbXMLDocument.h"

namespace {

using Commands = std::vector<std::string>;
using tbhardware::VidletSerialFault;
using M2 = TbAtmelAviivaM2;

// Runs the M2 camera object against a serial model that keeps one value per letter. Constructing
// the object requests the report and fills the settings, so presets, faults and grabber flags must
// be in place before it; UpdateToCamera and LocalUpdate send the settings back. TakeCommands
// returns what the model has received and empties the list, so each check sees only the commands
// since the last one. The static table functions are tested without a camera, and the settings
// fixture adds an XML document for saving and loading.
class AviivaM2Test : public AviivaCameraTest {};
class AviivaC2Test : public AviivaCameraTest {
 protected:
  AviivaC2Test() : AviivaCameraTest(true) {}
};

// The result code of GetGain is dropped; a call that writes nothing shows as -99, which no test
// expects.
SHORT Gain(const M2& aCamera, USHORT aChannel) {
  SHORT lValue = -99;
  aCamera.GetGain(aChannel, lValue);
  return lValue;
}

// The report is longer than 80 bytes and its last settings stand beyond them.
TEST_F(AviivaM2Test, ReadsTheWholeReport) {
  // The values differ from letter to letter where the setting allows it, so a gain or offset
  // stored under the wrong channel is noticed.
  mCamera.Preset('G', 300);
  mCamera.Preset('A', 301);
  mCamera.Preset('B', 302);
  mCamera.Preset('O', 5);
  mCamera.Preset('P', 6);
  mCamera.Preset('S', 1);
  // H=8 carries two settings at once: two taps and the internal 30 MHz clock, both checked below.
  mCamera.Preset('H', 8);
  mCamera.Preset('T', 1);
  mCamera.Preset('I', 4321);
  // M=4 also splits in two: synchronisation mode 2 with two time-controlled inputs, where M=3
  // would give the same mode with one.
  mCamera.Preset('M', 4);
  const std::string lReport = mCamera.Report();
  ASSERT_GT(lReport.size(), 80u);
  // "M=" is the key that proves the point: a reader that stopped after 80 bytes would never see
  // it.
  ASSERT_GT(lReport.find("M="), 80u);
  M2 lCamera(&mGrabber, false);
  EXPECT_EQ(lCamera.GetErrorInfo(nullptr), 0u) << ErrorText(lCamera);
  EXPECT_EQ(mDevice.GetPortConfig(1), "8N1-9600");
  // One request is enough when the camera answers the first; a second "!=3" here would mean the
  // answer was missed.
  EXPECT_EQ(TakeCommands(), Commands{"!=3"});
  EXPECT_TRUE(lCamera.HasAnswered());
  EXPECT_EQ(Gain(lCamera, 1), 300);
  EXPECT_EQ(Gain(lCamera, 2), 301);
  EXPECT_EQ(Gain(lCamera, 3), 302);
  SHORT lOffset = 0;
  lCamera.GetOffset(1, lOffset);
  EXPECT_EQ(lOffset, 5);
  lCamera.GetOffset(2, lOffset);
  EXPECT_EQ(lOffset, 6);
  LONGLONG lPixelType = 0;
  lCamera.GetPixelType(lPixelType);
  EXPECT_EQ(lPixelType, TbPixelTypeID::GRAYSCALE_10);
  UCHAR lTaps = 0;
  M2::ClockMode lClock = M2::EXTERNAL;
  lCamera.GetTapQuantity(lTaps);
  lCamera.GetClockMode(lClock);
  EXPECT_EQ(lTaps, 2);
  EXPECT_EQ(lClock, M2::INTERNAL_30_MHZ);
  USHORT lPattern = 0;
  ULONG lValue = 0;
  UCHAR lInputs = 0;
  lCamera.GetTestPattern(lPattern);
  EXPECT_EQ(lPattern, 1);
  lCamera.GetExposureTime(lValue);
  EXPECT_EQ(lValue, 4321u);
  lCamera.GetSynchronizationMode(lValue);
  lCamera.GetTimeControlledInputs(lInputs);
  EXPECT_EQ(lValue, 2u);
  EXPECT_EQ(lInputs, 2);
}

// The report in pieces, the second well after the first, is read to its end.
TEST_F(AviivaM2Test, ReportInPieces) {
  // M=2 stands for mode 3. The setting lies behind the first 40 bytes, so mode 3 can only come
  // from the second piece, and the 120 ms gap must not be taken for the end of the report.
  mCamera.Preset('M', 2);
  mCamera.AddFault(VidletSerialFault::On("!=3").Split({40}, 120));
  M2 lCamera(&mGrabber, false);
  EXPECT_EQ(lCamera.GetErrorInfo(nullptr), 0u) << ErrorText(lCamera);
  ULONG lMode = 0;
  lCamera.GetSynchronizationMode(lMode);
  EXPECT_EQ(lMode, 3u);
}

// A report without the main gain takes nothing; one without "M=" takes all before it. A gain
// beyond the camera's range is refused by the repository and the setting stays.
TEST_F(AviivaM2Test, IncompleteReports) {
  // The gain and the test pattern show how far the reading got. Without "G=" the pattern stays 0
  // although the report says T=1; without "M=" both 7 and 1 are taken and the result is still an
  // error. With G=65535 the gain stays 0, yet the settings after it are taken and the result is 0.
  const struct {
    const char* mName;
    std::string mReport;
    ULONG mResult;
    SHORT mGain;
    USHORT mPattern;
  } lCases[] = {
      {"no G=", "A=1\rB=2\rO=3\rP=4\rS=2\rH=3\rT=1\rI=100\rM=1\r>OK\r", TB_RESULT_NETWORK_ERROR, 0, 0},
      {"no M=", "G=7\rA=1\rB=2\rO=3\rP=4\rS=2\rH=3\rT=1\rI=100\r>OK\r", TB_RESULT_NETWORK_ERROR, 7, 1},
      {"G=65535", "G=65535\rA=1\rB=2\rO=3\rP=4\rS=2\rH=3\rT=1\rI=100\rM=1\r>OK\r", TB_RESULT_OK, 0, 1},
      {"nothing", "", TB_RESULT_NETWORK_ERROR, 0, 0},
  };
  for (const auto& lCase : lCases) {
    mCamera.ClearFaults();
    Sleep(100);
    // The row without a report text stands for a camera that does not answer at all, which needs
    // another fault than a replaced reply.
    if (lCase.mReport.empty()) {
      mCamera.AddFault(VidletSerialFault::On("!=3").NoAnswer());
    } else {
      mCamera.AddFault(VidletSerialFault::On("!=3").ReplyWith(lCase.mReport));
    }
    const tbplatform::Nanoseconds lStart = tbplatform::Clock::Now();
    M2 lCamera(&mGrabber, false);
    EXPECT_EQ(lCamera.GetErrorInfo(nullptr), lCase.mResult) << lCase.mName;
    if (lCase.mResult != TB_RESULT_OK) {
      EXPECT_EQ(ErrorText(lCamera), "Invalid response from camera") << lCase.mName;
    }
    EXPECT_EQ(Gain(lCamera, 1), lCase.mGain) << lCase.mName;
    // 9 is no expected result, so the 0 of the failed rows must come from the camera object and
    // not from this variable.
    USHORT lPattern = 9;
    lCamera.GetTestPattern(lPattern);
    EXPECT_EQ(lPattern, lCase.mPattern) << lCase.mName;
    // A report that never completes is waited for within its deadline of the clock seam.
    EXPECT_LT(tbplatform::Clock::Now() - lStart, 3 * tbplatform::kSecond) << lCase.mName;
  }
}

TEST(AviivaTablesTest, ClockAndSynchronization) {
  // Each row gives the report's number and the taps and clock it stands for. The last row is a
  // negative number, which falls back to two taps and the external clock.
  const struct {
    long mValue;
    UCHAR mTaps;
    M2::ClockMode mMode;
  } lClocks[] = {{0, 2, M2::EXTERNAL},        {1, 1, M2::EXTERNAL},        {3, 1, M2::INTERNAL_20_MHZ},
                 {4, 2, M2::EXTERNAL},        {5, 1, M2::INTERNAL_30_MHZ}, {6, 2, M2::INTERNAL_20_MHZ},
                 {7, 1, M2::INTERNAL_40_MHZ}, {8, 2, M2::INTERNAL_30_MHZ}, {9, 1, M2::INTERNAL_60_MHZ},
                 {10, 1, M2::EXTERNAL_FREQUENCY_DIV_2}, {-3, 2, M2::EXTERNAL}};
  for (const auto& lCase : lClocks) {
    UCHAR lTaps = 0;
    M2::ClockMode lMode = M2::INTERNAL_60_MHZ;
    M2::ClockOfReport(lCase.mValue, lTaps, lMode);
    EXPECT_EQ(lTaps, lCase.mTaps) << lCase.mValue;
    EXPECT_EQ(lMode, lCase.mMode) << lCase.mValue;
    // 4 and -3 are left out because the way back is not unique: both read as the external clock
    // with two taps, and ReportOfClock turns that pair into 0, as the first row shows.
    if (lCase.mValue != 4 && lCase.mValue != -3) {
        EXPECT_EQ(M2::ReportOfClock(lMode, lTaps), lCase.mValue);
    }
  }
  // The 40 and 60 MHz clocks and the divided clock exist with one tap only.
  EXPECT_EQ(M2::ReportOfClock(M2::INTERNAL_40_MHZ, 2), 7);
  EXPECT_EQ(M2::ReportOfClock(M2::EXTERNAL_FREQUENCY_DIV_2, 2), 10);
  // Reports 3 and 4 share mode 2 and differ only in the inputs, so the way back needs both values.
  // 0 and 9 are outside 1 to 4 and take the row of 1.
  const struct {
    long mValue;
    ULONG mMode;
    UCHAR mInputs;
  } lModes[] = {{1, 0, 1}, {2, 3, 1}, {3, 2, 1}, {4, 2, 2}, {0, 0, 1}, {9, 0, 1}};
  for (const auto& lCase : lModes) {
    ULONG lMode = 7;
    UCHAR lInputs = 7;
    M2::SynchronizationOfReport(lCase.mValue, lMode, lInputs);
    EXPECT_EQ(lMode, lCase.mMode) << lCase.mValue;
    EXPECT_EQ(lInputs, lCase.mInputs) << lCase.mValue;
    // Only 1 to 4 survive the way back: 0 and 9 have become mode 0 with one input, which is
    // written as 1.
    if (lCase.mValue >= 1 && lCase.mValue <= 4) {
        EXPECT_EQ(M2::ReportOfSynchronization(lMode, lInputs), lCase.mValue);
    }
  }
  // A mode without a row of its own is written as 1.
  EXPECT_EQ(M2::ReportOfSynchronization(4, 1), 1);
}

TEST_F(AviivaM2Test, UpdateSendsEverySettingAndRoundTrips) {
  mCamera.Preset('G', 500);
  mCamera.Preset('S', 0);
  mCamera.Preset('H', 9);
  mCamera.Preset('I', 777);
  mCamera.Preset('M', 3);
  // The report is kept to compare with the one after the update. Each value goes through the
  // object's own form and back: H=9 becomes the 60 MHz clock with one tap and must be sent as 9
  // again, M=3 becomes mode 2 with one input and must be sent as 3.
  const std::string lBefore = mCamera.Report();
  M2 lCamera(&mGrabber, false);
  ASSERT_EQ(lCamera.GetErrorInfo(nullptr), 0u) << ErrorText(lCamera);
  // Drops the "!=3" of the construction, so that the expected list can begin with the update's
  // first command.
  mCamera.ClearReceived();
  ASSERT_EQ(lCamera.UpdateToCamera(false), 0u) << ErrorText(lCamera);
  // The order is part of the check. "E=1" opens and closes the update, with the ten settings
  // between them; A, B, O, P and T were not preset here and go back with the values the model
  // reported.
  EXPECT_EQ(TakeCommands(), (Commands{"E=1", "G=500", "A=200", "B=200", "O=4", "P=4", "S=0", "H=9", "T=0", "I=777",
                                      "M=3", "E=1"}));
  EXPECT_EQ(mCamera.Report(), lBefore);
  // The first refused command ends the update.
  mCamera.AddFault(VidletSerialFault::On("B=").Refuse());
  EXPECT_EQ(lCamera.UpdateToCamera(false), TB_RESULT_NETWORK_ERROR);
  EXPECT_EQ(ErrorText(lCamera), "Could not send settings to camera");
  // The refused "B=200" is the last entry: it was sent, but nothing follows it, not even the
  // closing "E=1".
  EXPECT_EQ(TakeCommands(), (Commands{"E=1", "G=500", "A=200", "B=200"}));
}

TEST_F(AviivaC2Test, ColourFormats) {
  // The pixel type depends on the camera's S and Y and on the grabber's flags. S=0 with Y=1 gives
  // 0x42000A when packed and 0x12000A when normalized. S=1 and S=2 give the same type, 0x420002,
  // and are told apart by the interpolation parameter alone, 0 or 1.
  const struct {
    long mFormat;
    long mColourMode;
    bool mNormalized;
    bool mPacked;
    LONGLONG mPixelType;
    bool mPackedAfter;
    ULONG mInterpolation;
  } lCases[] = {
      {0, 0, false, true, 0x2000C, false, 0},  {0, 1, false, true, 0x42000A, true, 0},
      {0, 1, true, false, 0x12000A, false, 0}, {1, 1, false, false, 0x420002, false, 0},
      {2, 1, false, false, 0x420002, false, 1}, {2, 1, false, true, 0x420002, true, 1},
  };
  for (const auto& lCase : lCases) {
    mCamera.Preset('S', lCase.mFormat);
    mCamera.Preset('Y', lCase.mColourMode);
    // Both grabber flags are set before the camera is built, because the pixel type is chosen
    // while the report is read. The camera may also change the packing: the first row starts
    // packed and ends unpacked.
    mGrabber.SetParameter(TB_GRABBER_NORMALIZED, lCase.mNormalized, false);
    mGrabber.SetPacked(lCase.mPacked);
    M2 lCamera(&mGrabber, true);
    ASSERT_EQ(lCamera.GetErrorInfo(nullptr), 0u) << ErrorText(lCamera);
    LONGLONG lPixelType = 0;
    lCamera.GetPixelType(lPixelType);
    EXPECT_EQ(lPixelType, lCase.mPixelType) << lCase.mFormat << lCase.mColourMode;
    EXPECT_EQ(mGrabber.IsPacked(), lCase.mPackedAfter) << lCase.mFormat << lCase.mColourMode;
    ULONG lInterpolation = 9;
    lCamera.GetParameter(TbString("interpolation"), lInterpolation);
    EXPECT_EQ(lInterpolation, lCase.mInterpolation);
    // Written back, the camera gets the same format and colour mode.
    mCamera.Preset('S', 9);
    // 9 is a value no row uses, so a match below proves that LocalUpdate wrote the setting.
    mCamera.Preset('Y', 9);
    mCamera.ClearReceived();
    ASSERT_EQ(lCamera.LocalUpdate(false), 0u) << ErrorText(lCamera);
    EXPECT_EQ(mCamera.Value('S'), lCase.mFormat);
    // Y is compared for S=0 only, the one format here in which the rows use both colour modes.
    if (lCase.mFormat == 0) {
        EXPECT_EQ(mCamera.Value('Y'), lCase.mColourMode);
    }
  }
}

// Each camera asks twice when its camera has not started answering: one camera that answered
// does not make the next one, on another device, ask once only.
TEST_F(AviivaM2Test, EachCameraDecidesOnTheSecondRequest) {
  M2 lFirst(&mGrabber, false);
  ASSERT_EQ(lFirst.GetErrorInfo(nullptr), 0u);
  EXPECT_EQ(TakeCommands(), Commands{"!=3"});
  // The second chain is built from the model outward: model, device, grabber, camera. Each refers
  // to the one before it, and the reverse order of destruction keeps that valid to the end.
  tbhardware::VidletAviivaCamera lSlowCamera(false);
  lSlowCamera.Preset('G', 42);
  // The model stays silent on the first "!=3" and answers the second, so a gain of 42 can only be
  // read by a camera that repeats its request.
  lSlowCamera.AddFault(VidletSerialFault::On("!=3").AnswerOnAttempt(2));
  tbhardware::VidletDeviceDouble lSecondDevice(lSlowCamera);
  TbGrabber lSecondGrabber(lSecondDevice, false, 0);
  M2 lSecond(&lSecondGrabber, false);
  EXPECT_EQ(lSecond.GetErrorInfo(nullptr), 0u) << ErrorText(lSecond);
  EXPECT_EQ(Gain(lSecond, 1), 42);
  EXPECT_EQ(lSlowCamera.GetFrameTexts(1), (Commands{"!=3", "!=3"}));
}

TEST_F(AviivaM2Test, SettersAndNames) {
  M2 lCamera(&mGrabber, false);
  EXPECT_EQ(lCamera.SetClockMode(static_cast<M2::ClockMode>(6)), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(ErrorText(lCamera), "Invalid clock mode");
  // 0 and 3 are the neighbours of the allowed range 1 to 2.
  for (UCHAR lInputs : {UCHAR{0}, UCHAR{3}}) {
    EXPECT_EQ(lCamera.SetTimeControlledInputs(lInputs), TB_RESULT_INVALID_ARGUMENT);
    EXPECT_EQ(ErrorText(lCamera), "Time controlled inputs can be 1 or 2");
  }
  UCHAR lValue = 0;
  EXPECT_EQ(lCamera.GetTimeControlledInputs(lValue), 0u);
  // Still 1 after the two refusals: a refused value is not stored.
  EXPECT_EQ(lValue, 1);
  EXPECT_EQ(lCamera.SetParameter(TbString("clock_mode"), UCHAR{3}), 0u);
  EXPECT_EQ(lCamera.GetParameter(TbString("clock_mode"), lValue), 0u);
  EXPECT_EQ(lValue, 3);
  EXPECT_EQ(lCamera.SetParameter(TbString("time_controlled_inputs"), UCHAR{2}), 0u);
  EXPECT_EQ(lCamera.GetParameter(TbString("time_controlled_inputs"), lValue), 0u);
  EXPECT_EQ(lValue, 2);
  // The qualified call goes straight to TbCameraLink, so an unknown name must give just what the
  // base class gives.
  EXPECT_EQ(lCamera.SetParameter(TbString("no such"), UCHAR{2}), lCamera.TbCameraLink::SetParameter(TbString("no such"), UCHAR{2}));
}

TEST_F(AviivaM2Test, MulticastSlave) {
  // Must be set before the camera is built: a slave does not ask for the report. Construction and
  // LocalUpdate both return 0 while the serial line stays untouched, and the parameters are
  // registered all the same.
  mDevice.SetMulticastSlave(true);
  M2 lCamera(&mGrabber, false);
  EXPECT_EQ(lCamera.GetErrorInfo(nullptr), 0u);
  EXPECT_NE(lCamera.GetIndex(TbString("interpolation")), 0xFFFFFFFFu);
  EXPECT_EQ(lCamera.LocalUpdate(false), 0u);
  EXPECT_TRUE(mCamera.GetReceived().empty());
  EXPECT_EQ(mDevice.GetPortConfig(1), "");
}

class AviivaSettingsTest : public AviivaM2Test {
 protected:
  void SetUp() override { ASSERT_EQ(mDocument.CreateDocument("Capture_Bench", 1, 0), 0u); }
  // The process id in the name keeps test processes that run at the same time from writing to one
  // file.
  TbXMLDocument mDocument{TbString((::testing::TempDir() + "aviiva-" + std::to_string(getpid()) + ".xml").c_str())};
};

TEST_F(AviivaSettingsTest, XMLAndPages) {
  M2 lFirst(&mGrabber, false);
  ASSERT_EQ(lFirst.SetClockMode(M2::INTERNAL_60_MHZ), 0u);
  ASSERT_EQ(lFirst.SetTimeControlledInputs(2), 0u);
  ASSERT_EQ(lFirst.SaveToXML(mDocument), 0u) << ErrorText(lFirst);
  M2 lSecond(&mGrabber, false);
  // The construction of lSecond has already sent its request; clearing it lets the check after the
  // load prove that LoadFromXML itself sends nothing.
  mCamera.ClearReceived();
  ASSERT_EQ(lSecond.LoadFromXML(mDocument), 0u) << ErrorText(lSecond);
  EXPECT_TRUE(mCamera.GetReceived().empty());
  M2::ClockMode lClock = M2::EXTERNAL;
  UCHAR lInputs = 0;
  lSecond.GetClockMode(lClock);
  lSecond.GetTimeControlledInputs(lInputs);
  EXPECT_EQ(lClock, M2::INTERNAL_60_MHZ);
  EXPECT_EQ(lInputs, 2);
  // Goes down to the camera's own element and removes only that one. The "camera" element stays,
  // so the load fails for the missing model settings and names them in its error text.
  ASSERT_EQ(mDocument.GotoElement("camera"), 0u);
  ASSERT_EQ(mDocument.GotoElement("atmel_aviiva_m2"), 0u);
  ASSERT_EQ(mDocument.DeleteElement(), 0u);
  mDocument.GotoParentElement();
  EXPECT_EQ(lSecond.LoadFromXML(mDocument), TB_RESULT_CORRUPTED_FILE);
  EXPECT_EQ(ErrorText(lSecond), "No settings for Atmel Aviiva M2 in XML");
  // No page of its own: the sheet has the base's page only.
  std::vector<std::string> lTitles;
  // The script must be registered before ShowDialog, which runs it. The titles are copied out and
  // compared after the dialog has closed.
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    lTitles = aSheet.PageTitles();
    aSheet.Cancel();
  });
  lSecond.ShowDialog(nullptr);
  EXPECT_EQ(lTitles, std::vector<std::string>{"Camera"});
  EXPECT_EQ(lSecond.OnApply(nullptr), 0u);
}

}  // namespace

namespace {

// The camera's answer time swept from a few ms to past the acknowledge's wait: the report and
// every acknowledge are read at each delay; an acknowledge after the wait ends the update with
// 19 and nothing more is sent.
TEST_F(AviivaM2Test, UpdateAtEveryAnswerDelay) {
  // Delays above 50 ms outlast the fixed wait after a command, so those acknowledges have to be
  // caught by the polls.
  for (ULONG lDelayMs : {1u, 10u, 25u, 40u, 60u, 100u, 200u, 350u}) {
    SCOPED_TRACE(lDelayMs);
    mCamera.SetAnswerDelay(lDelayMs);
    mCamera.Preset('G', 300);
    M2 lCamera(&mGrabber, false);
    ASSERT_EQ(lCamera.GetErrorInfo(nullptr), 0u) << ErrorText(lCamera);
    EXPECT_EQ(Gain(lCamera, 1), 300);
    ASSERT_EQ(lCamera.SetGain(1, 123), 0u);
    // Drops the report request, so the count below covers the update alone: "E=1", ten settings
    // and "E=1" again make 12.
    TakeCommands();
    EXPECT_EQ(lCamera.UpdateToCamera(false), 0u) << ErrorText(lCamera);
    EXPECT_EQ(TakeCommands().size(), 12u);
    EXPECT_EQ(mCamera.Value("G"), 123);
  }
  // The camera is built at 50 ms so that its report arrives; only then does the delay rise to 800
  // ms, which makes the first command of the update the one that fails.
  mCamera.SetAnswerDelay(50);
  M2 lCamera(&mGrabber, false);
  mCamera.SetAnswerDelay(800);
  TakeCommands();
  EXPECT_EQ(lCamera.UpdateToCamera(false), TB_RESULT_NETWORK_ERROR);
  EXPECT_EQ(TakeCommands(), Commands{"E=1"});
}

}  // namespace
