/*
 * Builds the settings page of the Teli CS 6910CL: exposure, automatic exposure, white balance,
 * gain, aperture and gamma. The registered template creates the controls, DoDataExchange ties them
 * to the fields, and Enable derives from four of them which others can be used. Edits only mark
 * the page as modified through OnChange, but the one-push button goes straight to the camera.
 * OnInitDialog has to complete before changes count.
 */
#include "TbTeli6910CLPage.h"

#include "MfcControls.h"
#include "MfcDataExchange.h"
#include "MfcResources.h"
#include "TbTeliCS6910CL.h"

namespace {

using P = TbTeli6910CLPage;

// Restricts typing to digits. The frame rate edit goes without this style, since a rate may need a
// decimal point.
constexpr DWORD NUMBER = ES_AUTOHSCROLL | ES_NUMBER;

// Combo box entries are exchanged by index, so inserting or reordering strings changes the meaning
// of the stored values. The temperature list, for example, has to keep the order of the camera's
// WBTemperature values, with Manual at WB_TEMPERATURE_MANUAL.
const TbResourceRegistration sTemplate(
    AfxGetStaticModuleState(),
    TbDialogTemplate{P::IDD,
                     "Teli CS 6910CL",
                     CSize(312, 236),
                     {tbmfc::GroupBox("Exposure Settings"),
                      tbmfc::Label("Control Mode"),
                      tbmfc::ComboBox(P::IDC_CONTROL_MODE, {"Free-Run, Programmable", "Ex Sync, Level-Controlled",
                                                            "Ex Sync, Programmable"}),
                      tbmfc::Label("Exposure Time (\xC2\xB5s)"),
                      tbmfc::Edit(P::IDC_EXPOSURE, NUMBER),
                      tbmfc::Label("Frame Rate"),
                      tbmfc::Edit(P::IDC_FRAME_RATE),
                      tbmfc::EndGroupBox(),
                      tbmfc::GroupBox("Automatic Exposure"),
                      tbmfc::CheckBox(P::IDC_AE_ENABLED, "Enabled"),
                      tbmfc::ComboBox(P::IDC_AE_AREA, {"Center", "Spot"}),
                      tbmfc::CheckBox(P::IDC_AE_LOCK, "Lock"),
                      tbmfc::EndGroupBox(),
                      tbmfc::GroupBox("White Balance"),
                      tbmfc::Label("Mode"),
                      tbmfc::ComboBox(P::IDC_WB_MODE, {"Manual", "Automatic", "One-Push"}),
                      tbmfc::PushButton(P::IDC_ONE_PUSH, "One-push Execute"),
                      tbmfc::Label("Temperature"),
                      tbmfc::ComboBox(P::IDC_WB_TEMPERATURE,
                                      {"3000K", "3700K", "4000K", "4500K", "5500K", "6500K", "Manual"}),
                      tbmfc::Label("Manual Red Gain"),
                      tbmfc::Edit(P::IDC_RED_GAIN, NUMBER),
                      tbmfc::Spin(P::IDC_RED_GAIN_SPIN),
                      tbmfc::Label("Manual Blue Gain"),
                      tbmfc::Edit(P::IDC_BLUE_GAIN, NUMBER),
                      tbmfc::Spin(P::IDC_BLUE_GAIN_SPIN),
                      tbmfc::EndGroupBox(),
                      tbmfc::GroupBox("Miscellaneous"),
                      tbmfc::Label("Gain"),
                      tbmfc::Edit(P::IDC_GAIN, NUMBER),
                      tbmfc::Spin(P::IDC_GAIN_SPIN),
                      tbmfc::Label("Aperture"),
                      tbmfc::ComboBox(P::IDC_APERTURE, {"Off", "Soft", "Normal", "Hard", "4", "5", "6", "7"}),
                      tbmfc::Label("Gamma Correction"),
                      tbmfc::ComboBox(P::IDC_GAMMA, {"0.45", "1.00", "User Preset 0", "User Preset 1",
                                                     "Sample 1 (S-Curved)", "Sample 2 (0.6)", "Sample 3 (1)",
                                                     "Sample 4 (1.9)"}),
                      tbmfc::EndGroupBox()}});

}  // namespace

// A new control needs an entry here as well as a line in DoDataExchange; without the entry,
// editing it would neither refresh the enabled states nor mark the page as modified.
BEGIN_MESSAGE_MAP(TbTeli6910CLPage, CPropertyPage)
  ON_CBN_SELCHANGE(TbTeli6910CLPage::IDC_CONTROL_MODE, OnChange)
  ON_EN_CHANGE(TbTeli6910CLPage::IDC_EXPOSURE, OnChange)
  ON_EN_CHANGE(TbTeli6910CLPage::IDC_FRAME_RATE, OnChange)
  ON_BN_CLICKED(TbTeli6910CLPage::IDC_AE_ENABLED, OnChange)
  ON_BN_CLICKED(TbTeli6910CLPage::IDC_AE_LOCK, OnChange)
  ON_CBN_SELCHANGE(TbTeli6910CLPage::IDC_AE_AREA, OnChange)
  ON_CBN_SELCHANGE(TbTeli6910CLPage::IDC_WB_MODE, OnChange)
  ON_CBN_SELCHANGE(TbTeli6910CLPage::IDC_WB_TEMPERATURE, OnChange)
  ON_EN_CHANGE(TbTeli6910CLPage::IDC_RED_GAIN, OnChange)
  ON_EN_CHANGE(TbTeli6910CLPage::IDC_BLUE_GAIN, OnChange)
  ON_EN_CHANGE(TbTeli6910CLPage::IDC_GAIN, OnChange)
  ON_CBN_SELCHANGE(TbTeli6910CLPage::IDC_APERTURE, OnChange)
  ON_CBN_SELCHANGE(TbTeli6910CLPage::IDC_GAMMA, OnChange)
  ON_BN_CLICKED(TbTeli6910CLPage::IDC_ONE_PUSH, OnOnePush)
END_MESSAGE_MAP()

TbTeli6910CLPage::TbTeli6910CLPage(TbCameraInterface* aCamera) : TbTeliPage(IDD, aCamera) {}

// Runs in both directions: it fills the controls when the page opens and reads them back when the
// page is saved. On the way back a failed range check throws, so the fields below that line keep
// their old values.
void TbTeli6910CLPage::DoDataExchange(CDataExchange* aExchange) {
  CPropertyPage::DoDataExchange(aExchange);
  DDX_Control(aExchange, IDC_CONTROL_MODE, mControlModeList);
  DDX_Control(aExchange, IDC_WB_MODE, mWBModeList);
  DDX_Control(aExchange, IDC_WB_TEMPERATURE, mTemperatureList);
  // Attached as a control besides the DDX_Check below, because Enable needs the state of the box
  // at the moment of the click, before any exchange has updated mAutomaticExposure.
  DDX_Control(aExchange, IDC_AE_ENABLED, mAutomaticBox);
  DDX_Control(aExchange, IDC_GAIN_SPIN, mGainSpin);
  DDX_Control(aExchange, IDC_RED_GAIN_SPIN, mRedGainSpin);
  DDX_Control(aExchange, IDC_BLUE_GAIN_SPIN, mBlueGainSpin);
  DDX_Check(aExchange, IDC_AE_ENABLED, mAutomaticExposure);
  DDX_CBIndex(aExchange, IDC_CONTROL_MODE, mControlMode);
  DDX_Text(aExchange, IDC_EXPOSURE, mExposure);
  DDV_MinMaxUInt(aExchange, mExposure, EXPOSURE_MIN, EXPOSURE_MAX);
  DDX_Text(aExchange, IDC_FRAME_RATE, mFrameRate);
  DDX_CBIndex(aExchange, IDC_AE_AREA, mAutomaticExposureArea);
  DDX_Check(aExchange, IDC_AE_LOCK, mAutomaticExposureLock);
  DDX_CBIndex(aExchange, IDC_APERTURE, mAperture);
  DDX_Text(aExchange, IDC_GAIN, mGain);
  DDV_MinMaxUInt(aExchange, mGain, 0, GAIN_MAX);
  DDX_CBIndex(aExchange, IDC_GAMMA, mGamma);
  DDX_Text(aExchange, IDC_BLUE_GAIN, mBlueGain);
  // Must stay right behind the exchange of the blue gain edit, so that a value out of range
  // returns the focus to that edit.
  DDV_MinMaxUInt(aExchange, mBlueGain, 0, COLOUR_GAIN_MAX);
  DDX_CBIndex(aExchange, IDC_WB_MODE, mWBMode);
  DDX_Text(aExchange, IDC_RED_GAIN, mRedGain);
  DDV_MinMaxUInt(aExchange, mRedGain, 0, COLOUR_GAIN_MAX);
  DDX_CBIndex(aExchange, IDC_WB_TEMPERATURE, mWBTemperature);
}

BOOL TbTeli6910CLPage::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  // Has to follow the base call, whose first data exchange attaches the lists and the check box
  // that Enable queries.
  Enable();
  mGainSpin.SetRange32(0, static_cast<int>(GAIN_MAX));
  mRedGainSpin.SetRange32(0, static_cast<int>(COLOUR_GAIN_MAX));
  mBlueGainSpin.SetRange32(0, static_cast<int>(COLOUR_GAIN_MAX));
  // Set last, so that notifications sent while the dialog is being set up do not mark an untouched
  // page as modified.
  mInitialized = true;
  return TRUE;
}

// Level-controlled sync leaves the exposure to the trigger, and only free run has a frame rate;
// the white-balance controls follow its mode, the manual gains the manual temperature.
void TbTeli6910CLPage::Enable() {
  const int lMode = mControlModeList.GetCurSel();
  const int lWBMode = mWBModeList.GetCurSel();
  const bool lAutomatic = mAutomaticBox.GetCheck() == 1;
  // Both conditions count, since the temperature list keeps its selection while disabled. With the
  // mode on Manual (0) and the temperature on Manual the two gain edits open; switching the mode
  // to Automatic (1) closes them although the temperature still says Manual.
  const bool lManualGains = mTemperatureList.GetCurSel() == TbTeliCS6910CL::WB_TEMPERATURE_MANUAL && lWBMode == 0;
  // The modes are the list's indices: 0 free run, 1 level-controlled, 2 programmable sync. Mode 2
  // therefore keeps the exposure but loses the frame rate.
  EnableControl(IDC_EXPOSURE, lMode != 1);
  EnableControl(IDC_FRAME_RATE, lMode == 0);
  EnableControl(IDC_AE_AREA, lAutomatic);
  EnableControl(IDC_AE_LOCK, lAutomatic);
  EnableControl(IDC_ONE_PUSH, lWBMode == 2);
  EnableControl(IDC_WB_TEMPERATURE, lWBMode == 0);
  EnableControl(IDC_RED_GAIN, lManualGains);
  EnableControl(IDC_BLUE_GAIN, lManualGains);
}

void TbTeli6910CLPage::OnChange() {
  // The guard also protects Enable, which must not query the lists before they are attached.
  if (!mInitialized) return;
  Enable();
  SetModified(TRUE);
}

// Acts on the camera at once, without waiting for Apply and without sending pending edits first,
// so the calibration runs with the settings the camera already has. The cast yields null for a
// camera of another type, and the click then does nothing.
void TbTeli6910CLPage::OnOnePush() {
  if (auto* lCamera = dynamic_cast<TbTeliCS6910CL*>(mCamera)) lCamera->DoOnePushWhiteBalance();
}
