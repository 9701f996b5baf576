/*
 * Runs a grab diagnostic from a property page and shows its counters while it runs. The Start
 * button makes a DiagnosticThread on first use and toggles it afterwards; a timer copies its
 * statistics into the page's strings and from there into the fields. The thread object outlives a
 * stop, so the report and the two lists still work on the last run. The worker writes the
 * statistics under mStatisticsLock, so each reader here takes that lock too. The page refuses to
 * open while another acquisition or display runs, and ends its own run when it is left or
 * destroyed.
 */
#include "TbDiagnosticPage.h"

#include <cstdio>

#include "TbApp.h"
#include "TbChannel.h"
#include "TbDiagnosticInfoDlg.h"
#include "TbGrabber.h"
#include "TbImageBuffer.h"
#include "TbParameterAccess.h"
#include "TrabonDiagnosticResources.h"
#include "TrabonStatusMessage.h"

namespace {

using namespace tbmfc;

// Posted to the page itself: the sheet goes back to its first page once the refused change
// of pages is over.
constexpr UINT kShowFirstPage = WM_APP + 1;

// Row i takes its name here, its values from DiagnosticCounters::Get(i) and its controls from the
// two field arrays, so all of them must keep one order. A counter inserted in only one place would
// show under the wrong name.
const char* const kRowNames[DiagnosticCounters::COUNT] = {
    "Count",           "Frame Overrun",         "Grabber FIFO Overrun", "Image Dropped",
    "Partial Line Missing", "Full Line Missing", "Expected Resend Count", "Ignored Packet Count",
    "Lost Packet Count", "Resend Request Count", "Start Packet Count",   "Unexpected Resend Count"};

TbControlTemplate At(TbControlTemplate aControl, int aLeft, int aTop, int aRight, int aBottom) {
  aControl.mRect = CRect(aLeft, aTop, aRight, aBottom);
  return aControl;
}

// The layout follows from the number of counters, in dialog units. With the 12 rows named above,
// the last row starts at 30 + 11 * 11 = 151, the statistics box ends at 172, the information box
// runs from 178 to 222 and the page is 229 high.
TbDialogTemplate PageTemplate() {
  constexpr int kRowTop = 30;
  constexpr int kRowHeight = 11;
  std::vector<TbControlTemplate> lControls;
  lControls.push_back(At(GroupBox("Statistics"), 7, 7, 262, 40 + kRowHeight * DiagnosticCounters::COUNT));
  lControls.push_back(At(Label("Good images", IDC_STATIC, SS_CENTER), 132, 18, 192, 27));
  lControls.push_back(At(Label("Bad images", IDC_STATIC, SS_CENTER), 197, 18, 257, 27));
  for (int i = 0; i < DiagnosticCounters::COUNT; ++i) {
    const int lTop = kRowTop + kRowHeight * i;
    lControls.push_back(At(Label(kRowNames[i]), 14, lTop, 130, lTop + 9));
    lControls.push_back(At(Label("0", kDiagnosticGoodFields[i], SS_CENTER), 132, lTop, 192, lTop + 9));
    lControls.push_back(At(Label("0", kDiagnosticBadFields[i], SS_CENTER), 197, lTop, 257, lTop + 9));
  }
  constexpr int kInfoTop = 46 + kRowHeight * DiagnosticCounters::COUNT;
  lControls.push_back(At(GroupBox("Information"), 7, kInfoTop, 262, kInfoTop + 44));
  lControls.push_back(At(Label("Error Types"), 14, kInfoTop + 14, 130, kInfoTop + 23));
  lControls.push_back(At(Label("0", IDC_DIAG_ERROR_TYPES, SS_CENTER), 132, kInfoTop + 14, 192, kInfoTop + 23));
  lControls.push_back(
      At(With(PushButton(IDC_DIAG_SHOW_ERRORS, "Show..."), WS_DISABLED), 207, kInfoTop + 11, 257, kInfoTop + 25));
  lControls.push_back(At(Label("Missed Image ID"), 14, kInfoTop + 29, 130, kInfoTop + 38));
  lControls.push_back(At(Label("0", IDC_DIAG_MISSED_IDS, SS_CENTER), 132, kInfoTop + 29, 192, kInfoTop + 38));
  lControls.push_back(
      At(With(PushButton(IDC_DIAG_SHOW_MISSED, "Show..."), WS_DISABLED), 207, kInfoTop + 26, 257, kInfoTop + 40));
  lControls.push_back(At(PushButton(IDC_DIAG_START, "Start"), 270, 7, 320, 21));
  // Like the two Show buttons, this one starts disabled: there is nothing to report until the
  // first start has made the thread object.
  lControls.push_back(At(With(PushButton(IDC_DIAG_SAVE, "Save..."), WS_DISABLED), 270, 25, 320, 39));
  return TbDialogTemplate{IDD_DIAGNOSTIC, "Diagnostic", CSize(327, kInfoTop + 51), lControls, WS_CHILD};
}

const TbResourceRegistration sTemplate(AfxGetAppModuleState(), PageTemplate());

CString Number(ULONG aValue) {
  // A 32-bit value has at most 10 digits, so 16 characters hold it with its terminator.
  char lText[16];
  std::snprintf(lText, sizeof lText, "%lu", static_cast<unsigned long>(aValue));
  return CString(lText);
}

// The image buffer that the Acquisition page sets up for the first channel position.
TbImageBuffer& FirstBuffer() {
  TbApp& lApp = TbGetApp();
  // Without a grabber there is no parameter to read, and the buffer of channel 0 is taken.
  const ULONG lBase = lApp.GetGrabber() != nullptr ? TbGetParameterValue(*lApp.GetGrabber(), TB_GRABBER_FIRST_VIDEO_CHANNEL) : 0;
  return lApp.GetImageBuffer(TbChannel(lBase));
}

}  // namespace

BEGIN_MESSAGE_MAP(TbDiagnosticPage, CPropertyPage)
  ON_BN_CLICKED(IDC_DIAG_START, OnStartStop)
  ON_BN_CLICKED(IDC_DIAG_SAVE, OnSaveReport)
  ON_BN_CLICKED(IDC_DIAG_SHOW_ERRORS, OnShowErrorTypes)
  ON_BN_CLICKED(IDC_DIAG_SHOW_MISSED, OnShowMissedIDs)
  ON_WM_TIMER()
  ON_WM_DESTROY()
  ON_MESSAGE(kShowFirstPage, OnShowFirstPage)
END_MESSAGE_MAP()

TbDiagnosticPage::TbDiagnosticPage() : CPropertyPage(IDD_DIAGNOSTIC) {
  m_psp.dwFlags &= ~PSP_HASHELP;
  // The first data exchange writes these strings into the fields, so empty ones would wipe out the
  // zeros of the template.
  for (int i = 0; i < DiagnosticCounters::COUNT; ++i) {
    mGood[i] = "0";
    mBad[i] = "0";
  }
  mErrorTypes = "0";
  mMissedIDs = "0";
}

TbDiagnosticPage::~TbDiagnosticPage() = default;

// The count is the larger of two figures: the queue size plus 4, and a 192nd of the images that
// make up 100,000,000 units of image size, rounded up. For a queue of 8, an image size of 1,000
// gives 100,000 / 192 = 520, which beats 12; a size of 307,200 gives 326 / 192 = 1, so 12 stands.
// A size of zero returns early, before the division.
ULONG TbDiagnosticPage::BufferCount(ULONG aQueueSize, ULONG aImageSize) {
  ULONG lCount = aQueueSize + 4;
  if (aImageSize == 0) return lCount;
  const ULONGLONG lPerImage = (100000000ull + aImageSize - 1) / aImageSize;
  const ULONG lSmall = static_cast<ULONG>(lPerImage / 192);
  return lCount < lSmall ? lSmall : lCount;
}

void TbDiagnosticPage::DoDataExchange(CDataExchange* aExchange) {
  CPropertyPage::DoDataExchange(aExchange);
  DDX_Control(aExchange, IDC_DIAG_START, mStart);
  DDX_Control(aExchange, IDC_DIAG_SAVE, mSave);
  DDX_Control(aExchange, IDC_DIAG_SHOW_ERRORS, mShowErrors);
  DDX_Control(aExchange, IDC_DIAG_SHOW_MISSED, mShowMissed);
  for (int i = 0; i < DiagnosticCounters::COUNT; ++i) {
    DDX_Text(aExchange, kDiagnosticGoodFields[i], mGood[i]);
    DDX_Text(aExchange, kDiagnosticBadFields[i], mBad[i]);
  }
  DDX_Text(aExchange, IDC_DIAG_ERROR_TYPES, mErrorTypes);
  DDX_Text(aExchange, IDC_DIAG_MISSED_IDS, mMissedIDs);
}

BOOL TbDiagnosticPage::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  return TRUE;
}

// Returns the text to show when the diagnostic may not run now, or null when it may. A buffer size
// of 0 or 1 counts as not set up. After that, one displaying sub-display or one started channel is
// enough to refuse.
const char* TbDiagnosticPage::Refusal() const {
  if (FirstBuffer().GetBufferSize() <= 1) return "Please set-up the buffer by testing the acquisition first!";
  TbApp& lApp = TbGetApp();
  TbDisplayEx& lDisplay = lApp.GetDisplay();
  bool lBusy = false;
  for (ULONG i = 0; i < lDisplay.GetSubDisplayCount(); ++i) lBusy = lBusy || lDisplay.IsDisplaying(i);
  if (TbGrabber* lGrabber = lApp.GetGrabber()) {
    const ULONG lChannels = TbGetParameterValue(*lGrabber, TB_GRABBER_CHANNEL_COUNT);
    for (ULONG i = 0; i < lChannels; ++i) lBusy = lBusy || lGrabber->IsStarted(TbChannel(i));
  }
  return lBusy ? "You must stop any display or acquisition before using the diagnotic tool!" : nullptr;
}

void TbDiagnosticPage::Refuse(const char* aText) {
  AfxMessageBox(aText, MB_OK);
  PostMessage(kShowFirstPage);
}

// The check is made at each activation, since a display or an acquisition may have been started
// while another page was in front.
BOOL TbDiagnosticPage::OnSetActive() {
  if (const char* lRefusal = Refusal()) {
    Refuse(lRefusal);
    return FALSE;
  }
  return CPropertyPage::OnSetActive();
}

LRESULT TbDiagnosticPage::OnShowFirstPage(WPARAM, LPARAM) {
  if (auto* lSheet = dynamic_cast<CPropertySheet*>(GetParent())) lSheet->SetActivePage(0);
  return 0;
}

BOOL TbDiagnosticPage::OnKillActive() {
  // OnStartStop is a toggle, so it may be called here only while the thread runs; otherwise
  // leaving the page would start a run.
  if (mThread && mThread->IsRunning()) OnStartStop();
  return CPropertyPage::OnKillActive();
}

void TbDiagnosticPage::OnStartStop() {
  mStart.EnableWindow(FALSE);
  if (mThread && mThread->IsRunning()) {
    KillTimer(kDisplayTimer);
    // This blocks the user interface until both worker threads have ended. That takes at least
    // about a second, because the grab thread sleeps 1000 ms between aborting the transfer and
    // draining its grabs.
    mThread->StopThread();
    mStart.SetWindowText("Start");
  } else if (TbGrabber* lGrabber = TbGetApp().GetGrabber()) {
    // Later starts reuse the thread object with its buffers; StartThread clears the statistics of
    // the run before.
    if (!mThread) {
      TbImageBuffer& lBuffer = FirstBuffer();
      const ULONG lSize = lBuffer.GetBufferSize();
      mThread = std::make_unique<DiagnosticThread>(*lGrabber, lSize, BufferCount(lBuffer.GetQueueSize(), lSize));
    }
    mThread->StartThread();
    mStart.SetWindowText("Stop");
    SetTimer(kDisplayTimer, kDisplayPeriod);
    // These stay enabled after a stop, since their handlers need only the thread object and not a
    // running thread.
    mShowErrors.EnableWindow(TRUE);
    mShowMissed.EnableWindow(TRUE);
    mSave.EnableWindow(TRUE);
  }
  mStart.EnableWindow(TRUE);
}

void TbDiagnosticPage::OnTimer(UINT_PTR aId) {
  if (mThread) {
    {
      // One lock around the whole copy makes the numbers belong to the same moment. It is released
      // before UpdateData, so the processing thread does not wait while the controls redraw.
      TbGateLock lLock(mThread->mStatisticsLock);
      const DiagnosticStatistics& lStatistics = mThread->mStatistics;
      for (int i = 0; i < DiagnosticCounters::COUNT; ++i) {
        mGood[i] = Number(lStatistics.mGood.Get(i));
        mBad[i] = Number(lStatistics.mBad.Get(i));
      }
      mErrorTypes = Number(static_cast<ULONG>(lStatistics.mErrorCounts.size()));
      mMissedIDs = Number(static_cast<ULONG>(lStatistics.mMissedIDs.size()));
    }
    UpdateData(FALSE);
  }
  CPropertyPage::OnTimer(aId);
}

void TbDiagnosticPage::OnSaveReport() {
  if (!mThread) return;
  CFileDialog lDialog(FALSE, "txt", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                      "Text Files (*.txt)|*.txt|All files (*.*)|*.*||", this);
  if (lDialog.DoModal() != IDOK) return;
  std::FILE* lFile = std::fopen(lDialog.GetPathName().GetString(), "w");
  if (lFile == nullptr) {
    AfxMessageBox("Could not create file!", MB_OK);
    return;
  }
  // The report is built in memory under the lock and written after it, so a slow disk does not
  // hold up the evaluation. A run that is still going is reported as it stands after the file
  // dialog closes.
  std::string lReport;
  {
    TbGateLock lLock(mThread->mStatisticsLock);
    lReport = DiagnosticReport(mThread->mStatistics);
  }
  const bool lWritten = std::fwrite(lReport.data(), 1, lReport.size(), lFile) == lReport.size();
  // A full disk shows when the data reach it: the close must succeed too.
  if (std::fclose(lFile) != 0 || !lWritten) AfxMessageBox("Could not create file!", MB_OK);
}

void TbDiagnosticPage::OnShowErrorTypes() {
  if (!mThread) return;
  TbDiagnosticInfoDlg lDialog(this);
  {
    TbGateLock lLock(mThread->mStatisticsLock);
    TbDiagnosticInfoDlg::Column lType{"Error type", 250, {}};
    TbDiagnosticInfoDlg::Column lCount{"Count", 75, {}};
    // Both columns get their row in the same pass, which keeps each count beside its error type.
    for (const auto& [lCode, lImages] : mThread->mStatistics.mErrorCounts) {
      lType.mRows.emplace_back(TrabonStatusMessage(lCode));
      lCount.mRows.emplace_back(Number(lImages).GetString());
    }
    lDialog.mColumns = {lType, lCount};
  }
  // The dialog shows a copy and opens with the lock released. Held across DoModal, the lock would
  // stall the processing thread for as long as the dialog is open.
  lDialog.DoModal();
}

void TbDiagnosticPage::OnShowMissedIDs() {
  if (!mThread) return;
  TbDiagnosticInfoDlg lDialog(this);
  {
    TbGateLock lLock(mThread->mStatisticsLock);
    TbDiagnosticInfoDlg::Column lIds{"Missed Image ID", 100, {}};
    // The IDs are copied in the order the tracker found them missing, again so that the lock can
    // go before the dialog opens.
    for (ULONG lId : mThread->mStatistics.mMissedIDs) lIds.mRows.emplace_back(Number(lId).GetString());
    lDialog.mColumns = {lIds};
  }
  lDialog.DoModal();
}

void TbDiagnosticPage::OnDestroy() {
  // Stopping through the toggle also kills the timer and sets the button's text, which needs the
  // page's window and its children; they still exist while WM_DESTROY is handled. The thread
  // object goes only after that.
  if (mThread && mThread->IsRunning()) OnStartStop();
  mThread.reset();
  CPropertyPage::OnDestroy();
}
