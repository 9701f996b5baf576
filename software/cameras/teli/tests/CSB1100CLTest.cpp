// The CSB 1100CL and CSB 4000CL against their camera models: the exposure code, what the
// constructor reads (window by window), what an update writes, the settings by name and in XML,
// and the two pages.
#include <gtest/gtest.h>

#include <unistd.h>

#include "MfcDriver.h"
#include "TbResultCodes.h"
#include "TbTeli1100CLPage.h"
#include "TbTeliCSB1100CL.h"
#include "TbTeliWindowingPage.h"
#include "TbXMLDocument.h"
#include "TeliTestSupport.h"

namespace {

using CP = TbTeli1100CLPage;
using WP = TbTeliWindowingPage;
using Writes = std::vector<Write>;
using Reads = std::vector<UCHAR>;

// Opens the same members for the CSB class, again without overriding anything, so the tests
// exercise the real update and page code.
class TbCSBProbe : public TbTeliCSB1100CL {
 public:
  using TbTeliCSB1100CL::AddPropertyPage;
  using TbTeliCSB1100CL::InternalUpdate;
  using TbTeliCSB1100CL::TbTeliCSB1100CL;
};

// The model is a template argument, so both cameras share one fixture. Because the base class
// depends on it, inherited members used in Make need this-> to be found.
template <VidletTeliCamera::Model M>
class CSBTest : public TeliTest<M> {
 protected:
  void SetUp() override { ASSERT_EQ(mDocument.CreateDocument("Capture_Bench", 1, 0), 0u); }
  // One camera class serves both models; limits and title make the difference. The object is built
  // directly in the caller's variable, without a copy. Presets and faults meant for the
  // constructor have to be in place before the call.
  TbCSBProbe Make() {
    return M == VidletTeliCamera::Model::CSB4000CL
               ? TbCSBProbe(&this->mGrabber, TbTeliCSB1100CL::Limits4000CL(), TbString("Teli CSB 4000CL"))
               : TbCSBProbe(&this->mGrabber, TbTeliCSB1100CL::Limits1100CL(), TbString("Teli CSB 1100CL"));
  }
  // The process id again separates test processes that run at the same time.
  TbXMLDocument mDocument{TbString((::testing::TempDir() + "csb-" + std::to_string(getpid()) + ".xml").c_str())};
};

using CSB1100CLTest = CSBTest<VidletTeliCamera::Model::CSB1100CL>;
using CSB4000CLTest = CSBTest<VidletTeliCamera::Model::CSB4000CL>;

TEST(CSBExposureTest, CodesBothWays) {
  // The ends of the range: 60 µs is code 0 and 1006646 µs is code 15293, which makes about 65.82
  // µs a step. Code 14 is then 60 + 14 * 65.82, or 981.5, given as 982.
  EXPECT_EQ(TbTeliCSB1100CL::ExposureCodeOf(60), 0);
  EXPECT_EQ(TbTeliCSB1100CL::ExposureCodeOf(1006646), 15293);
  EXPECT_EQ(TbTeliCSB1100CL::ExposureOf(14), 982u);
  // What the camera reports is sent back as it came.
  for (UINT lCode = 0; lCode <= 15293; ++lCode) {
    // Times are whole microseconds, so each one is rounded. This loop holds the rounding to a form
    // that returns to the same code for all 15294 of them; otherwise reading a camera and updating
    // it would shift its exposure.
    ASSERT_EQ(TbTeliCSB1100CL::ExposureCodeOf(TbTeliCSB1100CL::ExposureOf(static_cast<USHORT>(lCode))), lCode);
  }
}

TEST_F(CSB1100CLTest, ConstructionReadsTheCameraWindowByWindow) {
  mCamera.Preset(0x6A, 1);
  mCamera.Preset(0x6B, 0);
  mCamera.Preset(0x6C, 1);
  mCamera.Preset(0x64, 9);
  mCamera.Preset(0x68, 14);
  mCamera.Preset(0x6F, 1);
  // Window 5 is enabled with offset bytes 0x10 and 0x01, low byte first, which is 0x0110, and with
  // a width of 0x0040.
  mCamera.PresetWindow(5, 0x81, 1);
  mCamera.PresetWindow(5, 0x82, 0x10);
  mCamera.PresetWindow(5, 0x83, 0x01);
  mCamera.PresetWindow(5, 0x86, 0x40);
  mCamera.PresetWindow(5, 0x87, 0x00);
  TbCSBProbe lCamera = Make();
  EXPECT_EQ(lCamera.GetErrorInfo(nullptr), 0u) << ErrorText(lCamera);
  Reads lExpected = {0x90, 0x6C, 0x64, 0x6A, 0x6B};
  for (UINT lWindow = 0; lWindow < 16; ++lWindow) {
    // The enable flag is read for each window, the eight geometry registers only where it is set.
    // That is window 0, enabled without a preset, and window 5.
    lExpected.push_back(0x81);
    if (lWindow == 0 || lWindow == 5) {
      for (UCHAR lRegister = 0x82; lRegister <= 0x89; ++lRegister) lExpected.push_back(lRegister);
    }
  }
  // The remaining general registers follow after the last window, so the window loop sits in the
  // middle of the expected order.
  for (UCHAR lRegister : {0x6F, 0x70, 0x66, 0x68, 0x69, 0x96}) lExpected.push_back(lRegister);
  EXPECT_EQ(TakeReads(), lExpected);
  ULONG lValue = 0;
  lCamera.GetSynchronizationMode(lValue);
  // 0x6A at 1 and 0x6B at 0 is mode 3 with negative polarity.
  EXPECT_EQ(lValue, 3u);
  bool lFlag = true;
  lCamera.GetTriggerPolarity(lFlag);
  EXPECT_FALSE(lFlag);
  lCamera.GetGammaCorrection(lFlag);
  EXPECT_TRUE(lFlag);
  lCamera.GetExposureTime(lValue);
  // Code 14 from 0x68, as in the conversion test.
  EXPECT_EQ(lValue, 982u);
  SHORT lGain = 0;
  lCamera.GetGain(1, lGain);
  EXPECT_EQ(lGain, 9);
  USHORT lWord = 0;
  lCamera.GetBinningX(lWord);
  EXPECT_EQ(lWord, 2);
  // The window getters answer for the current window, so one has to be selected before each group
  // of checks.
  ASSERT_EQ(lCamera.SetCurrentWindow(5), 0u);
  lCamera.GetWindowEnabled(lFlag);
  EXPECT_TRUE(lFlag);
  lCamera.GetWindowOffsetX(lWord);
  EXPECT_EQ(lWord, 0x110);
  lCamera.GetWindowSizeX(lWord);
  EXPECT_EQ(lWord, 0x40);
  ASSERT_EQ(lCamera.SetCurrentWindow(0), 0u);
  lCamera.GetWindowSizeX(lWord);
  EXPECT_EQ(lWord, 1280);
  ASSERT_EQ(lCamera.SetCurrentWindow(6), 0u);
  lCamera.GetWindowSizeX(lWord);
  // Window 6 is disabled, so its geometry was never read and the width is the object's own 640.
  EXPECT_EQ(lWord, 640);
}

// A window whose select the camera refused is skipped whole, so it never takes the values of
// the window selected before it.
TEST_F(CSB1100CLTest, RefusedSelectSkipsItsWindow) {
  // The widths differ by window, 0x40 for 2 and 0x60 for 3, so a value in the wrong place can be
  // told from the right one.
  for (UINT lWindow : {2U, 3U}) {
    mCamera.PresetWindow(lWindow, 0x81, 1);
    mCamera.PresetWindow(lWindow, 0x86, static_cast<UCHAR>(0x20 * lWindow));
    mCamera.PresetWindow(lWindow, 0x87, 0);
  }
  // The start of the frame that writes 3 to 0x80, which selects window 3. The literal is split
  // because the hex escape would otherwise take the digits after it as part of itself.
  mCamera.AddFault(VidletSerialFault::On(std::string("\x02" "8003")).Refuse());
  TbCSBProbe lCamera = Make();
  USHORT lWidth = 0;
  bool lEnabled = true;
  ASSERT_EQ(lCamera.SetCurrentWindow(2), 0u);
  lCamera.GetWindowSizeX(lWidth);
  EXPECT_EQ(lWidth, 0x40);
  ASSERT_EQ(lCamera.SetCurrentWindow(3), 0u);
  lCamera.GetWindowSizeX(lWidth);
  // 640 and disabled are the object's own values. Had the constructor gone on reading after the
  // refusal, window 2 would have answered with 0x40 and enabled.
  EXPECT_EQ(lWidth, 640);
  lCamera.GetWindowEnabled(lEnabled);
  EXPECT_FALSE(lEnabled);
  // Window 4 shows that the loop goes on after the refusal and takes each later window from its
  // own select.
  ASSERT_EQ(lCamera.SetCurrentWindow(4), 0u);
  lCamera.GetWindowEnabled(lEnabled);
  EXPECT_FALSE(lEnabled);
}

TEST_F(CSB1100CLTest, UpdateWritesRegistersAndWindows) {
  TbCSBProbe lCamera = Make();
  // The longest exposure, code 15293 or 0x3BBD, so both bytes count: 0xBD to 0x68 and 0x3B to
  // 0x69.
  ASSERT_EQ(lCamera.SetExposureTime(1006646), 0u);
  // The setters that follow change the current window, so the selection has to come first.
  ASSERT_EQ(lCamera.SetCurrentWindow(0), 0u);
  ASSERT_EQ(lCamera.SetWindowOffsetX(0x123), 0u);
  ASSERT_EQ(lCamera.SetWindowSizeY(0x200), 0u);
  TakeWrites();
  ASSERT_EQ(lCamera.UpdateToCamera(false), 0u) << ErrorText(lCamera);
  Writes lExpected = {{0x90, 1}, {0x64, 4}, {0x6C, 0}, {0x6A, 2}, {0x6B, 0}, {0x6F, 0},
                      {0x70, 0}, {0x66, 0}, {0x68, 0xBD}, {0x69, 0x3B}, {0x96, 0}};
  // The select leads, because registers 0x81 to 0x89 belong to the window chosen by 0x80. The
  // geometry goes low byte first: 0x123 as 0x23, 0x01 and the untouched width 1280, 0x0500, as
  // 0x00, 0x05. The enable flag comes after the geometry.
  lExpected.insert(lExpected.end(), {{0x80, 0}, {0x82, 0x23}, {0x83, 0x01}, {0x84, 0}, {0x85, 0}, {0x86, 0x00},
                                     {0x87, 0x05}, {0x88, 0x00}, {0x89, 0x02}, {0x81, 1}});
  // A disabled window: only its select and its enable flag.
  for (UCHAR lWindow = 1; lWindow < 16; ++lWindow) {
    lExpected.push_back({0x80, lWindow});
    lExpected.push_back({0x81, 0});
  }
  // The write to 0x6E closes the update once, after the last window.
  lExpected.push_back({0x6E, 1});
  EXPECT_EQ(TakeWrites(), lExpected);
  // Reads window 0's own bank in the model, showing that the offset landed in the window that was
  // selected.
  EXPECT_EQ(mCamera.WindowRegister(0, 0x82), 0x23);
  EXPECT_EQ(mCamera.CountWrites(0x6E), 1u);
}

TEST_F(CSB1100CLTest, PixelTypesAndSynchronisation) {
  TbCSBProbe lCamera = Make();
  // Of these four pixel types 0x10001 alone gives 1 in 0x90; the other three share 0.
  for (const auto& [lType, lCode] : {std::pair{0x10001LL, 1}, std::pair{0x10002LL, 0}, std::pair{0x110002LL, 0},
                                     std::pair{0x410002LL, 0}}) {
    ASSERT_EQ(lCamera.SetPixelType(lType), 0u) << lType;
    ASSERT_EQ(lCamera.LocalUpdate(false), 0u);
    EXPECT_EQ(mCamera.Register(0x90), lCode) << lType;
  }
  struct Case {
    ULONG mMode;
    bool mPositive;
    UCHAR m6A, m6B;
  };
  // 0x6A combines two things: 1 for any mode but 0, plus 2 for positive polarity. Mode 2 with
  // positive polarity is therefore 3, and mode 0 with it is 2. 0x6B is 1 for mode 2 and 0 for
  // modes 0 and 3.
  for (const Case& lCase : {Case{2, true, 3, 1}, Case{3, false, 1, 0}, Case{0, false, 0, 0}, Case{0, true, 2, 0}}) {
    ASSERT_EQ(lCamera.SetSynchronizationMode(lCase.mMode), 0u);
    ASSERT_EQ(lCamera.SetTriggerPolarity(lCase.mPositive), 0u);
    ASSERT_EQ(lCamera.LocalUpdate(false), 0u);
    EXPECT_EQ(mCamera.Register(0x6A), lCase.m6A) << lCase.mMode;
    EXPECT_EQ(mCamera.Register(0x6B), lCase.m6B) << lCase.mMode;
  }
  // Mode 3 with negative polarity differs from what an untouched camera is sent, mode 0 and
  // positive. A constructor that failed to read the registers back would be noticed.
  ASSERT_EQ(lCamera.SetSynchronizationMode(3), 0u);
  ASSERT_EQ(lCamera.SetTriggerPolarity(false), 0u);
  ASSERT_EQ(lCamera.LocalUpdate(false), 0u);
  TbCSBProbe lAgain = Make();
  ULONG lMode = 0;
  lAgain.GetSynchronizationMode(lMode);
  EXPECT_EQ(lMode, 3u);
  bool lPositive = true;
  lAgain.GetTriggerPolarity(lPositive);
  EXPECT_FALSE(lPositive);
}

TEST_F(CSB1100CLTest, FailedWriteStopsTheUpdate) {
  TbCSBProbe lCamera = Make();
  TakeWrites();
  // Three selects pass and the fourth, for window 3, is refused. The fault is added after
  // construction, so the constructor's own selects do not use up the three.
  mCamera.AddFault(OnWrite(0x80).After(3).Refuse());
  EXPECT_EQ(lCamera.InternalUpdate(false), TB_RESULT_NETWORK_ERROR);
  EXPECT_EQ(ErrorText(lCamera), "Could not send settings to camera");
  const Writes lWrites = TakeWrites();
  ASSERT_FALSE(lWrites.empty());
  EXPECT_EQ(lWrites.back(), (Write{0x80, 3}));
  // Without the closing write the camera is not told to apply a half-sent set of windows.
  EXPECT_EQ(mCamera.CountWrites(0x6E), 0u);
  mDevice.SetMulticastSlave(true);
  // A slave's update succeeds without sending anything, although the fault is still in place.
  EXPECT_EQ(lCamera.LocalUpdate(false), 0u);
  EXPECT_TRUE(mCamera.GetReceived().empty());
}

TEST_F(CSB1100CLTest, WindowsAndNames) {
  TbCSBProbe lCamera = Make();
  // Indexes run from 0 to 15, so 16 is the first one refused.
  EXPECT_EQ(lCamera.SetCurrentWindow(16), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(ErrorText(lCamera), "Invalid window index, must be between 0 and 15");
  ASSERT_EQ(lCamera.SetCurrentWindow(0), 0u);
  ASSERT_EQ(lCamera.SetWindowEnabled(true), 0u);
  // Starts at 9 so that a getter which left the variable alone would be caught.
  UCHAR lWindow = 9;
  lCamera.GetCurrentWindow(lWindow);
  EXPECT_EQ(lWindow, 0);
  EXPECT_EQ(lCamera.SetWindowSizeX(1281), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(ErrorText(lCamera), "Invalid image width, must be between 1 and 1280.");
  EXPECT_EQ(lCamera.SetWindowSizeY(0), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(ErrorText(lCamera), "Invalid image height, must be between 1 and 1024.");
  // Offsets count from 0, so the height of 1024 allows 1023 at most, while 1024 is still a valid
  // size.
  EXPECT_EQ(lCamera.SetWindowOffsetY(1024), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(ErrorText(lCamera), "Invalid vertical offset, must be between 0 and 1023.");
  // Access by name follows the same current window as the setters: the width 320 and the flag go
  // to window 7, and window 0 keeps 1280.
  ASSERT_EQ(lCamera.SetParameter(TbString("current_window"), UCHAR{7}), 0u);
  ASSERT_EQ(lCamera.SetParameter(TbString("window_size_x"), USHORT{320}), 0u);
  ASSERT_EQ(lCamera.SetParameter(TbString("window_enabled"), true), 0u);
  USHORT lWord = 0;
  EXPECT_EQ(lCamera.GetParameter(TbString("window_size_x"), lWord), 0u);
  EXPECT_EQ(lWord, 320);
  ASSERT_EQ(lCamera.SetCurrentWindow(0), 0u);
  lCamera.GetWindowSizeX(lWord);
  EXPECT_EQ(lWord, 1280);
  ASSERT_EQ(lCamera.SetParameter(TbString("rolling_shutter"), true), 0u);
  bool lFlag = false;
  EXPECT_EQ(lCamera.GetParameter(TbString("rolling_shutter"), lFlag), 0u);
  EXPECT_TRUE(lFlag);
  // This name, written in another style than the rest, has to be accepted as well.
  EXPECT_EQ(lCamera.SetParameter(TbString("BinningX"), USHORT{2}), 0u);
  EXPECT_EQ(lCamera.SetParameter(TbString("no_such_value"), USHORT{1}), TB_RESULT_NOT_FOUND);
}

TEST_F(CSB4000CLTest, BoundsAndTexts) {
  TbCSBProbe lCamera = Make();
  // 2045 is the first offset refused and 2044 the last one accepted. The bound in the text comes
  // from the limits handed to the constructor, so it differs from the 1100CL's.
  EXPECT_EQ(lCamera.SetWindowOffsetX(2045), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(ErrorText(lCamera), "Invalid horizontal offset, must be between 0 and 2044.");
  EXPECT_EQ(lCamera.SetWindowOffsetX(2044), 0u);
  EXPECT_EQ(lCamera.SetWindowSizeY(2048), 0u);
  EXPECT_EQ(lCamera.SetGain(1, 255), 0u);
}

// All sixteen windows are kept, window 0 too; a document short of one window does not load.
TEST_F(CSB4000CLTest, XmlOfSixteenWindows) {
  TbCSBProbe lCamera = Make();
  // Each window gets values of its own, so a swapped or repeated window shows. Window 3, for
  // example, is enabled, with offset 12 and height 103.
  for (UCHAR lWindow = 0; lWindow < 16; ++lWindow) {
    ASSERT_EQ(lCamera.SetCurrentWindow(lWindow), 0u);
    ASSERT_EQ(lCamera.SetWindowEnabled(lWindow % 3 == 0), 0u);
    ASSERT_EQ(lCamera.SetWindowOffsetX(static_cast<USHORT>(lWindow * 4)), 0u);
    ASSERT_EQ(lCamera.SetWindowSizeY(static_cast<USHORT>(100 + lWindow)), 0u);
  }
  ASSERT_EQ(lCamera.SetCurrentWindow(0), 0u);
  // One width other than 640, and in window 0, catches a loop that starts at window 1.
  ASSERT_EQ(lCamera.SetWindowSizeX(2000), 0u);
  lCamera.SetPixelCorrection(true);
  ASSERT_EQ(lCamera.SaveToXML(mDocument), 0u) << ErrorText(lCamera);
  // Saving again over the existing elements must leave a document that still loads with the right
  // sixteen windows.
  ASSERT_EQ(lCamera.SaveToXML(mDocument), 0u) << ErrorText(lCamera);
  // As slaves, the objects made from here on send nothing when they update, so loading is tested
  // without the camera.
  mDevice.SetMulticastSlave(true);
  {
    TbCSBProbe lOther = Make();
    ASSERT_EQ(lOther.LoadFromXML(mDocument), 0u) << ErrorText(lOther);
    UCHAR lCurrent = 0;
    lOther.GetCurrentWindow(lCurrent);
    // Loading walks through the windows and leaves the last one current. A caller who wants
    // another window has to select it afterwards.
    EXPECT_EQ(lCurrent, 15);
    for (UCHAR lWindow = 0; lWindow < 16; ++lWindow) {
      ASSERT_EQ(lOther.SetCurrentWindow(lWindow), 0u);
      bool lEnabled = false;
      USHORT lWord = 0;
      lOther.GetWindowEnabled(lEnabled);
      EXPECT_EQ(lEnabled, lWindow % 3 == 0) << int{lWindow};
      lOther.GetWindowOffsetX(lWord);
      EXPECT_EQ(lWord, lWindow * 4);
      lOther.GetWindowSizeY(lWord);
      EXPECT_EQ(lWord, 100 + lWindow);
      lOther.GetWindowSizeX(lWord);
      EXPECT_EQ(lWord, lWindow == 0 ? 2000 : 640);
    }
    bool lFlag = false;
    lOther.GetPixelCorrection(lFlag);
    EXPECT_TRUE(lFlag);
  }
  ASSERT_EQ(mDocument.GotoElement("camera"), 0u);
  ASSERT_EQ(mDocument.GotoElement("teli_csb_1100_cl"), 0u);
  // The 4000CL stores its settings under the same element name as the 1100CL. Deleting moves the
  // document back to the parent, so two more steps up return it to where LoadFromXML expects to
  // find "camera".
  ASSERT_EQ(mDocument.GotoElement("window", "id", "7"), 0u);
  ASSERT_EQ(mDocument.DeleteElement(), 0u);
  mDocument.GotoParentElement();
  mDocument.GotoParentElement();
  TbCSBProbe lShort = Make();
  const ULONG lResult = lShort.LoadFromXML(mDocument);
  EXPECT_NE(lResult, 0u);
  // The code is the document's own error, passed on rather than replaced by one of the camera's.
  EXPECT_EQ(lResult, mDocument.GetErrorInfo(nullptr));
  // Without the element the text names the model.
  ASSERT_EQ(mDocument.GotoElement("camera"), 0u);
  ASSERT_EQ(mDocument.GotoElement("teli_csb_1100_cl"), 0u);
  ASSERT_EQ(mDocument.DeleteElement(), 0u);
  mDocument.GotoParentElement();
  TbCSBProbe lMissing = Make();
  // A missing settings element is the camera's own error, and its text uses the title given at
  // construction, not the element's name.
  EXPECT_EQ(lMissing.LoadFromXML(mDocument), TB_RESULT_CORRUPTED_FILE);
  EXPECT_EQ(ErrorText(lMissing), "No settings for Teli CSB 4000CL in XML document.");
}

// The 4000CL's gain runs to its limits' top: a camera at gain 100 applies; the 1100CL page keeps
// 0 .. 15.
TEST_F(CSB4000CLTest, CameraPageGainAndTitles) {
  // 100 is far above the 1100CL page's top of 15. With that limit the page could not even be
  // confirmed unchanged.
  mCamera.Preset(0x64, 100);
  TbCSBProbe lCamera = Make();
  TakeWrites();
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    EXPECT_EQ(aSheet.PageTitles(), (std::vector<std::string>{"Camera", "Teli CSB 4000CL", "Teli CSB 4000CL Windowing"}));
    ASSERT_TRUE(aSheet.SelectPage(1));
    EXPECT_EQ(aSheet.Page().Text(CP::IDC_GAIN), "100");
    ASSERT_TRUE(aSheet.Page().Type(CP::IDC_GAIN, "200"));
    aSheet.Ok();
    EXPECT_TRUE(aSheet.HasEnded());
  });
  EXPECT_EQ(lCamera.ShowDialog(nullptr), 0u) << ErrorText(lCamera);
  // A failed validation would appear as a message box; prompts of other kinds are allowed here.
  for (const TbPrompt& lPrompt : TbUi::TakePrompts()) EXPECT_NE(lPrompt.mKind, TbPromptKind::MessageBox) << lPrompt.mText;
  EXPECT_EQ(mCamera.Register(0x64), 200);
}

TEST_F(CSB1100CLTest, CameraPageRefusesAndApplies) {
  TbCSBProbe lCamera = Make();
  TakeWrites();
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    EXPECT_EQ(aSheet.PageTitles(), (std::vector<std::string>{"Camera", "Teli CSB 1100CL", "Teli CSB 1100CL Windowing"}));
    ASSERT_TRUE(aSheet.SelectPage(1));
    TbDialogDriver lPage = aSheet.Page();
    // The polarity matters for a trigger, so its control is disabled at position 0. Position 1
    // enables it and disables the exposure.
    EXPECT_FALSE(lPage.IsEnabled(CP::IDC_TRIGGER_POSITIVE));
    ASSERT_TRUE(lPage.Select(CP::IDC_CONTROL_MODE, 1));
    EXPECT_FALSE(lPage.IsEnabled(CP::IDC_EXPOSURE));
    EXPECT_TRUE(lPage.IsEnabled(CP::IDC_TRIGGER_POSITIVE));
    // One above the 1100CL's top. The dialog has to stay open without a single write, and the same
    // field is then corrected to 15.
    ASSERT_TRUE(lPage.Type(CP::IDC_GAIN, "16"));
    aSheet.Ok();
    EXPECT_TRUE(aSheet.IsOpen());
    EXPECT_FALSE(TbUi::TakePrompts().empty());
    EXPECT_TRUE(TakeWrites().empty());
    ASSERT_TRUE(lPage.Type(CP::IDC_GAIN, "15"));
    ASSERT_TRUE(lPage.Click(CP::IDC_ROLLING_SHUTTER));
    aSheet.Ok();
    EXPECT_TRUE(aSheet.HasEnded());
  });
  EXPECT_EQ(lCamera.ShowDialog(nullptr), 0u) << ErrorText(lCamera);
  EXPECT_EQ(mCamera.Register(0x64), 15);
  EXPECT_EQ(mCamera.Register(0x66), 1);
  // Position 1 is sent as synchronization mode 2, the mode that sets 0x6B.
  EXPECT_EQ(mCamera.Register(0x6B), 1);
}

// Edits of one window survive a switch to another and back; a width outside the limits blocks
// both the switch and OK.
TEST_F(CSB1100CLTest, WindowingPageKeepsEdits) {
  TbCSBProbe lCamera = Make();
  TakeWrites();
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    ASSERT_TRUE(aSheet.SelectPage(2));
    TbDialogDriver lPage = aSheet.Page();
    // Window 0 is shown first and is enabled, so its fields are open for editing.
    EXPECT_EQ(lPage.Text(WP::IDC_WIDTH), "1280");
    EXPECT_TRUE(lPage.IsEnabled(WP::IDC_WIDTH));
    ASSERT_TRUE(lPage.Select(WP::IDC_WINDOW, 3));
    EXPECT_EQ(lPage.Text(WP::IDC_WIDTH), "640");
    // A disabled window shows its values but does not let them be edited until its box is ticked.
    EXPECT_FALSE(lPage.IsEnabled(WP::IDC_WIDTH));
    ASSERT_TRUE(lPage.Click(WP::IDC_ENABLED));
    EXPECT_TRUE(lPage.IsEnabled(WP::IDC_WIDTH));
    ASSERT_TRUE(lPage.Type(WP::IDC_WIDTH, "320"));
    ASSERT_TRUE(lPage.Type(WP::IDC_OFFSET_Y, "12"));
    // The switch stores window 3's fields in the page's own copies before window 5 is loaded; the
    // way back has to bring them up again.
    ASSERT_TRUE(lPage.Select(WP::IDC_WINDOW, 5));
    EXPECT_EQ(lPage.Text(WP::IDC_WIDTH), "640");
    ASSERT_TRUE(lPage.Select(WP::IDC_WINDOW, 3));
    EXPECT_EQ(lPage.Text(WP::IDC_WIDTH), "320");
    EXPECT_EQ(lPage.Text(WP::IDC_OFFSET_Y), "12");
    EXPECT_TRUE(lPage.IsChecked(WP::IDC_ENABLED));
    ASSERT_TRUE(lPage.Type(WP::IDC_WIDTH, "1281"));
    // Making the selection works, but the page refuses to leave window 3 while its width is out of
    // range. The field still showing 1281 proves that nothing was loaded over it.
    ASSERT_TRUE(lPage.Select(WP::IDC_WINDOW, 5));
    EXPECT_FALSE(TbUi::TakePrompts().empty());
    EXPECT_EQ(lPage.Text(WP::IDC_WIDTH), "1281");
    aSheet.Ok();
    EXPECT_TRUE(aSheet.IsOpen());
    TbUi::TakePrompts();
    EXPECT_TRUE(TakeWrites().empty());
    // Goes to window 3, which is still the one shown. 400 is 0x0190, so 0x86 receives 0x90 and
    // 0x87 receives 0x01.
    ASSERT_TRUE(lPage.Type(WP::IDC_WIDTH, "400"));
    aSheet.Ok();
    EXPECT_TRUE(aSheet.HasEnded());
  });
  EXPECT_EQ(lCamera.ShowDialog(nullptr), 0u) << ErrorText(lCamera);
  TbUi::TakePrompts();
  EXPECT_EQ(mCamera.WindowRegister(3, 0x81), 1);
  EXPECT_EQ(mCamera.WindowRegister(3, 0x86) | (mCamera.WindowRegister(3, 0x87) << 8), 400);
  EXPECT_EQ(mCamera.WindowRegister(3, 0x84), 12);
}

// Pages applied unchanged send what they were filled with; a new camera object reads the same.
TEST_F(CSB1100CLTest, UnchangedPagesRoundTripWithoutDrift) {
  // Code 77 is shown as a time, roughly 5128 µs, and has to come back as 77 in each of the three
  // rounds.
  mCamera.Preset(0x68, 77);
  mCamera.Preset(0x64, 7);
  for (int lRound = 0; lRound < 3; ++lRound) {
    TbCSBProbe lCamera = Make();
    TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
      // A property page is created when it is first shown. Visiting both makes their fields take
      // part in OK; an unvisited page would have passed without testing the exchange.
      ASSERT_TRUE(aSheet.SelectPage(1));
      ASSERT_TRUE(aSheet.SelectPage(2));
      aSheet.Ok();
      EXPECT_TRUE(aSheet.HasEnded());
    });
    EXPECT_EQ(lCamera.ShowDialog(nullptr), 0u) << ErrorText(lCamera);
  }
  EXPECT_EQ(mCamera.Register(0x68), 77);
  EXPECT_EQ(mCamera.Register(0x64), 7);
  // The high byte of window 0's width of 1280, 0x0500, unchanged after three rounds.
  EXPECT_EQ(mCamera.WindowRegister(0, 0x87), 0x05);
}

}  // namespace
