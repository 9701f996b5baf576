// The SI-1300 and SI-3300 against their camera model: the window, shutter, binning and gain
// registers of the update, the strict transaction, the window setters and the element.
#include <cmath>

#include "SiliconImagingTestSupport.h"
#include "TbSI1300.h"
#include "TbXMLDocument.h"
#include "VidletSI1300Model.h"

namespace {

using tbhardware::VidletSerialFault;
using tbhardware::VidletSiliconImagingCamera;

using SI1300Test = SiliconImagingTest<tbhardware::VidletSI1300Model>;

// A separate fixture, since the camera model has to be built with true to act as the larger
// sensor. The members are built in the order they stand: the clock first, then the model, the
// device that refers to it and the grabber that refers to the device. Reordering them would hand
// out references to objects not yet built.
class SI3300Test : public ::testing::Test {
 protected:
  // The grace is set through a static call and so outlasts the fixture. TearDown therefore sets 10
  // ms again for whatever test runs next.
  void SetUp() override { tbplatform::Clock::SetAutoGrace(20 * tbplatform::kMicrosecond); }
  void TearDown() override { tbplatform::Clock::SetAutoGrace(10 * tbplatform::kMillisecond); }
  tbplatform::VirtualClockScope mClock{tbplatform::ClockMode::VirtualAuto};
  tbhardware::VidletSI1300Model mPeer{true};
  tbhardware::VidletDeviceDouble mDevice{mPeer};
  TbGrabber mGrabber{mDevice, false, 0};
};

// The camera is returned as a temporary and so is built directly in the caller's variable, without
// a copy. It goes on using the grabber through the pointer, so the grabber must outlive it.
TbSI1300 MakeSI1300(TbGrabber& aGrabber, bool aColour = true) {
  return TbSI1300(&aGrabber, TbSI1300::LimitsOf(false, aColour), true, false);
}

// The camera's limits allow binning up to aMost (the limits give the decimation block 1 only).
void AllowBinning(TbSI1300& aCamera, USHORT aMost) {
  // Must run before SetBinningX and SetBinningY, which are checked for success in the tests that
  // call this.
  aCamera.GetLimits().mMaxDecimationBlockX = aMost;
  aCamera.GetLimits().mMaxDecimationBlockY = aMost;
}

TEST_F(SI1300Test, NewCameraUpdatesWithItsDefaults) {
  TbSI1300 lCamera(&mGrabber, TbSI1300::LimitsOf(false, true), true, false);
  EXPECT_EQ(lCamera.GetErrorInfo(nullptr), 0u) << ErrorText(lCamera);
  // Construction alone puts nothing on the line; the commands below all come from the update.
  EXPECT_TRUE(mPeer.GetCommands().empty());
  // The order matters to the other tests, which pick commands by position: 0 is the clock, 1 to 4
  // the window, 5 the shutter, 6 and 7 the binning, 8 to 11 the gains and 12 the mode letter.
  ASSERT_EQ(lCamera.UpdateToCamera(false), 0u) << ErrorText(lCamera);
  // All four gains start at 8, inside the camera's codes.
  EXPECT_EQ(mPeer.GetCommands(), (Commands{"lc306882", "ly010014", "ly02000c", "ly0303ff", "ly0404ff", "ly090271",
                                           "ly1E0000", "ly200101", "ly2B0008", "ly2C0008", "ly2D0008", "ly2E0008",
                                           "c"}));
  double lRate = 0.0;
  lCamera.GetFrameRate(lRate);
  // The full frame of 1280 by 1024 counts as 1524 clocks by 1049 rows, less 180, which at 40 MHz
  // gives about 25.02 frames a second. The update has written this rate back to the camera object.
  EXPECT_NEAR(lRate, 40000000.0 / (1524.0 * 1049.0 - 180.0), 1e-9);
  // The standard offsets stay 0: the grabber takes the camera's whole window.
  USHORT lOffset = 99;
  // The qualified call goes past the camera's own GetOffsetX, which would give the window column
  // 12. The 99 beforehand shows that the getter really wrote the 0.
  lCamera.TbCameraLink::GetOffsetX(lOffset);
  EXPECT_EQ(lOffset, 0);
  ULONG lGrabberOffset = 99;
  mGrabber.GetParameter(TB_GRABBER_OFFSET_X, lGrabberOffset);
  EXPECT_EQ(lGrabberOffset, 0u);
  for (const USHORT lChannel : {1, 2, 3, 4}) {
    USHORT lGain = 0;
    EXPECT_EQ(lCamera.GetGain(lChannel, lGain), 0u) << lChannel;
    EXPECT_EQ(lGain, 8) << lChannel;
  }
  EXPECT_EQ(lCamera.SetGain(4, 103), 0u);  // green 2 is the last channel
}

// Offsets lose their lowest bit, so column 13 goes out as 0c and row 21 as 14. Sizes go out as
// size minus one with the lowest bit set, and not below 3: 1279 becomes 04ff, 5 becomes 0005, and
// a height of 1 becomes 0003. Registers 01 and 03 hold the row and the height, 02 and 04 the
// column and the width.
TEST_F(SI1300Test, WindowRegistersAreMadeOddAndEven) {
  struct Case {
    ULONG mSizeX, mSizeY;
    USHORT mColumn, mRow;
    Commands mWindow;  // registers 01 to 04
  };
  const Case lCases[] = {
      {1280, 1024, 12, 20, {"ly010014", "ly02000c", "ly0303ff", "ly0404ff"}},
      {1279, 4, 13, 21, {"ly010014", "ly02000c", "ly030003", "ly0404ff"}},
      {4, 1, 0, 0, {"ly010000", "ly020000", "ly030003", "ly040003"}},
      {5, 2, 1276, 1023, {"ly0103fe", "ly0204fc", "ly030003", "ly040005"}},
      {640, 3, 2, 2, {"ly010002", "ly020002", "ly030003", "ly04027f"}},
  };
  for (const Case& lCase : lCases) {
    // Without this the commands of the previous case would stay in front, and the fixed positions
    // below would pick those.
    mPeer.ClearReceived();
    TbSI1300 lCamera = MakeSI1300(mGrabber);
    lCamera.SetSizeX(lCase.mSizeX);
    lCamera.SetSizeY(lCase.mSizeY);
    ASSERT_EQ(lCamera.SetOffsetX(lCase.mColumn), 0u);
    ASSERT_EQ(lCamera.SetOffsetY(lCase.mRow), 0u);
    ASSERT_EQ(lCamera.LocalUpdate(false), 0u) << ErrorText(lCamera);
    const Commands lSent = mPeer.GetCommands();
    // Skips the clock command at position 0 and takes the four window commands after it.
    EXPECT_EQ(Commands(lSent.begin() + 1, lSent.begin() + 5), lCase.mWindow) << lCase.mSizeX << "x" << lCase.mSizeY;
  }
}

// The expected words fit one bit for each factor. Register 20 starts from 0101 and gains 08 for X
// 2 and 10 for Y 2, so 2 by 2 is 0119. Register 1E takes 04 or 08 for X 4 or 8 and 10 or 20 for Y
// 4 or 8, so 8 by 4 is 0018. Mode 3 adds 0100 there, which makes 4 by 8 read 0124.
TEST_F(SI1300Test, BinningRegisters) {
  struct Case {
    USHORT mX, mY;
    ULONG mMode;
    const char* m1E;
    const char* m20;
  };
  const Case lCases[] = {{2, 2, 0, "ly1E0000", "ly200119"},
                         {4, 8, 3, "ly1E0124", "ly200101"},
                         {8, 4, 0, "ly1E0018", "ly200101"},
                         {1, 2, 0, "ly1E0000", "ly200111"}};
  for (const Case& lCase : lCases) {
    mPeer.ClearReceived();
    TbSI1300 lCamera = MakeSI1300(mGrabber);
    AllowBinning(lCamera, 8);
    ASSERT_EQ(lCamera.SetBinningX(lCase.mX), 0u);
    ASSERT_EQ(lCamera.SetBinningY(lCase.mY), 0u);
    lCamera.SetSynchronizationMode(lCase.mMode);
    ASSERT_EQ(lCamera.LocalUpdate(false), 0u) << ErrorText(lCamera);
    const Commands lSent = mPeer.GetCommands();
    EXPECT_EQ(lSent[6], lCase.m1E) << lCase.mX << "x" << lCase.mY;
    EXPECT_EQ(lSent[7], lCase.m20) << lCase.mX << "x" << lCase.mY;
    EXPECT_EQ(lSent.back(), lCase.mMode == 3 ? "f" : "c");
  }
}

// Binning 3 and synchronisation mode 2 fail after the commands before them went out.
TEST_F(SI1300Test, BinningThreeAndModeTwoFailAfterTheEarlierCommands) {
  TbSI1300 lCamera = MakeSI1300(mGrabber);
  AllowBinning(lCamera, 8);
  // The setter checks against the limit of 8 and lets 3 through; it is the update that refuses it,
  // when it comes to the binning registers.
  ASSERT_EQ(lCamera.SetBinningX(3), 0u);
  EXPECT_EQ(lCamera.LocalUpdate(false), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(ErrorText(lCamera), "Invalid binning, must be 1, 2, 4 or 8");
  EXPECT_EQ(mPeer.GetCommands().size(), 6u);  // clock, window and shutter
  EXPECT_EQ(mPeer.GetCommands().back(), "ly090271");

  mPeer.ClearReceived();
  TbSI1300 lModeTwo = MakeSI1300(mGrabber);
  // Mode 2 must be marked as supported first, so that the setter accepts it and the failure comes
  // from the update.
  lModeTwo.GetLimits().mSupportedSyncModes[2] = 1;
  ASSERT_EQ(lModeTwo.SetSynchronizationMode(2), 0u);
  EXPECT_EQ(lModeTwo.UpdateToCamera(false), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(ErrorText(lModeTwo), "Could not send settings to camera");
  EXPECT_EQ(mPeer.GetCommands().size(), 12u);  // everything but the mode letter
  // The mode's bit in register 1E is already in the camera when the update fails, so a failed
  // update can leave the camera partly changed.
  EXPECT_EQ(mPeer.Register(0x1e), 0x0100);
}

TEST_F(SI1300Test, ExposureAndGainsReachTheCamera) {
  TbSI1300 lCamera = MakeSI1300(mGrabber);
  lCamera.SetExposureTime(20001);  // 625.03 rows of 32 µs: 626
  lCamera.SetGain(TbSI1300::sRedGainIndex, 20);
  lCamera.SetGain(TbSI1300::sBlueGainIndex, 30);
  lCamera.SetGain(TbSI1300::sGreen1GainIndex, 40);
  lCamera.SetGain(TbSI1300::sGreen2GainIndex, 103);
  lCamera.SetClockRate(42.5f);
  ASSERT_EQ(lCamera.LocalUpdate(false), 0u) << ErrorText(lCamera);
  // The same clock word as for the default 40 MHz. The rate given still counts, since the shutter
  // below is worked out from 42.5.
  EXPECT_EQ(mPeer.ClockWord(), "306882");
  float lRate = 0.0f;
  lCamera.GetClockRate(lRate);
  EXPECT_EQ(lRate, 42.5f);  // kept as given
  // A row takes 1280 / 42.5 = 30.12 µs, so 20001 µs is 664.1 rows, rounded up to 665.
  EXPECT_EQ(mPeer.Register(0x09), static_cast<long>(std::ceil(20001 / (1280 / 42.5))));
  // The registers do not follow the channel order: green 1 is in 2B, blue in 2C, red in 2D and
  // green 2 in 2E.
  EXPECT_EQ(mPeer.Register(0x2d), 20);
  EXPECT_EQ(mPeer.Register(0x2c), 30);
  EXPECT_EQ(mPeer.Register(0x2b), 40);
  EXPECT_EQ(mPeer.Register(0x2e), 103);
}

TEST_F(SI1300Test, SilentCameraFailsTheFirstCommand) {
  mPeer.SetAnswer(VidletSiliconImagingCamera::Answer::Silent);
  TbSI1300 lCamera = MakeSI1300(mGrabber);
  EXPECT_EQ(lCamera.UpdateToCamera(false), TB_RESULT_NETWORK_ERROR);
  EXPECT_EQ(ErrorText(lCamera), "Could not send settings to camera");
  EXPECT_EQ(lCamera.LocalUpdate(false), TB_RESULT_NETWORK_ERROR);
  EXPECT_EQ(ErrorText(lCamera), "Invalid response from camera");
  // One clock command from each of the two updates, as both stop at the first failure. They return
  // the same code, but UpdateToCamera replaces the text with its own while LocalUpdate leaves the
  // text of the failed exchange.
  EXPECT_EQ(mPeer.GetCommands(), (Commands{"lc306882", "lc306882"}));
}

TEST_F(SI1300Test, WindowAndClockSetters) {
  TbSI1300 lCamera = MakeSI1300(mGrabber);
  // The last column is 1276, which leaves the smallest width of 4 on a sensor of 1280. Rows may go
  // up to 1023, which leaves one.
  EXPECT_EQ(lCamera.SetOffsetX(1277), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(ErrorText(lCamera), "Invalid horizontal offset, must be between 0 and 1276.");
  EXPECT_EQ(lCamera.SetOffsetY(1024), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(ErrorText(lCamera), "Invalid vertical offset, must be between 0 and 1023.");
  USHORT lOffset = 0;
  lCamera.GetOffsetX(lOffset);
  // A refused offset leaves the earlier value, here the default column 12.
  EXPECT_EQ(lOffset, 12);
  EXPECT_EQ(lCamera.SetOffsetX(1276), 0u);
  lCamera.GetOffsetX(lOffset);
  EXPECT_EQ(lOffset, 1276);
  // Both ends of the 10 to 110 range are tried from just outside; 10.0 itself is accepted below,
  // through the parameter name.
  EXPECT_EQ(lCamera.SetClockRate(9.9f), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(lCamera.SetClockRate(110.1f), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(lCamera.SetParameter(TbString("clock_rate"), 10.0f), 0u);
  float lRate = 0.0f;
  EXPECT_EQ(lCamera.GetParameter(TbString("clock_rate"), lRate), 0u);
  EXPECT_EQ(lRate, 10.0f);
  ASSERT_EQ(lCamera.LocalUpdate(false), 0u);
  EXPECT_EQ(mPeer.GetCommands().front(), "lc30688E");
}

TEST_F(SI1300Test, MulticastSlaveSendsNothing) {
  mDevice.SetMulticastSlave(true);
  TbSI1300 lCamera = MakeSI1300(mGrabber);
  EXPECT_EQ(lCamera.UpdateToCamera(false), 0u) << ErrorText(lCamera);
  EXPECT_TRUE(mPeer.GetReceived().empty());
}

// A model built on the SI-1300 that keeps a setting of its own after the SI-1300's.
class TbSI1300Extended : public TbSI1300 {
 public:
  explicit TbSI1300Extended(TbGrabber* aGrabber) : TbSI1300(aGrabber, TbSI1300::LimitsOf(false, true), true, false) {}

 protected:
  ULONG InternalSave(TbXMLDocument& aDocument) const override {
    // The base class must save first and leave the cursor on the camera element, because the
    // extension is created wherever the cursor then stands. A failure there is passed on and
    // nothing more is written.
    const ULONG lResult = TbSI1300::InternalSave(aDocument);
    if (lResult != 0) return lResult;
    return aDocument.CreateElement(TbString("extension"), ULONG{7});
  }
};

// The save goes back to the camera element: what is written after it lands beside the model
// element, not inside it.
TEST_F(SI1300Test, ElementRoundTripAndTheCursorAfterTheSave) {
  // The process id in the name keeps test runs going on at the same time from sharing a file.
  TbXMLDocument lDocument{TbString((::testing::TempDir() + "si1300-" + std::to_string(getpid()) + ".xml").c_str())};
  ASSERT_EQ(lDocument.CreateDocument("Capture_Bench", 1, 0), 0u);
  TbSI1300 lCamera = MakeSI1300(mGrabber);
  lCamera.SetOffsetX(100);
  lCamera.SetOffsetY(50);
  lCamera.SetClockRate(85.0f);
  ASSERT_EQ(lCamera.SaveToXML(lDocument), 0u) << ErrorText(lCamera);
  TbString lName;
  lDocument.GetName(lName);
  // The save has returned the cursor to the root element, where it stood before.
  EXPECT_STREQ(lName.c_str_ascii(), "Capture_Bench");
  ASSERT_EQ(lDocument.GotoElement("camera"), 0u);
  ASSERT_EQ(lDocument.GotoElement("siliconimaging_si1300"), 0u);
  // Two steps up, from the model element past the camera element to the root, so that the second
  // save starts where the first did. The load then has to cope with a document saved twice.
  lDocument.GotoParentElement();
  lDocument.GotoParentElement();
  ASSERT_EQ(lCamera.SaveToXML(lDocument), 0u) << ErrorText(lCamera);
  TbSI1300 lLoaded = MakeSI1300(mGrabber);
  ASSERT_EQ(lLoaded.LoadFromXML(lDocument), 0u) << ErrorText(lLoaded);
  USHORT lOffset = 0;
  lLoaded.GetOffsetX(lOffset);
  EXPECT_EQ(lOffset, 100);
  lLoaded.GetOffsetY(lOffset);
  EXPECT_EQ(lOffset, 50);
  float lRate = 0.0f;
  lLoaded.GetClockRate(lRate);
  EXPECT_EQ(lRate, 85.0f);
  // An SI-3300 finds no element of its own in it.
  TbSI1300 lSI3300(&mGrabber, TbSI1300::LimitsOf(true, true), true, true);
  EXPECT_EQ(lSI3300.LoadFromXML(lDocument), TB_RESULT_CORRUPTED_FILE);
  EXPECT_EQ(ErrorText(lSI3300), "No settings for Silicon Imaging SI-1300 or SI-3300 in XML");

  TbXMLDocument lExtended{TbString((::testing::TempDir() + "si1300x-" + std::to_string(getpid()) + ".xml").c_str())};
  ASSERT_EQ(lExtended.CreateDocument("Capture_Bench", 1, 0), 0u);
  TbSI1300Extended lExtension(&mGrabber);
  ASSERT_EQ(lExtension.SaveToXML(lExtended), 0u) << ErrorText(lExtension);
  ASSERT_EQ(lExtended.GotoElement("camera"), 0u);
  ULONG lValue = 0;
  EXPECT_EQ(lExtended.GetValue(TbString("extension"), lValue), 0u);
  EXPECT_EQ(lValue, 7u);
  ASSERT_EQ(lExtended.GotoElement("siliconimaging_si1300"), 0u);
  // A value is looked up from the element the cursor is on, so finding it under camera but not
  // here proves where the extension was written.
  EXPECT_NE(lExtended.GetValue(TbString("extension"), lValue), 0u);
}

TEST_F(SI3300Test, BinningAndWindowOfTheLargerSensor) {
  TbSI1300 lCamera(&mGrabber, TbSI1300::LimitsOf(true, false), true, true);
  EXPECT_EQ(lCamera.GetErrorInfo(nullptr), 0u) << ErrorText(lCamera);
  lCamera.GetLimits().mMaxDecimationBlockX = 4;
  lCamera.GetLimits().mMaxDecimationBlockY = 4;
  ASSERT_EQ(lCamera.SetBinningX(3), 0u);
  ASSERT_EQ(lCamera.SetBinningY(2), 0u);
  ASSERT_EQ(lCamera.UpdateToCamera(false), 0u) << ErrorText(lCamera);
  const Commands lSent = mPeer.GetCommands();
  // Checked with ASSERT because the positions used below would otherwise reach past the end of a
  // shorter list.
  ASSERT_EQ(lSent.size(), 13u);
  EXPECT_EQ(Commands(lSent.begin() + 1, lSent.begin() + 5), (Commands{"ly010014", "ly020020", "ly0305ff", "ly0407ff"}));
  // Register 22 carries Y and 23 carries X, with the factor less one in both hex digits: Y 2 gives
  // 11 and X 3 gives 22. Unlike on the SI-1300, a factor of 3 goes through.
  EXPECT_EQ(lSent[6], "ly220011");
  EXPECT_EQ(lSent[7], "ly230022");
  double lRate = 0.0;
  lCamera.GetFrameRate(lRate);
  // The sums differ from the SI-1300's: 2048 by 1536 counts as 2438 clocks by 1540 rows, or about
  // 10.65 frames a second at 40 MHz.
  EXPECT_NEAR(lRate, 40000000.0 / (2438.0 * 1540.0 - 180.0), 1e-9);
  LONGLONG lPixelType = 0;
  lCamera.GetPixelType(lPixelType);
  EXPECT_EQ(lPixelType, 0x10003);
  lCamera.SetBinningX(4);
  lCamera.SetBinningY(4);
  ASSERT_EQ(lCamera.LocalUpdate(false), 0u);
  // Factor 4 does not follow the pattern of 2 and 3: both registers go to 0.
  EXPECT_EQ(mPeer.Register(0x22), 0);
  EXPECT_EQ(mPeer.Register(0x23), 0);
}

}  // namespace
