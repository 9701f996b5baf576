/*
 * Shows the application's default timeouts, packet size, startup choices and memory manager
 * settings, and stores them when the user confirms. TbApp::RunOptionsDialog copies the settings
 * into the dialog's members, runs it and copies them back after OK; two tables of member pointers
 * drive both directions. DoDataExchange moves the values between members and controls and refuses
 * bad ones, so RunOptionsDialog sees only checked values. The medium mode and the choice of memory
 * manager are handled outside the tables.
 */
#include "TbOptionsDialog.h"

#include <algorithm>
#include <cassert>

#include "TbApp.h"
#include "TbMemoryManager.h"
#include "TrabonResources.h"

namespace {

using namespace tbmfc;

// Used for both the validation and the spin ranges. It must stay within an int, because SetRange32
// takes ints.
constexpr ULONG kTimeoutMaximum = 600000000;
constexpr LONG kPacketStep = 32;
constexpr LONG kPacketMinimum = 32;
// The maximum is itself a multiple of the step, 507 * 32, so clamping to it still gives a size
// that passes validation.
constexpr LONG kPacketMaximum = 16224;

TbControlTemplate NumberEdit(int aId) { return Edit(aId, ES_NUMBER | ES_AUTOHSCROLL); }

// The order of the controls carries meaning. DDX_Radio counts from the first radio button to the
// next control with WS_GROUP, so the label after the second button needs that style to end the
// group. The packet size spin lacks UDS_SETBUDDYINT because the control would otherwise write its
// own position into the field, in conflict with OnPacketSizeSpin.
const TbResourceRegistration sTemplate(
    AfxGetAppModuleState(),
    TbDialogTemplate{
        IDD_OPTIONS,
        "Application Options",
        CSize(300, 0),
        {GroupBox("Default Timeouts && Packet size"),
         Label("Answer Timeout (ms)"), NumberEdit(IDC_ANSWER_TIMEOUT), Spin(IDC_ANSWER_TIMEOUT_SPIN),
         Label("First Packet Timeout (ms)"), NumberEdit(IDC_FIRST_PACKET_TIMEOUT), Spin(IDC_FIRST_PACKET_TIMEOUT_SPIN),
         Label("Request Timeout (ms)"), NumberEdit(IDC_REQUEST_TIMEOUT), Spin(IDC_REQUEST_TIMEOUT_SPIN),
         Label("Packet Timeout (ms)"), NumberEdit(IDC_PACKET_TIMEOUT), Spin(IDC_PACKET_TIMEOUT_SPIN),
         Label("Command Retry Count"), NumberEdit(IDC_COMMAND_RETRY_COUNT), Spin(IDC_COMMAND_RETRY_COUNT_SPIN),
         Label("Packet Size (bytes)"), NumberEdit(IDC_PACKET_SIZE),
         Without(Spin(IDC_PACKET_SIZE_SPIN), UDS_SETBUDDYINT),  // stepped by the dialog
         GroupBox("Application Control"),
         CheckBox(IDC_DETECT_ON_STARTUP, "Show device detection dialog on startup"),
         CheckBox(IDC_SELECT_CAMERA_AFTER_DETECT, "Show camera selection after detection"),
         CheckBox(IDC_CONNECT_AFTER_SELECTION, "Do connection after camera selection"),
         CheckBox(IDC_ACQUISITION_AFTER_CONNECT, "Go to acquisition tab after connection"),
         CheckBox(IDC_MEDIUM_MODE, "Camera Link medium Mode (*)"),
         CheckBox(IDC_REUSE_LAST_SETTINGS, "Reuse last configuration on startup (*)"),
         CheckBox(IDC_SHOW_OPTIONS_ON_STARTUP, "Display this dialog at application startup."),
         GroupBox("Memory Manager (*)"),
         RadioButton(IDC_SIMPLE_MEMORY_MANAGER, "Siimple Memory Manager", true),
         RadioButton(IDC_HIGH_MEMORY_MANAGER, "High Memory Manager"),
         With(Label("Max Buffer Count", IDC_BUFFER_COUNT_LABEL), WS_GROUP), NumberEdit(IDC_BUFFER_COUNT),
         Spin(IDC_BUFFER_COUNT_SPIN),
         Label("First Buffer ID", IDC_FIRST_BUFFER_ID_LABEL), NumberEdit(IDC_FIRST_BUFFER_ID),
         Spin(IDC_FIRST_BUFFER_ID_SPIN),
         Label("Last Buffer ID", IDC_LAST_BUFFER_ID_LABEL), NumberEdit(IDC_LAST_BUFFER_ID),
         Spin(IDC_LAST_BUFFER_ID_SPIN),
         CheckBox(IDC_RELEASE_MEMORY, "Release memory when application exits"),
         EndGroupBox(),
         Label("(*) Requires a restart of the application"),
         DefPushButton(IDOK, "OK"), PushButton(IDCANCEL, "Cancel")}});

}  // namespace

BEGIN_MESSAGE_MAP(TbOptionsDialog, CDialog)
  ON_NOTIFY(UDN_DELTAPOS, IDC_PACKET_SIZE_SPIN, OnPacketSizeSpin)
  ON_BN_CLICKED(IDC_SIMPLE_MEMORY_MANAGER, OnMemoryManager)
  ON_BN_CLICKED(IDC_HIGH_MEMORY_MANAGER, OnMemoryManager)
  ON_WM_TIMER()
END_MESSAGE_MAP()

TbOptionsDialog::TbOptionsDialog(CWnd* aParent) : CDialog(IDD_OPTIONS, aParent) {}

// Runs in both directions. The DDV range checks refuse values only on the way from the controls to
// the members, and each stands right after the DDX call of its field, so that a failure puts the
// focus there.
void TbOptionsDialog::DoDataExchange(CDataExchange* aExchange) {
  CDialog::DoDataExchange(aExchange);
  DDX_Text(aExchange, IDC_ANSWER_TIMEOUT, mAnswerTimeout);
  DDV_MinMaxULong(aExchange, mAnswerTimeout, 1, kTimeoutMaximum);
  DDX_Text(aExchange, IDC_FIRST_PACKET_TIMEOUT, mFirstPacketTimeout);
  DDV_MinMaxULong(aExchange, mFirstPacketTimeout, 0, kTimeoutMaximum);
  DDX_Text(aExchange, IDC_REQUEST_TIMEOUT, mRequestTimeout);
  DDV_MinMaxULong(aExchange, mRequestTimeout, 1, kTimeoutMaximum);
  DDX_Text(aExchange, IDC_PACKET_TIMEOUT, mPacketTimeout);
  DDV_MinMaxULong(aExchange, mPacketTimeout, 0, kTimeoutMaximum);
  DDX_Text(aExchange, IDC_COMMAND_RETRY_COUNT, mCommandRetryCount);
  DDV_MinMaxULong(aExchange, mCommandRetryCount, 1, 255);
  DDX_Text(aExchange, IDC_PACKET_SIZE, mPacketSize);
  DDV_MinMaxULong(aExchange, mPacketSize, kPacketMinimum, kPacketMaximum);
  DDX_Check(aExchange, IDC_DETECT_ON_STARTUP, mDetectOnStartup);
  DDX_Check(aExchange, IDC_SELECT_CAMERA_AFTER_DETECT, mSelectCameraAfterDetect);
  DDX_Check(aExchange, IDC_CONNECT_AFTER_SELECTION, mConnectAfterCameraSelection);
  DDX_Check(aExchange, IDC_ACQUISITION_AFTER_CONNECT, mAcquisitionAfterConnect);
  DDX_Check(aExchange, IDC_MEDIUM_MODE, mMediumMode);
  DDX_Check(aExchange, IDC_REUSE_LAST_SETTINGS, mReuseLastSettings);
  DDX_Check(aExchange, IDC_SHOW_OPTIONS_ON_STARTUP, mShowOnStartup);
  // Stores the index within the radio group: 0 for the simple manager, 1 for the high one.
  DDX_Radio(aExchange, IDC_SIMPLE_MEMORY_MANAGER, mMemoryManager);
  DDX_Text(aExchange, IDC_BUFFER_COUNT, mBufferCount);
  DDV_MinMaxULong(aExchange, mBufferCount, 5, 1024);
  DDX_Text(aExchange, IDC_FIRST_BUFFER_ID, mFirstBufferID);
  DDX_Text(aExchange, IDC_LAST_BUFFER_ID, mLastBufferID);
  DDX_Check(aExchange, IDC_RELEASE_MEMORY, mReleaseMemory);
  // The checks below compare fields already read from the controls, so they have no work when the
  // dialog is being filled.
  if (!aExchange->m_bSaveAndValidate) return;
  // 1000 leaves a remainder of 8 and is refused; 1024 passes.
  if (mPacketSize % kPacketStep != 0) {
    AfxMessageBox("Packet size must be a multiple of 32");
    // Names the field that gets the focus. Fail then throws, which ends the exchange and keeps the
    // dialog open, so the later checks run only if the earlier ones passed.
    aExchange->PrepareEditCtrl(IDC_PACKET_SIZE);
    aExchange->Fail();
  }
  // Must come before the count check: the IDs are unsigned, and a first ID above the last would
  // make the subtraction wrap to a huge count.
  if (mFirstBufferID >= mLastBufferID) {
    AfxMessageBox("Last buffer ID must be higher that first buffer ID!");
    aExchange->PrepareEditCtrl(IDC_LAST_BUFFER_ID);
    aExchange->Fail();
  }
  // Both ends belong to the range: 10 to 13 makes 4 buffers and is refused, 10 to 14 makes 5 and
  // passes. The check applies whichever memory manager is chosen.
  if (mLastBufferID - mFirstBufferID + 1 < 5) {
    AfxMessageBox("There must be at least 5 buffers!");
    aExchange->PrepareEditCtrl(IDC_LAST_BUFFER_ID);
    aExchange->Fail();
  }
}

BOOL TbOptionsDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  // The spin controls exist only once the base class has created and filled the dialog, so the
  // ranges are set after that call.
  const auto lSpin = [this](int aId) { return static_cast<CSpinButtonCtrl*>(GetDlgItem(aId)); };
  lSpin(IDC_COMMAND_RETRY_COUNT_SPIN)->SetRange32(1, 255);
  lSpin(IDC_ANSWER_TIMEOUT_SPIN)->SetRange32(1, static_cast<int>(kTimeoutMaximum));
  lSpin(IDC_FIRST_PACKET_TIMEOUT_SPIN)->SetRange32(0, static_cast<int>(kTimeoutMaximum));
  lSpin(IDC_PACKET_TIMEOUT_SPIN)->SetRange32(0, static_cast<int>(kTimeoutMaximum));
  lSpin(IDC_REQUEST_TIMEOUT_SPIN)->SetRange32(1, static_cast<int>(kTimeoutMaximum));
  lSpin(IDC_PACKET_SIZE_SPIN)->SetRange32(kPacketMinimum, kPacketMaximum);
  lSpin(IDC_FIRST_BUFFER_ID_SPIN)->SetRange32(0, 2147483647);
  lSpin(IDC_LAST_BUFFER_ID_SPIN)->SetRange32(0, 2147483647);
  {
    // A short-lived manager, built just to ask whether the high memory manager is running. The
    // braces destroy it before the dialog goes on.
    const TbHighMemoryManager lProbe(0, 1, true);
    mHighMemoryAvailable = lProbe.IsRunning();
  }
  GetDlgItem(IDC_HIGH_MEMORY_MANAGER)->EnableWindow(mHighMemoryAvailable);
  // When the high manager is not available, its fields stay grey and the buffer count stays
  // editable, even if the settings have it selected.
  EnableMemoryControls(mHighMemoryAvailable && IsDlgButtonChecked(IDC_HIGH_MEMORY_MANAGER));
  // Only the dialog shown during startup blinks; opened later from the menu, it starts no timer.
  if (mStartup) SetTimer(kBlinkTimer, kBlinkPeriod);
  return TRUE;
}

// The two managers use separate fields, so exactly one of the two sets is enabled at a time.
void TbOptionsDialog::EnableMemoryControls(bool aHighMemory) {
  for (int lId : {IDC_FIRST_BUFFER_ID, IDC_FIRST_BUFFER_ID_LABEL, IDC_LAST_BUFFER_ID, IDC_LAST_BUFFER_ID_LABEL,
                  IDC_RELEASE_MEMORY}) {
    GetDlgItem(lId)->EnableWindow(aHighMemory);
  }
  for (int lId : {IDC_BUFFER_COUNT, IDC_BUFFER_COUNT_LABEL}) GetDlgItem(lId)->EnableWindow(!aHighMemory);
}

void TbOptionsDialog::OnMemoryManager() {
  if (GetDlgItem(IDC_HIGH_MEMORY_MANAGER) == nullptr) return;
  // Reads the button, not mMemoryManager, which changes only at the next exchange.
  EnableMemoryControls(IsDlgButtonChecked(IDC_HIGH_MEMORY_MANAGER) != 0);
}

// Steps the packet size along multiples of 32. The typed value is first rounded down: 1000 becomes
// 992, and one step up gives 1024. The result is clamped, so the lower end stops at 32 and the
// upper at 16224.
void TbOptionsDialog::OnPacketSizeSpin(NMHDR* aHeader, LRESULT* aResult) {
  const auto* lNotify = reinterpret_cast<const NMUPDOWN*>(aHeader);
  BOOL lTranslated = FALSE;
  // Empty or unreadable text reads as 0, and a step either way then ends at the minimum of 32.
  const UINT lRead = GetDlgItemInt(IDC_PACKET_SIZE, &lTranslated, FALSE);
  // The cap is applied while the number is still unsigned; a very large entry could otherwise turn
  // negative in the cast to LONG. Twice the maximum leaves enough room for the clamp below to
  // decide.
  LONG lSize = static_cast<LONG>(std::min<UINT>(lRead, static_cast<UINT>(kPacketMaximum) * 2)) / kPacketStep *
               kPacketStep;
  lSize += lNotify->iDelta > 0 ? kPacketStep : -kPacketStep;
  SetDlgItemInt(IDC_PACKET_SIZE, static_cast<UINT>(std::clamp(lSize, kPacketMinimum, kPacketMaximum)), FALSE);
  *aResult = 0;
}

void TbOptionsDialog::OnTimer(UINT_PTR aId) {
  if (aId != kBlinkTimer) {
    CDialog::OnTimer(aId);
    return;
  }
  // Both check boxes follow the same flag, so they appear and disappear together.
  const int lShow = mBlink ? SW_SHOW : SW_HIDE;
  GetDlgItem(IDC_MEDIUM_MODE)->ShowWindow(lShow);
  GetDlgItem(IDC_SHOW_OPTIONS_ON_STARTUP)->ShowWindow(lShow);
  mBlink = !mBlink;
  // The last toggle may have hidden the boxes, so they are shown explicitly before the timer is
  // stopped.
  if (++mBlinkCount >= kBlinkTicks) {
    GetDlgItem(IDC_MEDIUM_MODE)->ShowWindow(SW_SHOW);
    GetDlgItem(IDC_SHOW_OPTIONS_ON_STARTUP)->ShowWindow(SW_SHOW);
    KillTimer(kBlinkTimer);
  }
}

namespace {

// The values the dialog edits as they are: each filled from its setting and copied back on OK.
struct NumberField {
  // Pointers to members pair a dialog field with its setting without naming either object, so one
  // row serves both loading and storing.
  ULONG TbOptionsDialog::*mDialog;
  ULONG TbAppSettings::*mSetting;
};
// A new plain number needs a row here, and its control in the template and DoDataExchange;
// RunOptionsDialog picks it up unchanged.
constexpr NumberField kNumbers[] = {
    {&TbOptionsDialog::mAnswerTimeout, &TbAppSettings::mDefaultAnswerTimeout},
    {&TbOptionsDialog::mFirstPacketTimeout, &TbAppSettings::mDefaultFirstPacketTimeout},
    {&TbOptionsDialog::mRequestTimeout, &TbAppSettings::mDefaultRequestTimeout},
    {&TbOptionsDialog::mPacketTimeout, &TbAppSettings::mDefaultPacketTimeout},
    {&TbOptionsDialog::mCommandRetryCount, &TbAppSettings::mDefaultCommandRetryCount},
    {&TbOptionsDialog::mPacketSize, &TbAppSettings::mDefaultPacketSize},
    {&TbOptionsDialog::mBufferCount, &TbAppSettings::mSimpleMemoryManagerMaxCount},
    {&TbOptionsDialog::mFirstBufferID, &TbAppSettings::mHighMemoryFirstID},
    {&TbOptionsDialog::mLastBufferID, &TbAppSettings::mHighMemoryLastID},
};
// Kept apart from NumberField because DDX_Check works on an int while the settings hold a bool, so
// the copy converts each way.
struct CheckField {
  int TbOptionsDialog::*mDialog;
  bool TbAppSettings::*mSetting;
};
constexpr CheckField kChecks[] = {
    {&TbOptionsDialog::mDetectOnStartup, &TbAppSettings::mDetectOnStartup},
    {&TbOptionsDialog::mSelectCameraAfterDetect, &TbAppSettings::mSelectCameraAfterDetect},
    {&TbOptionsDialog::mConnectAfterCameraSelection, &TbAppSettings::mConnectAfterCameraSelection},
    {&TbOptionsDialog::mAcquisitionAfterConnect, &TbAppSettings::mAcquisitionAfterConnect},
    {&TbOptionsDialog::mReuseLastSettings, &TbAppSettings::mReuseLastSettings},
    {&TbOptionsDialog::mShowOnStartup, &TbAppSettings::mShowOptionsOnStartup},
    {&TbOptionsDialog::mReleaseMemory, &TbAppSettings::mHighMemoryManagerDeleteBuffers},
};

}  // namespace

// Loads the dialog from the settings, runs it and stores the result. A cancel returns before
// anything is written, so the settings and the profile stay as they were.
void TbApp::RunOptionsDialog() {
  // During startup the property sheet may not have a window yet; the dialog then opens without a
  // parent.
  TbOptionsDialog lDialog(IsWindow(mPropertySheet.m_hWnd) ? &mPropertySheet : nullptr);
  lDialog.mStartup = mStartup;
  for (const NumberField& lField : kNumbers) lDialog.*lField.mDialog = mSettings.*lField.mSetting;
  for (const CheckField& lField : kChecks) lDialog.*lField.mDialog = mSettings.*lField.mSetting ? 1 : 0;
  // The registry's value: it may differ from the mode the grabber runs in.
  lDialog.mMediumMode = GetProfileInt("", TB_SETTING_MEDIUM_MODE, 0) != 0;
  lDialog.mMemoryManager = mSettings.mHighMemoryManager ? 1 : 0;
  if (lDialog.DoModal() != IDOK) return;

  const bool lMedium = lDialog.mMediumMode != 0;
  if (lMedium != mMediumMode) {
    if (!mStartup) {
      AfxMessageBox("The new Camera Link Medium mode will take effect after the application is restarted!");
      mMediumModeChanged = true;
    }
    WriteProfileInt("", TB_SETTING_MEDIUM_MODE, lMedium ? 1 : 0);
  }
  const bool lHighMemory = lDialog.mMemoryManager == 1;
  // Has to run before the copy loops below, which overwrite the old values it compares with. A
  // change in any one of the five memory values is enough for the notice.
  if (!mStartup && (lHighMemory != mSettings.mHighMemoryManager ||
                    lDialog.mFirstBufferID != mSettings.mHighMemoryFirstID ||
                    lDialog.mLastBufferID != mSettings.mHighMemoryLastID ||
                    (lDialog.mReleaseMemory != 0) != mSettings.mHighMemoryManagerDeleteBuffers ||
                    lDialog.mBufferCount != mSettings.mSimpleMemoryManagerMaxCount)) {
    AfxMessageBox("The High Memory Manager settings will take effect after the application is restarted!");
  }
  // Holds because OK succeeds only after DoDataExchange has refused a last ID that is not above
  // the first.
  assert(lDialog.mLastBufferID > lDialog.mFirstBufferID);
  for (const NumberField& lField : kNumbers) mSettings.*lField.mSetting = lDialog.*lField.mDialog;
  for (const CheckField& lField : kChecks) mSettings.*lField.mSetting = lDialog.*lField.mDialog != 0;
  // Set by hand because the radio index is neither a plain number nor a check box, and so has no
  // row in the tables.
  mSettings.mHighMemoryManager = lHighMemory;
}
