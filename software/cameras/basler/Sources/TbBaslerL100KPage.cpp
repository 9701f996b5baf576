/*
 * Supplies the settings page for the L100K: a dialog template built in code, its registration, and
 * the transfer between the controls and the page's members. Changes in the combo boxes and edits
 * are routed to OnChange, while DoDataExchange moves the values in both directions. The gain and
 * offset bounds are read from the camera's limits at each exchange, so they are not repeated here.
 */
#include "TbBaslerL100KPage.h"

#include "MfcDataExchange.h"
#include "MfcResources.h"
#include "TbCameraInterface.h"

namespace {

using P = TbBaslerL100KPage;

TbDialogTemplate PageTemplate() {
  return TbDialogTemplate{
      P::IDD,
      "Basler L100K Settings",
      CSize(312, 240),
      {tbmfc::GroupBox("Synchronization"),
       tbmfc::Label("Control Mode"),
       tbbasler::ControlModeBox(P::IDC_CONTROL_MODE),
       tbmfc::Label("Exposure Time (\xC2\xB5s)"),
       tbmfc::Edit(P::IDC_EXPOSURE, ES_AUTOHSCROLL | ES_NUMBER),
       tbmfc::Label("Frame Rate"),
       tbmfc::Edit(P::IDC_FRAME_RATE),
       tbmfc::EndGroupBox(),
       tbmfc::GroupBox("Image"),
       tbmfc::Label("Digital Shift"),
       tbbasler::DigitalShiftBox(P::IDC_DIGITAL_SHIFT),
       tbmfc::Label("Test Pattern"),
       tbmfc::ComboBox(P::IDC_TEST_PATTERN, {"No test image", "Test image 1", "Test image 2"}),
       tbmfc::EndGroupBox(),
       tbmfc::GroupBox("Gain"),
       tbmfc::Label("Even Pixel"),
       tbmfc::Edit(P::IDC_GAIN_EVEN, ES_AUTOHSCROLL | ES_NUMBER),
       tbmfc::Label("Odd Pixel"),
       tbmfc::Edit(P::IDC_GAIN_ODD, ES_AUTOHSCROLL | ES_NUMBER),
       tbmfc::EndGroupBox(),
       tbmfc::GroupBox("Offset"),
       tbmfc::Label("Even Pixel"),
       tbmfc::Edit(P::IDC_OFFSET_EVEN, ES_AUTOHSCROLL | ES_NUMBER),
       tbmfc::Label("Odd Pixel"),
       tbmfc::Edit(P::IDC_OFFSET_ODD, ES_AUTOHSCROLL | ES_NUMBER),
       tbmfc::EndGroupBox()}};
}

// Constructed during static initialisation, so the template is registered by the time ordinary
// code builds a page that refers to IDD.
const TbResourceRegistration sL100KTemplate(AfxGetStaticModuleState(), PageTemplate());

}  // namespace

// Windows sends EN_CHANGE also when the program itself sets an edit's text, so filling the edits
// can reach OnChange; selecting a combo entry from code sends no CBN_SELCHANGE.
BEGIN_MESSAGE_MAP(TbBaslerL100KPage, TbBaslerSettingsPage)
  ON_CBN_SELCHANGE(TbBaslerL100KPage::IDC_CONTROL_MODE, OnChange)
  ON_CBN_SELCHANGE(TbBaslerL100KPage::IDC_DIGITAL_SHIFT, OnChange)
  ON_CBN_SELCHANGE(TbBaslerL100KPage::IDC_TEST_PATTERN, OnChange)
  ON_EN_CHANGE(TbBaslerL100KPage::IDC_EXPOSURE, OnChange)
  ON_EN_CHANGE(TbBaslerL100KPage::IDC_FRAME_RATE, OnChange)
  ON_EN_CHANGE(TbBaslerL100KPage::IDC_GAIN_EVEN, OnChange)
  ON_EN_CHANGE(TbBaslerL100KPage::IDC_GAIN_ODD, OnChange)
  ON_EN_CHANGE(TbBaslerL100KPage::IDC_OFFSET_EVEN, OnChange)
  ON_EN_CHANGE(TbBaslerL100KPage::IDC_OFFSET_ODD, OnChange)
END_MESSAGE_MAP()

TbBaslerL100KPage::TbBaslerL100KPage(TbCameraInterface* aCamera, const char* aTitle)
    : TbBaslerSettingsPage(IDD, aCamera), mTitle(aTitle) {
  // Without PSP_USETITLE the sheet ignores pszTitle and takes the template's caption. The pointer
  // refers to mTitle's own buffer, so mTitle must stay unchanged while the sheet may read it.
  m_psp.dwFlags |= PSP_USETITLE;
  m_psp.pszTitle = mTitle.c_str();
}

TbBaslerL100KPage::~TbBaslerL100KPage() = default;

void TbBaslerL100KPage::DoDataExchange(CDataExchange* aExchange) {
  CPropertyPage::DoDataExchange(aExchange);
  const TbCameraLimits& lLimits = mCamera->GetLimits();
  ExchangeTiming(aExchange, IDC_CONTROL_MODE, IDC_EXPOSURE, IDC_FRAME_RATE, mControlMode, mExposureTime, mFrameRate);
  // The zero-based position is what is stored, so the order of the strings in the template
  // matters: "Test image 2" gives 2.
  DDX_CBIndex(aExchange, IDC_DIGITAL_SHIFT, mDigitalShift);
  DDX_CBIndex(aExchange, IDC_TEST_PATTERN, mTestPattern);
  DDX_Text(aExchange, IDC_GAIN_EVEN, mGain1);
  // A range check must directly follow the exchange of its own edit, because on failure MFC puts
  // the focus on the control exchanged last and leaves by an exception; the fields after it are
  // then not read.
  DDV_MinMaxLong(aExchange, mGain1, lLimits.mMinGain, lLimits.mMaxGain);
  DDX_Text(aExchange, IDC_GAIN_ODD, mGain2);
  DDV_MinMaxLong(aExchange, mGain2, lLimits.mMinGain, lLimits.mMaxGain);
  DDX_Text(aExchange, IDC_OFFSET_EVEN, mOffset1);
  DDV_MinMaxLong(aExchange, mOffset1, lLimits.mMinOffset, lLimits.mMaxOffset);
  DDX_Text(aExchange, IDC_OFFSET_ODD, mOffset2);
  DDV_MinMaxLong(aExchange, mOffset2, lLimits.mMinOffset, lLimits.mMaxOffset);
}
