/*
 * Shows the SC2 settings as a property page and hands the edited values to the camera. The dialog
 * is described in code and registered during static initialisation, under the id the constructor
 * passes to its base. DoDataExchange carries values both ways between controls and members and
 * checks their ranges. Once the page is initialised, a change in a mapped control marks it
 * modified; OK and Apply both run through OnOK, which stores the controls in the members before
 * the camera reads them.
 */
#include "TbAviivaSC2Page.h"

#include "MfcDataExchange.h"
#include "MfcResources.h"
#include "TbCameraInterface.h"
#include "TbResultCodes.h"

namespace {

using P = TbAviivaSC2Page;

// Index-parallel with GAIN_MINIMA, GAIN_MAXIMA and mGain, so an entry has to move in all four
// together: index 0 is the main gain with -65 to 643, index 3 the red one with 0 to 63.
constexpr int GAIN_CONTROLS[] = {P::IDC_GAIN_MAIN, P::IDC_GAIN_EVEN,  P::IDC_GAIN_ODD,
                                 P::IDC_GAIN_RED,  P::IDC_GAIN_GREEN, P::IDC_GAIN_BLUE};
constexpr LONG GAIN_MINIMA[] = {-65, 0, 0, 0, 0, 0};
constexpr LONG GAIN_MAXIMA[] = {643, 56, 56, 63, 63, 63};
constexpr int OFFSET_CONTROLS[] = {P::IDC_OFFSET_EVEN, P::IDC_OFFSET_ODD};
// The matrix row by row: red, green, blue.
constexpr int MATRIX_CONTROLS[] = {P::IDC_MATRIX_RED,       P::IDC_MATRIX_RED + 1,   P::IDC_MATRIX_RED + 2,
                                   P::IDC_MATRIX_GREEN,     P::IDC_MATRIX_GREEN + 1, P::IDC_MATRIX_GREEN + 2,
                                   P::IDC_MATRIX_BLUE,      P::IDC_MATRIX_BLUE + 1,  P::IDC_MATRIX_BLUE + 2};
constexpr LONG MIN_COEFFICIENT = -512;
constexpr LONG MAX_COEFFICIENT = 511;

// Combo entries are stored by position, so their order is part of the data: control modes must
// match ControlModeOf and SynchronizationModeOf, and clock modes follow the numbering of
// TbAtmelAviivaSC2::ClockMode. Edits whose range reaches below zero (main gain, digital offset,
// matrix) go without ES_NUMBER, since that style lets only digits be typed and would refuse the
// minus sign.
TbDialogTemplate PageTemplate() {
  return TbDialogTemplate{
      P::IDD,
      "Atmel Aviiva SC2",
      CSize(312, 520),
      {tbmfc::GroupBox("Synchronization"),
       tbmfc::Label("Control Mode"),
       tbmfc::ComboBox(P::IDC_CONTROL_MODE, {"Free-Run, Programmable", "Ex Sync, Programmable",
                                             "Ex Sync, Level-Controlled", "Ex Sync, Level-Controlled (2 inputs)"}),
       tbmfc::Label("Exposure Time (\xC2\xB5s)"),
       tbmfc::Edit(P::IDC_EXPOSURE, ES_AUTOHSCROLL | ES_NUMBER),
       tbmfc::EndGroupBox(),
       tbmfc::GroupBox("Image"),
       tbmfc::Label("Test Pattern"),
       tbmfc::ComboBox(P::IDC_TEST_PATTERN, {"No test image", "Test image", "Sensor corrected image"}),
       tbmfc::Label("Clock Mode"),
       tbmfc::ComboBox(P::IDC_CLOCK_MODE,
                       {"External clock (data rate = 2 x external clock)", "External clock (data rate = external clock)",
                        "External clock (data rate = external clock/2)", "Internal 20 Mhz", "Internal 30 Mhz",
                        "Internal 40 Mhz", "Internal 60 Mhz"}),
       tbmfc::CheckBox(P::IDC_COLOUR_SPACE, "Colour Space Correction"),
       tbmfc::EndGroupBox(),
       tbmfc::GroupBox("Gain"),
       tbmfc::Label("Main*"),
       tbmfc::Edit(P::IDC_GAIN_MAIN),
       tbmfc::Label("Even"),
       tbmfc::Edit(P::IDC_GAIN_EVEN, ES_AUTOHSCROLL | ES_NUMBER),
       tbmfc::Label("Odd"),
       tbmfc::Edit(P::IDC_GAIN_ODD, ES_AUTOHSCROLL | ES_NUMBER),
       tbmfc::Label("Red"),
       tbmfc::Edit(P::IDC_GAIN_RED, ES_AUTOHSCROLL | ES_NUMBER),
       tbmfc::Label("Green"),
       tbmfc::Edit(P::IDC_GAIN_GREEN, ES_AUTOHSCROLL | ES_NUMBER),
       tbmfc::Label("Blue"),
       tbmfc::Edit(P::IDC_GAIN_BLUE, ES_AUTOHSCROLL | ES_NUMBER),
       tbmfc::Label("Digital gain"),
       tbmfc::Edit(P::IDC_DIGITAL_GAIN, ES_AUTOHSCROLL | ES_NUMBER),
       tbmfc::EndGroupBox(),
       tbmfc::GroupBox("Offset"),
       tbmfc::Label("Even"),
       tbmfc::Edit(P::IDC_OFFSET_EVEN, ES_AUTOHSCROLL | ES_NUMBER),
       tbmfc::Label("Odd"),
       tbmfc::Edit(P::IDC_OFFSET_ODD, ES_AUTOHSCROLL | ES_NUMBER),
       tbmfc::Label("Digital offset"),
       tbmfc::Edit(P::IDC_DIGITAL_OFFSET),
       tbmfc::EndGroupBox(),
       tbmfc::GroupBox("Colour Matrix"),
       tbmfc::Label("Red"),
       tbmfc::Edit(MATRIX_CONTROLS[0]),
       tbmfc::Edit(MATRIX_CONTROLS[1]),
       tbmfc::Edit(MATRIX_CONTROLS[2]),
       tbmfc::Label("Green"),
       tbmfc::Edit(MATRIX_CONTROLS[3]),
       tbmfc::Edit(MATRIX_CONTROLS[4]),
       tbmfc::Edit(MATRIX_CONTROLS[5]),
       tbmfc::Label("Blue"),
       tbmfc::Edit(MATRIX_CONTROLS[6]),
       tbmfc::Edit(MATRIX_CONTROLS[7]),
       tbmfc::Edit(MATRIX_CONTROLS[8]),
       tbmfc::EndGroupBox()}};
}

const TbResourceRegistration sSC2Template(AfxGetStaticModuleState(), PageTemplate());

}  // namespace

// The range entry covers every control id from IDC_GAIN_EVEN to IDC_DIGITAL_GAIN and needs a
// handler that takes the id, hence OnChangeOf. An edit with an id outside that range needs an
// entry of its own to mark the page modified.
BEGIN_MESSAGE_MAP(TbAviivaSC2Page, CPropertyPage)
  ON_CBN_SELCHANGE(TbAviivaSC2Page::IDC_CONTROL_MODE, OnChange)
  ON_CBN_SELCHANGE(TbAviivaSC2Page::IDC_TEST_PATTERN, OnChange)
  ON_CBN_SELCHANGE(TbAviivaSC2Page::IDC_CLOCK_MODE, OnChange)
  ON_BN_CLICKED(TbAviivaSC2Page::IDC_COLOUR_SPACE, OnChange)
  ON_EN_CHANGE(TbAviivaSC2Page::IDC_EXPOSURE, OnChange)
  ON_CONTROL_RANGE(EN_CHANGE, TbAviivaSC2Page::IDC_GAIN_EVEN, TbAviivaSC2Page::IDC_DIGITAL_GAIN, OnChangeOf)
END_MESSAGE_MAP()

TbAviivaSC2Page::TbAviivaSC2Page(TbCameraInterface* aCamera) : CPropertyPage(IDD), mCamera(aCamera) {}

TbAviivaSC2Page::~TbAviivaSC2Page() = default;

// Translates a synchronisation mode into its position in the control mode list. Modes without an
// entry, such as 1 and 4, show as 0, so translating back does not restore them.
int TbAviivaSC2Page::ControlModeOf(ULONG aSynchronizationMode) {
  switch (aSynchronizationMode) {
    case 3: return 1;
    case 2: return 2;
    case 5: return 3;
    default: return 0;
  }
}

// The inverse for the four entries: position 3 gives mode 5. An index outside the list, such as
// the -1 of a combo without a selection, gives 0.
ULONG TbAviivaSC2Page::SynchronizationModeOf(int aControlMode) {
  static constexpr ULONG MODES[] = {0, 3, 2, 5};
  return aControlMode >= 0 && aControlMode < 4 ? MODES[aControlMode] : 0;
}

// Runs in both directions, loading the controls or saving from them. When saving, a failed range
// check abandons the exchange and makes UpdateData return FALSE; members handled earlier then
// already hold their new values, later ones still the old. Each DDV call directly follows the DDX
// call of its control, because a failure puts the focus on the control exchanged last.
void TbAviivaSC2Page::DoDataExchange(CDataExchange* aExchange) {
  CPropertyPage::DoDataExchange(aExchange);
  DDX_CBIndex(aExchange, IDC_CONTROL_MODE, mControlMode);
  DDX_Text(aExchange, IDC_EXPOSURE, mExposureTime);
  DDV_MinMaxULong(aExchange, mExposureTime, 1, 32768);
  DDX_CBIndex(aExchange, IDC_TEST_PATTERN, mTestPattern);
  DDX_CBIndex(aExchange, IDC_CLOCK_MODE, mClockMode);
  // The bound is the length of the parallel gain tables and has to grow with them.
  for (int lAt = 0; lAt < 6; ++lAt) {
    DDX_Text(aExchange, GAIN_CONTROLS[lAt], mGain[lAt]);
    DDV_MinMaxLong(aExchange, mGain[lAt], GAIN_MINIMA[lAt], GAIN_MAXIMA[lAt]);
  }
  for (int lAt = 0; lAt < 2; ++lAt) {
    DDX_Text(aExchange, OFFSET_CONTROLS[lAt], mOffset[lAt]);
    DDV_MinMaxLong(aExchange, mOffset[lAt], 0, 255);
  }
  DDX_Text(aExchange, IDC_DIGITAL_GAIN, mDigitalGain);
  DDV_MinMaxLong(aExchange, mDigitalGain, 0, 255);
  DDX_Text(aExchange, IDC_DIGITAL_OFFSET, mDigitalOffset);
  DDV_MinMaxLong(aExchange, mDigitalOffset, -4096, 4095);
  DDX_Check(aExchange, IDC_COLOUR_SPACE, mColourSpace);
  // Coefficients run row by row: index 5 is the third of the green row, IDC_MATRIX_GREEN + 2, so
  // each row takes three consecutive control ids.
  for (int lAt = 0; lAt < 9; ++lAt) {
    DDX_Text(aExchange, MATRIX_CONTROLS[lAt], mMatrix[lAt]);
    DDV_MinMaxLong(aExchange, mMatrix[lAt], MIN_COEFFICIENT, MAX_COEFFICIENT);
  }
}

BOOL TbAviivaSC2Page::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  // Set only after the base class has filled the controls, since writing text into an edit also
  // raises EN_CHANGE and would mark an untouched page as modified.
  mInitialized = true;
  return TRUE;
}

void TbAviivaSC2Page::OnChange() {
  if (mInitialized) SetModified(TRUE);
}

void TbAviivaSC2Page::OnChangeOf(UINT) { OnChange(); }

void TbAviivaSC2Page::OnOK() {
  // Cleared first, so that either early return below reports failure even after an earlier
  // successful apply.
  mApplied = false;
  if (!UpdateData(TRUE)) return;
  // The camera is given the page itself, so the members must be up to date by now; a result other
  // than TB_RESULT_OK leaves the page unapplied.
  if (mCamera->OnApply(this) != TB_RESULT_OK) return;
  mApplied = true;
  CPropertyPage::OnOK();
}

// The sheet's OK and Apply reach the page here: it stays when OnOK did not complete.
BOOL TbAviivaSC2Page::OnApply() {
  // OnOK returns nothing, so its outcome comes back through mApplied.
  OnOK();
  return mApplied ? TRUE : FALSE;
}
