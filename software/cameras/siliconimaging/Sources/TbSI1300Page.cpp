/*
 * Shows and edits the camera settings on a property page whose dialog template is built in code
 * and registered when the module loads. TbSI1300 fills the public fields before the page is shown
 * and reads them back on apply; DoDataExchange moves them between fields and controls. Gains are
 * edited as camera codes, and RefreshLabels shows beside each one the amplification that
 * GainFactorOf derives from it. The spin ranges can be set only after the first data exchange has
 * attached the spin controls.
 */
#include "TbSI1300Page.h"

#include <cstdio>
#include <cstdlib>

#include "MfcDataExchange.h"
#include "MfcResources.h"

namespace {

using P = TbSI1300Page;

// What the page exchanges is the position in this list, so the order must agree with the
// conversions in TbSIPage. The steps are 5 MHz from 10 MHz up: position 6 is 40 MHz.
const std::vector<std::string> CLOCK_RATES = {
    "10 MHz", "15 MHz", "20 MHz", "25 MHz", "30 MHz", "35 MHz", "40 MHz", "45 MHz",  "50 MHz",  "55 MHz", "60 MHz",
    "65 MHz", "70 MHz", "75 MHz", "80 MHz", "85 MHz", "90 MHz", "95 MHz", "100 MHz", "105 MHz", "110 MHz"};

// The template is stored under this module's state and the page's dialog ID, so it must exist
// before a page is opened. The control mode entries are in the order TbSI1300 expects: position 0
// is free-run, 1 is external sync. The frame rate box is disabled because the rate is computed.
const TbResourceRegistration sTemplate(
    AfxGetStaticModuleState(),
    TbDialogTemplate{P::IDD,
                     "Silicon Imaging SI-1300",
                     CSize(312, 181),
                     {tbmfc::GroupBox("Camera Settings"),
                      tbmfc::Label("Clock Rate"),
                      tbmfc::ComboBox(P::IDC_CLOCK_RATE, CLOCK_RATES),
                      tbmfc::Label("Control Mode"),
                      tbmfc::ComboBox(P::IDC_CONTROL_MODE, {"Free-Run, Programmable", "Ex Sync, Programmable"}),
                      tbmfc::Label("Integration Time (\xC2\xB5s)"),
                      tbmfc::Edit(P::IDC_EXPOSURE, ES_AUTOHSCROLL | ES_NUMBER),
                      tbmfc::Label("Frame Rate"),
                      tbmfc::With(tbmfc::Edit(P::IDC_FRAME_RATE), WS_DISABLED),
                      tbmfc::GroupBox("Gains"),
                      tbmfc::Label("Red Gain"),
                      tbmfc::Edit(P::IDC_RED_GAIN, ES_AUTOHSCROLL | ES_NUMBER),
                      tbmfc::Spin(P::IDC_RED_SPIN),
                      tbmfc::SameRow(tbmfc::Label("", P::IDC_RED_LABEL)),
                      tbmfc::Label("Green Gain 1"),
                      tbmfc::Edit(P::IDC_GREEN1_GAIN, ES_AUTOHSCROLL | ES_NUMBER),
                      tbmfc::Spin(P::IDC_GREEN1_SPIN),
                      tbmfc::SameRow(tbmfc::Label("", P::IDC_GREEN1_LABEL)),
                      tbmfc::Label("Green Gain 2"),
                      tbmfc::Edit(P::IDC_GREEN2_GAIN, ES_AUTOHSCROLL | ES_NUMBER),
                      tbmfc::Spin(P::IDC_GREEN2_SPIN),
                      tbmfc::SameRow(tbmfc::Label("", P::IDC_GREEN2_LABEL)),
                      tbmfc::Label("Blue Gain"),
                      tbmfc::Edit(P::IDC_BLUE_GAIN, ES_AUTOHSCROLL | ES_NUMBER),
                      tbmfc::Spin(P::IDC_BLUE_SPIN),
                      tbmfc::SameRow(tbmfc::Label("", P::IDC_BLUE_LABEL)),
                      tbmfc::EndGroupBox()}});

// The same code range as the gain limits in TbSI1300::LimitsOf; both the spin buttons and the
// input checks use it.
constexpr int MIN_GAIN = 8;
constexpr int MAX_GAIN = 103;

}  // namespace

// Both combo boxes and all the edit boxes share one change handler. The spin buttons have no entry
// of their own.
BEGIN_MESSAGE_MAP(TbSI1300Page, TbSIPage)
  ON_CBN_SELCHANGE(TbSI1300Page::IDC_CONTROL_MODE, OnChange)
  ON_CBN_SELCHANGE(TbSI1300Page::IDC_CLOCK_RATE, OnChange)
  ON_EN_CHANGE(TbSI1300Page::IDC_EXPOSURE, OnChange)
  ON_EN_CHANGE(TbSI1300Page::IDC_FRAME_RATE, OnChange)
  ON_EN_CHANGE(TbSI1300Page::IDC_RED_GAIN, OnChange)
  ON_EN_CHANGE(TbSI1300Page::IDC_GREEN1_GAIN, OnChange)
  ON_EN_CHANGE(TbSI1300Page::IDC_GREEN2_GAIN, OnChange)
  ON_EN_CHANGE(TbSI1300Page::IDC_BLUE_GAIN, OnChange)
END_MESSAGE_MAP()

TbSI1300Page::TbSI1300Page(TbCameraInterface* aCamera) : TbSIPage(IDD, aCamera) {}

TbSI1300Page::~TbSI1300Page() = default;

// Turns a gain code into its factor, piece by piece. Codes 8 to 32 rise from 1.0 to 4.0 in steps
// of 0.125, so 20 gives 2.5; 33 to 80 stay at 4.0; 81 to 96 run from 4.25 to 8.0 in quarters; 97
// to 103 from 9.0 to 15.0 in whole steps. Codes outside 8 to 103 give 1.0.
float TbSI1300Page::GainFactorOf(long aCode) {
  if (aCode < 8 || aCode > 103) return 1.0f;
  if (aCode <= 32) return 1.0f + static_cast<float>(aCode - 8) * 0.125f;
  if (aCode <= 80) return 4.0f;
  if (aCode <= 96) return 4.25f + static_cast<float>(aCode - 81) * 0.25f;
  return 9.0f + static_cast<float>(aCode - 97);
}

// Runs in both directions, to and from the controls. Each range check must directly follow the
// exchange of its own field, because MFC puts the focus on the control exchanged last when a check
// fails, and then abandons the rest of the exchange.
void TbSI1300Page::DoDataExchange(CDataExchange* aExchange) {
  CPropertyPage::DoDataExchange(aExchange);
  DDX_Control(aExchange, IDC_RED_SPIN, mRedSpin);
  DDX_Control(aExchange, IDC_GREEN1_SPIN, mGreen1Spin);
  DDX_Control(aExchange, IDC_GREEN2_SPIN, mGreen2Spin);
  DDX_Control(aExchange, IDC_BLUE_SPIN, mBlueSpin);
  DDX_Control(aExchange, IDC_CONTROL_MODE, mControlModeCombo);
  DDX_CBIndex(aExchange, IDC_CLOCK_RATE, mClockRateIndex);
  DDX_CBIndex(aExchange, IDC_CONTROL_MODE, mControlMode);
  DDX_Text(aExchange, IDC_FRAME_RATE, mFrameRate);
  DDX_Text(aExchange, IDC_EXPOSURE, mExposure);
  DDV_MinMaxDouble(aExchange, mExposure, 6.0, 16777215.0);
  DDX_Text(aExchange, IDC_GREEN1_GAIN, mGreen1Gain);
  DDV_MinMaxInt(aExchange, mGreen1Gain, MIN_GAIN, MAX_GAIN);
  DDX_Text(aExchange, IDC_GREEN2_GAIN, mGreen2Gain);
  DDV_MinMaxInt(aExchange, mGreen2Gain, MIN_GAIN, MAX_GAIN);
  DDX_Text(aExchange, IDC_RED_GAIN, mRedGain);
  DDV_MinMaxInt(aExchange, mRedGain, MIN_GAIN, MAX_GAIN);
  DDX_Text(aExchange, IDC_BLUE_GAIN, mBlueGain);
  DDV_MinMaxInt(aExchange, mBlueGain, MIN_GAIN, MAX_GAIN);
}

// Needs the spin members attached to their windows, which DoDataExchange does. Without an explicit
// range a Windows up-down control runs from 0 to 100 with its direction reversed.
void TbSI1300Page::InitControls() {
  for (CSpinButtonCtrl* lSpin : {&mRedSpin, &mGreen1Spin, &mGreen2Spin, &mBlueSpin}) lSpin->SetRange32(MIN_GAIN, MAX_GAIN);
}

// Reads the text of the edit boxes, not the fields, so the labels follow the typing before an
// exchange has taken place. Empty or non-numeric text converts to 0, which is outside the code
// range and shows 1.000; code 20 shows 2.500.
void TbSI1300Page::RefreshLabels() {
  const std::pair<int, int> lLabels[] = {{IDC_RED_GAIN, IDC_RED_LABEL},
                                         {IDC_GREEN1_GAIN, IDC_GREEN1_LABEL},
                                         {IDC_GREEN2_GAIN, IDC_GREEN2_LABEL},
                                         {IDC_BLUE_GAIN, IDC_BLUE_LABEL}};
  for (const auto& [lEdit, lLabel] : lLabels) {
    CString lText;
    GetDlgItemText(lEdit, lText);
    char lValue[40];
    std::snprintf(lValue, sizeof lValue, "Gain value = %.3f",
                  static_cast<double>(GainFactorOf(std::atol(static_cast<const char*>(lText)))));
    SetDlgItemText(lLabel, lValue);
  }
}
