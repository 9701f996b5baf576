/*
 * Lays out and runs the property page for the camera's gain, synchronization, shutter, averaging,
 * binning and fan settings. A change in a control marks the page as modified once it is
 * initialized. Applying goes from OnApply to OnOK, which fills the members from the controls
 * through DoDataExchange and then hands the page to the camera's own OnApply. The outcome travels
 * back in mApplied, because OnOK returns nothing.
 */
#include "TbTIMP285Page.h"

#include "MfcDataExchange.h"
#include "MfcResources.h"
#include "TbResultCodes.h"
#include "TbTIMP285.h"

namespace {

using P = TbTIMP285Page;

// Admits digits only; the upper limits are checked later, in DoDataExchange.
constexpr DWORD NUMBER = ES_AUTOHSCROLL | ES_NUMBER;
// The camera's gain range; the shutter speed control stops at 127.
constexpr int GAIN_MAX = 255;
constexpr int SHUTTER_SPEED_MAX = 127;

// The position of an entry in a list is the number exchanged by DDX_CBIndex, so the order must not
// change. The repeated "None" and "OFF" keep index 3 selectable, as the camera accepts 0 to 3 for
// these settings.
const TbResourceRegistration sTemplate(
    AfxGetStaticModuleState(),
    TbDialogTemplate{P::IDD,
                     "Texas Instruments MP285",
                     CSize(312, 109),
                     {tbmfc::GroupBox("Synchronization"),
                      tbmfc::Label("Mode (VI Mode)"),
                      tbmfc::ComboBox(P::IDC_SYNC_MODE, {"Free Running, Programmable", "External Sync, Level-Controlled"}),
                      tbmfc::EndGroupBox(),
                      tbmfc::GroupBox("Image and Camera controls"),
                      tbmfc::Label("Gain control"),
                      tbmfc::Edit(P::IDC_GAIN, NUMBER),
                      tbmfc::Label("Shutter Control"),
                      tbmfc::ComboBox(P::IDC_SHUTTER_SELECTION, {"SS=0", "SS=1"}),
                      tbmfc::Edit(P::IDC_SHUTTER_SPEED, NUMBER),
                      tbmfc::Label("Averaging"),
                      tbmfc::ComboBox(P::IDC_AVERAGING, {"None", "Twice", "4-time averaging", "8-time averaging"}),
                      tbmfc::Label("Binning Mode"),
                      tbmfc::ComboBox(P::IDC_BINNING, {"None", "2x2", "4x4", "None"}),
                      tbmfc::Label("Fan control"),
                      tbmfc::ComboBox(P::IDC_FAN_CONTROL, {"HIGH rotation", "LOW rotation", "OFF", "OFF"}),
                      tbmfc::EndGroupBox()}});

}  // namespace

BEGIN_MESSAGE_MAP(TbTIMP285Page, CPropertyPage)
  ON_CBN_SELCHANGE(TbTIMP285Page::IDC_SYNC_MODE, OnChange)
  ON_CBN_SELCHANGE(TbTIMP285Page::IDC_SHUTTER_SELECTION, OnChange)
  ON_CBN_SELCHANGE(TbTIMP285Page::IDC_BINNING, OnChange)
  ON_CBN_SELCHANGE(TbTIMP285Page::IDC_AVERAGING, OnChange)
  ON_CBN_SELCHANGE(TbTIMP285Page::IDC_FAN_CONTROL, OnChange)
  ON_EN_CHANGE(TbTIMP285Page::IDC_GAIN, OnChange)
  ON_EN_CHANGE(TbTIMP285Page::IDC_SHUTTER_SPEED, OnChange)
END_MESSAGE_MAP()

TbTIMP285Page::TbTIMP285Page(TbTIMP285* aCamera) : CPropertyPage(IDD), mCamera(aCamera) {}

TbTIMP285Page::~TbTIMP285Page() = default;

void TbTIMP285Page::DoDataExchange(CDataExchange* aExchange) {
  CPropertyPage::DoDataExchange(aExchange);
  DDX_Control(aExchange, IDC_SYNC_MODE, mSyncModeCombo);
  DDX_Text(aExchange, IDC_GAIN, mGainValue);
  // Each range check directly follows the exchange of its own field, as MFC requires: a failed
  // check puts the focus back on the control exchanged last.
  DDV_MinMaxInt(aExchange, mGainValue, 0, GAIN_MAX);
  DDX_Text(aExchange, IDC_SHUTTER_SPEED, mShutterSpeedValue);
  DDV_MinMaxInt(aExchange, mShutterSpeedValue, 0, SHUTTER_SPEED_MAX);
  DDX_CBIndex(aExchange, IDC_SYNC_MODE, mSyncModeIndex);
  DDX_CBIndex(aExchange, IDC_SHUTTER_SELECTION, mShutterSelectionIndex);
  DDX_CBIndex(aExchange, IDC_BINNING, mBinningIndex);
  DDX_CBIndex(aExchange, IDC_AVERAGING, mAveragingIndex);
  DDX_CBIndex(aExchange, IDC_FAN_CONTROL, mFanControlIndex);
}

BOOL TbTIMP285Page::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  // Set only after the base class has filled the controls, because filling the edit fields raises
  // change messages that would mark an untouched page as modified.
  mInitialized = true;
  return TRUE;
}

void TbTIMP285Page::OnChange() {
  if (mInitialized) SetModified(TRUE);
}

void TbTIMP285Page::OnOK() {
  // Cleared first, so that an early return below cannot report the success of a previous run.
  mApplied = false;
  // False when a number is missing or out of range; the camera is then not called.
  if (!UpdateData(TRUE)) return;
  if (mCamera->OnApply(this) != TB_RESULT_OK) return;
  mApplied = true;
  CPropertyPage::OnOK();
}

// Returning FALSE keeps the sheet open on this page, so the user can correct a value that was
// refused.
BOOL TbTIMP285Page::OnApply() {
  OnOK();
  return mApplied ? TRUE : FALSE;
}
