/*
 * Shows and checks the 4020's settings and hands them to the camera. The camera fills the public
 * values before the dialog opens; DoDataExchange moves them into the controls and back, checking
 * ranges on the way back. An edit reaches OnChange, which marks the page as modified. On apply,
 * OnApply runs OnOK, which fetches the controls and then calls the camera's OnApply, and mApplied
 * carries the outcome back.
 */
#include "TbSVSVistek4020Page.h"

#include "MfcDataExchange.h"
#include "MfcResources.h"
#include "TbCameraInterface.h"
#include "TbResultCodes.h"

namespace {

using P = TbSVSVistek4020Page;

// ES_NUMBER stops typed characters other than digits but not pasted text, so the range checks in
// DoDataExchange are still needed.
constexpr DWORD NUMBER = ES_AUTOHSCROLL | ES_NUMBER;

// The order of the three list texts is a contract with the camera, which translates the list index
// into a synchronisation mode. The doubled ampersands display as one.
const TbResourceRegistration sTemplate(
    AfxGetStaticModuleState(),
    TbDialogTemplate{P::IDD,
                     "SVS Vistek 4020",
                     CSize(312, 115),
                     {tbmfc::GroupBox("Synchronization && Exposure"),
                      tbmfc::Label("Control Mode"),
                      tbmfc::ComboBox(P::IDC_CONTROL_MODE, {"Free Running, Programmable",
                                                            "External Sync, Level Controlled",
                                                            "External Sync, Programmable"}),
                      tbmfc::Label("Exposure Time (\xC2\xB5s)"),
                      tbmfc::Edit(P::IDC_EXPOSURE_TIME, NUMBER),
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

// An input control without an entry here would change without marking the page as modified.
BEGIN_MESSAGE_MAP(TbSVSVistek4020Page, CPropertyPage)
  ON_CBN_SELCHANGE(TbSVSVistek4020Page::IDC_CONTROL_MODE, OnChange)
  ON_EN_CHANGE(TbSVSVistek4020Page::IDC_EXPOSURE_TIME, OnChange)
  ON_EN_CHANGE(TbSVSVistek4020Page::IDC_GAIN, OnChange)
  ON_EN_CHANGE(TbSVSVistek4020Page::IDC_OFFSET, OnChange)
END_MESSAGE_MAP()

TbSVSVistek4020Page::TbSVSVistek4020Page(TbCameraInterface* aCamera) : CPropertyPage(IDD), mCamera(aCamera) {}

TbSVSVistek4020Page::~TbSVSVistek4020Page() = default;

void TbSVSVistek4020Page::DoDataExchange(CDataExchange* aExchange) {
  CPropertyPage::DoDataExchange(aExchange);
  DDX_Control(aExchange, IDC_OFFSET_SPIN, mOffsetSpin);
  DDX_Control(aExchange, IDC_GAIN_SPIN, mGainSpin);
  DDX_CBIndex(aExchange, IDC_CONTROL_MODE, mControlMode);
  DDX_Text(aExchange, IDC_EXPOSURE_TIME, mExposureTime);
  // A DDV check has to follow the DDX call of its own field, since MFC returns the focus to the
  // control exchanged last when a check fails.
  DDV_MinMaxLong(aExchange, mExposureTime, mExposureMin, mExposureMax);
  DDX_Text(aExchange, IDC_GAIN, mGain);
  DDV_MinMaxLong(aExchange, mGain, 0, GAIN_MAX);
  DDX_Text(aExchange, IDC_OFFSET, mOffset);
  DDV_MinMaxLong(aExchange, mOffset, 0, OFFSET_MAX);
}

BOOL TbSVSVistek4020Page::OnInitDialog() {
  // The base call runs the first data exchange, which attaches the spin controls; setting their
  // ranges earlier would reach no window.
  CPropertyPage::OnInitDialog();
  mGainSpin.SetRange32(0, GAIN_MAX);
  mOffsetSpin.SetRange32(0, OFFSET_MAX);
  // Set last: filling the edits above already sends change notifications, and OnChange must ignore
  // those.
  mInitialized = true;
  return TRUE;
}

void TbSVSVistek4020Page::OnChange() {
  if (mInitialized) SetModified(TRUE);
}

void TbSVSVistek4020Page::OnOK() {
  // Cleared first, so both early returns below report a failure even after an earlier successful
  // apply.
  mApplied = false;
  // Brings the controls' contents into the members, which the camera reads in its OnApply; a
  // failed range check ends here before the camera is touched.
  if (!UpdateData(TRUE)) return;
  if (mCamera->OnApply(this) != TB_RESULT_OK) return;
  mApplied = true;
  CPropertyPage::OnOK();
}

BOOL TbSVSVistek4020Page::OnApply() {
  // OnOK returns nothing, so its result is taken from mApplied.
  OnOK();
  return mApplied ? TRUE : FALSE;
}
