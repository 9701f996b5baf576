/*
 * Lays out the shutter preset dialog as data and runs it. The template, built and registered at
 * program start, holds a manual group and an async group with one edit and one spin per preset.
 * The same row index selects a preset's edit id, spin id, spin object and value, so the two id
 * tables and the layout must stay in step. The exchange moves the values between the edits and
 * mValues and checks them against MAXIMUM.
 */
#include "TbPresetDialog.h"

#include <string>

#include "MfcDataExchange.h"
#include "MfcResources.h"

// The last id is out of numeric order, so ids are looked up by index and not computed. The spin's
// id at an index is the edit's id plus one, such as 1058 and 1059.
const int TbPresetDialog::sEditIds[VALUE_COUNT] = {1058, 1080, 1082, 1084, 1086, 1088, 1090, 1092, 1094, 1096,
                                                   1100, 1102, 1104, 1106, 1108, 1110, 1112, 1114, 1098};
const int TbPresetDialog::sSpinIds[VALUE_COUNT] = {1059, 1081, 1083, 1085, 1087, 1089, 1091, 1093, 1095, 1097,
                                                   1101, 1103, 1105, 1107, 1109, 1111, 1113, 1115, 1099};

namespace {

using D = TbPresetDialog;

// Each row: its label, the edit, the spin beside it and "H" to its right.
void AddRow(std::vector<TbControlTemplate>& aControls, const std::string& aLabel, int aRow) {
  aControls.push_back(tbmfc::Label(aLabel));
  aControls.push_back(tbmfc::Edit(D::sEditIds[aRow], ES_AUTOHSCROLL | ES_NUMBER));
  aControls.push_back(tbmfc::Spin(D::sSpinIds[aRow]));
  aControls.push_back(tbmfc::Label("H"));
}

std::vector<TbControlTemplate> Controls() {
  std::vector<TbControlTemplate> lControls = {tbmfc::GroupBox("Manual")};
  for (int lDial = 9; lDial >= 1; --lDial) AddRow(lControls, "Dial " + std::to_string(lDial), D::ManualPresetAt(lDial));
  AddRow(lControls, "Direct", D::MANUAL_DIRECT_AT);
  lControls.push_back(tbmfc::GroupBox("Async"));
  for (int lDial = 8; lDial >= 1; --lDial) AddRow(lControls, "Dial " + std::to_string(lDial), D::AsyncPresetAt(lDial));
  AddRow(lControls, "Direct", D::ASYNC_DIRECT_AT);
  lControls.push_back(tbmfc::EndGroupBox());
  lControls.push_back(tbmfc::DefPushButton(IDOK, "OK"));
  lControls.push_back(tbmfc::PushButton(IDCANCEL, "Cancel"));
  return lControls;
}

// Controls() runs while statics are being built. It can read the id tables because they hold
// constants and are filled before that.
const TbResourceRegistration sTemplate(AfxGetStaticModuleState(),
                                       TbDialogTemplate{D::IDD, "Shutter Presets", CSize(220, 250), Controls()});

}  // namespace

TbPresetDialog::TbPresetDialog(CWnd* aParent) : CDialog(IDD, aParent) {}

TbPresetDialog::~TbPresetDialog() = default;

void TbPresetDialog::DoDataExchange(CDataExchange* aExchange) {
  CDialog::DoDataExchange(aExchange);
  // The first exchange attaches the spin objects to their windows; OnInitDialog needs that before
  // it sets ranges.
  for (int lAt = 0; lAt < VALUE_COUNT; ++lAt) DDX_Control(aExchange, sSpinIds[lAt], mSpins[lAt]);
  for (int lAt = 0; lAt < VALUE_COUNT; ++lAt) {
    DDX_Text(aExchange, sEditIds[lAt], mValues[lAt]);
    // The check must directly follow the exchange of its own edit: on failure MFC puts the focus
    // in the edit last exchanged and throws, so later values stay unread.
    DDV_MinMaxUInt(aExchange, mValues[lAt], 0, MAXIMUM);
  }
}

BOOL TbPresetDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  // Must come after the base call, which runs the first exchange.
  for (CSpinButtonCtrl& lSpin : mSpins) lSpin.SetRange32(0, static_cast<int>(MAXIMUM));
  return TRUE;
}
