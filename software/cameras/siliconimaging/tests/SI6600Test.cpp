// The SI-6600 against its camera model: its described parameters, the registers of its update
// with the write-backs, its own clock table, and the parameters kept in a document.
#include "SiliconImagingTestSupport.h"
#include "TbPixelTypeFactory.h"
#include "TbSI6600.h"
#include "TbSICommand.h"
#include "TbXMLDocument.h"
#include "VidletSI6600Model.h"

namespace {

using SI6600Test = SiliconImagingTest<tbhardware::VidletSI6600Model>;

// Here a ly command holds one hex digit of register and three of value. The comparison minds the
// case of the digits: values come in upper case, as in ly2BC5, but register letters in lower case,
// as in lya080. There is no command for register 4.
TEST_F(SI6600Test, ParametersAndTheDefaultUpdate) {
  TbSI6600 lCamera(&mGrabber);
  EXPECT_EQ(lCamera.GetErrorInfo(nullptr), 0u) << ErrorText(lCamera);
  USHORT lValue = 0;
  EXPECT_EQ(lCamera.GetParameter(TbString("Image Width"), lValue), 0u);
  EXPECT_EQ(lValue, 2222);
  // Refused values return a code and must not reach the camera: the update below still writes the
  // width of 2222.
  EXPECT_EQ(lCamera.SetParameter(TbString("Image Width"), USHORT{2223}, false), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(lCamera.SetParameter(TbString("Clock Rate"), 19.0f, false), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_STREQ(lCamera.GetParameterDescription(TbString("Begin Row")).c_str_ascii(), "First row of the window read-out.  Value is divided by 24 internally.\n");
  LONGLONG lPixelType = 0;
  lCamera.GetPixelType(lPixelType);
  EXPECT_EQ(lPixelType, 0x410003);
  EXPECT_TRUE(TbPixelTypeFactory::HasPixelType(lPixelType));
  bool lFlag = false;
  lCamera.GetParameter(TB_CAMERA_MODEL_FLAG, lFlag);
  EXPECT_TRUE(lFlag);

  ASSERT_EQ(lCamera.UpdateToCamera(false), 0u) << ErrorText(lCamera);
  EXPECT_EQ(mPeer.GetCommands(), (Commands{"ly0004", "ly1457", "ly2BC5", "ly3B93", "ly5000", "ly6000", "ly7000",
                                           "ly8003", "ly9080", "lya080", "lyb080", "lyc000", "lc306882", "c"}));
  // Hex 457 is 1111, half of the image width of 2222 read above.
  EXPECT_EQ(mPeer.Register(1), 0x457);
}

// Against the default update, registers 0, 3, 5, 7, 8 and c, the clock word and the closing
// command change. Integration and the window start are rounded to what the registers can hold, and
// the rounded values replace the ones that were set.
TEST_F(SI6600Test, SettingsReachTheirRegistersAndAreWrittenBack) {
  TbSI6600 lCamera(&mGrabber);
  for (const char* lName :
       {"Non-Destructive Read", "Non-Destructive Read Mode", "Output DAC Dark", "Gamma Correction", "Bit Inversion",
        "Unity Gain"}) {
    ASSERT_EQ(lCamera.SetParameter(TbString(lName), true), 0u) << lName;
  }
  lCamera.SetParameter(TbString("Integration"), USHORT{3013}, false);
  lCamera.SetParameter(TbString("Begin Column"), USHORT{50}, false);
  lCamera.SetParameter(TbString("Begin Row"), USHORT{23}, false);
  // The rate is cut to whole MHz, so 45.9 uses the 45-MHz word lc35e709.
  lCamera.SetParameter(TbString("Clock Rate"), 45.9f, false);
  lCamera.SetBinningX(2);
  lCamera.SetBinningY(2);
  // Mode 3 closes the update with f in place of c.
  lCamera.SetSynchronizationMode(3);
  ASSERT_EQ(lCamera.LocalUpdate(false), 0u) << ErrorText(lCamera);
  EXPECT_EQ(mPeer.GetCommands(), (Commands{"ly0407", "ly1457", "ly2BC5", "ly3BC4", "ly5002", "ly6000", "ly7024",
                                           "ly8013", "ly9080", "lya080", "lyb080", "lyc600", "lc35e709", "f"}));
  USHORT lValue = 0;
  lCamera.GetParameter(TbString("Integration"), lValue);
  // 3013 went out as BC4 in register 3, which is 3012, and the parameter now says the same.
  EXPECT_EQ(lValue, 3012);
  lCamera.GetParameter(TbString("Begin Column"), lValue);
  // 50 / 24 truncates to 2, the value in register 5, and 2 * 24 gives 48.
  EXPECT_EQ(lValue, 48);
  lCamera.GetParameter(TbString("Begin Row"), lValue);
  // A row below 24 divides to 0, so 23 falls back to the first row.
  EXPECT_EQ(lValue, 0);
  EXPECT_EQ(mPeer.Register(0x8), 0x013);
  EXPECT_EQ(mPeer.Register(0xc), 0x600);
}

// The failure comes at ly0004, so the thirteen commands after it are held back. The same camera
// object then succeeds as a multicast slave, because nothing is sent that would need an answer.
TEST_F(SI6600Test, SilentCameraFailsTheFirstCommandAfterTenSeconds) {
  mPeer.SetAnswer(tbhardware::VidletSiliconImagingCamera::Answer::Silent);
  TbSI6600 lCamera(&mGrabber);
  EXPECT_EQ(lCamera.UpdateToCamera(false), TB_RESULT_TIMEOUT);
  EXPECT_EQ(ErrorText(lCamera), "Could not send settings to camera");
  EXPECT_EQ(mPeer.GetCommands(), (Commands{"ly0004"}));
  mDevice.SetMulticastSlave(true);
  mPeer.ClearReceived();
  EXPECT_EQ(lCamera.UpdateToCamera(false), 0u);
  EXPECT_TRUE(mPeer.GetReceived().empty());
}

// The parameters are kept in the camera element and read back; saving twice keeps one copy.
TEST_F(SI6600Test, ParametersRoundTripThroughADocument) {
  TbXMLDocument lDocument{TbString((::testing::TempDir() + "si6600-" + std::to_string(getpid()) + ".xml").c_str())};
  ASSERT_EQ(lDocument.CreateDocument("Capture_Bench", 1, 0), 0u);
  TbSI6600 lCamera(&mGrabber);
  // One parameter of each stored type: USHORT, bool, float and UCHAR. The rate 55.5 is exact in
  // binary, so it can be compared for equality after its trip through text.
  lCamera.SetParameter(TbString("Image Height"), USHORT{1500}, false);
  lCamera.SetParameter(TbString("Gamma Correction"), true);
  lCamera.SetParameter(TbString("Clock Rate"), 55.5f, false);
  lCamera.SetParameter(TbString("DAC Dark"), UCHAR{7});
  ASSERT_EQ(lCamera.SaveToXML(lDocument), 0u) << ErrorText(lCamera);
  // The second save has to replace the parameters of the first; if it appended them, the count at
  // the end would be 28 and not 14.
  ASSERT_EQ(lCamera.SaveToXML(lDocument), 0u) << ErrorText(lCamera);
  TbSI6600 lLoaded(&mGrabber);
  ASSERT_EQ(lLoaded.LoadFromXML(lDocument), 0u) << ErrorText(lLoaded);
  USHORT lHeight = 0;
  bool lGamma = false;
  float lRate = 0.0f;
  UCHAR lDark = 0;
  lLoaded.GetParameter(TbString("Image Height"), lHeight);
  lLoaded.GetParameter(TbString("Gamma Correction"), lGamma);
  lLoaded.GetParameter(TbString("Clock Rate"), lRate);
  lLoaded.GetParameter(TbString("DAC Dark"), lDark);
  EXPECT_EQ(lHeight, 1500);
  EXPECT_TRUE(lGamma);
  EXPECT_EQ(lRate, 55.5f);
  EXPECT_EQ(lDark, 7);
  // The walk below starts from the document's current element, so the document has to stand on the
  // camera element first.
  ASSERT_EQ(lDocument.GotoElement("camera"), 0u);
  int lCount = 0;
  // The moves return 0 on success. The first child is counted before the next move, and a camera
  // element without children leaves the count at 0, which fails the check.
  if (lDocument.GotoFirstChild() == 0) {
    do {
      TbString lName;
      lDocument.GetName(lName);
      if (std::string(lName.c_str_ascii()) == "model_parameter") ++lCount;
    } while (lDocument.GotoNextElement() == 0);
  }
  EXPECT_EQ(lCount, 14);
}

}  // namespace
