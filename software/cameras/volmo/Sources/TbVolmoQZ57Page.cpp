/*
 * Puts one camera's control mode, exposure time, frame rate and gain on an MFC property page, with
 * a button that fires a serial trigger. DoDataExchange moves values between the controls and the
 * members and checks their ranges, and EnableEdits greys out the edits that the selected mode does
 * not use. Once OnInitDialog has run, a change to a field marks the page as modified. Applying
 * goes through OnOK, which validates, hands the page to the camera's OnApply and leaves the
 * outcome in mApplied for the page's own OnApply to return.
 */
#include "TbVolmoQZ57Page.h"

#include "MfcDataExchange.h"
#include "MfcResources.h"
#include "TbCameraLimits.h"
#include "TbResultCodes.h"
#include "TbVolmoQZ57.h"

namespace {

using P = TbVolmoQZ57Page;

// The rates the page's own check lets through, before the camera's limits narrow them.
constexpr double PAGE_FRAME_RATE_MIN = 0.1;
constexpr double PAGE_FRAME_RATE_MAX = 8.25;
// The serial trigger pulse the page's button asks for, in ms.
constexpr ULONG PAGE_TRIGGER_MS = 10;

// Item order matters here: DDX_CBIndex stores the position of the chosen item, and EnableEdits
// compares the same positions, 0 for free-run, 1 for external programmable and 2 for level
// controlled.
const TbResourceRegistration sTemplate(
    AfxGetStaticModuleState(),
    TbDialogTemplate{P::IDD,
                     "Volmo QZ57",
                     CSize(312, 137),
                     {tbmfc::GroupBox("Exposure settings"), tbmfc::Label("Control Mode"),
                      tbmfc::ComboBox(P::IDC_CONTROL_MODE, {"Free-run, Programmable", "External Sync, Programmable",
                                                            "External Sync, Level Controlled"}),
                      tbmfc::Label("Exposure Time (\xC2\xB5s)"), tbmfc::Edit(P::IDC_EXPOSURE_TIME, ES_AUTOHSCROLL | ES_NUMBER),
                      tbmfc::Label("Frame Rate"), tbmfc::Edit(P::IDC_FRAME_RATE), tbmfc::GroupBox("Miscellaneous"),
                      tbmfc::Label("Gain"), tbmfc::ComboBox(P::IDC_GAIN, {"1x", "4x"}),
                      tbmfc::PushButton(P::IDC_SERIAL_TRIGGER, "Serial Trigger"), tbmfc::EndGroupBox()}});

}  // namespace

BEGIN_MESSAGE_MAP(TbVolmoQZ57Page, CPropertyPage)
  ON_CBN_SELCHANGE(TbVolmoQZ57Page::IDC_CONTROL_MODE, OnChange)
  ON_CBN_SELCHANGE(TbVolmoQZ57Page::IDC_GAIN, OnChange)
  ON_EN_CHANGE(TbVolmoQZ57Page::IDC_EXPOSURE_TIME, OnChange)
  ON_EN_CHANGE(TbVolmoQZ57Page::IDC_FRAME_RATE, OnChange)
  ON_BN_CLICKED(TbVolmoQZ57Page::IDC_SERIAL_TRIGGER, OnSerialTrigger)
END_MESSAGE_MAP()

TbVolmoQZ57Page::TbVolmoQZ57Page(TbVolmoQZ57* aCamera) : CPropertyPage(IDD), mCamera(aCamera) {}

TbVolmoQZ57Page::~TbVolmoQZ57Page() = default;

void TbVolmoQZ57Page::DoDataExchange(CDataExchange* aExchange) {
  CPropertyPage::DoDataExchange(aExchange);
  DDX_Control(aExchange, IDC_EXPOSURE_TIME, mExposureEdit);
  DDX_Control(aExchange, IDC_FRAME_RATE, mFrameRateEdit);
  DDX_Control(aExchange, IDC_CONTROL_MODE, mControlModeCombo);
  DDX_CBIndex(aExchange, IDC_CONTROL_MODE, mControlMode);
  DDX_Text(aExchange, IDC_EXPOSURE_TIME, mExposureTime);
  DDX_Text(aExchange, IDC_FRAME_RATE, mFrameRate);
  // This check and the one against the camera's limits must both pass, so the accepted range is
  // their overlap. A rate of 9.0 fails here whatever the camera allows.
  DDV_MinMaxDouble(aExchange, mFrameRate, PAGE_FRAME_RATE_MIN, PAGE_FRAME_RATE_MAX);
  DDX_CBIndex(aExchange, IDC_GAIN, mGain);
  const TbCameraLimits& lLimits = mCamera->GetLimits();
  // Exchanged a second time because a DDV check reports against the control exchanged last.
  // Without it, a bad exposure would send the focus to the gain combo.
  DDX_Text(aExchange, IDC_EXPOSURE_TIME, mExposureTime);
  DDV_MinMaxULong(aExchange, mExposureTime, lLimits.mMinExposureTime, lLimits.mMaxExposureTime);
  DDX_Text(aExchange, IDC_FRAME_RATE, mFrameRate);
  DDV_MinMaxDouble(aExchange, mFrameRate, lLimits.mMinFrameRate, lLimits.mMaxFrameRate);
}

void TbVolmoQZ57Page::EnableEdits() {
  // Read from the combo itself, since mControlMode changes only when UpdateData runs. With nothing
  // selected the result is -1 and both edits are disabled.
  const int lMode = mControlModeCombo.GetCurSel();
  mExposureEdit.EnableWindow(lMode == 0 || lMode == 1 ? TRUE : FALSE);
  mFrameRateEdit.EnableWindow(lMode == 0 ? TRUE : FALSE);
}

BOOL TbVolmoQZ57Page::OnInitDialog() {
  // The base call runs the first data exchange, which attaches mControlModeCombo and the edits.
  // EnableEdits needs them attached, so it has to come after.
  CPropertyPage::OnInitDialog();
  EnableEdits();
  // Set last, because filling the edits sends change notifications that must not mark an untouched
  // page as modified.
  mInitialized = true;
  return TRUE;
}

void TbVolmoQZ57Page::OnChange() {
  if (!mInitialized) return;
  EnableEdits();
  SetModified(TRUE);
}

// Acts on the camera at once, without waiting for Apply.
void TbVolmoQZ57Page::OnSerialTrigger() { mCamera->SetSerialTrigger(PAGE_TRIGGER_MS); }

void TbVolmoQZ57Page::OnOK() {
  mApplied = false;
  // A failed range check makes UpdateData return FALSE, and mApplied then stays false.
  if (!UpdateData(TRUE)) return;
  if (mCamera->OnApply(this) != TB_RESULT_OK) return;
  UpdateData(FALSE);
  mApplied = true;
  CPropertyPage::OnOK();
}

// OnOK returns nothing, so its outcome travels through mApplied. Returning FALSE tells the sheet
// that the page was not applied, which keeps it open.
BOOL TbVolmoQZ57Page::OnApply() {
  OnOK();
  return mApplied ? TRUE : FALSE;
}
