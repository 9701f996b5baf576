/*
 * Lets the user edit the white balance settings: an enabling checkbox and two choices that can be
 * used only while it is checked. DoDataExchange carries the values between members and controls,
 * and OnEnabled sets the state of the two lists at opening and after each click.
 */
#include "TbWhiteBalanceDialog.h"

#include "MfcDataExchange.h"
#include "MfcResources.h"

namespace {

using D = TbWhiteBalanceDialog;

// The camera types are listed the other way round from the exposure dialog: each index is the
// flag of this dialog's own command.
const TbResourceRegistration sTemplate(
    AfxGetStaticModuleState(),
    TbDialogTemplate{D::IDD,
                     "White Balance",
                     CSize(186, 82),
                     {tbmfc::CheckBox(D::IDC_ENABLED, "Semi-Automatic White Balance Enabled"),
                      tbmfc::Label("Control Mode"),
                      tbmfc::ComboBox(D::IDC_CONTROL_MODE, {"Gain", "Integration"}),
                      tbmfc::Label("Camera Type"),
                      tbmfc::ComboBox(D::IDC_CAMERA_TYPE, {"CIR", "RGB"}),
                      tbmfc::DefPushButton(IDOK, "OK"),
                      tbmfc::PushButton(IDCANCEL, "Cancel")}});

}  // namespace

BEGIN_MESSAGE_MAP(TbWhiteBalanceDialog, CDialog)
  ON_BN_CLICKED(TbWhiteBalanceDialog::IDC_ENABLED, OnEnabled)
END_MESSAGE_MAP()

TbWhiteBalanceDialog::TbWhiteBalanceDialog(CWnd* aParent) : CDialog(IDD, aParent) {}

TbWhiteBalanceDialog::~TbWhiteBalanceDialog() = default;

// The lists are exchanged as zero-based indexes, with -1 standing for no selection; no further
// check is made here.
void TbWhiteBalanceDialog::DoDataExchange(CDataExchange* aExchange) {
  CDialog::DoDataExchange(aExchange);
  DDX_Check(aExchange, IDC_ENABLED, mEnabled);
  DDX_CBIndex(aExchange, IDC_CONTROL_MODE, mControlMode);
  DDX_CBIndex(aExchange, IDC_CAMERA_TYPE, mCameraType);
}

BOOL TbWhiteBalanceDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  // Works only after the base call, which has set the checkbox from mEnabled; OnEnabled reads the
  // control, not the member.
  OnEnabled();
  return TRUE;
}

void TbWhiteBalanceDialog::OnEnabled() {
  const BOOL lOn = IsDlgButtonChecked(IDC_ENABLED) == 1 ? TRUE : FALSE;
  for (int lId : {IDC_CONTROL_MODE, IDC_CAMERA_TYPE}) {
    if (CWnd* lControl = GetDlgItem(lId)) lControl->EnableWindow(lOn);
  }
}
