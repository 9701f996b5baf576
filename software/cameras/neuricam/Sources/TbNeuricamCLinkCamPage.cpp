/*
 * Defines the CLinkCam's dialog template and moves values between its controls and the page's
 * public members. The camera fills those members before the page is added to the sheet, and
 * DoDataExchange carries them to the controls and back with range checks. On OK or Apply, OnApply
 * calls OnOK, which reads the controls and hands the page to the camera's own OnApply, where the
 * members are stored and sent. Two flags hold this together: mInitialized mutes change messages
 * during setup, and mApplied carries the outcome out of the void OnOK.
 */
#include "TbNeuricamCLinkCamPage.h"

#include "MfcDataExchange.h"
#include "MfcResources.h"
#include "TbNeuricamCLinkCam.h"
#include "TbResultCodes.h"

namespace {

using P = TbNeuricamCLinkCamPage;

constexpr DWORD NUMBER = ES_AUTOHSCROLL | ES_NUMBER;
constexpr UINT GAIN_MAX = 255;

// Registered during static initialization under this module's state, so the template is there
// before a page is constructed with its IDD. The "Static" label is a placeholder that DDX_Text
// replaces with mFpgaId.
const TbResourceRegistration sTemplate(
    AfxGetStaticModuleState(),
    TbDialogTemplate{P::IDD,
                     "Neuricam CLinkCam",
                     CSize(312, 143),
                     {tbmfc::GroupBox("Synchronization"),
                      tbmfc::Label("Mode"),
                      tbmfc::ComboBox(P::IDC_SYNC_MODE, {"Free running", "External Sync"}),
                      tbmfc::CheckBox(P::IDC_SINGLE_SHOT, "Single shot acquisition"),
                      tbmfc::PushButton(P::IDC_TRIGGER, "Trigger single shot"),
                      tbmfc::EndGroupBox(),
                      tbmfc::GroupBox("Gains && Offsets"),
                      tbmfc::Label("VBG"),
                      tbmfc::Edit(P::IDC_VBG, NUMBER),
                      tbmfc::Spin(P::IDC_VBG_SPIN),
                      tbmfc::Label("VREF"),
                      tbmfc::Edit(P::IDC_VREF, NUMBER),
                      tbmfc::Spin(P::IDC_VREF_SPIN),
                      tbmfc::Label("VPREC"),
                      tbmfc::Edit(P::IDC_VPREC, NUMBER),
                      tbmfc::Spin(P::IDC_VPREC_SPIN),
                      tbmfc::Label("VCM"),
                      tbmfc::Edit(P::IDC_VCM, NUMBER),
                      tbmfc::Spin(P::IDC_VCM_SPIN),
                      tbmfc::EndGroupBox(),
                      tbmfc::GroupBox("Information"),
                      tbmfc::Label("FPGA ID"),
                      tbmfc::Label("Static", P::IDC_FPGA_ID),
                      tbmfc::EndGroupBox()}});

}  // namespace

// The edits, the check box and the list share OnChange. The trigger button has its own handler
// because it changes no setting.
BEGIN_MESSAGE_MAP(TbNeuricamCLinkCamPage, CPropertyPage)
  ON_EN_CHANGE(TbNeuricamCLinkCamPage::IDC_VBG, OnChange)
  ON_EN_CHANGE(TbNeuricamCLinkCamPage::IDC_VREF, OnChange)
  ON_EN_CHANGE(TbNeuricamCLinkCamPage::IDC_VPREC, OnChange)
  ON_EN_CHANGE(TbNeuricamCLinkCamPage::IDC_VCM, OnChange)
  ON_BN_CLICKED(TbNeuricamCLinkCamPage::IDC_SINGLE_SHOT, OnChange)
  ON_CBN_SELCHANGE(TbNeuricamCLinkCamPage::IDC_SYNC_MODE, OnChange)
  ON_BN_CLICKED(TbNeuricamCLinkCamPage::IDC_TRIGGER, OnTrigger)
END_MESSAGE_MAP()

TbNeuricamCLinkCamPage::TbNeuricamCLinkCamPage(TbNeuricamCLinkCam* aCamera) : CPropertyPage(IDD), mCamera(aCamera) {}

TbNeuricamCLinkCamPage::~TbNeuricamCLinkCamPage() = default;

void TbNeuricamCLinkCamPage::DoDataExchange(CDataExchange* aExchange) {
  CPropertyPage::DoDataExchange(aExchange);
  // The controls are attached before values are exchanged, so OnInitDialog and Enable can use the
  // members once the first exchange is done.
  DDX_Control(aExchange, IDC_VBG_SPIN, mSpins[0]);
  DDX_Control(aExchange, IDC_VREF_SPIN, mSpins[1]);
  DDX_Control(aExchange, IDC_VPREC_SPIN, mSpins[2]);
  DDX_Control(aExchange, IDC_VCM_SPIN, mSpins[3]);
  DDX_Control(aExchange, IDC_SYNC_MODE, mSyncModeCombo);
  DDX_Control(aExchange, IDC_SINGLE_SHOT, mSingleShotCheck);
  DDX_Control(aExchange, IDC_TRIGGER, mTriggerButton);
  DDX_Text(aExchange, IDC_VBG, mVBG);
  // A range check has to follow the exchange of its own field directly, since MFC puts the focus
  // on the control exchanged last when the check fails.
  DDV_MinMaxUInt(aExchange, mVBG, 0, GAIN_MAX);
  DDX_Text(aExchange, IDC_VREF, mVREF);
  DDV_MinMaxUInt(aExchange, mVREF, 0, GAIN_MAX);
  DDX_Text(aExchange, IDC_VPREC, mVPREC);
  DDV_MinMaxUInt(aExchange, mVPREC, 0, GAIN_MAX);
  DDX_Text(aExchange, IDC_VCM, mVCM);
  DDV_MinMaxUInt(aExchange, mVCM, 0, GAIN_MAX);
  DDX_Check(aExchange, IDC_SINGLE_SHOT, mSingleShot);
  DDX_CBIndex(aExchange, IDC_SYNC_MODE, mSyncModeIndex);
  DDX_Text(aExchange, IDC_FPGA_ID, mFpgaId);
}

BOOL TbNeuricamCLinkCamPage::OnInitDialog() {
  TbString lId;
  // Read before the base call, whose UpdateData(FALSE) writes mFpgaId to the label. If the camera
  // does not answer, or on a multicast slave, the text stays empty and the page still opens,
  // though a silent camera delays it until the polling gives up.
  if (mCamera->GetProductID(lId) == TB_RESULT_OK) mFpgaId = CString(lId.c_str_ascii());
  CPropertyPage::OnInitDialog();
  for (CSpinButtonCtrl& lSpin : mSpins) lSpin.SetRange(0, static_cast<short>(GAIN_MAX));
  Enable();
  // Set last: filling the edits above raises change messages, which OnChange would otherwise take
  // for the user's edits and mark the page as modified.
  mInitialized = true;
  return TRUE;
}

void TbNeuricamCLinkCamPage::Enable() {
  // Asks the check box itself, because mSingleShot still holds the old value until the next
  // UpdateData(TRUE).
  const bool lSingleShot = mSingleShotCheck.GetCheck() != 0;
  mSyncModeCombo.EnableWindow(lSingleShot ? FALSE : TRUE);
  mTriggerButton.EnableWindow(lSingleShot ? TRUE : FALSE);
}

void TbNeuricamCLinkCamPage::OnChange() {
  if (!mInitialized) return;
  SetModified(TRUE);
  Enable();
}

// Goes straight to the camera without UpdateData, so edits not yet applied are not sent along.
void TbNeuricamCLinkCamPage::OnTrigger() { mCamera->TriggerSingleShot(); }

void TbNeuricamCLinkCamPage::OnOK() {
  // Cleared first, so a value out of range or a failed camera update leaves it false, even if an
  // earlier Apply succeeded.
  mApplied = false;
  if (!UpdateData(TRUE)) return;
  if (mCamera->OnApply(this) != TB_RESULT_OK) return;
  mApplied = true;
  CPropertyPage::OnOK();
}

BOOL TbNeuricamCLinkCamPage::OnApply() {
  OnOK();
  return mApplied ? TRUE : FALSE;
}
