/*
 * Registers the string, dialog and property page templates of the control and runs its two
 * dialogs. The statistics dialog works by polling: a timer tick rereads the sub-display index
 * through a pointer into the control and pulls the figures from that sub-display's monitor. It
 * owns neither the control nor the display, so the display must outlive it and the control must
 * call Forget before letting go. Its closing handlers post ID_CLOSE_PROPERTIES to the control,
 * which deletes the object. The zoom ratio dialog only exchanges one number within limits.
 */
#include "DisplayDialogs.h"

#include <cstdio>

#include "TbDisplayEx.h"
#include "TbPerfMonitor.h"

TB_DEFINE_MODULE_STATE("TbDispComp")

AFX_MODULE_STATE* DispCompModuleState() { return AfxGetStaticModuleState(); }

namespace {

constexpr UINT_PTR kRefreshTimer = 1;
constexpr UINT kRefreshPeriod = 500;  // ms
constexpr const char* kNotAvailable = "N/A";
// Shown on timer refreshes when a monitor exists but is stopped; kNotAvailable stands for no
// sub-display or no monitor at all.
constexpr const char* kNotRunning = "-----";

const TbResourceRegistration sStrings(AfxGetStaticModuleState(), {{IDS_DISPLAY, "TbDisplay Control"},
                                                                 {IDS_DISPLAY_PPG, "Display Property Page"},
                                                                 {IDS_DISPLAY_PPG_CAPTION, "General"}});

// A value shows below its label: the layout pairs labels with fields only.
TbControlTemplate Value(int aId) { return tbmfc::Label(kNotAvailable, aId); }

const TbResourceRegistration sProperties(
    AfxGetStaticModuleState(),
    TbDialogTemplate{IDD_PROPERTIES,
                     "Sub-Display Properties",
                     CSize(162, 90),
                     {tbmfc::Label("Frame rate (fps)"), Value(IDC_FRAME_RATE), tbmfc::Label("Average Frame rate (fps)"),
                      Value(IDC_AVERAGE_FRAME_RATE), tbmfc::Label("Good Frames"), Value(IDC_GOOD_FRAMES),
                      tbmfc::Label("Bad Frames"), Value(IDC_BAD_FRAMES), tbmfc::Label("Zoom Ratio"),
                      Value(IDC_ZOOM_RATIO_VALUE)},
                     WS_POPUP | WS_CAPTION | WS_SYSMENU});

// The edit's id 1097 is also IDC_AVERAGE_FRAME_RATE; ids need to differ only within one dialog, so
// the two never meet.
const TbResourceRegistration sZoomRatio(
    AfxGetStaticModuleState(),
    TbDialogTemplate{IDD_ZOOM_RATIO,
                     "Enter zoom ratio",
                     CSize(118, 50),
                     {tbmfc::With(tbmfc::Edit(IDC_ZOOM_RATIO), WS_BORDER | WS_TABSTOP),
                      tbmfc::DefPushButton(IDOK, "OK"), tbmfc::PushButton(IDCANCEL, "Cancel")},
                     WS_POPUP | WS_CAPTION | WS_SYSMENU});

const TbResourceRegistration sPage(
    AfxGetStaticModuleState(),
    TbDialogTemplate{IDD_PROPPAGE_DISPLAY,
                     "General",  // string 200, the page's caption
                     CSize(250, 62),
                     {tbmfc::Wrapped(
                         tbmfc::Label("TODO: Place controls to manipulate properties of TbDisplay Control on this dialog."),
                         229)},
                     WS_CHILD});

// Three decimals already exceed the minimum width of 3, so nothing is padded: 29.97 gives
// "29.970".
std::string Rate(double aValue) {
  char lText[64];
  std::snprintf(lText, sizeof(lText), "%3.3f", aValue);
  return lText;
}

std::string Count(ULONG aValue) {
  char lText[32];
  std::snprintf(lText, sizeof(lText), "%u", aValue);
  return lText;
}

}  // namespace

// ---- statistics dialog ----------------------------------------------------------------------

BEGIN_MESSAGE_MAP(Properties, CDialog)
ON_WM_TIMER()
ON_WM_CLOSE()
ON_WM_DESTROY()
END_MESSAGE_MAP()

Properties::Properties(CWnd* aControl, TbDisplayEx* aDisplay, const USHORT* aIndex)
    : CDialog(IDD_PROPERTIES, nullptr), mIndex(aIndex), mDisplay(aDisplay), mControl(aControl) {}

BOOL Properties::OnInitDialog() {
  CDialog::OnInitDialog();
  mFrameRate.SubclassDlgItem(IDC_FRAME_RATE, this);
  mAverageFrameRate.SubclassDlgItem(IDC_AVERAGE_FRAME_RATE, this);
  mGoodFrames.SubclassDlgItem(IDC_GOOD_FRAMES, this);
  mBadFrames.SubclassDlgItem(IDC_BAD_FRAMES, this);
  mZoomRatio.SubclassDlgItem(IDC_ZOOM_RATIO_VALUE, this);
  // Not live: figures a stopped monitor still holds are shown until the first tick, 500 ms later,
  // puts dashes over them.
  Refresh(false);
  SetTimer(kRefreshTimer, kRefreshPeriod);
  return TRUE;
}

void Properties::Refresh(bool aLive) {
  // Points at the control's hover index, so the dialog changes sub-display as the mouse moves.
  const USHORT lIndex = *mIndex;
  char lTitle[64];
  std::snprintf(lTitle, sizeof(lTitle), "Sub-Display %u Properties", static_cast<unsigned>(lIndex));
  SetWindowText(lTitle);
  CStatic* lRows[] = {&mFrameRate, &mAverageFrameRate, &mGoodFrames, &mBadFrames, &mZoomRatio};
  // A grid smaller than the index has no record for it.
  if (mDisplay == nullptr || lIndex >= mDisplay->GetSubDisplayCount()) {
    for (CStatic* lRow : lRows) lRow->SetWindowText(kNotAvailable);
    return;
  }
  const TbDisplayInfo& lInfo = mDisplay->GetSubDisplayInfo(lIndex);
  const TbPerfMonitor* lMonitor = lInfo.mMonitor;
  // A stopped monitor gives dashes only on live refreshes; otherwise its last figures go through.
  // The zoom ratio is blanked with the rest, though it comes from the record and not from the
  // monitor.
  if (lMonitor == nullptr || (aLive && !lMonitor->IsRunning())) {
    for (CStatic* lRow : lRows) lRow->SetWindowText(lMonitor == nullptr ? kNotAvailable : kNotRunning);
    return;
  }
  mFrameRate.SetWindowText(Rate(lMonitor->GetFrameRate()).c_str());
  mAverageFrameRate.SetWindowText(Rate(lMonitor->GetAverageFrameRate()).c_str());
  mGoodFrames.SetWindowText(Count(lMonitor->GetImageCount()).c_str());
  mBadFrames.SetWindowText(Count(lMonitor->GetBadImageCount()).c_str());
  mZoomRatio.SetWindowText(Rate(lInfo.mZoomRatio).c_str());
}

void Properties::OnTimer(UINT_PTR aId) {
  if (aId == kRefreshTimer) Refresh(true);
  CDialog::OnTimer(aId);
}

// Posted, not sent: the control answers by deleting this dialog, which must not happen while one
// of its handlers is still running. After Forget there is no control to post to.
void Properties::ReportClosed() {
  if (mControl != nullptr && IsWindow(mControl->m_hWnd)) mControl->PostMessage(WM_COMMAND, ID_CLOSE_PROPERTIES);
}

void Properties::OnClose() {
  CDialog::OnClose();
  ReportClosed();
}

// Ending a modeless dialog does not delete the object; the report makes the control do it.
void Properties::OnOK() {
  CDialog::OnOK();
  ReportClosed();
}

void Properties::OnCancel() {
  CDialog::OnCancel();
  ReportClosed();
}

// Covers an end that no button caused, such as the parent window going. The timer is stopped while
// the window handle is still valid.
void Properties::OnDestroy() {
  KillTimer(kRefreshTimer);
  CDialog::OnDestroy();
  ReportClosed();
}

// ---- zoom ratio dialog ----------------------------------------------------------------------

ZoomRatioDialog::ZoomRatioDialog(CWnd* aParent) : CDialog(IDD_ZOOM_RATIO, aParent) {}

// Runs both ways: it fills the edit when the dialog opens and reads it back on OK. The range check
// belongs directly after its DDX call, as a refusal returns the focus to the control exchanged
// last. 0.0005 is refused, 1000 is accepted.
void ZoomRatioDialog::DoDataExchange(CDataExchange* aExchange) {
  CDialog::DoDataExchange(aExchange);
  DDX_Text(aExchange, IDC_ZOOM_RATIO, mRatio);
  DDV_MinMaxDouble(aExchange, mRatio, 0.001, 1000.0);
}

// ---- property page --------------------------------------------------------------------------

DisplayPropPage::DisplayPropPage() : COlePropertyPage(IDD_PROPPAGE_DISPLAY, IDS_DISPLAY_PPG_CAPTION) {}
