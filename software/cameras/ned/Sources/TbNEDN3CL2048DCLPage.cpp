/*
 * Builds the property page for three gains and three offsets, from its dialog template to the
 * exchange between edit fields and members. The template is registered during static
 * initialisation under the same IDD that the constructor hands to the base, so the two must agree.
 * When the dialog opens, DoDataExchange attaches the spins and fills the edits, then InitControls
 * sets the spin ranges. On OK the same exchange runs the other way and checks each value before
 * the camera is asked to apply it.
 */
#include "TbNEDN3CL2048DCLPage.h"

#include "MfcDataExchange.h"
#include "MfcResources.h"

namespace {

using P = TbNEDN3CL2048DCLPage;

// ES_NUMBER keeps letters and a minus sign from being typed but sets no upper limit;
// DoDataExchange checks that.
constexpr DWORD NUMBER = ES_AUTOHSCROLL | ES_NUMBER;

const TbResourceRegistration sTemplate(
    AfxGetStaticModuleState(),
    TbDialogTemplate{P::IDD,
                     "NED N3CL2048DCL",
                     CSize(311, 84),
                     {tbmfc::GroupBox("Gains"),
                      tbmfc::Label("Red Channel"),
                      tbmfc::Edit(P::IDC_RED_GAIN, NUMBER),
                      tbmfc::Spin(P::IDC_RED_GAIN_SPIN),
                      tbmfc::Label("Green Channel"),
                      tbmfc::Edit(P::IDC_GREEN_GAIN, NUMBER),
                      tbmfc::Spin(P::IDC_GREEN_GAIN_SPIN),
                      tbmfc::Label("Blue Channel"),
                      tbmfc::Edit(P::IDC_BLUE_GAIN, NUMBER),
                      tbmfc::Spin(P::IDC_BLUE_GAIN_SPIN),
                      tbmfc::EndGroupBox(),
                      tbmfc::GroupBox("Offsets"),
                      tbmfc::Label("Red Channel"),
                      tbmfc::Edit(P::IDC_RED_OFFSET, NUMBER),
                      tbmfc::Spin(P::IDC_RED_OFFSET_SPIN),
                      tbmfc::Label("Green Channel"),
                      tbmfc::Edit(P::IDC_GREEN_OFFSET, NUMBER),
                      tbmfc::Spin(P::IDC_GREEN_OFFSET_SPIN),
                      tbmfc::Label("Blue Channel"),
                      tbmfc::Edit(P::IDC_BLUE_OFFSET, NUMBER),
                      tbmfc::Spin(P::IDC_BLUE_OFFSET_SPIN),
                      tbmfc::EndGroupBox()}});

}  // namespace

BEGIN_MESSAGE_MAP(TbNEDN3CL2048DCLPage, TbNedPage)
  ON_EN_CHANGE(TbNEDN3CL2048DCLPage::IDC_RED_GAIN, OnChange)
  ON_EN_CHANGE(TbNEDN3CL2048DCLPage::IDC_GREEN_GAIN, OnChange)
  ON_EN_CHANGE(TbNEDN3CL2048DCLPage::IDC_BLUE_GAIN, OnChange)
  ON_EN_CHANGE(TbNEDN3CL2048DCLPage::IDC_RED_OFFSET, OnChange)
  ON_EN_CHANGE(TbNEDN3CL2048DCLPage::IDC_GREEN_OFFSET, OnChange)
  ON_EN_CHANGE(TbNEDN3CL2048DCLPage::IDC_BLUE_OFFSET, OnChange)
END_MESSAGE_MAP()

TbNEDN3CL2048DCLPage::TbNEDN3CL2048DCLPage(TbCameraInterface* aCamera) : TbNedPage(IDD, aCamera) {}

TbNEDN3CL2048DCLPage::~TbNEDN3CL2048DCLPage() = default;

void TbNEDN3CL2048DCLPage::DoDataExchange(CDataExchange* aExchange) {
  CPropertyPage::DoDataExchange(aExchange);
  // The spins are attached here, in the first exchange, so InitControls can use them only after
  // it.
  DDX_Control(aExchange, IDC_RED_OFFSET_SPIN, mRedOffsetSpin);
  DDX_Control(aExchange, IDC_RED_GAIN_SPIN, mRedGainSpin);
  DDX_Control(aExchange, IDC_GREEN_OFFSET_SPIN, mGreenOffsetSpin);
  DDX_Control(aExchange, IDC_GREEN_GAIN_SPIN, mGreenGainSpin);
  DDX_Control(aExchange, IDC_BLUE_OFFSET_SPIN, mBlueOffsetSpin);
  DDX_Control(aExchange, IDC_BLUE_GAIN_SPIN, mBlueGainSpin);
  // Each range check must directly follow its own DDX_Text, because a failed check returns the
  // focus to the field exchanged last. A failure also ends the exchange: with a blue gain of 1024,
  // mBlueGain already holds 1024 while the five later values keep their old contents.
  DDX_Text(aExchange, IDC_BLUE_GAIN, mBlueGain);
  DDV_MinMaxInt(aExchange, mBlueGain, 0, GAIN_MAX);
  DDX_Text(aExchange, IDC_BLUE_OFFSET, mBlueOffset);
  DDV_MinMaxInt(aExchange, mBlueOffset, 0, OFFSET_MAX);
  DDX_Text(aExchange, IDC_GREEN_GAIN, mGreenGain);
  DDV_MinMaxInt(aExchange, mGreenGain, 0, GAIN_MAX);
  DDX_Text(aExchange, IDC_GREEN_OFFSET, mGreenOffset);
  DDV_MinMaxInt(aExchange, mGreenOffset, 0, OFFSET_MAX);
  DDX_Text(aExchange, IDC_RED_GAIN, mRedGain);
  DDV_MinMaxInt(aExchange, mRedGain, 0, GAIN_MAX);
  DDX_Text(aExchange, IDC_RED_OFFSET, mRedOffset);
  DDV_MinMaxInt(aExchange, mRedOffset, 0, OFFSET_MAX);
}

void TbNEDN3CL2048DCLPage::InitControls() {
  // The ranges bound the arrows only; a typed 1024 gets past them and is stopped by DDV_MinMaxInt.
  for (CSpinButtonCtrl* lSpin : {&mBlueGainSpin, &mGreenGainSpin, &mRedGainSpin}) lSpin->SetRange32(0, GAIN_MAX);
  for (CSpinButtonCtrl* lSpin : {&mBlueOffsetSpin, &mGreenOffsetSpin, &mRedOffsetSpin}) {
    lSpin->SetRange32(0, OFFSET_MAX);
  }
}
