/*
 * Edits one readout window at a time through a single set of controls. DoDataExchange moves values
 * between the controls and the page's members, while StoreShown and LoadShown move them between
 * those members and the record of the window at mShown. Picking another window therefore runs from
 * controls through members to the old record, then from the new record back to the controls. The
 * members must belong to mShown whenever StoreShown runs, or one window's values land in another's
 * record.
 */
#include "TbTeliWindowingPage.h"

#include "MfcDataExchange.h"
#include "MfcResources.h"
#include "TbCameraInterface.h"

namespace {

using P = TbTeliWindowingPage;

constexpr DWORD NUMBER = ES_AUTOHSCROLL | ES_NUMBER;

// The combo box entries stand in index order because the selected position is used directly as the
// index into mWindows: picking "Window 5" gives 5.
const TbResourceRegistration sTemplate(
    AfxGetStaticModuleState(),
    TbDialogTemplate{P::IDD,
                     "Teli CSB 1000CL Windowing",
                     CSize(312, 82),
                     {tbmfc::ComboBox(P::IDC_WINDOW, {"Window 0", "Window 1", "Window 2", "Window 3", "Window 4",
                                                      "Window 5", "Window 6", "Window 7", "Window 8", "Window 9",
                                                      "Window 10", "Window 11", "Window 12", "Window 13",
                                                      "Window 14", "Window 15"}),
                      tbmfc::CheckBox(P::IDC_ENABLED, "Window Enabled"),
                      tbmfc::Label("Width"),
                      tbmfc::Edit(P::IDC_WIDTH, NUMBER),
                      tbmfc::Spin(P::IDC_WIDTH_SPIN),
                      tbmfc::Label("Height"),
                      tbmfc::Edit(P::IDC_HEIGHT, NUMBER),
                      tbmfc::Spin(P::IDC_HEIGHT_SPIN),
                      tbmfc::Label("Offset X"),
                      tbmfc::Edit(P::IDC_OFFSET_X, NUMBER),
                      tbmfc::Spin(P::IDC_OFFSET_X_SPIN),
                      tbmfc::Label("Offset Y"),
                      tbmfc::Edit(P::IDC_OFFSET_Y, NUMBER),
                      tbmfc::Spin(P::IDC_OFFSET_Y_SPIN)}});

}  // namespace

BEGIN_MESSAGE_MAP(TbTeliWindowingPage, CPropertyPage)
  ON_EN_CHANGE(TbTeliWindowingPage::IDC_HEIGHT, OnChange)
  ON_EN_CHANGE(TbTeliWindowingPage::IDC_OFFSET_X, OnChange)
  ON_EN_CHANGE(TbTeliWindowingPage::IDC_OFFSET_Y, OnChange)
  ON_EN_CHANGE(TbTeliWindowingPage::IDC_WIDTH, OnChange)
  ON_BN_CLICKED(TbTeliWindowingPage::IDC_ENABLED, OnChange)
  ON_CBN_SELCHANGE(TbTeliWindowingPage::IDC_WINDOW, OnChange)
END_MESSAGE_MAP()

TbTeliWindowingPage::TbTeliWindowingPage(TbCameraInterface* aCamera, const std::string& aTitle)
    : TbTeliPage(IDD, aCamera), mTitle(aTitle) {
  // The page header keeps only this pointer, so the text has to live in a member as long as the
  // page does.
  m_psp.pszTitle = mTitle.c_str();
  m_psp.dwFlags |= PSP_USETITLE;
}

void TbTeliWindowingPage::DoDataExchange(CDataExchange* aExchange) {
  CPropertyPage::DoDataExchange(aExchange);
  DDX_Control(aExchange, IDC_WINDOW, mWindowList);
  DDX_Control(aExchange, IDC_ENABLED, mEnabledBox);
  DDX_Control(aExchange, IDC_WIDTH_SPIN, mWidthSpin);
  DDX_Control(aExchange, IDC_HEIGHT_SPIN, mHeightSpin);
  DDX_Control(aExchange, IDC_OFFSET_X_SPIN, mOffsetXSpin);
  DDX_Control(aExchange, IDC_OFFSET_Y_SPIN, mOffsetYSpin);
  const TbCameraLimits& lLimits = mCamera->GetLimits();
  DDX_Text(aExchange, IDC_HEIGHT, mHeight);
  // Each range check directly follows its control's transfer, so a refusal puts the focus on that
  // control. It also ends the exchange: a bad width is found after mHeight and both offsets were
  // already overwritten.
  DDV_MinMaxUInt(aExchange, mHeight, lLimits.mMinSizeY, lLimits.mMaxSizeY);
  DDX_Text(aExchange, IDC_OFFSET_X, mOffsetX);
  DDV_MinMaxUInt(aExchange, mOffsetX, lLimits.mMinOffsetX, lLimits.mMaxOffsetX);
  DDX_Text(aExchange, IDC_OFFSET_Y, mOffsetY);
  DDV_MinMaxUInt(aExchange, mOffsetY, lLimits.mMinOffsetY, lLimits.mMaxOffsetY);
  DDX_Text(aExchange, IDC_WIDTH, mWidth);
  DDV_MinMaxUInt(aExchange, mWidth, lLimits.mMinSizeX, lLimits.mMaxSizeX);
  DDX_Check(aExchange, IDC_ENABLED, mEnabled);
  DDX_CBIndex(aExchange, IDC_WINDOW, mWindowIndex);
}

// The casts keep 16 bits, so the camera's limits must not exceed 65535; 65536 would be stored as
// 0.
void TbTeliWindowingPage::StoreShown() {
  Window& lWindow = mWindows[static_cast<size_t>(mShown)];
  lWindow.mEnabled = static_cast<BYTE>(mEnabled != 0 ? 1 : 0);
  lWindow.mWidth = static_cast<USHORT>(mWidth);
  lWindow.mHeight = static_cast<USHORT>(mHeight);
  lWindow.mOffsetX = static_cast<USHORT>(mOffsetX);
  lWindow.mOffsetY = static_cast<USHORT>(mOffsetY);
}

void TbTeliWindowingPage::LoadShown() {
  const Window& lWindow = mWindows[static_cast<size_t>(mShown)];
  mEnabled = lWindow.mEnabled != 0 ? TRUE : FALSE;
  mWidth = lWindow.mWidth;
  mHeight = lWindow.mHeight;
  mOffsetX = lWindow.mOffsetX;
  mOffsetY = lWindow.mOffsetY;
}

BOOL TbTeliWindowingPage::OnInitDialog() {
  mWindowIndex = 0;
  // Must come before the base call, which fills the controls from the members and attaches the
  // spin controls used below.
  LoadShown();
  CPropertyPage::OnInitDialog();
  const TbCameraLimits& lLimits = mCamera->GetLimits();
  mWidthSpin.SetRange32(static_cast<int>(lLimits.mMinSizeX), static_cast<int>(lLimits.mMaxSizeX));
  mHeightSpin.SetRange32(static_cast<int>(lLimits.mMinSizeY), static_cast<int>(lLimits.mMaxSizeY));
  mOffsetXSpin.SetRange32(static_cast<int>(lLimits.mMinOffsetX), static_cast<int>(lLimits.mMaxOffsetX));
  mOffsetYSpin.SetRange32(static_cast<int>(lLimits.mMinOffsetY), static_cast<int>(lLimits.mMaxOffsetY));
  Enable();
  // Set last, since OnChange ignores notifications until the controls are attached and filled.
  mInitialized = true;
  return TRUE;
}

void TbTeliWindowingPage::Enable() {
  // Read from the control because a click changes the box before mEnabled is updated.
  const bool lEnabled = mEnabledBox.GetCheck() == 1;
  for (int lId : {IDC_WIDTH, IDC_HEIGHT, IDC_OFFSET_X, IDC_OFFSET_Y}) EnableControl(lId, lEnabled);
}

// A switch to another window keeps the shown one's edits in its record first; values the
// dialog refuses block the switch.
void TbTeliWindowingPage::OnChange() {
  if (!mInitialized) return;
  const int lSelection = mWindowList.GetCurSel();
  // GetCurSel gives -1 with nothing selected, which must not become an index.
  if (lSelection >= 0 && lSelection != mShown) {
    if (!UpdateData(TRUE)) return;
    StoreShown();
    // Moves only after StoreShown: going from window 2 to 5, the edits go to record 2 although the
    // exchange already set mWindowIndex to 5.
    mShown = lSelection;
    LoadShown();
    mWindowIndex = lSelection;
    UpdateData(FALSE);
  }
  Enable();
  SetModified(TRUE);
}
