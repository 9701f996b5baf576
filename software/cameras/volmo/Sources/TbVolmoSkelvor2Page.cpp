/*
 * Puts the exposure, video mode, gain and offset settings of a two-tap line scan camera on an MFC
 * property page. Most edits wait in the controls until OnOK validates them and passes the page to
 * the camera's OnApply. The two calibration boxes are different: they act on the camera straight
 * away and then refresh the fields they affect. mGainCalibration and mOffsetCalibration hold the
 * calibration state, and ApplyEnableRules derives the check marks and the editable fields from
 * them.
 */
#include "TbVolmoSkelvor2Page.h"

#include <string>

#include "MfcDataExchange.h"
#include "MfcResources.h"
#include "MfcUi.h"
#include "MfcWindow.h"
#include "TbCalibrationDialog.h"
#include "TbErrorInfo.h"
#include "TbResultCodes.h"
#include "TbVolmoSkelvor2.h"

namespace {

using P = TbVolmoSkelvor2Page;

// These bounds are in dB, as typed by the user; the camera object keeps the same gains in tenths,
// from -100 to 100.
constexpr double ANALOG_GAIN_MIN = -10.0;
constexpr double ANALOG_GAIN_MAX = 10.0;
constexpr int DIGITAL_GAIN_MAX = 511;
constexpr int OFFSET_MAX = 1023;

// The position of a combo item is the stored value, so reordering the control modes would break
// the translation done when the page is filled and applied. The analog gain and exposure edits
// lack ES_NUMBER because they must accept a decimal point, and the gains a minus sign. The doubled
// ampersand shows as a single one.
const TbResourceRegistration sTemplate(
    AfxGetStaticModuleState(),
    TbDialogTemplate{
        P::IDD,
        "Volmo Skelvor 2",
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
         tbmfc::Label("Tap 1"),
         tbmfc::Label("Tap 2"),
         tbmfc::Label("Analog Gain"),
         tbmfc::Edit(P::IDC_ANALOG_GAIN_1),
         tbmfc::Edit(P::IDC_ANALOG_GAIN_2),
         tbmfc::CheckBox(P::IDC_GAIN_CALIBRATION, "Automatic Calibration"),
         tbmfc::Label("Digital Gain"),
         tbmfc::Edit(P::IDC_DIGITAL_GAIN_1, ES_AUTOHSCROLL | ES_NUMBER),
         tbmfc::Edit(P::IDC_DIGITAL_GAIN_2, ES_AUTOHSCROLL | ES_NUMBER),
         tbmfc::Label("Offset"),
         tbmfc::Edit(P::IDC_OFFSET_1, ES_AUTOHSCROLL | ES_NUMBER),
         tbmfc::Edit(P::IDC_OFFSET_2, ES_AUTOHSCROLL | ES_NUMBER),
         tbmfc::CheckBox(P::IDC_OFFSET_CALIBRATION, "Automatic Calibration"),
         tbmfc::EndGroupBox()}});

}  // namespace

// The calibration boxes have handlers of their own because a click there talks to the camera; the
// other controls just mark the page as modified.
BEGIN_MESSAGE_MAP(TbVolmoSkelvor2Page, CPropertyPage)
  ON_CBN_SELCHANGE(TbVolmoSkelvor2Page::IDC_CONTROL_MODE, OnChange)
  ON_CBN_SELCHANGE(TbVolmoSkelvor2Page::IDC_VIDEO_MODE, OnChange)
  ON_EN_CHANGE(TbVolmoSkelvor2Page::IDC_EXPOSURE_TIME, OnChange)
  ON_EN_CHANGE(TbVolmoSkelvor2Page::IDC_LINE_RATE, OnChange)
  ON_EN_CHANGE(TbVolmoSkelvor2Page::IDC_ANALOG_GAIN_1, OnChange)
  ON_EN_CHANGE(TbVolmoSkelvor2Page::IDC_ANALOG_GAIN_2, OnChange)
  ON_EN_CHANGE(TbVolmoSkelvor2Page::IDC_DIGITAL_GAIN_1, OnChange)
  ON_EN_CHANGE(TbVolmoSkelvor2Page::IDC_DIGITAL_GAIN_2, OnChange)
  ON_EN_CHANGE(TbVolmoSkelvor2Page::IDC_OFFSET_1, OnChange)
  ON_EN_CHANGE(TbVolmoSkelvor2Page::IDC_OFFSET_2, OnChange)
  ON_BN_CLICKED(TbVolmoSkelvor2Page::IDC_GAIN_CALIBRATION, OnGainCalibration)
  ON_BN_CLICKED(TbVolmoSkelvor2Page::IDC_OFFSET_CALIBRATION, OnOffsetCalibration)
END_MESSAGE_MAP()

TbVolmoSkelvor2Page::TbVolmoSkelvor2Page(TbVolmoSkelvor2* aCamera) : CPropertyPage(IDD), mCamera(aCamera) {}

TbVolmoSkelvor2Page::~TbVolmoSkelvor2Page() = default;

// Runs in both directions: it fills the controls from the members, or reads them back and checks
// them. Each check directly follows the exchange of its own field, so a failure points at the
// right control.
void TbVolmoSkelvor2Page::DoDataExchange(CDataExchange* aExchange) {
  CPropertyPage::DoDataExchange(aExchange);
  DDX_Control(aExchange, IDC_OFFSET_2, mOffset2Edit);
  DDX_Control(aExchange, IDC_ANALOG_GAIN_2, mAnalogGain2Edit);
  DDX_Control(aExchange, IDC_OFFSET_1, mOffset1Edit);
  DDX_Control(aExchange, IDC_OFFSET_CALIBRATION, mOffsetCalibrationBox);
  DDX_Control(aExchange, IDC_GAIN_CALIBRATION, mGainCalibrationBox);
  DDX_Control(aExchange, IDC_ANALOG_GAIN_1, mAnalogGain1Edit);
  DDX_CBIndex(aExchange, IDC_CONTROL_MODE, mControlMode);
  DDX_Text(aExchange, IDC_LINE_RATE, mLineRate);
  DDV_MinMaxULong(aExchange, mLineRate, LINE_RATE_MIN, LINE_RATE_MAX);
  DDX_Text(aExchange, IDC_DIGITAL_GAIN_1, mDigitalGain1);
  DDV_MinMaxInt(aExchange, mDigitalGain1, 0, DIGITAL_GAIN_MAX);
  DDX_Text(aExchange, IDC_DIGITAL_GAIN_2, mDigitalGain2);
  DDV_MinMaxInt(aExchange, mDigitalGain2, 0, DIGITAL_GAIN_MAX);
  DDX_Text(aExchange, IDC_OFFSET_1, mOffset1);
  DDV_MinMaxInt(aExchange, mOffset1, 0, OFFSET_MAX);
  DDX_Text(aExchange, IDC_OFFSET_2, mOffset2);
  DDV_MinMaxInt(aExchange, mOffset2, 0, OFFSET_MAX);
  DDX_CBIndex(aExchange, IDC_VIDEO_MODE, mVideoMode);
  DDX_Text(aExchange, IDC_ANALOG_GAIN_1, mAnalogGain1);
  DDV_MinMaxDouble(aExchange, mAnalogGain1, ANALOG_GAIN_MIN, ANALOG_GAIN_MAX);
  DDX_Text(aExchange, IDC_ANALOG_GAIN_2, mAnalogGain2);
  DDV_MinMaxDouble(aExchange, mAnalogGain2, ANALOG_GAIN_MIN, ANALOG_GAIN_MAX);
  DDX_Check(aExchange, IDC_GAIN_CALIBRATION, mGainCalibration);
  DDX_Check(aExchange, IDC_OFFSET_CALIBRATION, mOffsetCalibration);
  DDX_Text(aExchange, IDC_EXPOSURE_TIME, mExposureTime);
  // The exposure must fit in one line period of the line rate just read.
  if (aExchange->m_bSaveAndValidate) {
    DDX_Text(aExchange, IDC_EXPOSURE_TIME, mExposureTime);
    // At 5000 lines per second the limit is 1000000 / 5000 = 200 µs. The line rate has already
    // passed its own check by now, because a failed check leaves this method at once.
    DDV_MinMaxFloat(aExchange, mExposureTime, 0.0f, 1000000.0f / static_cast<float>(mLineRate));
  }
}

// Fetches the gains in use from the camera. The locals take the answer, so a failed query leaves
// the members as they were.
void TbVolmoSkelvor2Page::ReadGains() {
  double lGain1 = mAnalogGain1;
  double lGain2 = mAnalogGain2;
  if (mCamera->GetCameraGains(lGain1, lGain2) == TB_RESULT_OK) {
    mAnalogGain1 = lGain1;
    mAnalogGain2 = lGain2;
  }
}

// Works like ReadGains, with locals of the type the camera call fills in; the members change only
// on success.
void TbVolmoSkelvor2Page::ReadOffsets() {
  USHORT lOffset1 = static_cast<USHORT>(mOffset1);
  USHORT lOffset2 = static_cast<USHORT>(mOffset2);
  if (mCamera->GetCameraOffsets(lOffset1, lOffset2) == TB_RESULT_OK) {
    mOffset1 = lOffset1;
    mOffset2 = lOffset2;
  }
}

BOOL TbVolmoSkelvor2Page::OnInitDialog() {
  // Under automatic calibration the camera holds the real values. They must be read before the
  // base call, which copies the members into the controls.
  if (mGainCalibration != 0) ReadGains();
  if (mOffsetCalibration != 0) ReadOffsets();
  CPropertyPage::OnInitDialog();
  ApplyEnableRules();
  // From here on OnChange reacts; the notifications caused by filling the edits came earlier and
  // were ignored.
  mInitialized = true;
  return TRUE;
}

// A calibrated value cannot be typed over, so its edits are disabled while calibration is on. The
// boxes are set from the members as well, which takes back a tick whose calibration did not
// succeed.
void TbVolmoSkelvor2Page::ApplyEnableRules() {
  mAnalogGain1Edit.EnableWindow(mGainCalibration == 0 ? TRUE : FALSE);
  mAnalogGain2Edit.EnableWindow(mGainCalibration == 0 ? TRUE : FALSE);
  mGainCalibrationBox.SetCheck(mGainCalibration != 0 ? 1 : 0);
  mOffset1Edit.EnableWindow(mOffsetCalibration == 0 ? TRUE : FALSE);
  mOffset2Edit.EnableWindow(mOffsetCalibration == 0 ? TRUE : FALSE);
  mOffsetCalibrationBox.SetCheck(mOffsetCalibration != 0 ? 1 : 0);
}

void TbVolmoSkelvor2Page::OnChange() {
  if (mInitialized) SetModified(TRUE);
}

void TbVolmoSkelvor2Page::OnGainCalibration() {
  if (mGainCalibrationBox.GetCheck() == 1) {
    // Cleared before the run, so that a calibration that does not succeed counts as off and
    // ApplyEnableRules removes the tick.
    mGainCalibration = 0;
    if (RunCalibration(*this, *mCamera, true)) {
      mGainCalibration = 1;
      ReadGains();
      // FALSE means from members to controls. Exchanging just these two fields keeps unsaved input
      // elsewhere on the page, which a full UpdateData(FALSE) would overwrite.
      CDataExchange lExchange(this, FALSE);
      DDX_Text(&lExchange, IDC_ANALOG_GAIN_1, mAnalogGain1);
      DDX_Text(&lExchange, IDC_ANALOG_GAIN_2, mAnalogGain2);
    }
  } else {
    // Switches calibration off on the camera immediately, without waiting for Apply, and makes the
    // gain edits usable again.
    mCamera->SetAutomaticGainCalibration(false, 0, 0, 0);
    mGainCalibration = 0;
  }
  ApplyEnableRules();
}

// The offset counterpart of OnGainCalibration, with the same order of steps; the false passed to
// RunCalibration selects the offsets.
void TbVolmoSkelvor2Page::OnOffsetCalibration() {
  if (mOffsetCalibrationBox.GetCheck() == 1) {
    mOffsetCalibration = 0;
    if (RunCalibration(*this, *mCamera, false)) {
      mOffsetCalibration = 1;
      ReadOffsets();
      CDataExchange lExchange(this, FALSE);
      DDX_Text(&lExchange, IDC_OFFSET_1, mOffset1);
      DDX_Text(&lExchange, IDC_OFFSET_2, mOffset2);
    }
  } else {
    mCamera->SetAutomaticOffsetCalibration(false, 0, 0, 0);
    mOffsetCalibration = 0;
  }
  ApplyEnableRules();
}

// mApplied turns true only after both the validation and the camera's OnApply have succeeded.
// Either failure returns early and leaves it false.
void TbVolmoSkelvor2Page::OnOK() {
  mApplied = false;
  if (!UpdateData(TRUE)) return;
  if (mCamera->OnApply(this) != TB_RESULT_OK) return;
  mApplied = true;
  CPropertyPage::OnOK();
}

// Passes on the outcome that OnOK can report only through mApplied; FALSE tells the sheet that the
// page was not applied.
BOOL TbVolmoSkelvor2Page::OnApply() {
  OnOK();
  return mApplied ? TRUE : FALSE;
}
