/*
 * Lets the user edit two tables of ten shutter values, one per group box, each row labelled with
 * its index 0 to 9. The layout is built once as a static resource under the dialog's IDD, which
 * the constructor passes to CDialog. DoDataExchange then moves the numbers between the edits and
 * the two member arrays, using the same id arrays as the layout, so row n is element n.
 */
#include "TbShutterSwitchValuesDlg.h"

#include <string>
#include <vector>

#include "MfcDataExchange.h"
#include "MfcResources.h"

namespace {

using D = TbShutterSwitchValuesDlg;

constexpr DWORD NUMBER = ES_AUTOHSCROLL | ES_NUMBER;

std::vector<TbControlTemplate> Controls() {
  std::vector<TbControlTemplate> lControls;
  for (const auto& [lGroup, lIds] : {std::pair<const char*, const int*>{"Continuous", D::CONTINUOUS_IDS},
                                     {"Asynchronuous", D::ASYNCHRONOUS_IDS}}) {
    lControls.push_back(tbmfc::GroupBox(lGroup));
    for (int lIndex = 0; lIndex < 10; ++lIndex) {
      lControls.push_back(tbmfc::Label(std::to_string(lIndex)));
      lControls.push_back(tbmfc::Edit(lIds[lIndex], NUMBER));
    }
    lControls.push_back(tbmfc::EndGroupBox());
  }
  lControls.push_back(tbmfc::DefPushButton(IDOK, "OK"));
  lControls.push_back(tbmfc::PushButton(IDCANCEL, "Cancel"));
  return lControls;
}

const TbResourceRegistration sTemplate(AfxGetStaticModuleState(),
                                       TbDialogTemplate{D::IDD, "Shutter Switch Values", CSize(186, 215), Controls()});

}  // namespace

TbShutterSwitchValuesDlg::TbShutterSwitchValuesDlg(CWnd* aParent) : CDialog(IDD, aParent) {}

TbShutterSwitchValuesDlg::~TbShutterSwitchValuesDlg() = default;

void TbShutterSwitchValuesDlg::DoDataExchange(CDataExchange* aExchange) {
  CDialog::DoDataExchange(aExchange);
  for (int lIndex = 0; lIndex < 10; ++lIndex) {
    DDX_Text(aExchange, CONTINUOUS_IDS[lIndex], mContinuousValues[lIndex]);
    // Has to follow its own DDX_Text, since MFC reports a failed check on the control exchanged
    // last. On saving, 0 and 65536 are refused.
    DDV_MinMaxUInt(aExchange, mContinuousValues[lIndex], 1, 0xFFFF);
  }
  for (int lIndex = 0; lIndex < 10; ++lIndex) {
    DDX_Text(aExchange, ASYNCHRONOUS_IDS[lIndex], mAsynchronousValues[lIndex]);
    DDV_MinMaxUInt(aExchange, mAsynchronousValues[lIndex], 1, 0xFFFF);
  }
}
