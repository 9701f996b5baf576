/*
 * Lays out the SI3170 settings page and moves its values between the controls and the page's
 * members. TbSI3170::AddPropertyPage fills those members before the page is shown, and
 * TbSI3170::OnApply reads them back, so nothing here talks to the camera. The combo boxes exchange
 * list positions, not values, which makes the order of their entries part of the agreement with
 * the camera class.
 */
#include "TbSI3170Page.h"

#include "MfcDataExchange.h"
#include "MfcResources.h"

namespace {

using P = TbSI3170Page;

// Steps of 5 from 10 MHz, so 40 MHz is position 6. TbSIPage converts between position and rate,
// and a changed list must still match it.
const std::vector<std::string> CLOCK_RATES = {
    "10 MHz", "15 MHz", "20 MHz", "25 MHz", "30 MHz", "35 MHz", "40 MHz", "45 MHz",  "50 MHz",  "55 MHz", "60 MHz",
    "65 MHz", "70 MHz", "75 MHz", "80 MHz", "85 MHz", "90 MHz", "95 MHz", "100 MHz", "105 MHz", "110 MHz"};
// The position is the gain value sent to the camera, so the entries must stay in this order.
const std::vector<std::string> GAINS = {"1.0x", "2.0x", "4.0x", "8.0x"};

// Must stay below the two lists: statics in one file are constructed in order, and the template
// reads them while it is being built.
const TbResourceRegistration sTemplate(
    AfxGetStaticModuleState(),
    TbDialogTemplate{P::IDD,
                     "Silicon Imaging SI-3170",
                     CSize(312, 150),
                     {tbmfc::GroupBox("Camera Settings"),
                      tbmfc::Label("Clock Rate"),
                      tbmfc::ComboBox(P::IDC_CLOCK_RATE, CLOCK_RATES),
                      tbmfc::Label("Control Mode"),
                      tbmfc::ComboBox(P::IDC_CONTROL_MODE, {"Free-Run, Programmable", "Ex Sync, Programmable"}),
                      tbmfc::Label("Integration Time (\xC2\xB5s)"),
                      tbmfc::Edit(P::IDC_EXPOSURE, ES_AUTOHSCROLL | ES_NUMBER),
                      tbmfc::Label("Frame Rate"),
                      tbmfc::Edit(P::IDC_FRAME_RATE),
                      tbmfc::GroupBox("Gains"),
                      tbmfc::Label("Global Gain"),
                      tbmfc::ComboBox(P::IDC_GLOBAL_GAIN, GAINS),
                      tbmfc::Label("Red Gain"),
                      tbmfc::ComboBox(P::IDC_RED_GAIN, GAINS),
                      tbmfc::Label("Green Gain"),
                      tbmfc::ComboBox(P::IDC_GREEN_GAIN, GAINS),
                      tbmfc::Label("Blue Gain"),
                      tbmfc::ComboBox(P::IDC_BLUE_GAIN, GAINS),
                      tbmfc::EndGroupBox()}});

}  // namespace

BEGIN_MESSAGE_MAP(TbSI3170Page, TbSIPage)
  ON_CBN_SELCHANGE(TbSI3170Page::IDC_CONTROL_MODE, OnChange)
  ON_CBN_SELCHANGE(TbSI3170Page::IDC_CLOCK_RATE, OnChange)
  ON_CBN_SELCHANGE(TbSI3170Page::IDC_GLOBAL_GAIN, OnChange)
  ON_CBN_SELCHANGE(TbSI3170Page::IDC_RED_GAIN, OnChange)
  ON_CBN_SELCHANGE(TbSI3170Page::IDC_GREEN_GAIN, OnChange)
  ON_CBN_SELCHANGE(TbSI3170Page::IDC_BLUE_GAIN, OnChange)
  ON_EN_CHANGE(TbSI3170Page::IDC_EXPOSURE, OnChange)
  ON_EN_CHANGE(TbSI3170Page::IDC_FRAME_RATE, OnChange)
END_MESSAGE_MAP()

TbSI3170Page::TbSI3170Page(TbCameraInterface* aCamera) : TbSIPage(IDD, aCamera) {}

TbSI3170Page::~TbSI3170Page() = default;

// Each range check directly follows the exchange of its own field, as MFC needs in order to return
// the focus to the right control on bad input.
void TbSI3170Page::DoDataExchange(CDataExchange* aExchange) {
  CPropertyPage::DoDataExchange(aExchange);
  DDX_Control(aExchange, IDC_CONTROL_MODE, mControlModeCombo);
  DDX_Control(aExchange, IDC_FRAME_RATE, mFrameRateEdit);
  DDX_CBIndex(aExchange, IDC_CLOCK_RATE, mClockRateIndex);
  DDX_CBIndex(aExchange, IDC_CONTROL_MODE, mControlMode);
  DDX_CBIndex(aExchange, IDC_GLOBAL_GAIN, mGlobalGain);
  DDX_CBIndex(aExchange, IDC_RED_GAIN, mRedGain);
  DDX_CBIndex(aExchange, IDC_GREEN_GAIN, mGreenGain);
  DDX_CBIndex(aExchange, IDC_BLUE_GAIN, mBlueGain);
  DDX_Text(aExchange, IDC_FRAME_RATE, mFrameRate);
  DDV_MinMaxDouble(aExchange, mFrameRate, 0.0298, 48.0);
  DDX_Text(aExchange, IDC_EXPOSURE, mExposureTime);
  DDV_MinMaxDouble(aExchange, mExposureTime, 6.0, 16777215.0);
}

// The frame rate can be edited only in free-run, position 0. The live selection is read because
// mControlMode changes only at the next data exchange. The controls must already be attached by
// DoDataExchange.
void TbSI3170Page::ApplyEnableRules() { mFrameRateEdit.EnableWindow(mControlModeCombo.GetCurSel() == 0 ? TRUE : FALSE); }
