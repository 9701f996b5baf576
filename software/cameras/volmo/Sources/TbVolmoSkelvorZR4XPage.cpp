/*
 * Puts line rate, TDI stages, video mode and the gains and offsets of four taps on an MFC property
 * page. The tap fields are driven by four id arrays, which build the dialog template and pair each
 * edit with its array member in DoDataExchange. A change marks the page as modified and updates
 * whether the line rate can be edited. OnOK validates, passes the page to the camera's OnApply and
 * records success in mApplied.
 */
#include "TbVolmoSkelvorZR4XPage.h"

#include <string>

#include "MfcDataExchange.h"
#include "MfcResources.h"
#include "TbResultCodes.h"
#include "TbVolmoSkelvorZR4x.h"

// The index is the tap counted from 0, the value the id of its edit. The ids are not consecutive,
// so the order in the array is what ties an edit to its tap. The message map repeats the ids as
// plain numbers and must be kept in step.
const int TbVolmoSkelvorZR4XPage::sAnalogGainIds[4] = {1058, 1057, 1023, 1025};
const int TbVolmoSkelvorZR4XPage::sDigitalGainIds[4] = {1059, 1060, 1061, 1062};
const int TbVolmoSkelvorZR4XPage::sAnalogOffsetIds[4] = {1063, 1064, 1065, 1066};
const int TbVolmoSkelvorZR4XPage::sDigitalOffsetIds[4] = {1067, 1068, 1069, 1070};

namespace {

using P = TbVolmoSkelvorZR4XPage;

// The same range as the camera's own frame rate limits, 1000 to 51540.
constexpr int LINE_RATE_MIN = 1000;
constexpr int LINE_RATE_MAX = 51540;

// Built in a function because the tap rows are generated: a label for each row, followed by its
// four edits in tap order.
std::vector<TbControlTemplate> Controls() {
  std::vector<TbControlTemplate> lControls = {
      tbmfc::GroupBox("Exposure Settings"),
      tbmfc::Label("Control Mode"),
      tbmfc::ComboBox(P::IDC_CONTROL_MODE, {"Free-running", "External Sync, Maximum Exposure Time"}),
      tbmfc::Label("Line Rate (lps)"),
      tbmfc::Edit(P::IDC_LINE_RATE, ES_AUTOHSCROLL | ES_NUMBER),
      tbmfc::Label("TDI Stages"),
      tbmfc::ComboBox(P::IDC_TDI_STAGES, {"16", "24", "32", "48", "64"}),
      tbmfc::GroupBox("Output Settings"),
      tbmfc::Label("Video Mode"),
      tbmfc::ComboBox(P::IDC_VIDEO_MODE, {"Video Mode", "Test Pattern"}),
      tbmfc::GroupBox("Gain && Offset Settings")};
  for (int lTap = 1; lTap <= 4; ++lTap) lControls.push_back(tbmfc::Label("Tap " + std::to_string(lTap)));
  lControls.push_back(tbmfc::Label("Analog Gain"));
  // No ES_NUMBER here, because analog gains need a minus sign and a decimal point. The other tap
  // rows take whole numbers from 0 up.
  for (const int lId : P::sAnalogGainIds) lControls.push_back(tbmfc::Edit(lId));
  lControls.push_back(tbmfc::Label("Digital Gain"));
  for (const int lId : P::sDigitalGainIds) lControls.push_back(tbmfc::Edit(lId, ES_AUTOHSCROLL | ES_NUMBER));
  lControls.push_back(tbmfc::Label("Analog Offset"));
  for (const int lId : P::sAnalogOffsetIds) lControls.push_back(tbmfc::Edit(lId, ES_AUTOHSCROLL | ES_NUMBER));
  lControls.push_back(tbmfc::Label("Digital Offset"));
  for (const int lId : P::sDigitalOffsetIds) lControls.push_back(tbmfc::Edit(lId, ES_AUTOHSCROLL | ES_NUMBER));
  lControls.push_back(tbmfc::EndGroupBox());
  return lControls;
}

// Controls runs during static initialisation. That works because the id arrays hold constants and
// are ready before it.
const TbResourceRegistration sTemplate(AfxGetStaticModuleState(),
                                       TbDialogTemplate{P::IDD, "Volmo Skelvor ZR 4x", CSize(312, 206), Controls()});

}  // namespace

// An edit missing from this map would still be read on Apply, but typing in it would not mark the
// page as modified.
BEGIN_MESSAGE_MAP(TbVolmoSkelvorZR4XPage, CPropertyPage)
  ON_CBN_SELCHANGE(TbVolmoSkelvorZR4XPage::IDC_CONTROL_MODE, OnChange)
  ON_CBN_SELCHANGE(TbVolmoSkelvorZR4XPage::IDC_TDI_STAGES, OnChange)
  ON_CBN_SELCHANGE(TbVolmoSkelvorZR4XPage::IDC_VIDEO_MODE, OnChange)
  ON_EN_CHANGE(TbVolmoSkelvorZR4XPage::IDC_LINE_RATE, OnChange)
  ON_EN_CHANGE(1058, OnChange)
  ON_EN_CHANGE(1057, OnChange)
  ON_EN_CHANGE(1023, OnChange)
  ON_EN_CHANGE(1025, OnChange)
  ON_EN_CHANGE(1059, OnChange)
  ON_EN_CHANGE(1060, OnChange)
  ON_EN_CHANGE(1061, OnChange)
  ON_EN_CHANGE(1062, OnChange)
  ON_EN_CHANGE(1063, OnChange)
  ON_EN_CHANGE(1064, OnChange)
  ON_EN_CHANGE(1065, OnChange)
  ON_EN_CHANGE(1066, OnChange)
  ON_EN_CHANGE(1067, OnChange)
  ON_EN_CHANGE(1068, OnChange)
  ON_EN_CHANGE(1069, OnChange)
  ON_EN_CHANGE(1070, OnChange)
END_MESSAGE_MAP()

TbVolmoSkelvorZR4XPage::TbVolmoSkelvorZR4XPage(TbVolmoSkelvorZR4x* aCamera) : CPropertyPage(IDD), mCamera(aCamera) {}

TbVolmoSkelvorZR4XPage::~TbVolmoSkelvorZR4XPage() = default;

void TbVolmoSkelvorZR4XPage::DoDataExchange(CDataExchange* aExchange) {
  CPropertyPage::DoDataExchange(aExchange);
  DDX_Control(aExchange, IDC_CONTROL_MODE, mControlModeCombo);
  DDX_CBIndex(aExchange, IDC_CONTROL_MODE, mControlMode);
  DDX_Text(aExchange, IDC_LINE_RATE, mLineRate);
  DDV_MinMaxInt(aExchange, mLineRate, LINE_RATE_MIN, LINE_RATE_MAX);
  // Holds the position in the combo, not the number of stages: 2 stands for 32 stages. The camera
  // class translates with TDIItemOf and TDIStagesOf.
  DDX_CBIndex(aExchange, IDC_TDI_STAGES, mTDIStages);
  DDX_CBIndex(aExchange, IDC_VIDEO_MODE, mVideoMode);
  // Each value is checked right after its exchange, so the message and the focus go to the tap
  // that is wrong. The first failure ends the whole exchange.
  for (int lTap = 0; lTap < 4; ++lTap) {
    DDX_Text(aExchange, sAnalogGainIds[lTap], mAnalogGains[lTap]);
    DDV_MinMaxFloat(aExchange, mAnalogGains[lTap], -10.0f, 10.0f);
  }
  for (int lTap = 0; lTap < 4; ++lTap) {
    DDX_Text(aExchange, sDigitalGainIds[lTap], mDigitalGains[lTap]);
    DDV_MinMaxInt(aExchange, mDigitalGains[lTap], 0, 511);
  }
  for (int lTap = 0; lTap < 4; ++lTap) {
    DDX_Text(aExchange, sAnalogOffsetIds[lTap], mAnalogOffsets[lTap]);
    DDV_MinMaxInt(aExchange, mAnalogOffsets[lTap], 0, 1023);
  }
  for (int lTap = 0; lTap < 4; ++lTap) {
    DDX_Text(aExchange, sDigitalOffsetIds[lTap], mDigitalOffsets[lTap]);
    DDV_MinMaxInt(aExchange, mDigitalOffsets[lTap], 0, 511);
  }
}

// The line rate matters only when the camera runs free, and LocalUpdate sends it only then. The
// selection is read from the combo because mControlMode is not updated until the next UpdateData.
void TbVolmoSkelvorZR4XPage::EnableLineRate() {
  const bool lFreeRunning = mControlModeCombo.GetCurSel() == 0;
  if (CWnd* lRate = GetDlgItem(IDC_LINE_RATE)) lRate->EnableWindow(lFreeRunning ? TRUE : FALSE);
}

BOOL TbVolmoSkelvorZR4XPage::OnInitDialog() {
  // Attaches the combo and fills the controls; EnableLineRate reads the combo and so must come
  // after it.
  CPropertyPage::OnInitDialog();
  EnableLineRate();
  mInitialized = true;
  return TRUE;
}

// Ignores the notifications sent while the dialog is being filled. Later it runs for all fields,
// though only the control mode can alter the line rate's state.
void TbVolmoSkelvorZR4XPage::OnChange() {
  if (!mInitialized) return;
  SetModified(TRUE);
  EnableLineRate();
}

// Validation comes before the camera: input out of range returns here with mApplied false, and the
// camera's OnApply is not called.
void TbVolmoSkelvorZR4XPage::OnOK() {
  mApplied = false;
  if (!UpdateData(TRUE)) return;
  if (mCamera->OnApply(this) != TB_RESULT_OK) return;
  mApplied = true;
  CPropertyPage::OnOK();
}

// Returns FALSE when validation or the camera failed, which keeps the sheet from treating the page
// as applied.
BOOL TbVolmoSkelvorZR4XPage::OnApply() {
  OnOK();
  return mApplied ? TRUE : FALSE;
}
