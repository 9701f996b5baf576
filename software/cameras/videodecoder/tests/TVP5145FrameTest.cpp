// The TVP5145 camera by name, in its "video_decoder" element and on its three pages.
#include <unistd.h>

#include <string>

#include "DecoderTestSupport.h"
#include "Mfc.h"
#include "MfcDriver.h"
#include "TbCamVideoDecoder.h"
#include "TbCameraParameters.h"
#include "TbRS170ImageSettings.h"
#include "TbRS170Page.h"
#include "TbRS170Status.h"
#include "TbResultCodes.h"
#include "TbXMLDocument.h"

namespace {

// Fixture whose tests call Start before Make, because constructing the camera already talks to the
// device behind mGrabber.
class TVP5145FrameTest : public DecoderTest {
 protected:
  void SetUp() override {
    TbUi::Reset();
    // A failed ASSERT in SetUp keeps the test body from running, so no test works with a document
    // that was not created.
    ASSERT_EQ(mDocument.CreateDocument("Capture_Bench", 1, 0), 0u);
  }
  void TearDown() override {
    TbUi::Reset();
    DecoderTest::TearDown();
  }
  // The camera offers the inputs of the given module, so aModule should match the module given to
  // Start. The check on the constructor is an EXPECT because ASSERT cannot be used in a function
  // that returns a value. A failed start-up is therefore recorded, but the test goes on with the
  // camera.
  std::unique_ptr<TbCamVideoDecoder> Make(UCHAR aModule) {
    auto lCamera = std::make_unique<TbCamVideoDecoder>(&mGrabber, TbCamVideoDecoder::Limits(),
                                                       TbCamVideoDecoder::InputsOfModule(aModule), false);
    EXPECT_EQ(lCamera->GetErrorInfo(nullptr), 0u) << ErrorText(*lCamera);
    lCamera->SetParameter(TB_CAMERA_MODEL, TbString("Video Decoder - TVP5145"), false);
    return lCamera;
  }
  // The process id in the file name keeps test processes that run at the same time from sharing
  // one file.
  TbXMLDocument mDocument{TbString((::testing::TempDir() + "vdec-" + std::to_string(getpid()) + ".xml").c_str())};
};

TEST_F(TVP5145FrameTest, SavesAndLoadsEveryValue) {
  Start(7, false);
  auto lCamera = Make(7);
  // The false keeps the source in the camera without writing it to the chip. The write count at
  // the end of the test depends on that.
  ASSERT_EQ(lCamera->SetVideoSource(23, false), 0u);
  ASSERT_EQ(lCamera->SetVideoMode(5), 0u);
  ASSERT_EQ(lCamera->SetOperatingMode(2), 0u);
  ASSERT_EQ(lCamera->SetColorKiller(3), 0u);
  ASSERT_EQ(lCamera->SetColorKillerThreshold(-25), 0u);
  ASSERT_EQ(lCamera->SetLuminanceFilter(1), 0u);
  ASSERT_EQ(lCamera->SetTrapFilterSelect(2), 0u);
  ASSERT_EQ(lCamera->SetBrightness(1), 0u);
  ASSERT_EQ(lCamera->SetColorSaturation(2), 0u);
  ASSERT_EQ(lCamera->SetHue(-100), 0u);
  ASSERT_EQ(lCamera->SetContrast(3), 0u);
  ASSERT_EQ(lCamera->SetAutoCropping(true), 0u);
  ASSERT_EQ(lCamera->SaveToXML(mDocument), 0u) << ErrorText(*lCamera);
  auto lLoaded = Make(7);
  ASSERT_EQ(lLoaded->LoadFromXML(mDocument), 0u) << ErrorText(*lLoaded);
  const char* kBytes[] = {"video_source", "video_mode", "operating_mode", "color_killer", "luminance_filter",
                          "trap_filter_select", "brightness", "color_saturation", "contrast"};
  for (const char* lKey : kBytes) {
    // The two start values differ, so a key that leaves both outputs untouched still fails the
    // comparison.
    UCHAR lWant = 0, lGot = 1;
    ASSERT_EQ(lCamera->GetParameter(TbString(lKey), lWant), 0u) << lKey;
    ASSERT_EQ(lLoaded->GetParameter(TbString(lKey), lGot), 0u) << lKey;
    EXPECT_EQ(lGot, lWant) << lKey;
  }
  // These keys are signed or boolean and go through their own GetParameter overloads, so they
  // cannot join the UCHAR loop above.
  char lHue = 0, lThreshold = 0;
  bool lCropping = false;
  EXPECT_EQ(lLoaded->GetParameter(TbString("hue"), lHue), 0u);
  EXPECT_EQ(lLoaded->GetParameter(TbString("color_killer_treshold"), lThreshold), 0u);
  EXPECT_EQ(lLoaded->GetParameter(TbString("auto_cropping"), lCropping), 0u);
  EXPECT_EQ(lHue, -100);
  EXPECT_EQ(lThreshold, -25);
  EXPECT_TRUE(lCropping);
  // Each of the two cameras sends 8 start-up writes, which makes 16. The setters, the save and the
  // load add none, since the values reach the chip only with an update.
  EXPECT_TRUE(mChip.GetWrites().size() == 16u) << "two start-ups, nothing loaded reaches the chip";
}

TEST_F(TVP5145FrameTest, ByNameRoutesItsKeysAndHandsOthersToTheRepository) {
  Start(7, false);
  auto lCamera = Make(7);
  // 13 is the first value above the range, so this checks the upper limit itself. The setter
  // reached by name reports the same kind of error text as a direct call would leave behind.
  EXPECT_EQ(lCamera->SetParameter(TbString("video_mode"), UCHAR{13}), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(ErrorText(*lCamera), "Invalid video mode, must be 0 to 12");
  EXPECT_EQ(lCamera->SetParameter(TbString("hue"), char{-5}), 0u);
  char lHue = 0;
  EXPECT_EQ(lCamera->GetParameter(TbString("hue"), lHue), 0u);
  EXPECT_EQ(lHue, -5);
  UCHAR lByte = 77;
  lCamera->GetParameter(TbString("hue"), lByte);
  // -5 stored in a char has the bit pattern 0xFB (256 - 5 = 251). Seeing that byte would mean the
  // UCHAR overload had read the hue member.
  EXPECT_NE(lByte, 0xFB) << "a char key read as a byte is the repository's, not the member";
  EXPECT_EQ(lCamera->SetParameter(TbString("no_such_key"), UCHAR{1}), TB_RESULT_NOT_FOUND);
}

TEST_F(TVP5145FrameTest, LoadingWithoutTheElementFails) {
  Start(7, false);
  auto lCamera = Make(7);
  // The saving camera gets another model name while the loading one keeps the name from Make, so
  // the document does not hold what the second camera looks for.
  ASSERT_EQ(lCamera->SetParameter(TB_CAMERA_MODEL, TbString("Other"), false), 0u);
  ASSERT_EQ(lCamera->SaveToXML(mDocument), 0u);
  auto lLoaded = Make(7);
  EXPECT_NE(lLoaded->LoadFromXML(mDocument), 0u);
}

// Module 2 offers inputs 0, 2, 6 and 14; the page shows positions in that list.
TEST_F(TVP5145FrameTest, VideoPageShowsPositionsOfTheModulesInputs) {
  Start(2, false);
  auto lCamera = Make(2);
  // Input 6 is at position 2 of 0, 2, 6, 14, so the list must show 2. Selecting position 3 later
  // must give input 14, not 3.
  ASSERT_EQ(lCamera->SetVideoSource(6, false), 0u);
  ASSERT_EQ(lCamera->SetOperatingMode(3), 0u);
  // The script is registered before ShowDialog, which runs it while the sheet is open. ShowDialog
  // returns 0 after Ok and 1 after Cancel.
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    ASSERT_TRUE(aSheet.SelectPage(1));
    TbDialogDriver lPage = aSheet.Page();
    EXPECT_EQ(lPage.Selection(TbRS170Page::IDC_SOURCE), 2);
    // Mode 3 is shown at position 2, so the list position is not the mode number. The mode must
    // still be 3 after Ok, which checks the mapping in both directions.
    EXPECT_EQ(lPage.Selection(TbRS170Page::IDC_OPERATING_MODE), 2);
    ASSERT_TRUE(lPage.Select(TbRS170Page::IDC_SOURCE, 3));
    aSheet.Ok();
  });
  EXPECT_EQ(lCamera->ShowDialog(nullptr), 0u);
  UCHAR lSource = 0, lMode = 0;
  lCamera->GetVideoSource(lSource);
  lCamera->GetOperatingMode(lMode);
  EXPECT_EQ(lSource, 14);
  EXPECT_EQ(lMode, 3);
}

// A source the module does not offer stays when the page is applied.
TEST_F(TVP5145FrameTest, VideoPageKeepsASourceOutsideTheList) {
  Start(2, false);
  auto lCamera = Make(2);
  // Input 1 is missing from module 2's list, so the page has no position for it. Ok without a
  // selection must not replace it with a listed input.
  ASSERT_EQ(lCamera->SetVideoSource(1, false), 0u);
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    ASSERT_TRUE(aSheet.SelectPage(1));
    aSheet.Ok();
  });
  EXPECT_EQ(lCamera->ShowDialog(nullptr), 0u);
  UCHAR lSource = 0;
  lCamera->GetVideoSource(lSource);
  EXPECT_EQ(lSource, 1);
}

// The hue slider spans the camera's -128..127 (slider 52 to 307): its ends reach the chip and
// the value the slider sent is the one the camera keeps. The image page is the sheet's
// advanced page, the last.
TEST_F(TVP5145FrameTest, ImageSlidersWriteTheChipAndCancelRestoresIt) {
  Start(7, true);
  auto lCamera = Make(7);
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    ASSERT_TRUE(aSheet.SelectPage(3));
    TbDialogDriver lPage = aSheet.Page();
    // Slider position is hue + 180. Position 0 would be -180, which a char cannot hold, so the
    // slider stops at 52, and 52 - 180 = -128.
    ASSERT_TRUE(lPage.Slide(TbRS170ImageSettings::IDC_HUE, 0));
    EXPECT_EQ(lPage.Position(TbRS170ImageSettings::IDC_HUE), 52) << "the slider ends at -128 degrees";
    EXPECT_EQ(mChip.Value(0x0B), 0xA5) << "-128 degrees";
    // 360 is cut to 307, and 307 - 180 = 127. The chip takes the new value while the dialog is
    // still open, before Ok or Cancel.
    ASSERT_TRUE(lPage.Slide(TbRS170ImageSettings::IDC_HUE, 360));
    EXPECT_EQ(mChip.Value(0x0B), 0x59) << "127 degrees";
    ASSERT_TRUE(lPage.Slide(TbRS170ImageSettings::IDC_BRIGHTNESS, 200));
    EXPECT_EQ(mChip.Value(0x09), 200);
    aSheet.Cancel();
  });
  EXPECT_EQ(lCamera->ShowDialog(nullptr), 1u);
  // Cancel has to undo the writes made while sliding, in the chip as well as in the camera's
  // members.
  EXPECT_EQ(mChip.Value(0x09), 128) << "the brightness of the opening";
  EXPECT_EQ(mChip.Value(0x0B), 0);
  // Starts at 1 so that a getter that writes nothing cannot pass for a restored hue of 0.
  char lHue = 1;
  lCamera->GetHue(lHue);
  EXPECT_EQ(lHue, 0);

  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    ASSERT_TRUE(aSheet.SelectPage(3));
    ASSERT_TRUE(aSheet.Page().Slide(TbRS170ImageSettings::IDC_HUE, 360));
    // Position 1 of the list stands for color killer value 2, as the check after Ok shows.
    ASSERT_TRUE(aSheet.Page().Select(TbRS170ImageSettings::IDC_COLOR_KILLER, 1));
    aSheet.Ok();
  });
  EXPECT_EQ(lCamera->ShowDialog(nullptr), 0u);
  lCamera->GetHue(lHue);
  EXPECT_EQ(lHue, 127) << "the value the slider sent";
  UCHAR lKiller = 0;
  lCamera->GetColorKiller(lKiller);
  EXPECT_EQ(lKiller, 2);
}

TEST_F(TVP5145FrameTest, StatusPagePollsOnlyWhileActive) {
  Start(7, false);
  auto lCamera = Make(7);
  tbhardware::VidletTVP5145Chip::Signal lSignal;
  lSignal.mStatus = 0x20;
  lSignal.mGain = 0xC0;
  lSignal.mStandard = 0x83;
  // The signal is set before the sheet opens, so the first poll already finds these values.
  mChip.SetSignal(lSignal);
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    ASSERT_EQ(aSheet.PageTitles().size(), 4u);
    ASSERT_TRUE(aSheet.SelectPage(2));
    // One timer period gives exactly one read of register 0x81. Pump lets the sheet handle the
    // timer before the counter is checked.
    TbUi::AdvanceTime(TbRS170Status::TIMER_MS);
    aSheet.Pump();
    TbDialogDriver lPage = aSheet.Page();
    EXPECT_EQ(mChip.CountReads(0x81), 1u);
    EXPECT_EQ(lPage.SelectedText(TbRS170Status::IDC_GAIN), "3 dB");
    EXPECT_EQ(lPage.Selection(TbRS170Status::IDC_FIELD_RATE), 1);
    EXPECT_EQ(lPage.Selection(TbRS170Status::IDC_VIDEO_STANDARD), 3);
    EXPECT_TRUE(lPage.IsChecked(TbRS170Status::IDC_AUTOSWITCH));
    EXPECT_FALSE(lPage.IsEnabled(TbRS170Status::IDC_GAIN));
    ASSERT_TRUE(aSheet.SelectPage(1));
    // Five periods behind the video page would add up to five reads if the timer kept running. The
    // count has to stay at 1.
    TbUi::AdvanceTime(5 * TbRS170Status::TIMER_MS);
    aSheet.Pump();
    EXPECT_EQ(mChip.CountReads(0x81), 1u) << "no polling behind another page";
    aSheet.Cancel();
  });
  lCamera->ShowDialog(nullptr);
  EXPECT_EQ(TbRS170Status::GainIndex(0x41), 4);
}

// A slave's pages are shown (without the status page) and write nothing to the chip.
TEST_F(TVP5145FrameTest, SlavePagesWriteNothing) {
  Start(7, false);
  // The slave state must be set before Make, because the constructor would otherwise send the
  // start-up writes and the check for no writes would fail.
  SetMulticastSlave();
  auto lCamera = Make(7);
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    EXPECT_EQ(aSheet.PageTitles().size(), 3u);
    // Without the status page the image page moves from index 3 to index 2.
    ASSERT_TRUE(aSheet.SelectPage(2));
    ASSERT_TRUE(aSheet.Page().Slide(TbRS170ImageSettings::IDC_BRIGHTNESS, 10));
    ASSERT_TRUE(aSheet.Page().Select(TbRS170ImageSettings::IDC_COLOR_KILLER, 2));
    aSheet.Ok();
  });
  EXPECT_EQ(lCamera->ShowDialog(nullptr), 0u);
  EXPECT_TRUE(mChip.GetWrites().empty());
  // 9 is not an expected result, so the 0 below must come from the camera.
  UCHAR lKiller = 9;
  lCamera->GetColorKiller(lKiller);
  EXPECT_EQ(lKiller, 0) << "nothing is applied on a slave";
}

}  // namespace
