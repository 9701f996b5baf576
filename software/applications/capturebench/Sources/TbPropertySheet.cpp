/*
 * Dresses up the main property sheet with a menu, icons, a Configure button and a note, and runs
 * the camera's configuration dialog from it. OnCreate sets up what belongs to the window itself;
 * OnInitDialog comes later, when the standard buttons and tabs exist to be measured. A change of
 * configuration stops the channels, updates the camera, sets up the buffers and then restarts just
 * the channels that were running.
 */
#include "TbPropertySheet.h"

#include <algorithm>
#include <cassert>
#include <vector>

#include "TbApp.h"
#include "TbCameraInterface.h"
#include "TbGrabber.h"
#include "TbImageBuffer.h"
#include "TbCameraParameters.h"
#include "TbParameterAccess.h"
#include "TrabonResources.h"

BEGIN_MESSAGE_MAP(TbPropertySheet, CPropertySheet)
  ON_WM_CREATE()
  ON_COMMAND(ID_APP_EXIT, OnExit)
  ON_COMMAND(ID_CONFIGURE, OnConfigure)
END_MESSAGE_MAP()

TbPropertySheet::TbPropertySheet(LPCTSTR aCaption, CWnd* aParent, UINT aSelectPage)
    : CPropertySheet(aCaption, aParent, aSelectPage) {}

TbPropertySheet::~TbPropertySheet() = default;

// The state is remembered, so a call made before the button exists takes effect when OnInitDialog
// creates it.
void TbPropertySheet::EnableConfigure(bool aEnable) {
  mConfigureEnabled = aEnable;
  if (IsWindow(mConfigure.m_hWnd)) mConfigure.EnableWindow(aEnable);
}

int TbPropertySheet::OnCreate(LPCREATESTRUCT aCreate) {
  if (CPropertySheet::OnCreate(aCreate) == -1) return -1;
  // A menu left from an earlier window goes first, so that mMenu is empty when the new one is
  // loaded.
  mMenu.DestroyMenu();
  if (mMenu.LoadMenu(IDR_MAINFRAME)) SetMenu(&mMenu);
  HICON lIcon = AfxGetApp()->LoadIcon(IDR_MAINFRAME);
  SetIcon(lIcon, FALSE);
  SetIcon(lIcon, TRUE);
  return 0;
}

BOOL TbPropertySheet::OnInitDialog() {
  const BOOL lResult = CPropertySheet::OnInitDialog();
  if (CMenu* lSystem = GetSystemMenu(FALSE)) {
    // Both inserts use position 1, so the later one ends up above: the result is Restore, the
    // former first item, Minimize, Maximize.
    lSystem->InsertMenu(1, MF_BYPOSITION | MF_STRING, SC_MAXIMIZE, "Ma&ximize");
    lSystem->InsertMenu(1, MF_BYPOSITION | MF_STRING, SC_MINIMIZE, "Mi&nimize");
    lSystem->InsertMenu(0, MF_BYPOSITION | MF_STRING, SC_RESTORE, "&Restore");
    ModifyStyle(0, WS_MINIMIZEBOX);
  }
  // Taller by the note's row, centred on the desktop where it fits, on top of the others.
  CRect lWindow;
  GetWindowRect(&lWindow);
  lWindow.bottom += kExtraHeight;
  CRect lDesktop;
  GetDesktopWindow()->GetWindowRect(&lDesktop);
  int lLeft = lWindow.left;
  int lTop = lWindow.top;
  // A sheet 400 wide on a desktop from 0 to 1920 gets its left edge at (1920 - 400) / 2 = 760.
  if (lWindow.Width() < lDesktop.Width()) lLeft = lDesktop.left + (lDesktop.Width() - lWindow.Width()) / 2;
  if (lWindow.Height() < lDesktop.Height()) lTop = lDesktop.top + (lDesktop.Height() - lWindow.Height()) / 2;
  // The taller window stays wholly on the desktop where it can, its caption first.
  lTop = std::max<int>(lDesktop.top, std::min<int>(lTop, lDesktop.bottom - lWindow.Height()));
  // The outer max wins when the sheet is wider than the desktop: 1000 on 800 would give -200, and
  // the left edge is held at 0.
  lLeft = std::max<int>(lDesktop.left, std::min<int>(lLeft, lDesktop.right - lWindow.Width()));
  // No window to follow and no SWP_NOZORDER: the top of the z-order.
  SetWindowPos(nullptr, lLeft, lTop, lWindow.Width(), lWindow.Height(), 0);

  CWnd* lOk = GetDlgItem(IDOK);
  CWnd* lCancel = GetDlgItem(IDCANCEL);
  assert(lOk != nullptr && lCancel != nullptr);
  // Enter or Escape can still act through a hidden button, so both are disabled too. Cancel
  // remains useful as the reference for position and tab order below.
  lOk->ShowWindow(SW_HIDE);
  lOk->EnableWindow(FALSE);
  lCancel->ShowWindow(SW_HIDE);
  lCancel->EnableWindow(FALSE);

  CRect lButton;
  // Configure takes Cancel's place, 8 pixels wider to the left. The rectangle comes in screen
  // coordinates, while a child is created in client coordinates.
  lCancel->GetWindowRect(&lButton);
  ScreenToClient(&lButton);
  lButton.left -= 8;
  mConfigure.Create("BUTTON", "&Configure...", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, lButton, this,
                    ID_CONFIGURE);
  mConfigure.SetFont(GetFont());
  // The z-order of the children is their tab order, so this puts the button right after Cancel.
  mConfigure.SetWindowPos(lCancel, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  mConfigure.EnableWindow(mConfigureEnabled);

  CRect lTabs;
  GetTabControl()->GetWindowRect(&lTabs);
  ScreenToClient(&lTabs);
  // The note fills the button's row from the left edge of the tabs to 5 pixels before the button.
  const CRect lNote(lTabs.left, lButton.top + 2, lButton.left - 5, lButton.bottom - 2);
  mNote.Create("STATIC", "(*) Not saved in XML configuration files", WS_CHILD | WS_VISIBLE | SS_LEFT, lNote, this,
               kNoteId);
  mNote.SetFont(GetFont());
  mNote.SetWindowPos(lCancel, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);

  if (CWnd* lApply = GetDlgItem(ID_APPLY_NOW)) lApply->SetWindowText("A&pply");
  TbGetApp().UpdateMenu();
  mInitialised = true;
  return lResult;
}

void TbPropertySheet::OnExit() { EndDialog(IDCANCEL); }

void TbPropertySheet::OnConfigure() {
  TbApp& lApp = TbGetApp();
  TbCameraInterface* lCamera = lApp.GetCamera();
  if (lCamera == nullptr) return;
  if (lCamera->ShowDialog(m_hWnd) != TB_RESULT_OK) return;
  CWaitCursor lWait;
  lApp.mConfigurationChanged = true;
  TbGrabber& lGrabber = *lApp.GetGrabber();
  const ULONG lCount = TbGetParameterValue(lGrabber, TB_GRABBER_CHANNEL_COUNT);
  std::vector<bool> lGrabbing(lCount, false);
  std::vector<bool> lDisplaying(lCount, false);
  // What ran is recorded per channel before it is stopped, since the buffers are set up again
  // below and must not be in use by the grabber or the display meanwhile.
  for (ULONG i = 0; i < lCount; ++i) {
    const TbChannel lChannel(i);
    lGrabbing[i] = lGrabber.IsGrabbing(lChannel);
    if (lGrabbing[i]) lGrabber.StopGrabbing(lChannel);
    lDisplaying[i] = lApp.GetDisplay().IsDisplaying(i);
    if (lDisplaying[i]) lApp.GetDisplay().StopDisplaying(i);
  }
  if (lCamera->UpdateToCamera(false) != TB_RESULT_OK) {
    TbErrorInfo lError;
    lCamera->GetErrorInfo(&lError);
    AfxMessageBox((std::string("Could not update camera because ") + lError.mMessage).c_str());
    return;
  }
  for (ULONG i = 0; i < lCount; ++i) lCamera->SetupBuffer(lApp.GetImageBuffer(TbChannel(i)));
  // Read after the update, so the restarted displays use the flags of the new configuration.
  const ULONG lDisplayFlags = TbGetParameterValue(*lCamera, TB_CAMERA_DISPLAY_FLAGS);
  for (ULONG i = 0; i < lCount; ++i) {
    TbImageBuffer& lBuffer = lApp.GetImageBuffer(TbChannel(i));
    if (lGrabbing[i]) lGrabber.StartGrabbing(TbChannel(i), lBuffer, 0);
    if (lDisplaying[i]) lApp.GetDisplay().StartDisplaying(lBuffer, i, lDisplayFlags);
  }
}
