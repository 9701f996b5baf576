/*
 * Runs the property page for one control mode, one gain and one offset. The registered template
 * supplies the dialog for the IDD given to the base constructor. DoDataExchange moves the three
 * values in both directions and range-checks the two numbers, and InitControls sets the spin
 * ranges once that exchange has attached the spins.
 */
#include "TbNEDNFC2KDPage.h"

#include "MfcDataExchange.h"
#include "MfcResources.h"

namespace {

using P = TbNEDNFC2KDPage;

constexpr DWORD NUMBER = ES_AUTOHSCROLL | ES_NUMBER;

// The order of the combo entries matters: TbNedNFC2KD reads index 1 as synchronisation mode 2 and
// everything else as mode 0. The doubled ampersand is drawn as a single one.
const TbResourceRegistration sTemplate(
    AfxGetStaticModuleState(),
    TbDialogTemplate{P::IDD,
                     "NED NFC 2KD",
                     CSize(312, 97),
                     {tbmfc::GroupBox("Exposure Settings"),
                      tbmfc::Label("Control Mode"),
                      tbmfc::ComboBox(P::IDC_CONTROL_MODE, {"Free-Run, Programmable", "Ex Sync, Level-Controlled"}),
                      tbmfc::EndGroupBox(),
                      tbmfc::GroupBox("Gain && Offset Settings"),
                      tbmfc::Label("Gain"),
                      tbmfc::Edit(P::IDC_GAIN, NUMBER),
                      tbmfc::Spin(P::IDC_GAIN_SPIN),
                      tbmfc::Label("Offset"),
                      tbmfc::Edit(P::IDC_OFFSET, NUMBER),
                      tbmfc::Spin(P::IDC_OFFSET_SPIN),
                      tbmfc::Label("8bit: 1LSB/step\r\n10bit: 4LSB/step)"),
                      tbmfc::EndGroupBox()}});

}  // namespace

BEGIN_MESSAGE_MAP(TbNEDNFC2KDPage, TbNedPage)
  ON_EN_CHANGE(TbNEDNFC2KDPage::IDC_GAIN, OnChange)
  ON_EN_CHANGE(TbNEDNFC2KDPage::IDC_OFFSET, OnChange)
  ON_CBN_SELCHANGE(TbNEDNFC2KDPage::IDC_CONTROL_MODE, OnChange)
END_MESSAGE_MAP()

TbNEDNFC2KDPage::TbNEDNFC2KDPage(TbCameraInterface* aCamera) : TbNedPage(IDD, aCamera) {}

TbNEDNFC2KDPage::~TbNEDNFC2KDPage() = default;

void TbNEDNFC2KDPage::DoDataExchange(CDataExchange* aExchange) {
  CPropertyPage::DoDataExchange(aExchange);
  DDX_Control(aExchange, IDC_OFFSET_SPIN, mOffsetSpin);
  DDX_Control(aExchange, IDC_GAIN_SPIN, mGainSpin);
  // The selection travels as an index, with -1 for no selection; unlike the numbers it has no
  // range check.
  DDX_CBIndex(aExchange, IDC_CONTROL_MODE, mControlMode);
  DDX_Text(aExchange, IDC_GAIN, mGain);
  DDV_MinMaxInt(aExchange, mGain, 0, GAIN_MAX);
  DDX_Text(aExchange, IDC_OFFSET, mOffset);
  DDV_MinMaxInt(aExchange, mOffset, 0, OFFSET_MAX);
}

void TbNEDNFC2KDPage::InitControls() {
  mGainSpin.SetRange32(0, GAIN_MAX);
  mOffsetSpin.SetRange32(0, OFFSET_MAX);
}
