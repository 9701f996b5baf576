// The MV10's page in the host's sheet: what it shows, the gain slider, the switches OK takes
// over, the region of interest under the store-only word, the 16-bit times, a foreign page.
#include <gtest/gtest.h>

#include "DevaelTestSupport.h"
#include "MfcDriver.h"
#include "MfcPrompts.h"
#include "MfcPropertySheet.h"
#include "TbDevaelPage.h"
#include "TbResultCodes.h"

namespace {

using P = TbDevaelPage;

// Whether the sheet's active page is marked modified.
bool IsModified(const TbDialogDriver& aSheet) {
  // The cast gives null for a window that is no property sheet, and a sheet may have no active
  // page. Both count as not modified, so a caller expecting true fails instead of crashing.
  const auto* lSheet = dynamic_cast<const CPropertySheet*>(CWnd::FromHandle(aSheet.Window()));
  const CPropertyPage* lPage = lSheet != nullptr ? lSheet->GetActivePage() : nullptr;
  return lPage != nullptr && lPage->IsModified();
}

// Registers 5 and 6 hold the gain, high byte first, so the presets make 0x0040 and the page must
// show just that. The slider is then read back through the camera while the sheet is still open,
// which proves that moving it stores the gain without OK.
TEST_F(DevaelTest, FirstShowMarksThePageModifiedAndTheSliderStoresTheGain) {
  mCamera.Preset(5, 0x00);
  mCamera.Preset(6, 0x40);
  TbDevaelProbe lCamera(&mGrabber);
  // The expectations sit in a callback, so a sheet that never opened would pass unnoticed. The
  // flag, checked after ShowDialog, rules that out.
  bool lScripted = false;
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    lScripted = true;
    ASSERT_TRUE(aSheet.SelectPage(1));
    EXPECT_TRUE(IsModified(aSheet));
    TbDialogDriver lPage = aSheet.Page();
    EXPECT_EQ(lPage.Text(P::IDC_GAIN_TEXT), "0x0040");
    ASSERT_TRUE(lPage.Slide(P::IDC_GAIN, 511));
    EXPECT_EQ(lPage.Text(P::IDC_GAIN_TEXT), "0x01FF");
    SHORT lGain = 0;
    lCamera.GetGain(1, lGain);
    EXPECT_EQ(lGain, 511);
    aSheet.Cancel();
  });
  lCamera.ShowDialog(nullptr);
  EXPECT_TRUE(lScripted);
  // The gain stays stored though the sheet was cancelled; it reaches the camera with the next
  // update only.
  SHORT lGain = 0;
  lCamera.GetGain(1, lGain);
  EXPECT_EQ(lGain, 511);
  // The stored 511 is 0x01FF and would have put 0xFF in register 6. The old 0x40 shows that
  // nothing was sent.
  EXPECT_EQ(mCamera.Register(6), 0x40);
}

// The control mode gives the synchronisation mode and switches D2 and D3; the lists and boxes
// give the others.
TEST_F(DevaelTest, TheControlModeAndTheSwitchesGoToRegister25) {
  struct Case {
    int mControl;
    int mEdge;
    int mInput;
    bool mFast;
    bool mDouble;
    bool mLongTerm;
    ULONG mMode;
    UCHAR mRegister;
  };
  // The expected mode is twice the list index. The last row reads 0x62 = 0x40 + 0x20 + 0x02:
  // trigger input 1, double shutter and trigger edge 1. The second row reads 0x0A = 0x08 + 0x02:
  // control mode 1 and trigger edge 1.
  const Case lCases[] = {{0, 0, 0, false, false, false, 0, 0x00}, {1, 1, 0, false, false, false, 2, 0x0A},
                         {2, 0, 1, true, false, true, 4, 0x5D}, {0, 1, 1, false, true, false, 0, 0x62}};
  for (const Case& lCase : lCases) {
    // Each case starts from a cleared register and a new camera, so no switch of the case before
    // carries over.
    mCamera.Preset(25, 0);
    TbDevaelProbe lCamera(&mGrabber);
    TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
      ASSERT_TRUE(aSheet.SelectPage(1));
      TbDialogDriver lPage = aSheet.Page();
      ASSERT_TRUE(lPage.Select(P::IDC_CONTROL_MODE, lCase.mControl));
      ASSERT_TRUE(lPage.Select(P::IDC_TRIGGER_EDGE, lCase.mEdge));
      ASSERT_TRUE(lPage.Select(P::IDC_TRIGGER_INPUT, lCase.mInput));
      // A click toggles its box, so this counts on the boxes starting clear, as the zero in
      // register 25 leaves them.
      if (lCase.mFast) {
        ASSERT_TRUE(lPage.Click(P::IDC_FAST_TRIGGER));
      }
      if (lCase.mDouble) {
        ASSERT_TRUE(lPage.Click(P::IDC_DOUBLE_SHUTTER));
      }
      if (lCase.mLongTerm) {
        ASSERT_TRUE(lPage.Click(P::IDC_LONG_TERM));
      }
      aSheet.Ok();
    });
    EXPECT_EQ(lCamera.ShowDialog(nullptr), 0u) << ErrorText(lCamera);
    // No case expects 9, so a getter that leaves the variable alone is noticed.
    ULONG lMode = 9;
    lCamera.GetSynchronizationMode(lMode);
    EXPECT_EQ(lMode, lCase.mMode) << lCase.mControl;
    EXPECT_EQ(mCamera.Register(25), lCase.mRegister) << lCase.mControl;
  }
}

TEST_F(DevaelTest, TheRegionOfInterestIsWrittenAtOnceUnderTheStoreOnlyWord) {
  mCamera.Preset(26, 0x02);
  mCamera.Preset(27, 0x7F);
  TbDevaelProbe lCamera(&mGrabber);
  mCamera.ClearReceived();
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    ::SetWindowLong(aSheet.Window(), GWL_USERDATA, 1);
    // The window word set to 1 just before is the store-only word; it has to be in place before OK
    // applies the page.
    ASSERT_TRUE(aSheet.SelectPage(1));
    ASSERT_TRUE(aSheet.Page().Select(P::IDC_PATTERN, 2));
    ASSERT_TRUE(aSheet.Page().Type(P::IDC_SHUTTER_TIME, "300"));
    aSheet.Ok();
  });
  EXPECT_EQ(lCamera.ShowDialog(nullptr), 0u) << ErrorText(lCamera);
  // Pattern 2 sits in bits 2 and 3 of register 24: 2 << 2 = 0x08. It arrives although the sheet
  // only stores.
  EXPECT_EQ(mCamera.Register(24) & 0x0C, 0x08);
  USHORT lValue = 0;
  lCamera.GetSizeX(lValue);
  EXPECT_EQ(lValue, 608);
  lCamera.GetShutterTime(lValue);
  EXPECT_EQ(lValue, 300);
  // The shutter time 300 is 0x012C, so sending it would have left 0x2C in register 17. Zero shows
  // it was stored only.
  EXPECT_EQ(mCamera.Register(17), 0);
}

// A time beyond the camera's 16-bit registers is refused on the page, not cut short.
TEST_F(DevaelTest, TimesAbove65535AreRefused) {
  TbDevaelProbe lCamera(&mGrabber);
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    ASSERT_TRUE(aSheet.SelectPage(1));
    ASSERT_TRUE(aSheet.Page().Type(P::IDC_SHUTTER_TIME, "70000"));
    aSheet.Ok();
    EXPECT_TRUE(aSheet.IsOpen());
    // 65535 is the largest value 16 bits hold. With the shutter time now valid, the second refusal
    // can come from the light time alone.
    ASSERT_TRUE(aSheet.Page().Type(P::IDC_SHUTTER_TIME, "65535"));
    ASSERT_TRUE(aSheet.Page().Type(P::IDC_LIGHT_TIME, "70000"));
    aSheet.Ok();
    EXPECT_TRUE(aSheet.IsOpen());
    aSheet.Cancel();
  });
  lCamera.ShowDialog(nullptr);
  EXPECT_FALSE(TbUi::TakePrompts().empty());
  USHORT lValue = 9;
  lCamera.GetShutterTime(lValue);
  // Even the valid 65535 is not stored, since no OK got through before the cancel. A time cut to
  // 16 bits would show as 70000 - 65536 = 4464.
  EXPECT_EQ(lValue, 0);
  lCamera.GetLightTime(lValue);
  EXPECT_EQ(lValue, 0);
}

TEST_F(DevaelTest, AForeignPageGoesToTheBase) {
  TbDevaelProbe lCamera(&mGrabber);
  // The foreign page uses the same dialog template but is a plain CPropertyPage, so the template's
  // number is not enough to take it for the camera's own.
  CPropertyPage lForeign(P::IDD);
  mCamera.ClearReceived();
  EXPECT_EQ(lCamera.OnApply(&lForeign), 0u);
  EXPECT_TRUE(mCamera.GetReceived().empty());
}

TEST_F(DevaelTest, OnASlaveThePageChangesNothing) {
  // The slave state is set before the camera is constructed, because the last check covers all
  // traffic, that of the construction included.
  mDevice.SetMulticastSlave(true);
  TbDevaelProbe lCamera(&mGrabber);
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    ASSERT_TRUE(aSheet.SelectPage(1));
    ASSERT_TRUE(aSheet.Page().Select(P::IDC_CONTROL_MODE, 2));
    aSheet.Ok();
  });
  EXPECT_EQ(lCamera.ShowDialog(nullptr), 0u);
  ULONG lMode = 9;
  lCamera.GetSynchronizationMode(lMode);
  // Control mode 2 gives synchronisation mode 4 on a camera that is no slave; here the mode stays
  // 0.
  EXPECT_EQ(lMode, 0u);
  EXPECT_TRUE(mCamera.GetReceived().empty());
}

}  // namespace
