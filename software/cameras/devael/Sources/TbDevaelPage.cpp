/*
 * Shows the MV10's settings in a property page and hands the edited values back to the camera
 * object. The camera fills the page's public members before the sheet shows it, and DoDataExchange
 * moves them to the controls and back. OnApply runs OnOK, which stores the controls in the members
 * and then calls the camera's OnApply, which reads them from the page. As OnOK returns nothing,
 * mApplied carries its outcome to OnApply. The gain takes a shorter way, from the slider straight
 * to the camera object.
 */
#include "TbDevaelPage.h"

#include <cstdio>

#include "MfcDataExchange.h"
#include "MfcResources.h"
#include "TbDevaelMV10.h"
#include "TbResultCodes.h"

namespace {

using P = TbDevaelPage;

// ES_NUMBER accepts typed digits only, so no sign can be keyed in for these unsigned values.
constexpr DWORD NUMBER = ES_AUTOHSCROLL | ES_NUMBER;

// Registered during static initialisation under the dialog number that the constructor passes to
// CPropertyPage. The row order of the combo boxes matters, because the camera works with the row
// numbers: pattern row 2 is pattern 2, and control mode row 1 is synchronization mode 2.
// Reordering the rows would change what is set.
const TbResourceRegistration sTemplate(
    AfxGetStaticModuleState(),
    TbDialogTemplate{
        P::IDD,
        "Devael MV10",
        CSize(312, 190),
        {tbmfc::GroupBox("Synchronization"),
         tbmfc::Label("Control mode"),
         tbmfc::ComboBox(P::IDC_CONTROL_MODE,
                         {"Free-Run, Programmable", "Ex Sync, Level-Controlled", "Ex Sync, Edge-Controlled"}),
         tbmfc::CheckBox(P::IDC_FAST_TRIGGER, "Fast Trigger"),
         tbmfc::Label("Trigger Exposure Time"),
         tbmfc::Edit(P::IDC_TRIGGER_TIME, NUMBER),
         tbmfc::CheckBox(P::IDC_LONG_TERM, "Long-term"),
         tbmfc::CheckBox(P::IDC_DOUBLE_SHUTTER, "Double Shutter"),
         tbmfc::Label("Trigger input"),
         tbmfc::ComboBox(P::IDC_TRIGGER_INPUT, {"External", "CC1"}),
         tbmfc::Label("Level/Edge"),
         tbmfc::ComboBox(P::IDC_TRIGGER_EDGE, {"Low/Falling", "High/Rising"}),
         tbmfc::EndGroupBox(),
         tbmfc::GroupBox("Shutter and Light"),
         tbmfc::CheckBox(P::IDC_SHUTTER_ON, "Shutter ON"),
         tbmfc::Edit(P::IDC_SHUTTER_TIME, NUMBER),
         tbmfc::CheckBox(P::IDC_LIGHT_ON, "Light ON"),
         tbmfc::Edit(P::IDC_LIGHT_TIME, NUMBER),
         tbmfc::EndGroupBox(),
         tbmfc::GroupBox("PGA"),
         tbmfc::Label("Programmable Gain Amplifier"),
         tbmfc::Label("0x0000"),
         tbmfc::Slider(P::IDC_GAIN),
         tbmfc::Label("0x03FF"),
         tbmfc::Edit(P::IDC_GAIN_TEXT, ES_READONLY | ES_AUTOHSCROLL),
         tbmfc::EndGroupBox(),
         tbmfc::GroupBox("Image Generator"),
         tbmfc::Label("Pattern"),
         tbmfc::ComboBox(P::IDC_PATTERN, {"None (Normal Operation)", "Binning 2x2", "Region of Interest (ROI)",
                                          "Test Pattern"}),
         // The note wraps as the dialog's static text does.
         tbmfc::Label("Attention: With Region of Interest (ROI), the X offset will be\r\nautomatically set to 1, "
                      "the Line Valid Edge Sensitive will be checked\r\nand the image size will be automatically "
                      "adjusted."),
         tbmfc::EndGroupBox()}});

}  // namespace

// The slider reports through its release notification, so dragging it does not set a gain for
// every position passed. The other inputs just mark the page modified and keep their values until
// it is applied.
BEGIN_MESSAGE_MAP(TbDevaelPage, CPropertyPage)
  ON_NOTIFY(NM_RELEASEDCAPTURE, TbDevaelPage::IDC_GAIN, OnGainReleased)
  ON_CBN_SELCHANGE(TbDevaelPage::IDC_CONTROL_MODE, OnChange)
  ON_CBN_SELCHANGE(TbDevaelPage::IDC_TRIGGER_EDGE, OnChange)
  ON_CBN_SELCHANGE(TbDevaelPage::IDC_TRIGGER_INPUT, OnChange)
  ON_CBN_SELCHANGE(TbDevaelPage::IDC_PATTERN, OnChange)
  ON_BN_CLICKED(TbDevaelPage::IDC_SHUTTER_ON, OnChange)
  ON_BN_CLICKED(TbDevaelPage::IDC_LIGHT_ON, OnChange)
  ON_BN_CLICKED(TbDevaelPage::IDC_FAST_TRIGGER, OnChange)
  ON_BN_CLICKED(TbDevaelPage::IDC_DOUBLE_SHUTTER, OnChange)
  ON_BN_CLICKED(TbDevaelPage::IDC_LONG_TERM, OnChange)
  ON_EN_CHANGE(TbDevaelPage::IDC_SHUTTER_TIME, OnChange)
  ON_EN_CHANGE(TbDevaelPage::IDC_LIGHT_TIME, OnChange)
  ON_EN_CHANGE(TbDevaelPage::IDC_TRIGGER_TIME, OnChange)
END_MESSAGE_MAP()

TbDevaelPage::TbDevaelPage(TbDevaelMV10* aCamera) : CPropertyPage(IDD), mCamera(aCamera) {}

// mCamera is borrowed, so nothing is released for it here.
TbDevaelPage::~TbDevaelPage() = default;

// Runs in both directions, filling the controls when the dialog opens and the members on
// UpdateData(TRUE). The two DDX_Control lines attach the slider and the gain text to their
// windows, which OnInitDialog relies on.
void TbDevaelPage::DoDataExchange(CDataExchange* aExchange) {
  CPropertyPage::DoDataExchange(aExchange);
  DDX_Control(aExchange, IDC_GAIN, mGainSlider);
  DDX_Control(aExchange, IDC_GAIN_TEXT, mGainText);
  DDX_Check(aExchange, IDC_LIGHT_ON, mLightOn);
  DDX_Text(aExchange, IDC_LIGHT_TIME, mLightTime);
  // A range check has to follow the exchange of its own field, since MFC returns the focus to the
  // field exchanged last. 65536 fails here and makes UpdateData return FALSE.
  DDV_MinMaxUInt(aExchange, mLightTime, 0, TIME_MAX);
  DDX_Slider(aExchange, IDC_GAIN, mGain);
  DDX_Check(aExchange, IDC_SHUTTER_ON, mShutterOn);
  DDX_Text(aExchange, IDC_SHUTTER_TIME, mShutterTime);
  DDV_MinMaxUInt(aExchange, mShutterTime, 0, TIME_MAX);
  DDX_CBIndex(aExchange, IDC_TRIGGER_INPUT, mTriggerInput);
  // Has no range check because the trigger time is a 32-bit setting, unlike the two 16-bit times.
  DDX_Text(aExchange, IDC_TRIGGER_TIME, mTriggerTime);
  DDX_CBIndex(aExchange, IDC_TRIGGER_EDGE, mTriggerEdge);
  DDX_Check(aExchange, IDC_DOUBLE_SHUTTER, mDoubleShutter);
  DDX_Check(aExchange, IDC_FAST_TRIGGER, mFastTrigger);
  DDX_CBIndex(aExchange, IDC_CONTROL_MODE, mControlMode);
  DDX_Check(aExchange, IDC_LONG_TERM, mLongTerm);
  DDX_CBIndex(aExchange, IDC_PATTERN, mPattern);
}

// The page is marked modified from the start: the slider's position, read from the camera's
// gain, is stored back at once.
BOOL TbDevaelPage::OnInitDialog() {
  // Must come first: the base class runs the first data exchange, and the slider has no window
  // before that.
  CPropertyPage::OnInitDialog();
  // A trackbar starts with the range 0 to 100, so the range is widened before the position is set;
  // otherwise a gain of 683 would be cut to 100.
  mGainSlider.SetRange(0, GAIN_MAX);
  SHORT lGain = 0;
  mCamera->GetGain(TbDevaelMV10::sPixelGain, lGain);
  mGainSlider.SetPos(lGain);
  // Called directly to fill the gain text as well. The handler does not use the header and tests
  // the result pointer, so both may be null.
  OnGainReleased(nullptr, nullptr);
  return TRUE;
}

void TbDevaelPage::OnGainReleased(NMHDR*, LRESULT* aResult) {
  mGain = mGainSlider.GetPos();
  mCamera->SetGain(TbDevaelMV10::sPixelGain, mGain);
  char lText[16];
  // Four hexadecimal digits, in the style of the labels beside the slider: 683 shows as 0x02AB.
  std::snprintf(lText, sizeof lText, "0x%04X", static_cast<unsigned>(mGain));
  mGainText.SetWindowText(lText);
  SetModified(TRUE);
  if (aResult != nullptr) *aResult = 0;
}

void TbDevaelPage::OnChange() { SetModified(TRUE); }

void TbDevaelPage::OnOK() {
  // Cleared first, so that both early returns below leave it false and an earlier success is not
  // reported again.
  mApplied = false;
  // On invalid input the camera is not called and the page stays open for a correction.
  if (!UpdateData(TRUE)) return;
  if (mCamera->OnApply(this) != TB_RESULT_OK) return;
  mApplied = true;
  CPropertyPage::OnOK();
}

BOOL TbDevaelPage::OnApply() {
  OnOK();
  return mApplied ? TRUE : FALSE;
}
