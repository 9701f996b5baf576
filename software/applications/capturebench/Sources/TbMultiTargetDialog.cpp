/*
 * Edits the transmission mode, the multicast group address and the heartbeat times, and converts
 * group addresses to and from bracketed text. Numbers and check boxes travel through
 * DoDataExchange, but the address is moved by hand: OnInitDialog writes it to the control and OnOK
 * reads it back. OnEnableRules greys out what the current mode does not use, and runs once at the
 * start and after each change of mode, master or heartbeat.
 */
#include "TbMultiTargetDialog.h"

#include <cstdio>

#include "TrabonDiagnosticResources.h"

namespace {

using namespace tbmfc;

TbControlTemplate NumberEdit(int aId) { return Edit(aId, ES_NUMBER | ES_AUTOHSCROLL); }

const TbResourceRegistration sTemplate(
    AfxGetAppModuleState(),
    TbDialogTemplate{IDD_MULTI_TARGET,
                     "Hearbeat & Multi-target",
                     CSize(260, 0),
                     {GroupBox("Multi-target"),
                      CheckBox(IDC_MT_MASTER, "This application is the master."),
                      CheckBox(IDC_MT_NO_JOIN, "Do not join group (data sent to slaves only)"),
                      Label("Transmission mode"),
                      ComboBox(IDC_MT_MODE, {"Unicast", "Multicast", "Multi-Unicast", "Round Robin", "Trigger Queue"}),
                      Label("Group address"), IPAddress(IDC_MT_GROUP),
                      GroupBox("Heartbeat"),
                      CheckBox(IDC_MT_HEARTBEAT, "Enabled"),
                      Label("Expiration (ms)", IDC_MT_EXPIRATION_LABEL), NumberEdit(IDC_MT_EXPIRATION),
                      Spin(IDC_MT_EXPIRATION_SPIN),
                      Label("Interval (ms)", IDC_MT_INTERVAL_LABEL), NumberEdit(IDC_MT_INTERVAL),
                      Spin(IDC_MT_INTERVAL_SPIN),
                      EndGroupBox(),
                      DefPushButton(IDOK, "OK"), PushButton(IDCANCEL, "Cancel")}});

}  // namespace

BEGIN_MESSAGE_MAP(TbMultiTargetDialog, CDialog)
  ON_BN_CLICKED(IDC_MT_HEARTBEAT, OnEnableRules)
  ON_BN_CLICKED(IDC_MT_MASTER, OnEnableRules)
  ON_CBN_SELCHANGE(IDC_MT_MODE, OnEnableRules)
END_MESSAGE_MAP()

TbMultiTargetDialog::TbMultiTargetDialog() : CDialog(IDD_MULTI_TARGET, nullptr) {}

bool TbMultiTargetDialog::ParseGroupAddress(const std::string& aText, BYTE aGroup[4]) {
  unsigned lNumbers[4] = {};
  char lEnd = 0;
  if (std::sscanf(aText.c_str(), "[%u.%u.%u.%u%c", &lNumbers[0], &lNumbers[1], &lNumbers[2], &lNumbers[3], &lEnd) != 5 ||
      lEnd != ']') {
    return false;
  }
  for (unsigned lNumber : lNumbers) {
    if (lNumber > 255) return false;
  }
  // Written only after all four numbers have passed, so a refused text leaves the caller's bytes
  // as they were.
  for (int i = 0; i < 4; ++i) aGroup[i] = static_cast<BYTE>(lNumbers[i]);
  return true;
}

std::string TbMultiTargetDialog::FormatGroupAddress(const BYTE aGroup[4]) {
  char lText[24];
  std::snprintf(lText, sizeof lText, "[%u.%u.%u.%u]", aGroup[0], aGroup[1], aGroup[2], aGroup[3]);
  return lText;
}

void TbMultiTargetDialog::DoDataExchange(CDataExchange* aExchange) {
  CDialog::DoDataExchange(aExchange);
  DDX_Control(aExchange, IDC_MT_GROUP, mAddress);
  DDX_Check(aExchange, IDC_MT_MASTER, mMaster);
  DDX_Check(aExchange, IDC_MT_NO_JOIN, mNoJoin);
  DDX_CBIndex(aExchange, IDC_MT_MODE, mTransmissionMode);
  DDX_Check(aExchange, IDC_MT_HEARTBEAT, mHeartbeat);
  DDX_Text(aExchange, IDC_MT_EXPIRATION, mExpiration);
  // Each DDV call must directly follow the DDX call of its control, since a failed check puts the
  // focus on the control exchanged last.
  DDV_MinMaxULong(aExchange, mExpiration, 2, 65535);
  DDX_Text(aExchange, IDC_MT_INTERVAL, mInterval);
  DDV_MinMaxULong(aExchange, mInterval, 1, 1000000);
}

BOOL TbMultiTargetDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  mGroup[0] = 224;
  mGroup[1] = 64;
  mAddress.SetFieldRange(0, 224, 224);
  mAddress.SetFieldRange(1, 64, 64);
  mAddress.SetFieldRange(2, 16, 254);
  mAddress.SetFieldRange(3, 1, 254);
  mAddress.SetAddress(mGroup[0], mGroup[1], mGroup[2], mGroup[3]);
  OnEnableRules();
  return TRUE;
}

void TbMultiTargetDialog::OnEnableRules() {
  auto* lMode = static_cast<CComboBox*>(GetDlgItem(IDC_MT_MODE));
  const bool lMulticast = lMode != nullptr && lMode->GetCurSel() == MODE_MULTICAST;
  const bool lHeartbeat = IsDlgButtonChecked(IDC_MT_HEARTBEAT) != 0;
  mAddress.EnableWindow(lMulticast);
  // Staying out of the group is offered only to a master that sends by multicast.
  GetDlgItem(IDC_MT_NO_JOIN)->EnableWindow(lMulticast && IsDlgButtonChecked(IDC_MT_MASTER) != 0);
  for (int lId : {IDC_MT_EXPIRATION, IDC_MT_EXPIRATION_LABEL, IDC_MT_INTERVAL, IDC_MT_INTERVAL_LABEL}) {
    GetDlgItem(lId)->EnableWindow(lHeartbeat);
  }
}

void TbMultiTargetDialog::OnOK() {
  // A number out of range keeps the dialog open and mGroup unchanged. EndDialog is called directly
  // because the exchange has already been done.
  if (!UpdateData(TRUE)) return;
  mAddress.GetAddress(mGroup[0], mGroup[1], mGroup[2], mGroup[3]);
  EndDialog(IDOK);
}
