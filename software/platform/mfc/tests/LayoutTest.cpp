// Layout from the content, headless (the estimated font: 6 x 13 pixels a character): sizes
// from the controls whatever the declared size, label and field columns, buttons that fit,
// stacked controls, group boxes flowing into columns, dialogs that fit their screen.
#include <algorithm>
#include <string>
#include <vector>

#include "MfcTestSupport.h"

namespace {

enum : int { IDD_DEVICE = 7801, IDD_TALL = 7802, IDD_GROUPS = 7803, IDD_SELECT = 7804, IDD_ROWS = 7805, IDD_WIDE_PAGE = 7806,
              IDD_LONG_CAPTION = 7807, IDD_WRAPPED = 7808 };

// A long text that wraps at 100 dialog units (150 pixels headless).
const TbResourceRegistration sWrapped(
    AfxGetAppModuleState(),
    TbDialogTemplate{IDD_WRAPPED, "Wrapped", CSize(0, 0),
                     {tbmfc::Wrapped(tbmfc::Label("Place controls to manipulate properties here, one under another.", 1201),
                                     100),
                      tbmfc::Label("One line", 1202)}});

// A page declared without a height, as long as its controls need.
const TbResourceRegistration sDevice(
    AfxGetAppModuleState(),
    TbDialogTemplate{IDD_DEVICE,
                     "Device",
                     CSize(150, 0),
                     {tbmfc::GroupBox("Network"), tbmfc::Label("IP address"), tbmfc::IPAddress(1001),
                      tbmfc::Label("First Packet Timeout (ms)"), tbmfc::Edit(1002, ES_NUMBER), tbmfc::Spin(1003),
                      tbmfc::EndGroupBox(), tbmfc::PushButton(1004, "Se&lect camera..."), tbmfc::PushButton(1005, "Go"),
                      tbmfc::Progress(1006), tbmfc::Stacked(tbmfc::PushButton(1007, "Stop"))}});

// Small controls under a long caption, as a serial port's settings are.
const TbResourceRegistration sLongCaption(
    AfxGetAppModuleState(),
    TbDialogTemplate{IDD_LONG_CAPTION,
                     "Serial Port Configuration of the camera link",
                     CSize(0, 0),
                     {tbmfc::Label("Parity"), tbmfc::ComboBox(1001, {"N", "E", "O"}), tbmfc::DefPushButton(IDOK, "OK"),
                      tbmfc::PushButton(IDCANCEL, "Cancel")}});

// Builds a template of equal groups, each row a label and an edit. A new group box ends the one
// before it, so a single EndGroupBox after the loop is enough to keep OK and Cancel outside the
// last group. Edit ids are 2000 + group * 100 + row, which stay unique with several groups as long
// as each has at most 100 rows.
TbDialogTemplate Rows(UINT aId, int aGroups, int aRowsEach) {
  TbDialogTemplate lTemplate{aId, "Settings", CSize(0, 0), {}};
  for (int lGroup = 0; lGroup < aGroups; ++lGroup) {
    lTemplate.mControls.push_back(tbmfc::GroupBox("Group " + std::to_string(lGroup)));
    for (int lRow = 0; lRow < aRowsEach; ++lRow) {
      lTemplate.mControls.push_back(tbmfc::Label("Setting " + std::to_string(lRow)));
      lTemplate.mControls.push_back(tbmfc::Edit(2000 + lGroup * 100 + lRow));
    }
  }
  lTemplate.mControls.push_back(tbmfc::EndGroupBox());
  lTemplate.mControls.push_back(tbmfc::DefPushButton(IDOK, "OK"));
  lTemplate.mControls.push_back(tbmfc::PushButton(IDCANCEL, "Cancel"));
  return lTemplate;
}
// Six address bytes on one row; a button with WS_GROUP starts a row of its own.
const TbResourceRegistration sRows(
    AfxGetAppModuleState(),
    TbDialogTemplate{IDD_ROWS,
                     "Rows",
                     CSize(0, 0),
                     {tbmfc::GroupBox("Network"), tbmfc::Label("Name"), tbmfc::Edit(1100), tbmfc::Label("MAC address"),
                      tbmfc::Edit(1101), tbmfc::SameRow(tbmfc::Edit(1102)), tbmfc::SameRow(tbmfc::Edit(1103)),
                      tbmfc::SameRow(tbmfc::Edit(1104)), tbmfc::SameRow(tbmfc::Edit(1105)),
                      tbmfc::SameRow(tbmfc::Edit(1106)), tbmfc::PushButton(1107, "First"),
                      tbmfc::PushButton(1108, "Second"), tbmfc::With(tbmfc::PushButton(1109, "Third"), WS_GROUP),
                      tbmfc::EndGroupBox()}});

// One group cannot be split over columns, so its 120 rows force the dialog to scroll. The ids run
// from 2000 to 2119, with no second group to collide with.
const TbResourceRegistration sTall(AfxGetAppModuleState(), Rows(IDD_TALL, 1, 120));
// Four separate groups give the layout places to break, so this one can flow into columns instead.
const TbResourceRegistration sGroups(AfxGetAppModuleState(), Rows(IDD_GROUPS, 4, 10));

// A page of six tall groups with labels of 100 characters: three columns would pass the
// 1920-pixel screen, two fit.
TbDialogTemplate WidePage() {
  TbDialogTemplate lTemplate{IDD_WIDE_PAGE, "Wide", CSize(0, 0), {}};
  for (int lGroup = 0; lGroup < 6; ++lGroup) {
    lTemplate.mControls.push_back(tbmfc::GroupBox("Group " + std::to_string(lGroup)));
    for (int lRow = 0; lRow < 10; ++lRow) {
      // 99 letters and one digit make 100 characters, or 600 pixels headless. The labels of three
      // columns alone would take 1800 pixels before fields and margins, those of two take 1200.
      // Rows beyond 9 would add a character.
      lTemplate.mControls.push_back(tbmfc::Label(std::string(99, 'W') + std::to_string(lRow)));
      lTemplate.mControls.push_back(tbmfc::Edit(3000 + lGroup * 100 + lRow));
    }
  }
  return lTemplate;
}
const TbResourceRegistration sWidePage(AfxGetAppModuleState(), WidePage());

// Takes the rectangle straight from the window object, in the coordinates of the dialog's client
// area. The id must exist in the dialog, because the handle is dereferenced without a check.
CRect RectOf(CWnd& aDialog, int aId) { return ::GetDlgItem(aDialog.m_hWnd, aId)->mRect; }

// Shared edges count as inside, so a control may touch the border of its container.
bool Inside(const CRect& aOuter, const CRect& aInner) {
  return aInner.left >= aOuter.left && aInner.top >= aOuter.top && aInner.right <= aOuter.right && aInner.bottom <= aOuter.bottom;
}

class LayoutTest : public TbUiTest {};

TEST_F(LayoutTest, APageIsAsLargeAsItsControlsWithColumnsOfLabelsAndFields) {
  CDialog lPage(IDD_DEVICE);
  ASSERT_TRUE(lPage.Create(IDD_DEVICE));
  CRect lClient;
  lPage.GetClientRect(&lClient);
  // The declared height of this page is 0, so this loop shows that the page has grown to hold each
  // of its children.
  for (auto& lChild : lPage.m_hWnd->mChildren) EXPECT_TRUE(Inside(lClient, lChild->mRect)) << lChild->mId;
  const CRect lIp = RectOf(lPage, 1001);
  const CRect lTimeout = RectOf(lPage, 1002);
  EXPECT_EQ(lIp.left, lTimeout.left) << "fields start after the widest label";
  // Children keep the order of the template: group box, label, IP address, then the timeout label
  // at index 3. A control added before it shifts the index. Its text has 25 characters.
  EXPECT_GE(lTimeout.left - lPage.m_hWnd->mChildren[3]->mRect.left, 25 * 6) << "the label is as wide as its text";
  EXPECT_EQ(RectOf(lPage, 1003).left, lTimeout.right) << "the spin follows its buddy";
  // The edit gives up room for its spin while the IP address has none, so the right edge of the
  // address lines up with the spin and not with the edit.
  EXPECT_EQ(lIp.right, RectOf(lPage, 1003).right) << "fields reach the group's edge";
  const CRect lSelect = RectOf(lPage, 1004);
  // The ampersand marks the access key and is not drawn, which leaves 16 visible characters, or 96
  // pixels.
  EXPECT_GE(lSelect.Width(), 16 * 6) << "the caption fits";
  // "Go" needs far less room by itself; it is widened to match its neighbour.
  EXPECT_EQ(RectOf(lPage, 1005).Width(), lSelect.Width()) << "buttons of a row are alike";
  // Stacked gives the Stop button the place of the control before it in the template, here the
  // progress bar.
  EXPECT_EQ(RectOf(lPage, 1007), RectOf(lPage, 1006)) << "stacked on purpose";
  lPage.DestroyWindow();
}

TEST_F(LayoutTest, GroupsFlowIntoColumnsWhenThePageGrowsTall) {
  CDialog lDialog(IDD_GROUPS);
  ASSERT_TRUE(lDialog.Create(IDD_GROUPS));
  // Four groups of ten rows: too tall for one column, two columns of two.
  std::vector<CRect> lGroups;
  // Collects the group boxes in template order, so indexes 0 and 1 are expected in the left column
  // and 2 and 3 in the right one.
  for (auto& lChild : lDialog.m_hWnd->mChildren) {
    if (lChild->mKind == TbWindowKind::GroupBox) lGroups.push_back(lChild->mRect);
  }
  ASSERT_EQ(lGroups.size(), 4u);
  EXPECT_EQ(lGroups[0].left, lGroups[1].left);
  EXPECT_GT(lGroups[2].left, lGroups[0].right);
  EXPECT_EQ(lGroups[2].top, lGroups[0].top);
  EXPECT_EQ(lGroups[2].left, lGroups[3].left);
  // OK and Cancel below the columns, in the lower-right corner.
  const CRect lCancel = RectOf(lDialog, IDCANCEL);
  EXPECT_GT(lCancel.top, std::max(lGroups[1].bottom, lGroups[3].bottom));
  EXPECT_LT(RectOf(lDialog, IDOK).right, lCancel.left);
  CRect lClient;
  lDialog.GetClientRect(&lClient);
  EXPECT_GT(lCancel.right, lClient.right - 15);
  lDialog.DestroyWindow();
}

TEST_F(LayoutTest, SameRowFieldsShareTheirRowAndAGroupedButtonStartsANewOne) {
  CDialog lDialog(IDD_ROWS);
  ASSERT_TRUE(lDialog.Create(IDD_ROWS));
  const CRect lName = RectOf(lDialog, 1100);
  CRect lPrevious = RectOf(lDialog, 1101);
  EXPECT_EQ(lPrevious.left, lName.left) << "the first byte starts at the field column";
  EXPECT_GT(lPrevious.top, lName.top);
  // Each field is compared with the one before it, which checks in one pass that they share a row,
  // run from left to right and leave a gap between them.
  for (int lId = 1102; lId <= 1106; ++lId) {
    const CRect lField = RectOf(lDialog, lId);
    EXPECT_EQ(lField.top, lPrevious.top) << lId;
    EXPECT_GT(lField.left, lPrevious.right) << lId;
    EXPECT_GT(lField.Width(), 0) << lId;
    lPrevious = lField;
  }
  // After the loop lPrevious is the last field, 1106, so the row ends where the single Name field
  // does.
  EXPECT_EQ(lPrevious.right, lName.right) << "the last byte reaches the group's edge";
  EXPECT_EQ(RectOf(lDialog, 1108).top, RectOf(lDialog, 1107).top);
  // The third button would otherwise follow the second on the same row; WS_GROUP moves it down,
  // back under the first.
  EXPECT_GT(RectOf(lDialog, 1109).top, RectOf(lDialog, 1107).bottom);
  EXPECT_EQ(RectOf(lDialog, 1109).left, RectOf(lDialog, 1107).left);
  lDialog.DestroyWindow();
}

TEST_F(LayoutTest, APageInASheetFlowsIntoNoMoreColumnsThanItsSheetCanShow) {
  CPropertyPage lPage(IDD_WIDE_PAGE);
  CPropertySheet lSheet("Sheet");
  lSheet.AddPage(&lPage);
  // The page has a window only while the sheet is open, so the layout is examined from inside the
  // script.
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    const TbWindow& lWindow = *lPage.m_hWnd;
    EXPECT_LE(lWindow.mContentSize.cx, lWindow.mRect.Width()) << "no sideways scrolling";
    std::vector<LONG> lColumns;
    // Groups of one column share their left edge, so the number of distinct left edges is the
    // number of columns.
    for (auto& lChild : lWindow.mChildren) {
      if (lChild->mKind == TbWindowKind::GroupBox &&
          std::find(lColumns.begin(), lColumns.end(), lChild->mRect.left) == lColumns.end()) {
        lColumns.push_back(lChild->mRect.left);
      }
    }
    EXPECT_EQ(lColumns.size(), 2u);
    aSheet.Cancel();
  });
  EXPECT_EQ(lSheet.DoModal(), IDCANCEL);
}

TEST_F(LayoutTest, ADialogTallerThanItsScreenFitsAndScrolls) {
  CDialog lDialog(IDD_TALL);
  ASSERT_TRUE(lDialog.Create(IDD_TALL));
  const CRect lScreen = TbUi::Backend().GetWorkArea(0);
  CRect lWindow;
  lDialog.GetWindowRect(&lWindow);
  EXPECT_TRUE(Inside(lScreen, lWindow));
  EXPECT_LT(lWindow.Height(), lScreen.Height());
  // The window is held to the screen while the content keeps its full height. The content must
  // also reach down to Cancel, or scrolling could not bring the last button into view.
  EXPECT_GT(lDialog.m_hWnd->mContentSize.cy, lWindow.Height()) << "the rest scrolls";
  EXPECT_GE(lDialog.m_hWnd->mContentSize.cy, RectOf(lDialog, IDCANCEL).bottom);
  lDialog.DestroyWindow();
}

TEST_F(LayoutTest, ADialogOpensCentredOnItsScreen) {
  CDialog lDialog(IDD_DEVICE);
  ASSERT_TRUE(lDialog.Create(IDD_DEVICE));
  CRect lWindow;
  lDialog.GetWindowRect(&lWindow);
  const CRect lScreen = TbUi::Backend().GetWorkArea(0);
  // Centres are whole pixels, so an odd difference in size can move them by one.
  EXPECT_LE(std::abs(lWindow.CenterPoint().x - lScreen.CenterPoint().x), 1);
  EXPECT_LE(std::abs(lWindow.CenterPoint().y - lScreen.CenterPoint().y), 1);
  lDialog.DestroyWindow();
}

TEST_F(LayoutTest, ADialogIsWideEnoughForItsCaptionAndItsControlsFillThatWidth) {
  CDialog lDialog(IDD_LONG_CAPTION);
  ASSERT_TRUE(lDialog.Create(IDD_LONG_CAPTION));
  CRect lWindow;
  lDialog.GetClientRect(&lWindow);
  const CSize lUnits = TbUi::Backend().GetFontUnits();
  // The caption is measured as a label with the same text, so the string must be kept equal to the
  // one in the template. Its 44 characters take about 264 pixels headless, more than the small
  // controls need.
  const LONG lCaption = TbUi::Backend().MeasureControl(tbmfc::Label("Serial Port Configuration of the camera link")).cx;
  EXPECT_GE(lWindow.Width(), lCaption + 3 * lUnits.cx) << "the caption beside the title bar's buttons";
  // The field reaches the right margin and the buttons sit in the lower-right corner.
  EXPECT_GE(RectOf(lDialog, 1001).right, lWindow.right - 2 * lUnits.cx);
  EXPECT_GE(RectOf(lDialog, IDCANCEL).right, lWindow.right - 2 * lUnits.cx);
  lDialog.DestroyWindow();
}

TEST_F(LayoutTest, AWrappedTextTakesLinesNoWiderThanItsWidth) {
  CDialog lPage(IDD_WRAPPED);
  ASSERT_TRUE(lPage.Create(IDD_WRAPPED));
  const HWND lWrapped = ::GetDlgItem(lPage.m_hWnd, 1201);
  EXPECT_TRUE(lWrapped->mWordWrap);
  EXPECT_FALSE(::GetDlgItem(lPage.m_hWnd, 1202)->mWordWrap);
  // 100 dialog units are 150 pixels, which hold 25 characters. The text breaks into "Place
  // controls to", "manipulate properties" and "here, one under another.", so three lines of 13
  // pixels are the least it can take.
  EXPECT_LE(lWrapped->mRect.Width(), 150);
  EXPECT_GE(lWrapped->mRect.Height(), 3 * 13) << "65 characters of 6 pixels in lines of 150";
  lPage.DestroyWindow();

  // Counts one unit per character, so the widths in the cases below are numbers of characters and
  // do not depend on a font.
  const auto lMeasure = [](const std::string& aText) { return static_cast<int>(aText.size()); };
  struct Case {
    const char* mText;
    int mWidth;
    std::vector<std::string> mLines;
  };
  // "one two" fills the width of 7 exactly and still fits, and the space at the break is dropped.
  // A word wider than the limit stays whole on its own line, and an empty text gives one empty
  // line rather than none.
  for (const Case& lCase : {Case{"one two three", 7, {"one two", "three"}}, Case{"one two three", 100, {"one two three"}},
                            Case{"unbreakable word", 4, {"unbreakable", "word"}}, Case{"", 5, {""}}}) {
    EXPECT_EQ(TbWrapLines(lCase.mText, lCase.mWidth, lMeasure), lCase.mLines) << lCase.mText;
  }
}

}  // namespace
