// The SI-640 against its camera model: its described parameters and gains, the construction
// sequence, the gain registers of both models, the closing command and its pixel types.
#include "SiliconImagingTestSupport.h"
#include "TbPixelTypeFactory.h"
#include "TbSI640.h"
#include "TbXMLDocument.h"
#include "VidletSI640Model.h"

namespace {

using tbhardware::VidletSiliconImagingCamera;

using SI640Test = SiliconImagingTest<tbhardware::VidletSI640Model>;

// Expects the eighteen commands of a default update in exact order. Each ly command holds two hex
// digits of register and four of value, so ly0301e1 writes 481 to register 03 and ly040289 writes
// 649 to register 04. The four gain registers 2e, 2c, 2d and 2b all start at 3.
TEST_F(SI640Test, ConstructionSequenceOfTheMonochromeModel) {
  TbSI640 lCamera(&mGrabber, false);
  // A constructor cannot return a code, so a failure while the parameters are described shows up
  // in the error info and is checked before the update.
  EXPECT_EQ(lCamera.GetErrorInfo(nullptr), 0u) << ErrorText(lCamera);
  ASSERT_EQ(lCamera.UpdateToCamera(false), 0u) << ErrorText(lCamera);
  EXPECT_EQ(mPeer.GetCommands(),
            (Commands{"ly350001", "ly2e0003", "ly2c0003", "ly2d0003", "ly2b0003", "ly170006", "ly0a0000", "ly010001",
                      "ly0301e1", "ly020009", "ly040289", "ly050000", "ly060001", "ly080000", "ly0901df", "ly15000a",
                      "lc306882", "ly070004"}));
  // The model has decoded ly0901df into its register 09: hex 1df is 479.
  EXPECT_EQ(mPeer.Register(0x09), 479);
}

// The monochrome model's pixel type is its own 12-bit grey; the colour model keeps its packed
// Bayer type. Both are types the image library knows.
TEST_F(SI640Test, PixelTypes) {
  TbSI640 lMono(&mGrabber, false);
  TbSI640 lColour(&mGrabber, true);
  LONGLONG lPixelType = 0;
  lMono.GetPixelType(lPixelType);
  EXPECT_EQ(lPixelType, lMono.GetLimits().GetPixelTypeID(0));
  // The mask keeps bits 16 to 19, which tell the families apart: the colour type below, 0x420012,
  // would give 0x20000 here.
  EXPECT_EQ(lPixelType & 0xF0000, 0x10000);  // the grey family
  EXPECT_TRUE(TbPixelTypeFactory::HasPixelType(lPixelType));
  lColour.GetPixelType(lPixelType);
  EXPECT_EQ(lPixelType, 0x420012);
  EXPECT_TRUE(TbPixelTypeFactory::HasPixelType(lPixelType));
}

// Gains are stored per channel and reach the camera at the next update, as its first five
// commands: the global gain in register 35, then 2e, 2c, 2d and 2b. The monochrome model spreads
// its one gain over the last four.
TEST_F(SI640Test, GainsOfBothModels) {
  TbSI640 lMono(&mGrabber, false);
  ASSERT_EQ(lMono.SetGain(TbSI640::sMonoGain, 7), 0u);
  EXPECT_NE(lMono.SetGain(3, 7), 0u);  // the monochrome model has two channels
  ASSERT_EQ(lMono.SetGain(TbSI640::sGlobalGain, 2), 0u);
  // The refused 3 must leave the stored 2 in place. The update below then sends ly350000, while a
  // camera whose global gain was not set sends ly350001.
  EXPECT_EQ(lMono.SetGain(TbSI640::sGlobalGain, 3), TB_RESULT_INVALID_ARGUMENT);
  ASSERT_EQ(lMono.LocalUpdate(false), 0u) << ErrorText(lMono);
  Commands lSent = mPeer.GetCommands();
  EXPECT_EQ(Commands(lSent.begin(), lSent.begin() + 5),
            (Commands{"ly350000", "ly2e0007", "ly2c0007", "ly2d0007", "ly2b0007"}));
  // Empties the record so that the colour camera's commands stand at its front and the first five
  // can be compared again.
  mPeer.ClearReceived();
  TbSI640 lColour(&mGrabber, true);
  // Gain parameters are numbered from TB_CAMERA_GAIN upwards, and offset 5 is the blue one.
  EXPECT_STREQ(lColour.GetParameterDescription(TB_CAMERA_GAIN + 5).c_str_ascii(), "Blue Gain");
  // Four different values, so that swapped channels would show: 10, 11, 12 and 18 must arrive as
  // 000a in 2e, 000b in 2c, 000c in 2d and 0012 in 2b.
  lColour.SetGain(TbSI640::sRedGain, 10);
  lColour.SetGain(TbSI640::sGreen1Gain, 11);
  lColour.SetGain(TbSI640::sGreen2Gain, 12);
  ASSERT_EQ(lColour.SetGain(TbSI640::sBlueGain, 18), 0u);  // blue is the last channel
  ASSERT_EQ(lColour.LocalUpdate(false), 0u) << ErrorText(lColour);
  lSent = mPeer.GetCommands();
  EXPECT_EQ(Commands(lSent.begin(), lSent.begin() + 5),
            (Commands{"ly350001", "ly2e000a", "ly2c000b", "ly2d000c", "ly2b0012"}));
}

// The tail of an update is register 15, the clock word and the closing command. Turbo turns 000a
// into 000c in register 15. Mode 3 closes with f whatever the snapshot flag says; mode 0 closes
// with c when the flag is set and with ly070004 when it is not.
TEST_F(SI640Test, TurboClockAndTheClosingCommand) {
  struct Case {
    bool mTurbo;
    float mClock;
    bool mSnapshot;
    ULONG mMode;
    Commands mTail;  // the last three commands
  };
  // 42.5 truncates to 42, which has no word of its own, so it gets the same lc306886 as 20 MHz,
  // while 40 gets lc306882.
  const Case lCases[] = {
      {true, 80.0f, false, 0, {"ly15000c", "lc346882", "ly070004"}},
      {false, 42.5f, true, 0, {"ly15000a", "lc306886", "c"}},
      {false, 20.0f, true, 3, {"ly15000a", "lc306886", "f"}},
      {false, 40.0f, false, 3, {"ly15000a", "lc306882", "f"}},
  };
  for (const Case& lCase : lCases) {
    mPeer.ClearReceived();
    // A new camera for each case, so no setting carries over from the case before.
    TbSI640 lCamera(&mGrabber, true);
    lCamera.SetParameter(TbString("Turbo Mode"), lCase.mTurbo);
    lCamera.SetParameter(TbString("Clock Rate"), lCase.mClock, false);
    lCamera.SetParameter(TbString("Continuous Snapshot"), lCase.mSnapshot);
    lCamera.SetSynchronizationMode(lCase.mMode);
    ASSERT_EQ(lCamera.LocalUpdate(false), 0u) << ErrorText(lCamera);
    const Commands lSent = mPeer.GetCommands();
    // Fatal on purpose: the range below steps back three from the end and needs the commands to be
    // there.
    ASSERT_EQ(lSent.size(), 18u);
    EXPECT_EQ(Commands(lSent.end() - 3, lSent.end()), lCase.mTail) << lCase.mClock;
  }
}

// With no answer the update stops at its first command and the other seventeen are not sent. A
// multicast slave leaves the camera alone, so its update succeeds although the model is still
// silent.
TEST_F(SI640Test, SilentCameraAndMulticastSlave) {
  mPeer.SetAnswer(VidletSiliconImagingCamera::Answer::Silent);
  TbSI640 lCamera(&mGrabber, true);
  EXPECT_EQ(lCamera.UpdateToCamera(false), TB_RESULT_TIMEOUT);
  EXPECT_EQ(ErrorText(lCamera), "Could not send settings to camera");
  EXPECT_EQ(mPeer.GetCommands(), (Commands{"ly350001"}));
  mDevice.SetMulticastSlave(true);
  // Drops the ly350001 of the failed update, otherwise the check for an empty record could not
  // pass.
  mPeer.ClearReceived();
  EXPECT_EQ(lCamera.LocalUpdate(false), 0u);
  EXPECT_TRUE(mPeer.GetReceived().empty());
}

TEST_F(SI640Test, ParametersRoundTripThroughADocument) {
  // The process id in the file name keeps test processes that run at the same time from sharing a
  // document.
  TbXMLDocument lDocument{TbString((::testing::TempDir() + "si640-" + std::to_string(getpid()) + ".xml").c_str())};
  ASSERT_EQ(lDocument.CreateDocument("Capture_Bench", 1, 0), 0u);
  TbSI640 lCamera(&mGrabber, true);
  lCamera.SetParameter(TbString("End Row"), ULONG{241}, false);
  lCamera.SetParameter(TbString("Turbo Mode"), true);
  lCamera.SetParameter(TbString("Clock Rate"), 65.0f, false);
  ASSERT_EQ(lCamera.SaveToXML(lDocument), 0u) << ErrorText(lCamera);
  // A second camera, so the values read below can come from the document and not from the object
  // that was set.
  TbSI640 lLoaded(&mGrabber, true);
  ASSERT_EQ(lLoaded.LoadFromXML(lDocument), 0u) << ErrorText(lLoaded);
  // The starting values differ from the expected ones, so a GetParameter that fails and leaves its
  // output alone cannot pass.
  ULONG lRow = 0;
  bool lTurbo = false;
  float lRate = 0.0f;
  lLoaded.GetParameter(TbString("End Row"), lRow);
  lLoaded.GetParameter(TbString("Turbo Mode"), lTurbo);
  lLoaded.GetParameter(TbString("Clock Rate"), lRate);
  EXPECT_EQ(lRow, 241u);
  EXPECT_TRUE(lTurbo);
  EXPECT_EQ(lRate, 65.0f);
}

}  // namespace
