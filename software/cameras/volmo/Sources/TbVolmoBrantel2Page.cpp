/*
 * Shows the camera's exposure, output, gain and offset settings in a property page and hands the
 * edited values back. The value members are filled before the dialog opens, and DoDataExchange
 * moves them to and from the controls and checks their ranges. Applying goes from OnApply to OnOK,
 * which validates and then calls the camera's OnApply to take over the members. The calibration
 * boxes act at once instead of waiting for Apply, and while a calibration is on, its edit is
 * disabled.
 */
#include "TbVolmoBrantel2Page.h"

#include "MfcDataExchange.h"
#include "MfcResources.h"
#include "TbCalibrationDialog.h"
#include "TbResultCodes.h"
#include "TbVolmoBrantel2.h"

namespace {

using P = TbVolmoBrantel2Page;

constexpr LONG DIGITAL_GAIN_MAX = 511;
constexpr LONG OFFSET_MAX = 1023;

// Registers the dialog template under the page's IDD, which the page constructor passes to
// CPropertyPage. The order of the combo box entries is part of the contract: DDX_CBIndex stores
// the bare index, and the camera translates the control mode from it.
const TbResourceRegistration sTemplate(
    AfxGetStaticModuleState(),
    TbDialogTemplate{
        P::IDD,
        "Volmo Brantel 2",
        CSize(312, 206),
        {tbmfc::GroupBox("Exposure Settings"),
         tbmfc::Label("Control Mode"),
         tbmfc::ComboBox(P::IDC_CONTROL_MODE,
                         {"Free-run, Programmable", "Free-run, Maximum Exposure Time", "External Sync, Programmable",
                          "External Sync, Level Controlled", "External Sync, Maximum Exposure Time",
                          "External Sync, Level-Controlled (with external PRIN)."}),
         tbmfc::Label("Exposure Time (\xC2\xB5s)"),
         tbmfc::Edit(P::IDC_EXPOSURE_TIME),
         tbmfc::Label("Line Rate (lps)"),
         tbmfc::Edit(P::IDC_LINE_RATE, ES_AUTOHSCROLL | ES_NUMBER),
         tbmfc::GroupBox("Output Settings"),
         tbmfc::Label("Video Mode"),
         tbmfc::ComboBox(P::IDC_VIDEO_MODE, {"Output Video, without pixel correction",
                                             "Output Video, with pixel correction", "Test Pattern"}),
         tbmfc::GroupBox("Gain && Offset Settings"),
         tbmfc::Label("Analog Gain"),
         tbmfc::Edit(P::IDC_ANALOG_GAIN),
         tbmfc::CheckBox(P::IDC_GAIN_CALIBRATION, "Automatic Calibration"),
         tbmfc::Label("Digital Gain"),
         tbmfc::Edit(P::IDC_DIGITAL_GAIN, ES_AUTOHSCROLL | ES_NUMBER),
         tbmfc::Label("Offset"),
         tbmfc::Edit(P::IDC_OFFSET, ES_AUTOHSCROLL | ES_NUMBER),
         tbmfc::CheckBox(P::IDC_OFFSET_CALIBRATION, "Automatic Calibration"),
         tbmfc::EndGroupBox()}});

}  // namespace

// Edits and combo boxes only mark the page as modified, while the two calibration boxes have
// handlers of their own that talk to the camera.
BEGIN_MESSAGE_MAP(TbVolmoBrantel2Page, CPropertyPage)
  ON_CBN_SELCHANGE(TbVolmoBrantel2Page::IDC_CONTROL_MODE, OnChange)
  ON_CBN_SELCHANGE(TbVolmoBrantel2Page::IDC_VIDEO_MODE, OnChange)
  ON_EN_CHANGE(TbVolmoBrantel2Page::IDC_EXPOSURE_TIME, OnChange)
  ON_EN_CHANGE(TbVolmoBrantel2Page::IDC_LINE_RATE, OnChange)
  ON_EN_CHANGE(TbVolmoBrantel2Page::IDC_ANALOG_GAIN, OnChange)
  ON_EN_CHANGE(TbVolmoBrantel2Page::IDC_DIGITAL_GAIN, OnChange)
  ON_EN_CHANGE(TbVolmoBrantel2Page::IDC_OFFSET, OnChange)
  ON_BN_CLICKED(TbVolmoBrantel2Page::IDC_GAIN_CALIBRATION, OnGainCalibration)
  ON_BN_CLICKED(TbVolmoBrantel2Page::IDC_OFFSET_CALIBRATION, OnOffsetCalibration)
END_MESSAGE_MAP()

TbVolmoBrantel2Page::TbVolmoBrantel2Page(TbVolmoBrantel2* aCamera) : CPropertyPage(IDD), mCamera(aCamera) {}

TbVolmoBrantel2Page::~TbVolmoBrantel2Page() = default;

// Runs in both directions, and a failed check throws, so later members keep their old values. Each
// range check directly follows its transfer because MFC returns the focus to the control exchanged
// last.
void TbVolmoBrantel2Page::DoDataExchange(CDataExchange* aExchange) {
  CPropertyPage::DoDataExchange(aExchange);
  DDX_Control(aExchange, IDC_OFFSET, mOffsetEdit);
  DDX_Control(aExchange, IDC_GAIN_CALIBRATION, mGainCalibrationBox);
  DDX_Control(aExchange, IDC_OFFSET_CALIBRATION, mOffsetCalibrationBox);
  DDX_Control(aExchange, IDC_ANALOG_GAIN, mAnalogGainEdit);
  DDX_CBIndex(aExchange, IDC_CONTROL_MODE, mControlMode);
  DDX_Text(aExchange, IDC_LINE_RATE, mLineRate);
  DDV_MinMaxInt(aExchange, mLineRate, LINE_RATE_MIN, LINE_RATE_MAX);
  DDX_Text(aExchange, IDC_DIGITAL_GAIN, mDigitalGain);
  DDV_MinMaxLong(aExchange, mDigitalGain, 0, DIGITAL_GAIN_MAX);
  DDX_Text(aExchange, IDC_OFFSET, mOffset);
  DDV_MinMaxLong(aExchange, mOffset, 0, OFFSET_MAX);
  DDX_CBIndex(aExchange, IDC_VIDEO_MODE, mVideoMode);
  DDX_Text(aExchange, IDC_ANALOG_GAIN, mAnalogGain);
  DDV_MinMaxDouble(aExchange, mAnalogGain, ANALOG_GAIN_MIN, ANALOG_GAIN_MAX);
  DDX_Check(aExchange, IDC_GAIN_CALIBRATION, mGainCalibration);
  DDX_Check(aExchange, IDC_OFFSET_CALIBRATION, mOffsetCalibration);
  DDX_Text(aExchange, IDC_EXPOSURE_TIME, mExposureTime);
  // The exposure must fit in one line period of the line rate just read.
  if (aExchange->m_bSaveAndValidate) {
    DDV_MinMaxFloat(aExchange, mExposureTime, 0.0f, 1000000.0f / static_cast<float>(mLineRate) - 0.3f);
  }
}

// Starts from the current value because GetCameraGains reports success to a multicast slave
// without writing its outputs. A failed read likewise leaves the page's value unchanged.
void TbVolmoBrantel2Page::ReadGain() {
  double lGain = mAnalogGain;
  double lUnused = 0.0;
  if (mCamera->GetCameraGains(lGain, lUnused) == TB_RESULT_OK) mAnalogGain = lGain;
}

// Works like ReadGain, with the present offset as the starting value for the same reason.
void TbVolmoBrantel2Page::ReadOffset() {
  USHORT lOffset = static_cast<USHORT>(mOffset);
  USHORT lUnused = 0;
  if (mCamera->GetCameraOffsets(lOffset, lUnused) == TB_RESULT_OK) mOffset = lOffset;
}

BOOL TbVolmoBrantel2Page::OnInitDialog() {
  // These reads come before the base call because that call fills the controls from the members; a
  // value read later would not be shown.
  if (mGainCalibration != 0) ReadGain();
  if (mOffsetCalibration != 0) ReadOffset();
  CPropertyPage::OnInitDialog();
  // Needs the controls that DDX_Control attached during the base call. The initialized flag is set
  // last, so the change messages raised by filling the edits do not mark the page as modified.
  ApplyEnableRules();
  mInitialized = true;
  return TRUE;
}

// Brings the boxes and edits in line with the two flags. Setting the check explicitly also unticks
// a box the user had just ticked when its calibration did not succeed.
void TbVolmoBrantel2Page::ApplyEnableRules() {
  mAnalogGainEdit.EnableWindow(mGainCalibration == 0 ? TRUE : FALSE);
  mGainCalibrationBox.SetCheck(mGainCalibration != 0 ? 1 : 0);
  mOffsetEdit.EnableWindow(mOffsetCalibration == 0 ? TRUE : FALSE);
  mOffsetCalibrationBox.SetCheck(mOffsetCalibration != 0 ? 1 : 0);
}

void TbVolmoBrantel2Page::OnChange() {
  if (mInitialized) SetModified(TRUE);
}

void TbVolmoBrantel2Page::OnGainCalibration() {
  // Cleared up front, so that a calibration that is cancelled or fails leaves the page showing it
  // as off.
  mGainCalibration = 0;
  if (mGainCalibrationBox.GetCheck() == 1) {
    if (RunCalibration(*this, *mCamera, true)) {
      mGainCalibration = 1;
      ReadGain();
      UpdateData(FALSE);
    }
  } else {
    // Switching off only clears the camera object's flag: tap, value and timeout are not looked at
    // and nothing is sent. Later updates then send the stored gains again.
    mCamera->SetAutomaticGainCalibration(false, 0, 0, 0);
  }
  ApplyEnableRules();
}

// Mirrors the gain handler; the false passed to RunCalibration selects the offset calibration.
void TbVolmoBrantel2Page::OnOffsetCalibration() {
  mOffsetCalibration = 0;
  if (mOffsetCalibrationBox.GetCheck() == 1) {
    if (RunCalibration(*this, *mCamera, false)) {
      mOffsetCalibration = 1;
      ReadOffset();
      UpdateData(FALSE);
    }
  } else {
    mCamera->SetAutomaticOffsetCalibration(false, 0, 0, 0);
  }
  ApplyEnableRules();
}

// Returns nothing, so mApplied carries the outcome to OnApply. It is reset first, so a failed
// validation or a refusal by the camera cannot pass for an earlier success.
void TbVolmoBrantel2Page::OnOK() {
  mApplied = false;
  if (!UpdateData(TRUE)) return;
  if (mCamera->OnApply(this) != TB_RESULT_OK) return;
  mApplied = true;
  CPropertyPage::OnOK();
}

// Returning FALSE tells the property sheet that the values were not accepted, which keeps it open
// for correction.
BOOL TbVolmoBrantel2Page::OnApply() {
  OnOK();
  return mApplied ? TRUE : FALSE;
}
