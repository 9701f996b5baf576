// The Cohu 7700 and 7800 against their camera models: what the constructor reads, what an
// update sends, the exposure tables both ways, the offsets, the XML element, the page, a slave,
// and a camera object without its protocol.
#include <gtest/gtest.h>

#include <unistd.h>

#include "CohuTestSupport.h"
#include "MfcDriver.h"
#include "TbCohu7700.h"
#include "TbCohu7800.h"
#include "TbCohuPage.h"
#include "TbResultCodes.h"
#include "TbXMLDocument.h"

namespace {

using P = TbCohuPage;

// Runs the two Cohu camera classes against a simulated camera and checks both sides: the values
// the object reports, and the commands and state the simulated camera ends up with. Constructing a
// probe makes it read the camera; setters then change the object, and LocalUpdate sends the
// result. TakeFrames hands out the recorded commands and empties the record, so a test calls it
// once before the step whose commands it wants to see alone. The probe inherits the camera's
// constructors and makes the page and update hooks callable from a test body.
template <class Camera>
class Probe : public Camera {
 public:
  using Camera::AddPropertyPage;
  using Camera::Camera;
  using Camera::InternalUpdate;
};
using Probe7700 = Probe<TbCohu7700>;
using Probe7800 = Probe<TbCohu7800>;

// Handed to the constructor in place of the usual protocol factory; its null result gives a camera
// object that has nothing to talk through.
CohuCam* NoProtocol(TbDevice&, bool) { return nullptr; }

template <bool A7700>
class CohuCameraTest : public CohuTest<A7700> {
 protected:
  // A fatal failure here keeps the test body from running, so no test works on a document that was
  // not created.
  void SetUp() override { ASSERT_EQ(mDocument.CreateDocument("Capture_Bench", 1, 0), 0u); }
  // The process id in the name keeps test processes running side by side from writing the same
  // file.
  TbXMLDocument mDocument{TbString((::testing::TempDir() + "cohu-" + std::to_string(getpid()) + ".xml").c_str())};
};
using Cohu7700Test = CohuCameraTest<true>;
using Cohu7800Test = CohuCameraTest<false>;

// The 7700 counts its first line from 1, so window start 11 reads as offset 10. An end of 0 still
// yields the height 992. The command list holds no 'e', so the 16800 is expected without that
// command having been sent.
TEST_F(Cohu7700Test, ConstructionReadsTheCamera) {
  VidletCohuCamera::State lState;
  // A camera that is not continuous is expected to read as synchronization mode 3.
  lState.mContinuous = false;
  lState.mWindow[0] = 11;
  lState.mWindow[1] = 0;
  lState.mGain = 300;
  lState.mOffset = 1000;
  mCamera.Preset(lState);
  Probe7700 lCamera(&mGrabber);
  EXPECT_EQ(lCamera.GetErrorInfo(nullptr), 0u) << ErrorText(lCamera);
  EXPECT_EQ(TakeFrames(), (Commands{"c", "f", "b", "b"}));
  ULONG lValue = 0;
  lCamera.GetSynchronizationMode(lValue);
  EXPECT_EQ(lValue, 3u);
  lCamera.GetExposureTime(lValue);
  EXPECT_EQ(lValue, 16800u);
  USHORT lWord = 0;
  lCamera.GetOffsetY(lWord);
  EXPECT_EQ(lWord, 10);
  lCamera.GetSizeY(lWord);
  EXPECT_EQ(lWord, 992);
  lCamera.GetSizeX(lWord);
  EXPECT_EQ(lWord, 1004);
  lCamera.GetGain(1, lWord);
  EXPECT_EQ(lWord, 300);
  lCamera.GetParameter(TB_CAMERA_OFFSET + 1, lWord);
  EXPECT_EQ(lWord, 1000);
}

// The window the camera reports is the window it was sent: offset and height stay put through
// any number of objects and updates.
TEST_F(Cohu7700Test, WindowRoundTripsWithoutDrift) {
  {
    // Offset 10 and height 100 go out as F0 = 10 + 1 = 11 and F1 = 10 + 100 + 4 = 114; reading
    // must undo both sums exactly.
    Probe7700 lCamera(&mGrabber);
    ASSERT_EQ(lCamera.SetOffsetY(10), 0u);
    ASSERT_EQ(lCamera.SetSizeY(100), 0u);
    // Drops the constructor's reads, so the list below holds the update's commands alone.
    TakeFrames();
    ASSERT_EQ(lCamera.LocalUpdate(false), 0u) << ErrorText(lCamera);
    EXPECT_EQ(TakeFrames(), (Commands{"D", "F0,11", "F1,114", "B1,100", "B0,0300", "E2,10", "C0", "T0"}));
  }
  // Each round reads the window into a new object and writes it back. An error of one line in
  // either direction would add up over the rounds and show in the offset, the height or the final
  // window.
  for (int lRound = 0; lRound < 3; ++lRound) {
    Probe7700 lCamera(&mGrabber);
    ASSERT_EQ(lCamera.LocalUpdate(false), 0u);
    USHORT lWord = 0;
    lCamera.GetOffsetY(lWord);
    EXPECT_EQ(lWord, 10);
    lCamera.GetSizeY(lWord);
    EXPECT_EQ(lWord, 100);
  }
  EXPECT_EQ(mCamera.GetState().mWindow[0], 11);
  EXPECT_EQ(mCamera.GetState().mWindow[1], 114);
}

// On the 7700 a time between two table entries goes up to the longer one: 40 gets index 1, which
// the page test shows as 72, and 8401 gets index 10, the same as 16800. The pairs sit on both
// sides of such steps.
TEST_F(Cohu7700Test, ExposureIndexAndSixteenBitGain) {
  Probe7700 lCamera(&mGrabber);
  for (const auto& [lExposure, lIndex] : {std::pair{39UL, 0L}, std::pair{40UL, 1L}, std::pair{8400UL, 9L},
                                          std::pair{8401UL, 10L}, std::pair{16800UL, 10L}}) {
    ASSERT_EQ(lCamera.SetExposureTime(lExposure), 0u);
    ASSERT_EQ(lCamera.LocalUpdate(false), 0u);
    EXPECT_EQ(mCamera.GetState().mExposureIndex, lIndex) << lExposure;
  }
  // Neither value fits in one byte: cut to eight bits, 300 would arrive as 44 and 1023 as 255.
  ASSERT_EQ(lCamera.SetGain(1, 300), 0u);
  ASSERT_EQ(lCamera.SetOffset(1, 1023), 0u);
  ASSERT_EQ(lCamera.LocalUpdate(false), 0u);
  EXPECT_EQ(mCamera.GetState().mGain, 300);
  EXPECT_EQ(mCamera.GetState().mOffset, 1023);
}

// The 7800 window holds first and last positions counted from 0, so 8 to 647 is offset 8 and width
// 647 - 8 + 1 = 640, with none of the 7700's shift by one.
TEST_F(Cohu7800Test, ConstructionReadsTheCamera) {
  VidletCohuCamera::State lState = mCamera.GetState();
  lState.mExposureIndex = 15;
  lState.mWindow[0] = 8;
  lState.mWindow[1] = 647;
  lState.mWindow[2] = 4;
  lState.mWindow[3] = 483;
  mCamera.Preset(lState);
  Probe7800 lCamera(&mGrabber);
  EXPECT_EQ(lCamera.GetErrorInfo(nullptr), 0u) << ErrorText(lCamera);
  EXPECT_EQ(TakeFrames(), (Commands{"c", "c", "e", "f", "b", "b"}));
  ULONG lValue = 0;
  lCamera.GetExposureTime(lValue);
  EXPECT_EQ(lValue, 33333u);
  USHORT lWord = 0;
  lCamera.GetOffsetX(lWord);
  EXPECT_EQ(lWord, 8);
  lCamera.GetOffsetY(lWord);
  EXPECT_EQ(lWord, 4);
  lCamera.GetSizeX(lWord);
  EXPECT_EQ(lWord, 640);
  // The generic offset parameter stays 0 while GetOffsetX reports 8: the camera's own offset is
  // kept apart from it.
  lCamera.GetParameter(TB_CAMERA_OFFSET_X, lWord);
  EXPECT_EQ(lWord, 0);
  // An index beyond the camera's table keeps the exposure.
  mCamera.AddFault(OnLetter('e').ReplyWith(VidletCohuCamera::FrameOf('e', "002,x19")));
  // This is a new object, so the exposure it keeps is the one it had before the read, 2, and not
  // the 33333 that index 15 gave the first camera.
  Probe7800 lOther(&mGrabber);
  lOther.GetExposureTime(lValue);
  EXPECT_EQ(lValue, 2u);
}

TEST_F(Cohu7800Test, UpdateByModeAndExposureIndex) {
  Probe7800 lCamera(&mGrabber);
  TakeFrames();
  ASSERT_EQ(lCamera.SetSynchronizationMode(3), 0u);
  ASSERT_EQ(lCamera.LocalUpdate(false), 0u);
  // Mode 3 ends in C1 followed by a T command, whereas the free run below ends in C0. E2 carries
  // index 13, the entry the page test shows as 8000.
  EXPECT_EQ(TakeFrames(), (Commands{"D", "F4,0", "B1,4", "B0,20", "E2,13", "C1", "T0,1"}));
  // Free run: no trigger form; external sync, level-controlled is not the camera's.
  ASSERT_EQ(lCamera.SetSynchronizationMode(0), 0u);
  ASSERT_EQ(lCamera.LocalUpdate(false), 0u);
  EXPECT_EQ(TakeFrames().back(), "C0");
  EXPECT_EQ(lCamera.SetSynchronizationMode(2), TB_RESULT_INVALID_ARGUMENT);
  // Unlike the 7700, the 7800 goes down to the nearest entry not above the request: 33332 gets
  // index 14, and just 33333 reaches index 15.
  for (const auto& [lExposure, lIndex] : {std::pair{4UL, 2L}, std::pair{5UL, 3L}, std::pair{33332UL, 14L},
                                          std::pair{33333UL, 15L}}) {
    ASSERT_EQ(lCamera.SetExposureTime(lExposure), 0u);
    ASSERT_EQ(lCamera.LocalUpdate(false), 0u);
    EXPECT_EQ(mCamera.GetState().mExposureIndex, lIndex) << lExposure;
  }
}

TEST_F(Cohu7800Test, OffsetsAndXml) {
  Probe7800 lCamera(&mGrabber);
  // 1024 and 1280 are the first values past each range, so these calls pin the upper limits.
  EXPECT_EQ(lCamera.SetOffsetY(1024), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(ErrorText(lCamera), "Invalid vertical offset, must be between 0 and 1023.");
  EXPECT_EQ(lCamera.SetOffsetX(1280), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(ErrorText(lCamera), "Invalid horizontal offset, must be between 0 and 1279.");
  ASSERT_EQ(lCamera.SetOffsetY(33), 0u);
  ASSERT_EQ(lCamera.SetOffsetX(17), 0u);
  // Starting from 9 makes the check for 0 fail if GetParameter leaves the variable untouched.
  USHORT lWord = 9;
  lCamera.GetParameter(TB_CAMERA_OFFSET_Y, lWord);
  EXPECT_EQ(lWord, 0);
  lCamera.GetOffsetY(lWord);
  EXPECT_EQ(lWord, 33);
  ASSERT_EQ(lCamera.SaveToXML(mDocument), 0u) << ErrorText(lCamera);
  // The second save meets the element the first one wrote and has to succeed as well.
  ASSERT_EQ(lCamera.SaveToXML(mDocument), 0u) << ErrorText(lCamera);
  // A slave does not read the camera, and no update has sent the offsets, so the 17 found below
  // can only come from the document.
  mDevice.SetMulticastSlave(true);
  Probe7800 lOther(&mGrabber);
  ASSERT_EQ(lOther.LoadFromXML(mDocument), 0u) << ErrorText(lOther);
  lOther.GetOffsetX(lWord);
  EXPECT_EQ(lWord, 17);
  // Removes just the model's own element, so the load has to fail on that and name the model in
  // its error.
  ASSERT_EQ(mDocument.GotoElement("camera"), 0u);
  ASSERT_EQ(mDocument.GotoElement("cohu_7800"), 0u);
  ASSERT_EQ(mDocument.DeleteElement(), 0u);
  mDocument.GotoParentElement();
  Probe7800 lMissing(&mGrabber);
  EXPECT_EQ(lMissing.LoadFromXML(mDocument), TB_RESULT_CORRUPTED_FILE);
  EXPECT_EQ(ErrorText(lMissing), "No settings for Cohu 7800 in XML");
}

// A slave sends nothing; a camera without its protocol tells every caller so.
TEST_F(Cohu7800Test, SlaveAndNoProtocol) {
  mDevice.SetMulticastSlave(true);
  {
    Probe7800 lCamera(&mGrabber);
    EXPECT_EQ(lCamera.LocalUpdate(false), 0u);
    CPropertySheet lSheet("Camera Configuration");
    ASSERT_EQ(lCamera.AddPropertyPage(&lSheet), 0u);
    // Page 1 is the camera's own page; applying it must succeed for a slave without a command
    // being sent.
    EXPECT_EQ(lCamera.OnApply(lSheet.GetPage(1)), 0u);
    // The test deletes the pages itself, while the camera they belong to still exists.
    for (int lIndex = lSheet.GetPageCount() - 1; lIndex >= 0; --lIndex) delete lSheet.GetPage(lIndex);
  }
  EXPECT_TRUE(mCamera.GetReceived().empty());
  // With slave mode off again, the silence checked at the end is due to the absent protocol.
  mDevice.SetMulticastSlave(false);
  Probe7800 lCamera(&mGrabber, &NoProtocol);
  EXPECT_EQ(lCamera.GetErrorInfo(nullptr), TB_RESULT_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(ErrorText(lCamera), "Not enough Memory");
  EXPECT_EQ(lCamera.LocalUpdate(false), TB_RESULT_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(lCamera.ResetCamera(), TB_RESULT_NOT_ENOUGH_MEMORY);
  TbString lID;
  EXPECT_EQ(lCamera.GetProductID(lID), TB_RESULT_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(lCamera.InternalUpdate(false), TB_RESULT_NOT_ENOUGH_MEMORY);
  EXPECT_TRUE(mCamera.GetReceived().empty());
}

TEST_F(Cohu7700Test, PageRefusesAppliesAndSelectsExternalSync) {
  Probe7700 lCamera(&mGrabber);
  TakeFrames();
  // The script is only stored here; it runs when ShowDialog opens the sheet, so it has to be set
  // before that call.
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    ASSERT_TRUE(aSheet.SelectPage(1));
    TbDialogDriver lPage = aSheet.Page();
    EXPECT_EQ(lPage.Caption(), "Cohu 7700");
    EXPECT_EQ(lPage.SelectedText(P::IDC_EXPOSURE), "16800");
    ASSERT_TRUE(lPage.Type(P::IDC_GAIN, "321"));
    // A gain of 321 is one past the limit: the sheet must stay open and nothing may be sent. The
    // 320 typed next is accepted.
    aSheet.Ok();
    EXPECT_TRUE(aSheet.IsOpen());
    TbUi::TakePrompts();
    EXPECT_TRUE(TakeFrames().empty());
    ASSERT_TRUE(lPage.Type(P::IDC_GAIN, "320"));
    // Entry 1 is the 72 checked after the dialog, both as the object's time and as the camera's
    // index.
    ASSERT_TRUE(lPage.Select(P::IDC_EXPOSURE, 1));
    ASSERT_TRUE(lPage.Select(P::IDC_CONTROL_MODE, "External Sync"));
    aSheet.Ok();
    EXPECT_TRUE(aSheet.HasEnded());
  });
  EXPECT_EQ(lCamera.ShowDialog(nullptr), 0u) << ErrorText(lCamera);
  ULONG lValue = 0;
  lCamera.GetExposureTime(lValue);
  EXPECT_EQ(lValue, 72u);
  lCamera.GetSynchronizationMode(lValue);
  EXPECT_EQ(lValue, 3u);
  EXPECT_EQ(mCamera.GetState().mGain, 320);
  EXPECT_EQ(mCamera.GetState().mExposureIndex, 1);
  EXPECT_FALSE(mCamera.GetState().mContinuous);
}

// A page applied unchanged still sends its values; the 7800 page lists its times from 2 µs.
TEST_F(Cohu7800Test, UnchangedPageApplies) {
  Probe7800 lCamera(&mGrabber);
  TakeFrames();
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    ASSERT_TRUE(aSheet.SelectPage(1));
    EXPECT_EQ(aSheet.Page().SelectedText(P::IDC_EXPOSURE), "8000");
    // 9 is refused and 4 accepted, so the same sheet passes through a failed and then a successful
    // Ok.
    ASSERT_TRUE(aSheet.Page().Type(P::IDC_GAIN, "9"));
    aSheet.Ok();
    EXPECT_TRUE(aSheet.IsOpen());
    TbUi::TakePrompts();
    ASSERT_TRUE(aSheet.Page().Type(P::IDC_GAIN, "4"));
    aSheet.Ok();
    EXPECT_TRUE(aSheet.HasEnded());
  });
  EXPECT_EQ(lCamera.ShowDialog(nullptr), 0u) << ErrorText(lCamera);
  // An update opens with D, so finding it in front shows that Ok sent a whole update.
  const Commands lFrames = TakeFrames();
  ASSERT_FALSE(lFrames.empty());
  EXPECT_EQ(lFrames.front(), "D");
  EXPECT_EQ(mCamera.GetState().mExposureIndex, 13);
  EXPECT_EQ(mCamera.GetState().mGain, 4);
}

}  // namespace
