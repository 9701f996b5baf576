// The Photonfocus page and its look-up-table dialog against the MV-D1024 camera model: the
// page's ranges, the tables it offers, the dialog's reading and writing of the camera, and an
// apply that only stores.
#include <algorithm>

#include "PhotonFocusTestSupport.h"
#include "VidletSerialFaults.h"
#include "TbLUTDialog.h"
#include "TbPhotonFocusPage.h"
#include "VidletMV640Camera.h"

namespace {

using P = TbPhotonFocusPage;

class PhotonFocusPageTest : public PhotonFocusTest {
 public:
  // Runs the sheet, doing aOnPage on the camera's page.
  static ULONG OnPage(TbPhotonFocusProbe& aCamera, const std::function<void(TbDialogDriver&, TbDialogDriver&)>& aOnPage) {
    TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
      ASSERT_TRUE(aSheet.SelectPage(1));
      TbDialogDriver lPage = aSheet.Page();
      aOnPage(aSheet, lPage);
      if (!aSheet.HasEnded()) aSheet.Cancel();
    });
    return aCamera.ShowDialog(nullptr);
  }
  static std::vector<std::string> Messages() {
    std::vector<std::string> lTexts;
    for (const TbPrompt& lPrompt : TbUi::TakePrompts()) {
      if (lPrompt.mKind == TbPromptKind::MessageBox) lTexts.push_back(lPrompt.mText);
    }
    return lTexts;
  }
};

TEST_F(PhotonFocusPageTest, RangesOfThePage) {
  auto lCamera = Open(28);
  const struct {
    int mId;
    const char* mText;
    bool mTaken;
  } lCases[] = {
      {P::IDC_LINE_PAUSE, "7", false},       {P::IDC_LINE_PAUSE, "8", true},    {P::IDC_LINE_PAUSE, "255", true},
      {P::IDC_LINE_PAUSE, "256", false},     {P::IDC_GLOBAL_OFFSET, "16383", true},
      {P::IDC_GLOBAL_OFFSET, "16384", false}, {P::IDC_LINLOG2L, "65535", true}, {P::IDC_LINLOG2L, "65536", false},
      {P::IDC_LINLOG2H, "65536", false},
  };
  for (const auto& lCase : lCases) {
    SCOPED_TRACE(std::to_string(lCase.mId) + " " + lCase.mText);
    bool lEnded = false;
    OnPage(*lCamera, [&](TbDialogDriver& aSheet, TbDialogDriver& aPage) {
      ASSERT_TRUE(aPage.Type(lCase.mId, lCase.mText));
      aSheet.Ok();
      lEnded = aSheet.HasEnded();
    });
    EXPECT_EQ(lEnded, lCase.mTaken);
    EXPECT_EQ(Messages().empty(), lCase.mTaken);
  }
  USHORT lValue = 0;
  lCamera->GetLinLog2L(lValue);
  EXPECT_EQ(lValue, 65535u);  // not cut to 16 bits
  SHORT lOffset = 0;
  lCamera->GetOffset(1, lOffset);
  EXPECT_EQ(lOffset, 16383);
}

TEST_F(PhotonFocusPageTest, TwoTablesOfferedAndAnIndexPastThem) {
  PresetHeader(1, 8, 2);
  auto lCamera = Open(28);
  OnPage(*lCamera, [&](TbDialogDriver& aSheet, TbDialogDriver& aPage) {
    EXPECT_EQ(aPage.Range(P::IDC_ACTIVE_LUT_SPIN), (std::pair<int, int>{0, 1}));
    EXPECT_TRUE(aPage.IsEnabled(P::IDC_EDIT_LUT));
    // Edit LUT with an index past the tables opens no dialog.
    ASSERT_TRUE(aPage.Type(P::IDC_ACTIVE_LUT, "2"));
    ASSERT_TRUE(aPage.Click(P::IDC_EDIT_LUT));
    EXPECT_EQ(Messages(), std::vector<std::string>{"Please enter an integer between 0 and 1."});
    aSheet.Ok();
    EXPECT_FALSE(aSheet.HasEnded());
    EXPECT_FALSE(Messages().empty());
  });
}

TEST_F(PhotonFocusPageTest, NoTablesNoTableControls) {
  PresetHeader(1, 8, 0);
  auto lCamera = Open(28);
  ASSERT_EQ(lCamera->GetLUTCount(), 0u);
  OnPage(*lCamera, [&](TbDialogDriver&, TbDialogDriver& aPage) {
    EXPECT_FALSE(aPage.IsEnabled(P::IDC_ACTIVE_LUT));
    EXPECT_FALSE(aPage.IsEnabled(P::IDC_EDIT_LUT));
  });
}

// An MV640 behind the same class: its library has no table count to report, so the class keeps
// no tables and the page offers none.
TEST_F(PhotonFocusPageTest, AnMV640HasNoTables) {
  tbhardware::VidletMV640Camera lPeer;
  tbhardware::VidletDeviceDouble lDevice{lPeer};
  TbGrabber lGrabber{lDevice, false, 0};
  TbPhotonFocusProbe lCamera(&lGrabber, LimitsOf(28), TbString("Photon Focus MV-D1024-28"), false);
  ASSERT_NE(lCamera.GetCameraHandle(), nullptr) << ErrorText(lCamera);
  EXPECT_EQ(lCamera.GetLUTCount(), 0u);
  TbPhotonFocusCamera::Table lTable{};
  EXPECT_EQ(lCamera.SetLUTData(0, lTable.data()), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(lCamera.SetActiveLUT(0), TB_RESULT_INVALID_ARGUMENT);
  OnPage(lCamera, [&](TbDialogDriver&, TbDialogDriver& aPage) {
    EXPECT_FALSE(aPage.IsEnabled(P::IDC_ACTIVE_LUT));
    EXPECT_FALSE(aPage.IsEnabled(P::IDC_EDIT_LUT));
  });
}

// The dialog reads the camera's table once, refuses a text that is no table with its message,
// and writes an edited table to the camera at once with the volatile code.
TEST_F(PhotonFocusPageTest, TableDialogReadsOnceAndWritesAtOnce) {
  Renew();
  auto lCamera = Open(28);
  ASSERT_EQ(lCamera->GetLUTCount(), 4u);
  TbPhotonFocusCamera::Table lEdited{};
  for (size_t lAt = 0; lAt < lEdited.size(); ++lAt) lEdited[lAt] = static_cast<UCHAR>(lAt % 251);
  OnPage(*lCamera, [&](TbDialogDriver& aSheet, TbDialogDriver& aPage) {
    ASSERT_TRUE(aPage.Type(P::IDC_ACTIVE_LUT, "1"));
    TakeReceived();
    TbUi::Script().OnDialog([&](TbDialogDriver& aDialog) {
      EXPECT_EQ(aDialog.Caption(), "Look-Up Table");
      EXPECT_EQ(aDialog.Text(TbLUTDialog::IDC_TEXT).substr(0, 6), "00 00 ");
      aDialog.Cancel();
    });
    ASSERT_TRUE(aPage.Click(P::IDC_EDIT_LUT));
    EXPECT_TRUE(Writes(TakeReceived(), MV_HOLD));  // read from the camera
    TbUi::Script().OnDialog([&](TbDialogDriver& aDialog) {
      ASSERT_TRUE(aDialog.Type(TbLUTDialog::IDC_TEXT, "01 02 03"));
      aDialog.Ok();
      EXPECT_FALSE(aDialog.HasEnded());
      EXPECT_EQ(Messages(), std::vector<std::string>{"Invalid LUT, must contain 1024 8-bit hex decimal code "});
      ASSERT_TRUE(aDialog.Type(TbLUTDialog::IDC_TEXT, tbphotonfocus::FormatLUT(lEdited.data())));
      aDialog.Ok();
      EXPECT_TRUE(aDialog.HasEnded());
    });
    ASSERT_TRUE(aPage.Click(P::IDC_EDIT_LUT));
    const std::vector<UCHAR> lSecond = TakeReceived();
    EXPECT_FALSE(lSecond.empty());  // the write
    EXPECT_EQ(lCamera->GetCameraState().mLUTData[1], lEdited);
    // Table 1 took it; the active table 0 is untouched.
    const std::vector<UCHAR> lOne = Peer().GetTable(1);
    EXPECT_TRUE(std::equal(lEdited.begin(), lEdited.end(), lOne.begin()));
    EXPECT_EQ(Peer().GetTable(0)[1], 0);
    EXPECT_EQ(Peer().GetActiveTable(), 0u);
    aSheet.Ok();
  });
  // The apply sends the table no more: the camera holds it already.
  EXPECT_EQ(lCamera->GetCameraState().mLUTData[1], lEdited);
  TakeReceived();
  EXPECT_EQ(lCamera->LocalUpdate(false), 0u);
  EXPECT_FALSE(Writes(TakeReceived(), MV_HOLD));
}

// A table the camera refuses is shown as not written and stays out of the copy.
TEST_F(PhotonFocusPageTest, ATableThatCannotBeWrittenKeepsTheCopy) {
  auto lCamera = Open(28);
  const TbPhotonFocusCamera::Table lBefore = lCamera->GetCameraState().mLUTData[0];
  TbPhotonFocusCamera::Table lEdited{};
  lEdited.fill(0x42);
  OnPage(*lCamera, [&](TbDialogDriver&, TbDialogDriver& aPage) {
    TbUi::Script().OnDialog([&](TbDialogDriver& aDialog) {
      // The table was read: the camera's data port is refused from here on, once.
      Peer().AddFault(tbhardware::VidletSerialFault::On(tbhardware::VidletBytes{0x40 | 8}).Refuse().Times(1));
      ASSERT_TRUE(aDialog.Type(TbLUTDialog::IDC_TEXT, tbphotonfocus::FormatLUT(lEdited.data())));
      aDialog.Ok();
    });
    ASSERT_TRUE(aPage.Click(P::IDC_EDIT_LUT));
    EXPECT_EQ(Messages(), std::vector<std::string>{"Could not write LUT to camera"});
  });
  EXPECT_EQ(lCamera->GetCameraState().mLUTData[0], lBefore);
  EXPECT_NE(Peer().GetTable(0)[0], 0x42);
}

// A sheet that only stores sends nothing, not even the dialog's table; the values reach the
// camera object and go with the next update.
TEST_F(PhotonFocusPageTest, StoreOnlySheetSendsNothing) {
  auto lCamera = Open(28);
  TbPhotonFocusCamera::Table lEdited{};
  lEdited.fill(0x42);
  OnPage(*lCamera, [&](TbDialogDriver& aSheet, TbDialogDriver& aPage) {
    ::SetWindowLong(aSheet.Window(), GWL_USERDATA, 1);
    TbUi::Script().OnDialog([&](TbDialogDriver& aDialog) {
      ASSERT_TRUE(aDialog.Type(TbLUTDialog::IDC_TEXT, tbphotonfocus::FormatLUT(lEdited.data())));
      aDialog.Ok();
    });
    ASSERT_TRUE(aPage.Click(P::IDC_EDIT_LUT));
    ASSERT_TRUE(aPage.Type(P::IDC_LINE_PAUSE, "99"));
    TakeReceived();
    aSheet.Ok();
    EXPECT_TRUE(aSheet.HasEnded());
  });
  EXPECT_TRUE(WritesIn(TakeReceived()).empty());
  const std::vector<UCHAR> lTable = Peer().GetTable(0);
  EXPECT_NE(lTable[0], 0x42);
  USHORT lPause = 0;
  lCamera->GetLinePause(lPause);
  EXPECT_EQ(lPause, 99u);
  EXPECT_EQ(lCamera->LocalUpdate(false), 0u) << ErrorText(*lCamera);
  EXPECT_EQ(Peer().GetRegister(MV_LINE_PAUSE), 99);
  EXPECT_EQ(Peer().GetTable(0)[0], 0x42);
}

// OK sends the page; the camera object holds what the camera read back.
TEST_F(PhotonFocusPageTest, OkSendsAndShowsTheReadBack) {
  auto lCamera = Open(28);
  OnPage(*lCamera, [&](TbDialogDriver& aSheet, TbDialogDriver& aPage) {
    ASSERT_TRUE(aPage.Type(P::IDC_EXPOSURE, "1234"));
    aSheet.Ok();
  });
  ULONG lExposure = 0;
  lCamera->GetExposureTime(lExposure);
  EXPECT_NEAR(static_cast<double>(lExposure), 1234.0, 1.0);
  const ULONG lTicks = Peer().GetRegister(MV_EXPOSURE) | (Peer().GetRegister(MV_EXPOSURE + 1) << 8) |
                       (Peer().GetRegister(MV_EXPOSURE + 2) << 16);
  EXPECT_NEAR(static_cast<double>(lTicks), 1234.0 * 40.0, 40.0);
}

// A table the camera would not give opens no dialog and stays unread; the next try reads it.
TEST_F(PhotonFocusPageTest, ATableThatCannotBeReadOpensNoDialog) {
  auto lCamera = Open(28);
  Peer().AddFault(tbhardware::VidletSerialFault::On(tbhardware::VidletBytes{0x40 | MV_HOLD}).Refuse().Times(1));
  OnPage(*lCamera, [&](TbDialogDriver&, TbDialogDriver& aPage) {
    ASSERT_TRUE(aPage.Click(P::IDC_EDIT_LUT));
    EXPECT_EQ(Messages(), std::vector<std::string>{"Could not read LUT from camera"});
    bool lOpened = false;
    TbUi::Script().OnDialog([&](TbDialogDriver& aDialog) {
      lOpened = true;
      aDialog.Cancel();
    });
    ASSERT_TRUE(aPage.Click(P::IDC_EDIT_LUT));
    EXPECT_TRUE(lOpened);
    EXPECT_TRUE(Messages().empty());
  });
}

}  // namespace

