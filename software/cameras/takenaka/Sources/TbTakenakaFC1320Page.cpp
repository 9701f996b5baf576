/*
 * Runs the camera's property page: it registers the dialog template, moves values between controls
 * and members, and disables the controls that the chosen mode leaves without effect. The camera
 * object fills the public members before the page is shown, and DoDataExchange carries them into
 * the controls. Edits arrive in OnChange, which marks the page modified and works out the enabling
 * again. On apply, OnOK reads the controls back and hands the page to the camera, and the page's
 * OnApply turns the outcome into the sheet's answer.
 */
#include "TbTakenakaFC1320Page.h"

#include "MfcDataExchange.h"
#include "MfcResources.h"
#include "TbCameraInterface.h"
#include "TbResultCodes.h"
#include "TbShutterSwitchValuesDlg.h"

namespace {

using P = TbTakenakaFC1320Page;

// ES_NUMBER keeps typing to digits but sets no range; the limits are checked in DoDataExchange or
// by the camera.
constexpr DWORD NUMBER = ES_AUTOHSCROLL | ES_NUMBER;

// The order of the list entries is part of the data: mSyncMode and mShutter hold list indexes, so
// the level-controlled entry must stay at LEVEL_CONTROLLED and shutter entry n must stay position
// n.
const TbResourceRegistration sTemplate(
    AfxGetStaticModuleState(),
    TbDialogTemplate{P::IDD,
                     "Takenaka FC1320",
                     CSize(312, 130),
                     {tbmfc::GroupBox("Synchronization"),
                      tbmfc::Label("Mode"),
                      tbmfc::ComboBox(P::IDC_SYNC_MODE, {"Free Running, Programmable", "External Sync, Programmable",
                                                         "External Sync, Level-Controlled"}),
                      tbmfc::CheckBox(P::IDC_LONG_TIME_SHUTTER, "Long Time Shutter"),
                      tbmfc::CheckBox(P::IDC_DOUBLE_FRAME_READ, "Double Frame Read"),
                      tbmfc::CheckBox(P::IDC_DIRECT_SHUTTER, "Direct Shutter"),
                      tbmfc::Label("Shutter"),
                      tbmfc::ComboBox(P::IDC_SHUTTER, {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}),
                      tbmfc::Label("Exposure (H)"),
                      tbmfc::Edit(P::IDC_EXPOSURE, NUMBER),
                      tbmfc::PushButton(P::IDC_SWITCH_VALUES, "Edit shutter switch values..."),
                      tbmfc::EndGroupBox(),
                      tbmfc::GroupBox("Gain && Offset"),
                      tbmfc::Label("Gain"),
                      tbmfc::Edit(P::IDC_GAIN, NUMBER),
                      tbmfc::Spin(P::IDC_GAIN_SPIN),
                      tbmfc::Label("Offset"),
                      tbmfc::Edit(P::IDC_OFFSET, NUMBER),
                      tbmfc::Spin(P::IDC_OFFSET_SPIN),
                      tbmfc::EndGroupBox()}});

}  // namespace

BEGIN_MESSAGE_MAP(TbTakenakaFC1320Page, CPropertyPage)
  ON_BN_CLICKED(TbTakenakaFC1320Page::IDC_SWITCH_VALUES, OnSwitchValues)
  ON_CBN_SELCHANGE(TbTakenakaFC1320Page::IDC_SYNC_MODE, OnChange)
  ON_CBN_SELCHANGE(TbTakenakaFC1320Page::IDC_SHUTTER, OnChange)
  ON_BN_CLICKED(TbTakenakaFC1320Page::IDC_LONG_TIME_SHUTTER, OnChange)
  ON_BN_CLICKED(TbTakenakaFC1320Page::IDC_DOUBLE_FRAME_READ, OnChange)
  ON_BN_CLICKED(TbTakenakaFC1320Page::IDC_DIRECT_SHUTTER, OnChange)
  ON_EN_CHANGE(TbTakenakaFC1320Page::IDC_EXPOSURE, OnChange)
  ON_EN_CHANGE(TbTakenakaFC1320Page::IDC_GAIN, OnChange)
  ON_EN_CHANGE(TbTakenakaFC1320Page::IDC_OFFSET, OnChange)
END_MESSAGE_MAP()

TbTakenakaFC1320Page::TbTakenakaFC1320Page(TbCameraInterface* aCamera) : CPropertyPage(IDD), mCamera(aCamera) {}

TbTakenakaFC1320Page::~TbTakenakaFC1320Page() = default;

void TbTakenakaFC1320Page::DoDataExchange(CDataExchange* aExchange) {
  CPropertyPage::DoDataExchange(aExchange);
  DDX_Control(aExchange, IDC_SWITCH_VALUES, mSwitchValuesButton);
  DDX_Control(aExchange, IDC_SYNC_MODE, mSyncModeList);
  DDX_Control(aExchange, IDC_SHUTTER, mShutterList);
  DDX_Control(aExchange, IDC_OFFSET_SPIN, mOffsetSpin);
  DDX_Control(aExchange, IDC_GAIN_SPIN, mGainSpin);
  DDX_Control(aExchange, IDC_EXPOSURE, mExposureEdit);
  DDX_Control(aExchange, IDC_DIRECT_SHUTTER, mDirectShutterBox);
  DDX_Check(aExchange, IDC_DIRECT_SHUTTER, mDirectShutter);
  DDX_Check(aExchange, IDC_DOUBLE_FRAME_READ, mDoubleFrameRead);
  DDX_Check(aExchange, IDC_LONG_TIME_SHUTTER, mLongTimeShutter);
  // Exposure has no range check here; the camera's setter refuses a bad one during apply, 70000
  // for example.
  DDX_Text(aExchange, IDC_EXPOSURE, mExposure);
  // The camera's gain and offset run 0 .. 255.
  DDX_Text(aExchange, IDC_GAIN, mGain);
  // A range check must follow the DDX_Text of its own field, since MFC puts the focus on the
  // control exchanged last. A gain of 300 makes UpdateData return FALSE, and OnOK stops there.
  DDV_MinMaxUInt(aExchange, mGain, 0, GAIN_MAX);
  DDX_Text(aExchange, IDC_OFFSET, mOffset);
  DDV_MinMaxUInt(aExchange, mOffset, 0, OFFSET_MAX);
  DDX_CBIndex(aExchange, IDC_SHUTTER, mShutter);
  DDX_CBIndex(aExchange, IDC_SYNC_MODE, mSyncMode);
}

BOOL TbTakenakaFC1320Page::OnInitDialog() {
  // The base call runs the first data exchange, which attaches the control members; the spins and
  // Enable need them attached.
  CPropertyPage::OnInitDialog();
  mGainSpin.SetRange32(0, static_cast<int>(GAIN_MAX));
  mOffsetSpin.SetRange32(0, static_cast<int>(OFFSET_MAX));
  Enable();
  // Set last, so that the notifications sent while the edits are first filled do not mark the page
  // modified.
  mInitialized = true;
  return TRUE;
}

// Level-controlled sync leaves the shutter to the camera's position 9: no position, exposure,
// direct shutter or switch values then; otherwise direct shutter chooses between the exposure
// and the position.
void TbTakenakaFC1320Page::Enable() {
  // The controls are asked, not mSyncMode and mDirectShutter, which keep their old values until
  // the next UpdateData.
  const bool lLevel = mSyncModeList.GetCurSel() == LEVEL_CONTROLLED;
  const bool lDirect = mDirectShutterBox.GetCheck() == 1;
  mShutterList.EnableWindow(!lLevel && !lDirect ? TRUE : FALSE);
  mExposureEdit.EnableWindow(!lLevel && lDirect ? TRUE : FALSE);
  mDirectShutterBox.EnableWindow(!lLevel ? TRUE : FALSE);
  mSwitchValuesButton.EnableWindow(!lLevel ? TRUE : FALSE);
}

void TbTakenakaFC1320Page::OnChange() {
  if (!mInitialized) return;
  SetModified(TRUE);
  Enable();
}

void TbTakenakaFC1320Page::OnSwitchValues() {
  // The dialog's template is the plug-in's own.
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  TbShutterSwitchValuesDlg lDialog(this);
  // Index 3 of the two dialog tables is entry 3 and entry 13 of the page's single block.
  for (int lIndex = 0; lIndex < 10; ++lIndex) {
    lDialog.mContinuousValues[lIndex] = mShutterSwitchValues[lIndex];
    lDialog.mAsynchronousValues[lIndex] = mShutterSwitchValues[10 + lIndex];
  }
  if (lDialog.DoModal() != IDOK) return;
  SetModified(TRUE);
  for (int lIndex = 0; lIndex < 10; ++lIndex) {
    mShutterSwitchValues[lIndex] = lDialog.mContinuousValues[lIndex];
    mShutterSwitchValues[10 + lIndex] = lDialog.mAsynchronousValues[lIndex];
  }
}

void TbTakenakaFC1320Page::OnOK() {
  // Cleared first, so that a failed apply after a successful one is not reported as done. OnOK
  // returns nothing, and this flag is how OnApply learns the result.
  mApplied = false;
  if (!UpdateData(TRUE)) return;
  if (mCamera->OnApply(this) != TB_RESULT_OK) return;
  mApplied = true;
  CPropertyPage::OnOK();
}

BOOL TbTakenakaFC1320Page::OnApply() {
  OnOK();
  return mApplied ? TRUE : FALSE;
}
