/*
 * Presents the camera's single editable setting, the gain from 0 to 3, beside fixed notes on the
 * signal lines. The camera fills mGain before the dialog opens, and DoDataExchange moves it to and
 * from the edit and checks its range. Applying goes through OnOK, which calls the camera only once
 * the input has passed validation.
 */
#include "TbVolmoBrantelPage.h"

#include "MfcDataExchange.h"
#include "MfcResources.h"
#include "TbResultCodes.h"
#include "TbVolmoBrantel.h"

namespace {

using P = TbVolmoBrantelPage;

// Shared by the range check and the spin control, so both accept the same values. They have to
// match the gain limits of the camera, whose two gain lines have no code for a larger value.
constexpr int GAIN_MIN = 0;
constexpr int GAIN_MAX = 3;

const TbResourceRegistration sTemplate(
    AfxGetStaticModuleState(),
    TbDialogTemplate{P::IDD,
                     "Volmo Brantel",
                     CSize(312, 137),
                     {tbmfc::GroupBox("Settings"), tbmfc::Label("Gain"),
                      tbmfc::Edit(P::IDC_GAIN, ES_AUTOHSCROLL | ES_NUMBER), tbmfc::Spin(P::IDC_GAIN_SPIN),
                      tbmfc::GroupBox("Information"),
                      tbmfc::Label("External Sync signal is assigned to Q4  in the GPIO Look-Up Table"),
                      tbmfc::Label("Pixel Reset signal is assigned to Q5  in the GPIO Look-Up Table"),
                      tbmfc::Label("Speed of master clock can be divided by 2 by sending 0 to Q6 in GPIO Look-Up Table"),
                      tbmfc::EndGroupBox()}});

}  // namespace

BEGIN_MESSAGE_MAP(TbVolmoBrantelPage, CPropertyPage)
  ON_EN_CHANGE(TbVolmoBrantelPage::IDC_GAIN, OnChange)
END_MESSAGE_MAP()

TbVolmoBrantelPage::TbVolmoBrantelPage(TbVolmoBrantel* aCamera) : CPropertyPage(IDD), mCamera(aCamera) {}

TbVolmoBrantelPage::~TbVolmoBrantelPage() = default;

void TbVolmoBrantelPage::DoDataExchange(CDataExchange* aExchange) {
  CPropertyPage::DoDataExchange(aExchange);
  DDX_Control(aExchange, IDC_GAIN_SPIN, mGainSpin);
  DDX_Text(aExchange, IDC_GAIN, mGain);
  DDV_MinMaxInt(aExchange, mGain, GAIN_MIN, GAIN_MAX);
}

BOOL TbVolmoBrantelPage::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  // The spin control is attached by the exchange inside the base call, so its range can only be
  // set afterwards.
  mGainSpin.SetRange32(GAIN_MIN, GAIN_MAX);
  return TRUE;
}

void TbVolmoBrantelPage::OnChange() { SetModified(TRUE); }

void TbVolmoBrantelPage::OnOK() {
  mApplied = false;
  if (!UpdateData(TRUE)) return;
  if (mCamera->OnApply(this) != TB_RESULT_OK) return;
  // Writes the stored number back to the edit, so an entry such as 03 is shown as 3 after it was
  // applied.
  UpdateData(FALSE);
  mApplied = true;
  CPropertyPage::OnOK();
}

// OnOK has no return value, so its result is passed on through mApplied; FALSE keeps the sheet
// open.
BOOL TbVolmoBrantelPage::OnApply() {
  OnOK();
  return mApplied ? TRUE : FALSE;
}
