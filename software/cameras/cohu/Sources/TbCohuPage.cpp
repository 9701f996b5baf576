/*
 * Builds the two Cohu dialogs and moves values between their controls and the page's members. The
 * templates are registered by statics at load time, and Make picks the class that brings the
 * matching template ID and limits. On OK or Apply the controls are read and checked first, then
 * the camera's OnApply collects the members. Since only a list index is exchanged, the exposure
 * lists must keep the order of the tables in TbCohuCamera.cpp.
 */
#include "TbCohuPage.h"

#include <string>
#include <vector>

#include "MfcControls.h"
#include "MfcDataExchange.h"
#include "MfcResources.h"
#include "TbCameraInterface.h"
#include "TbResultCodes.h"

namespace {

constexpr DWORD NUMBER = ES_AUTOHSCROLL | ES_NUMBER;

TbDialogTemplate PageTemplate(UINT aId, const char* aCaption, std::vector<std::string> aExposures) {
  return TbDialogTemplate{aId,
                          aCaption,
                          CSize(312, 117),
                          {tbmfc::GroupBox("Exposure Settings"),
                           tbmfc::Label("Control Mode"),
                           tbmfc::ComboBox(TbCohuPage::IDC_CONTROL_MODE, {"Free-Run", "External Sync"}),
                           tbmfc::Label("Exposure Time (\xC2\xB5s)"),
                           tbmfc::ComboBox(TbCohuPage::IDC_EXPOSURE, std::move(aExposures)),
                           tbmfc::EndGroupBox(),
                           tbmfc::GroupBox("Gain && Offset Settings"),
                           tbmfc::Label("Gain"),
                           tbmfc::Edit(TbCohuPage::IDC_GAIN, NUMBER),
                           tbmfc::Label("Offset"),
                           tbmfc::Edit(TbCohuPage::IDC_OFFSET, NUMBER),
                           tbmfc::EndGroupBox()}};
}

const TbResourceRegistration s7700(AfxGetStaticModuleState(),
                                   PageTemplate(TbCohu7700Page::IDD, "Cohu 7700",
                                                {"39", "72", "105", "170", "300", "565", "1100", "2150", "4250",
                                                 "8400", "16800"}));
// Fourteen entries against sixteen in the camera's table: entry 0 here is camera index 2, as the
// two before it repeat 2 µs.
const TbResourceRegistration s7800(AfxGetStaticModuleState(),
                                   PageTemplate(TbCohu7800Page::IDD, "Cohu 7800",
                                                {"2", "5", "10", "20", "50", "100", "200", "500", "1000", "2000",
                                                 "4000", "8000", "16666", "33333"}));

}  // namespace

BEGIN_MESSAGE_MAP(TbCohuPage, CPropertyPage)
  ON_CBN_SELCHANGE(TbCohuPage::IDC_CONTROL_MODE, OnChange)
  ON_CBN_SELCHANGE(TbCohuPage::IDC_EXPOSURE, OnChange)
  ON_EN_CHANGE(TbCohuPage::IDC_GAIN, OnChange)
  ON_EN_CHANGE(TbCohuPage::IDC_OFFSET, OnChange)
END_MESSAGE_MAP()

TbCohuPage* TbCohuPage::Make(TbCameraInterface* aCamera, bool a7700) {
  if (a7700) return new TbCohu7700Page(aCamera);
  return new TbCohu7800Page(aCamera);
}

TbCohuPage::TbCohuPage(UINT aTemplate, TbCameraInterface* aCamera, UINT aGainMax, UINT aOffsetMax)
    : CPropertyPage(aTemplate), mCamera(aCamera), mGainMax(aGainMax), mOffsetMax(aOffsetMax) {}

// Each range check directly follows the transfer of its own field, because MFC puts the focus on
// the control exchanged last when a check fails.
void TbCohuPage::DoDataExchange(CDataExchange* aExchange) {
  CPropertyPage::DoDataExchange(aExchange);
  DDX_Text(aExchange, IDC_GAIN, mGain);
  DDV_MinMaxUInt(aExchange, mGain, 0, mGainMax);
  DDX_Text(aExchange, IDC_OFFSET, mOffset);
  DDV_MinMaxUInt(aExchange, mOffset, 0, mOffsetMax);
  DDX_CBIndex(aExchange, IDC_EXPOSURE, mExposure);
  DDX_CBIndex(aExchange, IDC_CONTROL_MODE, mControlMode);
}

void TbCohuPage::OnChange() { SetModified(TRUE); }

// mApplied is cleared first and set only after both the field checks and the camera's OnApply
// succeeded. Either failure therefore leaves it false, and OnApply returns FALSE to the sheet.
void TbCohuPage::OnOK() {
  mApplied = false;
  if (!UpdateData(TRUE)) return;
  if (mCamera->OnApply(this) != TB_RESULT_OK) return;
  mApplied = true;
  CPropertyPage::OnOK();
}

BOOL TbCohuPage::OnApply() {
  OnOK();
  return mApplied ? TRUE : FALSE;
}
