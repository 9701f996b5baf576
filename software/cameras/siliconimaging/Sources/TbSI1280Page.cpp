/*
 * Lays out the SI1280 settings page and moves its values between the controls and the page's
 * members. The dialog template is registered during static initialization under the page's IDD,
 * which the constructor hands to the base page. DoDataExchange attaches the controls as well as
 * copying values, so InitControls and ApplyEnableRules depend on a first exchange having run.
 * Edits, list selections and the check box report to OnChange. Nothing here writes to the camera:
 * its code fills the members beforehand and reads them back on apply.
 */
#include "TbSI1280Page.h"

#include "MfcDataExchange.h"
#include "MfcResources.h"

namespace {

using P = TbSI1280Page;

// The position in this list is what the page stores, in steps of 5 MHz from 10, so index 6 is 40
// MHz. The order must agree with the index conversions in TbSIPage.
const std::vector<std::string> CLOCK_RATES = {
    "10 MHz", "15 MHz", "20 MHz", "25 MHz", "30 MHz", "35 MHz", "40 MHz", "45 MHz",  "50 MHz",  "55 MHz", "60 MHz",
    "65 MHz", "70 MHz", "75 MHz", "80 MHz", "85 MHz", "90 MHz", "95 MHz", "100 MHz", "105 MHz", "110 MHz"};

// The order of the entries in each list carries meaning, since the page exchanges positions and
// not texts. Control mode 1 is the external sync entry, and knee point and time base positions are
// one below the camera's values.
const TbResourceRegistration sTemplate(
    AfxGetStaticModuleState(),
    TbDialogTemplate{
        P::IDD,
        "Silicon Imaging SI-1280",
        CSize(312, 183),
        {tbmfc::GroupBox("Camera Settings"),
         tbmfc::Label("Clock Rate"),
         tbmfc::ComboBox(P::IDC_CLOCK_RATE, CLOCK_RATES),
         tbmfc::Label("Control Mode"),
         tbmfc::ComboBox(P::IDC_CONTROL_MODE, {"Free-Run, Programmable", "Ex Sync, Programmable"}),
         tbmfc::Label("Integration Time (\xC2\xB5s)"),
         tbmfc::Edit(P::IDC_EXPOSURE, ES_AUTOHSCROLL | ES_NUMBER),
         tbmfc::Label("Frame Rate"),
         tbmfc::Edit(P::IDC_FRAME_RATE),
         tbmfc::CheckBox(P::IDC_DUAL_SLOPE, "Dual Slope Rolling-Shutter"),
         tbmfc::ComboBox(P::IDC_KNEE_POINT,
                         {"Dual Slope Knee Point 1", "Dual Slope Knee Point 2", "Dual Slope Knee Point 3"}),
         tbmfc::Label("Tigger Shutter Exposure Timebase"),
         tbmfc::ComboBox(P::IDC_TIME_BASE, {"Timebase 1", "Timebase 2", "Timebase 3", "Timebase 4"}),
         tbmfc::GroupBox("Gains"),
         tbmfc::Label("Gain"),
         tbmfc::ComboBox(P::IDC_GAIN, {"1.00x", "1.41x", "1.62x", "1.88x", "2.17x", "2.52x", "2.92x", "3.38x", "3.90x",
                                       "4.50x", "5.17x", "5.93x", "6.76x", "7.86x", "8.64x", "9.61x", "10.69x"}),
         tbmfc::Label("Black Level"),
         tbmfc::Edit(P::IDC_BLACK_LEVEL, ES_AUTOHSCROLL | ES_NUMBER),
         tbmfc::Spin(P::IDC_BLACK_LEVEL_SPIN),
         tbmfc::Edit(P::IDC_BLACK_LEVEL_FINE, ES_AUTOHSCROLL | ES_NUMBER),
         tbmfc::Spin(P::IDC_BLACK_LEVEL_FINE_SPIN),
         tbmfc::EndGroupBox()}});

// Matches the camera's limit for both black levels, so a value the page accepts also passes the
// setter.
constexpr int MAX_BLACK_LEVEL = 127;

}  // namespace

BEGIN_MESSAGE_MAP(TbSI1280Page, TbSIPage)
  ON_EN_CHANGE(TbSI1280Page::IDC_BLACK_LEVEL, OnChange)
  ON_EN_CHANGE(TbSI1280Page::IDC_BLACK_LEVEL_FINE, OnChange)
  ON_EN_CHANGE(TbSI1280Page::IDC_EXPOSURE, OnChange)
  ON_EN_CHANGE(TbSI1280Page::IDC_FRAME_RATE, OnChange)
  ON_CBN_SELCHANGE(TbSI1280Page::IDC_CLOCK_RATE, OnChange)
  ON_CBN_SELCHANGE(TbSI1280Page::IDC_CONTROL_MODE, OnChange)
  ON_CBN_SELCHANGE(TbSI1280Page::IDC_KNEE_POINT, OnChange)
  ON_CBN_SELCHANGE(TbSI1280Page::IDC_GAIN, OnChange)
  ON_CBN_SELCHANGE(TbSI1280Page::IDC_TIME_BASE, OnChange)
  ON_BN_CLICKED(TbSI1280Page::IDC_DUAL_SLOPE, OnChange)
END_MESSAGE_MAP()

TbSI1280Page::TbSI1280Page(TbCameraInterface* aCamera) : TbSIPage(IDD, aCamera) {}

TbSI1280Page::~TbSI1280Page() = default;

// The same function serves both directions, as the exchange object decides whether values go to
// the controls or come from them. Each range check directly follows the transfer of its own field,
// because MFC returns the focus to the control exchanged last when a check fails.
void TbSI1280Page::DoDataExchange(CDataExchange* aExchange) {
  CPropertyPage::DoDataExchange(aExchange);
  DDX_Control(aExchange, IDC_BLACK_LEVEL_FINE_SPIN, mBlackLevelFineSpin);
  DDX_Control(aExchange, IDC_FRAME_RATE, mFrameRateEdit);
  DDX_Control(aExchange, IDC_TIME_BASE, mTimeBaseCombo);
  DDX_Control(aExchange, IDC_KNEE_POINT, mKneePointCombo);
  DDX_Control(aExchange, IDC_DUAL_SLOPE, mDualSlopeCheck);
  DDX_Control(aExchange, IDC_CONTROL_MODE, mControlModeCombo);
  DDX_Control(aExchange, IDC_BLACK_LEVEL_SPIN, mBlackLevelSpin);
  DDX_Text(aExchange, IDC_BLACK_LEVEL, mBlackLevel);
  DDV_MinMaxUInt(aExchange, mBlackLevel, 0, MAX_BLACK_LEVEL);
  DDX_CBIndex(aExchange, IDC_CLOCK_RATE, mClockRateIndex);
  DDX_CBIndex(aExchange, IDC_CONTROL_MODE, mControlMode);
  DDX_Check(aExchange, IDC_DUAL_SLOPE, mDualSlope);
  DDX_CBIndex(aExchange, IDC_KNEE_POINT, mKneePointIndex);
  DDX_CBIndex(aExchange, IDC_GAIN, mGainIndex);
  DDX_Text(aExchange, IDC_EXPOSURE, mExposureTime);
  DDX_CBIndex(aExchange, IDC_TIME_BASE, mTimeBaseIndex);
  DDX_Text(aExchange, IDC_FRAME_RATE, mFrameRate);
  // The same range as the frame rate limits in the camera.
  DDV_MinMaxDouble(aExchange, mFrameRate, 1.0, 5000.0);
  DDX_Text(aExchange, IDC_BLACK_LEVEL_FINE, mBlackLevelFine);
  DDV_MinMaxUInt(aExchange, mBlackLevelFine, 0, MAX_BLACK_LEVEL);
}

// The spin controls must already be attached by DoDataExchange, as SetRange32 sends a message to
// their windows.
void TbSI1280Page::InitControls() {
  mBlackLevelSpin.SetRange32(0, MAX_BLACK_LEVEL);
  mBlackLevelFineSpin.SetRange32(0, MAX_BLACK_LEVEL);
}

// Reads the controls rather than the members, which lag behind until the next exchange. In free
// run with dual slope checked, the knee point is enabled and the time base disabled; in triggered
// mode the reverse holds, and the check box keeps its state while greyed out.
void TbSI1280Page::ApplyEnableRules() {
  const bool lTriggered = mControlModeCombo.GetCurSel() == 1;
  const bool lDual = mDualSlopeCheck.GetCheck() == 1;
  mDualSlopeCheck.EnableWindow(!lTriggered ? TRUE : FALSE);
  mKneePointCombo.EnableWindow(!lTriggered && lDual ? TRUE : FALSE);
  mTimeBaseCombo.EnableWindow(lTriggered ? TRUE : FALSE);
  mFrameRateEdit.EnableWindow(!lTriggered ? TRUE : FALSE);
}
