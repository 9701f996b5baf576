/*
 * Shows a support report while a worker thread is still writing it. OnInitDialog settles the
 * configuration file and starts the timer and then the thread; the thread appends text under a
 * lock, and each timer tick copies the whole text into the view. When the thread is done, the tick
 * stops the timer and enables the view and the OK button.
 */
#include "ReportDialog.h"

#include "TbSupportReport.h"

namespace {

// The report fills the window above its OK button.
TbControlTemplate At(TbControlTemplate aControl, const CRect& aDialogUnits) {
  aControl.mRect = aDialogUnits;
  return aControl;
}

const TbResourceRegistration sReport(
    AfxGetAppModuleState(),
    TbDialogTemplate{IDD_REPORT,
                     "SupportSnap",
                     CSize(370, 254),
                     {At(tbmfc::With(tbmfc::Edit(IDC_REPORT_VIEW, ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL),
                                     WS_VSCROLL | WS_DISABLED),
                         CRect(7, 7, 363, 227)),
                      At(tbmfc::With(tbmfc::DefPushButton(IDOK, "OK"), WS_DISABLED), CRect(157, 233, 213, 247))},
                     WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX});

}  // namespace

ReportThread::~ReportThread() {
  if (mHandle != nullptr) WaitUntilSignaled();
}

ULONG ReportThread::Function() {
  TbSupportReport lReport(mDialog.mFacts, [this](const std::string& aText) { mDialog.Append(aText); },
                          static_cast<const char*>(mDialog.mConfigPath));
  const ULONG lResult = lReport.Write();
  // Set whatever Write returns, so a report that breaks off early still unlocks the OK button.
  mDialog.mDone = true;
  return lResult;
}

BEGIN_MESSAGE_MAP(ReportDialog, CDialog)
  ON_WM_TIMER()
END_MESSAGE_MAP()

ReportDialog::ReportDialog(TbSystemFacts& aFacts, CWnd* aParent)
    : CDialog(IDD_REPORT, aParent), mIcon(AfxLoadIcon(IDI_SUPPORTSNAP)), mFacts(aFacts) {}

// Destroying the thread object waits for the thread to end, and this must come before the lock,
// the text and the path it uses are destroyed.
ReportDialog::~ReportDialog() { mThread.reset(); }

void ReportDialog::Append(const std::string& aText) {
  TbGateLock lHold(mLock);
  mReport += aText;
}

std::string ReportDialog::CopyReport() {
  TbGateLock lHold(mLock);
  return mReport;
}

void ReportDialog::DoDataExchange(CDataExchange* aExchange) {
  CDialog::DoDataExchange(aExchange);
  DDX_Control(aExchange, IDC_REPORT_VIEW, mView);
  DDX_Control(aExchange, IDOK, mOk);
}

BOOL ReportDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  SetIcon(mIcon, TRUE);
  SetIcon(mIcon, FALSE);
  if (MessageBox("Add XML configuration file?", "SupportSnap", MB_YESNO) == IDYES) {
    CFileDialog lOpen(TRUE, "XML", nullptr, OFN_HIDEREADONLY,
                      "Configuration Files (*.xml)|*.xml|All files (*.*)|*.*||", this);
    if (lOpen.DoModal() == IDOK) mConfigPath = lOpen.GetPathName();
  }
  SetTimer(kReportTimer, kReportTimerMs);
  // The path must be final by now, because the thread reads it without the lock.
  mThread = std::make_unique<ReportThread>(*this);
  mThread->StartThread();
  return TRUE;
}

void ReportDialog::OnTimer(UINT_PTR aId) {
  if (aId != kReportTimer) {
    CDialog::OnTimer(aId);
    return;
  }
  // Read before the copy: once done, the copy holds everything.
  const bool lDone = mDone;
  mView.SetWindowText(CopyReport().c_str());
  if (lDone) {
    KillTimer(kReportTimer);
    // Both controls were created disabled and stay so until here.
    mView.EnableWindow(TRUE);
    mOk.EnableWindow(TRUE);
    mOk.SetFocus();
  }
}
