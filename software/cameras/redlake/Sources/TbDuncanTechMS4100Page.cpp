/*
 * Shows the MS4100's settings on a property page and carries the user's edits back to the camera
 * object. The dialog template is built in code and registered at static initialization, and the
 * tables of control ids tie each row or port to its controls. Edits wait in the controls until
 * OnApply runs OnOK, which validates them into the members and hands the page to the owner's
 * OnApply. Crosshairs, exposure control and white balance go to the owner at once instead. After
 * each change the enable rules are worked out again from the sync mode and the page's copies of
 * the auto-exposure flags.
 */
#include "TbDuncanTechMS4100Page.h"

#include <string>

#include "MfcDataExchange.h"
#include "MfcPrompts.h"
#include "MfcResources.h"
#include "MfcWinApp.h"
#include "TbDevice.h"
#include "TbDuncanTechMS4100.h"
#include "TbExposureControlDialog.h"
#include "TbGrabber.h"
#include "TbResultCodes.h"
#include "TbWhiteBalanceDialog.h"

namespace {

using P = TbDuncanTechMS4100Page;

// ES_NUMBER lets digits be typed but no minus sign. The ranges are checked in DoDataExchange.
constexpr DWORD NUMBER = ES_AUTOHSCROLL | ES_NUMBER;
constexpr int INTEGRATION_EDITS[3] = {P::IDC_RED_INTEGRATION, P::IDC_GREEN_INTEGRATION, P::IDC_BLUE_INTEGRATION};
constexpr int GAIN_EDITS[3] = {P::IDC_RED_GAIN, P::IDC_GREEN_GAIN, P::IDC_BLUE_GAIN};
constexpr int OFFSET_EDITS[3] = {P::IDC_RED_OFFSET, P::IDC_GREEN_OFFSET, P::IDC_BLUE_OFFSET};
constexpr int SHIFT_EDITS[3] = {P::IDC_RED_SHIFT, P::IDC_GREEN_SHIFT, P::IDC_BLUE_SHIFT};
constexpr int PORT_LISTS[3] = {P::IDC_PORT0, P::IDC_PORT1, P::IDC_PORT2};
// Four blocks of three in row order: integration from 0, gain from 3, offset from 6, shift from 9.
// Index 7 is thus the green offset. mSpins uses the same order, and the 3 +, 6 + and 9 + sums
// below depend on it.
constexpr int SPIN_IDS[12] = {P::IDC_RED_INTEGRATION_SPIN, P::IDC_GREEN_INTEGRATION_SPIN, P::IDC_BLUE_INTEGRATION_SPIN,
                              P::IDC_RED_GAIN_SPIN,        P::IDC_GREEN_GAIN_SPIN,        P::IDC_BLUE_GAIN_SPIN,
                              P::IDC_RED_OFFSET_SPIN,      P::IDC_GREEN_OFFSET_SPIN,      P::IDC_BLUE_OFFSET_SPIN,
                              P::IDC_RED_SHIFT_SPIN,       P::IDC_GREEN_SHIFT_SPIN,       P::IDC_BLUE_SHIFT_SPIN};
// These bounds serve the page's text check and its spins. SetIntegrationTime checks again, against
// GetLimits().
constexpr ULONG INTEGRATION_MIN = 101;
constexpr ULONG INTEGRATION_MAX = 109787;
constexpr int GAIN_MIN = 95;
constexpr int GAIN_MAX = 1023;
constexpr int OFFSET_MAX = 1023;
constexpr int SHIFT_MAX = 2;

// An item's position is the value stored and sent for the port, so "Processed Red" is 3 and "Off"
// is 7. Reordering the items would change what a choice means. The list must also stay above
// sTemplate, whose initializer reads it.
const std::vector<std::string> PORT_ITEMS = {"Green Array",     "Red Array",       "Blue Array",     "Processed Red",
                                             "Processed Green", "Processed Blue", "Processed Mono", "Off"};

// Builds the page's control list from top to bottom. The mode items must keep the order of
// IndexOfMode and ModeOfIndex, which translate their positions to camera modes.
TbDialogTemplate PageTemplate() {
  std::vector<TbControlTemplate> lControls = {
      tbmfc::GroupBox("Synchronization"),
      tbmfc::Label("Mode"),
      tbmfc::ComboBox(P::IDC_SYNC_MODE, {"Free Running, Programmable", "External Sync, Programmable",
                                         "External Sync, Level-Controlled", "External Sync, Edge-Controlled"}),
      tbmfc::Label("Integration Times (\xC2\xB5s)")};
  const char* const lRows[3] = {"Red", "Green", "Blue"};
  const int lIntegrationSpins[3] = {P::IDC_RED_INTEGRATION_SPIN, P::IDC_GREEN_INTEGRATION_SPIN,
                                    P::IDC_BLUE_INTEGRATION_SPIN};
  for (int lRow = 0; lRow < 3; ++lRow) {
    lControls.push_back(tbmfc::Label(lRows[lRow]));
    lControls.push_back(tbmfc::Edit(INTEGRATION_EDITS[lRow], NUMBER));
    lControls.push_back(tbmfc::Spin(lIntegrationSpins[lRow]));
  }
  lControls.push_back(tbmfc::CheckBox(P::IDC_TRIGGERED_BY_CC, "Triggered by CC1"));
  lControls.push_back(tbmfc::CheckBox(P::IDC_POSITIVE_TRIGGER, "Positive Trigger"));
  lControls.push_back(tbmfc::PushButton(P::IDC_EXPOSURE_CONTROL, "Exposure Control..."));
  lControls.push_back(tbmfc::PushButton(P::IDC_WHITE_BALANCE, "White Balance..."));
  lControls.push_back(tbmfc::EndGroupBox());
  lControls.push_back(tbmfc::GroupBox("Miscellaneous"));
  const char* const lPorts[3] = {"Port 0 Select", "Port 1 Select", "Port 2 Select"};
  for (int lPort = 0; lPort < 3; ++lPort) {
    lControls.push_back(tbmfc::Label(lPorts[lPort]));
    lControls.push_back(tbmfc::ComboBox(PORT_LISTS[lPort], PORT_ITEMS));
  }
  lControls.push_back(tbmfc::CheckBox(P::IDC_CROSSHAIRS, "Crosshairs"));
  lControls.push_back(tbmfc::PushButton(P::IDC_REFRESH, "Refresh Values"));
  lControls.push_back(tbmfc::EndGroupBox());
  // The doubled ampersand shows as one, since a single one would mark a shortcut letter.
  lControls.push_back(tbmfc::GroupBox("Gains && Offsets"));
  const int lAverages[3] = {P::IDC_RED_AVERAGE, P::IDC_GREEN_AVERAGE, P::IDC_BLUE_AVERAGE};
  for (int lRow = 0; lRow < 3; ++lRow) {
    lControls.push_back(tbmfc::Label(lRows[lRow]));
    lControls.push_back(tbmfc::Label("Gain"));
    lControls.push_back(tbmfc::Edit(GAIN_EDITS[lRow], NUMBER));
    lControls.push_back(tbmfc::Spin(SPIN_IDS[3 + lRow]));
    lControls.push_back(tbmfc::Label("Offset"));
    lControls.push_back(tbmfc::Edit(OFFSET_EDITS[lRow], NUMBER));
    lControls.push_back(tbmfc::Spin(SPIN_IDS[6 + lRow]));
    lControls.push_back(tbmfc::Label("Multiplier"));
    lControls.push_back(tbmfc::Edit(SHIFT_EDITS[lRow], NUMBER));
    lControls.push_back(tbmfc::Spin(SPIN_IDS[9 + lRow]));
    lControls.push_back(tbmfc::Label("Average"));
    // Reads "N/A" until OnRefresh has fetched averages from the camera.
    lControls.push_back(tbmfc::Label("N/A", lAverages[lRow]));
  }
  lControls.push_back(tbmfc::EndGroupBox());
  return TbDialogTemplate{P::IDD, "DuncanTech MS4100", CSize(312, 249), lControls};
}

// Registered during static initialization, before a page can be constructed from IDD at run time.
const TbResourceRegistration sTemplate(AfxGetStaticModuleState(), PageTemplate());

std::string Decimal(ULONG aValue) { return std::to_string(aValue); }

}  // namespace

// Edits and lists share OnChange. An edit also sends EN_CHANGE when code sets its text, so
// ShowIntegrations and ShowGains reach OnChange too.
BEGIN_MESSAGE_MAP(TbDuncanTechMS4100Page, CPropertyPage)
  ON_BN_CLICKED(TbDuncanTechMS4100Page::IDC_CROSSHAIRS, OnCrosshairs)
  ON_BN_CLICKED(TbDuncanTechMS4100Page::IDC_EXPOSURE_CONTROL, OnExposureControl)
  ON_BN_CLICKED(TbDuncanTechMS4100Page::IDC_WHITE_BALANCE, OnWhiteBalance)
  ON_BN_CLICKED(TbDuncanTechMS4100Page::IDC_REFRESH, OnRefresh)
  ON_BN_CLICKED(TbDuncanTechMS4100Page::IDC_POSITIVE_TRIGGER, OnChange)
  ON_BN_CLICKED(TbDuncanTechMS4100Page::IDC_TRIGGERED_BY_CC, OnChange)
  ON_EN_CHANGE(TbDuncanTechMS4100Page::IDC_RED_INTEGRATION, OnChange)
  ON_EN_CHANGE(TbDuncanTechMS4100Page::IDC_GREEN_INTEGRATION, OnChange)
  ON_EN_CHANGE(TbDuncanTechMS4100Page::IDC_BLUE_INTEGRATION, OnChange)
  ON_EN_CHANGE(TbDuncanTechMS4100Page::IDC_RED_GAIN, OnChange)
  ON_EN_CHANGE(TbDuncanTechMS4100Page::IDC_RED_OFFSET, OnChange)
  ON_EN_CHANGE(TbDuncanTechMS4100Page::IDC_RED_SHIFT, OnChange)
  ON_EN_CHANGE(TbDuncanTechMS4100Page::IDC_GREEN_GAIN, OnChange)
  ON_EN_CHANGE(TbDuncanTechMS4100Page::IDC_GREEN_OFFSET, OnChange)
  ON_EN_CHANGE(TbDuncanTechMS4100Page::IDC_GREEN_SHIFT, OnChange)
  ON_EN_CHANGE(TbDuncanTechMS4100Page::IDC_BLUE_GAIN, OnChange)
  ON_EN_CHANGE(TbDuncanTechMS4100Page::IDC_BLUE_OFFSET, OnChange)
  ON_EN_CHANGE(TbDuncanTechMS4100Page::IDC_BLUE_SHIFT, OnChange)
  ON_CBN_SELCHANGE(TbDuncanTechMS4100Page::IDC_SYNC_MODE, OnChange)
  ON_CBN_SELCHANGE(TbDuncanTechMS4100Page::IDC_PORT0, OnChange)
  ON_CBN_SELCHANGE(TbDuncanTechMS4100Page::IDC_PORT1, OnChange)
  ON_CBN_SELCHANGE(TbDuncanTechMS4100Page::IDC_PORT2, OnChange)
END_MESSAGE_MAP()

TbDuncanTechMS4100Page::TbDuncanTechMS4100Page(TbDuncanTechMS4100* aOwner) : CPropertyPage(IDD), mOwner(aOwner) {}

TbDuncanTechMS4100Page::~TbDuncanTechMS4100Page() = default;

// Translates a camera mode to its position in the list, which isn't in numeric order: mode 3 is
// item 1 and mode 2 is item 2. A mode without an item, such as 1, gives -1. Must stay the inverse
// of ModeOfIndex.
int TbDuncanTechMS4100Page::IndexOfMode(ULONG aMode) {
  switch (aMode) {
    case 0: return 0;
    case 3: return 1;
    case 2: return 2;
    case 4: return 3;
    default: return -1;
  }
}

// Refuses -1, the index of a list without a selection, and leaves aMode untouched then.
bool TbDuncanTechMS4100Page::ModeOfIndex(int aIndex, ULONG& aMode) {
  static const ULONG MODES[4] = {0, 3, 2, 4};
  if (aIndex < 0 || aIndex > 3) return false;
  aMode = MODES[aIndex];
  return true;
}

// Runs in both directions: members to controls at start, controls to members on UpdateData(TRUE).
// Each range check directly follows the exchange of its own field, so that a failure puts the
// focus there. A gain of 94, for example, makes UpdateData return FALSE, with the members
// exchanged before it already overwritten.
void TbDuncanTechMS4100Page::DoDataExchange(CDataExchange* aExchange) {
  CPropertyPage::DoDataExchange(aExchange);
  DDX_Control(aExchange, IDC_SYNC_MODE, mSyncCombo);
  for (int lSpin = 0; lSpin < 12; ++lSpin) DDX_Control(aExchange, SPIN_IDS[lSpin], mSpins[lSpin]);
  DDX_CBIndex(aExchange, IDC_SYNC_MODE, mSyncMode);
  for (int lRow = 0; lRow < 3; ++lRow) {
    DDX_Text(aExchange, INTEGRATION_EDITS[lRow], mIntegration[lRow]);
    DDV_MinMaxULong(aExchange, mIntegration[lRow], INTEGRATION_MIN, INTEGRATION_MAX);
  }
  DDX_Check(aExchange, IDC_TRIGGERED_BY_CC, mTriggeredByCC);
  DDX_Check(aExchange, IDC_POSITIVE_TRIGGER, mPositiveTrigger);
  for (int lPort = 0; lPort < 3; ++lPort) DDX_CBIndex(aExchange, PORT_LISTS[lPort], mPort[lPort]);
  DDX_Check(aExchange, IDC_CROSSHAIRS, mCrosshairs);
  for (int lRow = 0; lRow < 3; ++lRow) {
    DDX_Text(aExchange, GAIN_EDITS[lRow], mGain[lRow]);
    DDV_MinMaxInt(aExchange, mGain[lRow], GAIN_MIN, GAIN_MAX);
    DDX_Text(aExchange, OFFSET_EDITS[lRow], mOffset[lRow]);
    DDV_MinMaxInt(aExchange, mOffset[lRow], 0, OFFSET_MAX);
    DDX_Text(aExchange, SHIFT_EDITS[lRow], mShift[lRow]);
    DDV_MinMaxInt(aExchange, mShift[lRow], 0, SHIFT_MAX);
  }
}

// The base call fills and attaches the controls, so the spins and the combo can be used only after
// it. mInitialized is set last, since filling the edits raises change messages that would
// otherwise mark an untouched page as modified.
BOOL TbDuncanTechMS4100Page::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  // The spins reach every value the camera takes.
  for (int lRow = 0; lRow < 3; ++lRow) {
    // The 32-bit range call is needed because 109787 doesn't fit the 16-bit limits of SetRange.
    mSpins[lRow].SetRange32(static_cast<int>(INTEGRATION_MIN), static_cast<int>(INTEGRATION_MAX));
    mSpins[3 + lRow].SetRange32(GAIN_MIN, GAIN_MAX);
    mSpins[6 + lRow].SetRange32(0, OFFSET_MAX);
    mSpins[9 + lRow].SetRange32(0, SHIFT_MAX);
  }
  ApplyEnableRules();
  Enable(IDC_EXPOSURE_CONTROL, !mOwner->GetGrabber().GetDevice().IsSystemSerialPortEnabled());
  mInitialized = true;
  return TRUE;
}

void TbDuncanTechMS4100Page::Enable(int aId, bool aEnabled) {
  if (CWnd* lControl = GetDlgItem(aId)) lControl->EnableWindow(aEnabled ? TRUE : FALSE);
}

// Greys out what the current choices make meaningless. Integration times can be edited in the two
// programmable modes, items 0 and 1, unless auto-exposure drives them. Gains are locked when
// auto-exposure is on and drives the gain instead. With item 2 selected and auto-exposure off, the
// times are grey and the gains open.
void TbDuncanTechMS4100Page::ApplyEnableRules() {
  const int lIndex = mSyncCombo.GetCurSel();
  const bool lAutoIntegration = mAutoExposureEnabled && mAutoExposureIntegrationControlled;
  const bool lAutoGain = mAutoExposureEnabled && !mAutoExposureIntegrationControlled;
  for (int lRow = 0; lRow < 3; ++lRow) {
    Enable(INTEGRATION_EDITS[lRow], (lIndex == 0 || lIndex == 1) && !lAutoIntegration);
    Enable(GAIN_EDITS[lRow], !lAutoGain);
  }
  Enable(IDC_WHITE_BALANCE, !mAutoExposureEnabled);
  // Item 0 is free running, which has no use for a trigger.
  Enable(IDC_TRIGGERED_BY_CC, lIndex != 0);
  Enable(IDC_POSITIVE_TRIGGER, lIndex != 0);
}

void TbDuncanTechMS4100Page::OnChange() {
  if (!mInitialized) return;
  SetModified(TRUE);
  ApplyEnableRules();
}

// Takes effect at once, without Apply and without marking the page modified.
void TbDuncanTechMS4100Page::OnCrosshairs() { mOwner->SetCrosshairs(IsDlgButtonChecked(IDC_CROSSHAIRS) == 1); }

// Prints the owner's stored times. To show what the camera holds now, ReadIntegrations has to run
// first.
void TbDuncanTechMS4100Page::ShowIntegrations() {
  for (int lRow = 0; lRow < 3; ++lRow) {
    ULONG lTime = 0;
    mOwner->GetIntegrationTime(CHANNEL_OF_ROW[lRow], lTime);
    SetDlgItemText(INTEGRATION_EDITS[lRow], Decimal(lTime).c_str());
  }
}

void TbDuncanTechMS4100Page::ShowGains() {
  for (int lRow = 0; lRow < 3; ++lRow) {
    SHORT lGain = 0;
    mOwner->GetGain(CHANNEL_OF_ROW[lRow], lGain);
    // Passing through USHORT prevents sign extension: a stored -1 prints as 65535, not as
    // 4294967295.
    SetDlgItemText(GAIN_EDITS[lRow], Decimal(static_cast<USHORT>(lGain)).c_str());
  }
}

// Edits auto-exposure in a modal dialog whose OK sends the settings straight away, independent of
// the page's Apply. Cancel leaves everything as it was.
void TbDuncanTechMS4100Page::OnExposureControl() {
  if (mOwner->GetGrabber().GetDevice().IsSystemSerialPortEnabled()) return;
  // The dialog's template is the plug-in's resource.
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  TbExposureControlDialog lDialog(mOwner->GetLimits(), this);
  bool lEnabled = false, lIntegration = false, lGanged = false, lType = false;
  UCHAR lLower = 0, lUpper = 0;
  ULONG lMaxIntegration = 0;
  USHORT lMaxGain = 0;
  if (mOwner->GetAutoExposure(lEnabled, lIntegration, lGanged, lType, lLower, lUpper, lMaxIntegration, lMaxGain) !=
      TB_RESULT_OK) {
    AfxMessageBox("Could not obtain auto-exposure from camera");
    return;
  }
  lDialog.mEnabled = lEnabled ? 1 : 0;
  lDialog.mControlMode = lIntegration ? 1 : 0;
  lDialog.mSensorExposure = lGanged ? 1 : 0;
  lDialog.mCameraType = lType ? 1 : 0;
  lDialog.mLower = lLower;
  lDialog.mUpper = lUpper;
  lDialog.mMaxIntegration = lMaxIntegration;
  lDialog.mMaxGain = lMaxGain;
  if (lDialog.DoModal() != IDOK) return;
  // The choices are tested with > 0, so a negative index counts as the first choice, like 0.
  if (mOwner->SetAutoExposure(lDialog.mEnabled != 0, lDialog.mControlMode > 0, lDialog.mSensorExposure > 0,
                              lDialog.mCameraType > 0, static_cast<UCHAR>(lDialog.mLower),
                              static_cast<UCHAR>(lDialog.mUpper), lDialog.mMaxIntegration,
                              static_cast<USHORT>(lDialog.mMaxGain)) != TB_RESULT_OK) {
    AfxMessageBox("Could not set auto-exposure on camera");
    return;
  }
  // The page's copies follow once the owner has accepted the settings. OnChange then applies the
  // enable rules to them.
  mAutoExposureEnabled = lDialog.mEnabled != 0;
  mAutoExposureIntegrationControlled = lDialog.mControlMode > 0;
  OnChange();
}

void TbDuncanTechMS4100Page::OnWhiteBalance() {
  if (mOwner->GetGrabber().GetDevice().IsSystemSerialPortEnabled()) return;
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  TbWhiteBalanceDialog lDialog(this);
  bool lEnabled = false, lIntegration = false, lType = false;
  if (mOwner->GetWhiteBalance(lEnabled, lIntegration, lType) != TB_RESULT_OK) {
    AfxMessageBox("Could not obtain white balance from camera");
    return;
  }
  lDialog.mEnabled = lEnabled ? 1 : 0;
  lDialog.mControlMode = lIntegration ? 1 : 0;
  lDialog.mCameraType = lType ? 1 : 0;
  if (lDialog.DoModal() != IDOK) return;
  CWaitCursor lWait;
  // The final true asks the camera to start a balance, for which the owner uses a timeout of its
  // own. Hence the wait cursor.
  if (mOwner->SetWhiteBalance(lDialog.mEnabled != 0, lDialog.mControlMode > 0, lDialog.mCameraType > 0, true) !=
      TB_RESULT_OK) {
    AfxMessageBox("Could not set white-balance on camera");
    return;
  }
  mWhiteBalanceEnabled = lDialog.mEnabled != 0;
  mWhiteBalanceIntControlled = lDialog.mControlMode > 0;
  // A balance can alter times and gains inside the camera, so both are read back before they are
  // shown.
  mOwner->ReadIntegrations();
  mOwner->ReadGains();
  ShowIntegrations();
  ShowGains();
}

void TbDuncanTechMS4100Page::OnRefresh() {
  CWaitCursor lWait;
  UCHAR lA[6] = {};
  if (mOwner->GetAverages(lA[0], lA[1], lA[2], lA[3], lA[4], lA[5]) == TB_RESULT_OK) {
    // The reply's first three averages come as green, red, blue, not in row order. The other three
    // aren't displayed.
    SetDlgItemText(IDC_GREEN_AVERAGE, Decimal(lA[0]).c_str());
    SetDlgItemText(IDC_RED_AVERAGE, Decimal(lA[1]).c_str());
    SetDlgItemText(IDC_BLUE_AVERAGE, Decimal(lA[2]).c_str());
  }
  if (mOwner->ReadIntegrations() == TB_RESULT_OK) ShowIntegrations();
  if (mOwner->ReadGains() == TB_RESULT_OK) ShowGains();
}

// mApplied starts as false, so that either early return is reported as a failure by OnApply. The
// owner sees the page only after every field has passed its range check.
void TbDuncanTechMS4100Page::OnOK() {
  mApplied = false;
  if (!UpdateData(TRUE)) return;
  if (mOwner->OnApply(this) != TB_RESULT_OK) return;
  mApplied = true;
  CPropertyPage::OnOK();
}

// FALSE tells the sheet that the changes weren't accepted, which keeps it open for correction.
BOOL TbDuncanTechMS4100Page::OnApply() {
  OnOK();
  return mApplied ? TRUE : FALSE;
}
