/*
 * Lays out and runs the property page for the Kelvane's triggers, edges, output options, gains and
 * offsets. The dialog template is built in code and registered under IDD, the id the constructor
 * hands to CPropertyPage. The camera fills the page's members before adding it to the sheet, and
 * DoDataExchange moves them to and from the controls with range checks. On OK or Apply the page
 * passes itself to the camera's OnApply, which reads the members back; mApplied carries the
 * outcome from OnOK to OnApply.
 */
#include "TbVolmoKelvanePage.h"

#include <string>

#include "MfcDataExchange.h"
#include "MfcResources.h"
#include "TbResultCodes.h"
#include "TbVolmoKelvane.h"

// Indexed by tap from 0. The ids do not run in sequence, so a control has to be found through the
// array, and the message map repeats the same numbers as literals.
const int TbVolmoKelvanePage::sAnalogGainIds[4] = {1058, 1057, 1023, 1025};
const int TbVolmoKelvanePage::sAnalogOffsetIds[4] = {1063, 1064, 1065, 1066};

namespace {

using P = TbVolmoKelvanePage;

// Gain is in decibels here, whereas the camera object keeps tenths. The trigger maxima below
// repeat those of the camera's settings table and must change along with it.
constexpr float GAIN_MIN = -9.5f;
constexpr float GAIN_MAX = 10.0f;
constexpr ULONG OFFSET_MAX = 1023;
constexpr ULONG FVAL_PRE_MAX = 1;
constexpr ULONG FVAL_POST_MAX = 2;
constexpr ULONG LVAL_PRE_MAX = 12;
constexpr ULONG LVAL_POST_MAX = 2;
// UDS_AUTOBUDDY ties a spin to the control just before it, so in Controls() every spin has to
// follow its own edit box directly. UDS_NOTHOUSANDS keeps separators out of the number.
constexpr DWORD SPIN_STYLE = UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_NOTHOUSANDS;
// Both edge lists store the camera's value as the item: 0 falling, 1 rising.
const std::vector<std::string> EDGES = {"Falling Edge", "Rising Edge"};

// The order of the list pairs spins with edit boxes, and the order of the combo box entries is the
// value itself: "Dual" is item 1 and is stored as 1. The doubled ampersand shows as a single one.
std::vector<TbControlTemplate> Controls() {
  std::vector<TbControlTemplate> lControls = {
      tbmfc::GroupBox("Control Settings"),
      tbmfc::Label("FVAL Trigger"),
      tbmfc::Label("Pre"),
      tbmfc::Edit(P::IDC_FVAL_PRE, ES_AUTOHSCROLL | ES_NUMBER),
      tbmfc::Spin(P::IDC_FVAL_PRE_SPIN, SPIN_STYLE),
      tbmfc::Label("Post"),
      tbmfc::Edit(P::IDC_FVAL_POST, ES_AUTOHSCROLL | ES_NUMBER),
      tbmfc::Spin(P::IDC_FVAL_POST_SPIN, SPIN_STYLE),
      tbmfc::Label("LVAL Trigger"),
      tbmfc::Label("Pre"),
      tbmfc::Edit(P::IDC_LVAL_PRE, ES_AUTOHSCROLL | ES_NUMBER),
      tbmfc::Spin(P::IDC_LVAL_PRE_SPIN, SPIN_STYLE),
      tbmfc::Label("Post"),
      tbmfc::Edit(P::IDC_LVAL_POST, ES_AUTOHSCROLL | ES_NUMBER),
      tbmfc::Spin(P::IDC_LVAL_POST_SPIN, SPIN_STYLE),
      tbmfc::Label("SYNC Edge"),
      tbmfc::ComboBox(P::IDC_SYNC_EDGE, EDGES),
      tbmfc::Label("Pixel Reset Edge"),
      tbmfc::ComboBox(P::IDC_PIXEL_RESET_EDGE, EDGES),
      tbmfc::GroupBox("Output Settings"),
      tbmfc::Label("Video Mode"),
      tbmfc::ComboBox(P::IDC_VIDEO_MODE, {"Video Mode", "Test Pattern"}),
      tbmfc::Label("Smear Mode"),
      tbmfc::ComboBox(P::IDC_SMEAR_MODE, {"CCD Dump", "Image Dump"}),
      tbmfc::Label("Processor Config."),
      tbmfc::ComboBox(P::IDC_PROCESSOR, {"Single", "Dual"}),
      tbmfc::GroupBox("Gain && Offset Settings")};
  for (int lTap = 1; lTap <= 4; ++lTap) lControls.push_back(tbmfc::Label("Tap " + std::to_string(lTap)));
  lControls.push_back(tbmfc::Label("Analog Gain"));
  // Four taps are drawn, but the fields of the third and fourth are disabled because the camera
  // object handles only two.
  for (int lTap = 0; lTap < 4; ++lTap) {
    const TbControlTemplate lEdit = tbmfc::Edit(P::sAnalogGainIds[lTap]);
    lControls.push_back(lTap < 2 ? lEdit : tbmfc::With(lEdit, WS_DISABLED));
  }
  lControls.push_back(tbmfc::Label("Analog Offset"));
  for (int lTap = 0; lTap < 4; ++lTap) {
    // ES_NUMBER accepts digits only, which suits offsets from 0; the gain fields lack it since
    // they need a sign and a decimal point.
    const TbControlTemplate lEdit = tbmfc::Edit(P::sAnalogOffsetIds[lTap], ES_AUTOHSCROLL | ES_NUMBER);
    lControls.push_back(lTap < 2 ? lEdit : tbmfc::With(lEdit, WS_DISABLED));
  }
  lControls.push_back(tbmfc::EndGroupBox());
  return lControls;
}

// Runs during static initialization and calls Controls(), which uses EDGES, so EDGES has to stay
// defined above it in this file.
const TbResourceRegistration sTemplate(AfxGetStaticModuleState(),
                                       TbDialogTemplate{P::IDD, "Volmo Kelvane", CSize(312, 219), Controls()});

}  // namespace

// Each edit box and combo box leads to OnChange; a new control needs an entry here or editing it
// will not enable Apply.
BEGIN_MESSAGE_MAP(TbVolmoKelvanePage, CPropertyPage)
  ON_EN_CHANGE(1058, OnChange)
  ON_EN_CHANGE(1057, OnChange)
  ON_EN_CHANGE(1023, OnChange)
  ON_EN_CHANGE(1025, OnChange)
  ON_EN_CHANGE(1063, OnChange)
  ON_EN_CHANGE(1064, OnChange)
  ON_EN_CHANGE(1065, OnChange)
  ON_EN_CHANGE(1066, OnChange)
  ON_EN_CHANGE(TbVolmoKelvanePage::IDC_FVAL_POST, OnChange)
  ON_EN_CHANGE(TbVolmoKelvanePage::IDC_FVAL_PRE, OnChange)
  ON_EN_CHANGE(TbVolmoKelvanePage::IDC_LVAL_POST, OnChange)
  ON_EN_CHANGE(TbVolmoKelvanePage::IDC_LVAL_PRE, OnChange)
  ON_CBN_SELCHANGE(TbVolmoKelvanePage::IDC_PIXEL_RESET_EDGE, OnChange)
  ON_CBN_SELCHANGE(TbVolmoKelvanePage::IDC_SMEAR_MODE, OnChange)
  ON_CBN_SELCHANGE(TbVolmoKelvanePage::IDC_SYNC_EDGE, OnChange)
  ON_CBN_SELCHANGE(TbVolmoKelvanePage::IDC_VIDEO_MODE, OnChange)
  ON_CBN_SELCHANGE(TbVolmoKelvanePage::IDC_PROCESSOR, OnChange)
END_MESSAGE_MAP()

TbVolmoKelvanePage::TbVolmoKelvanePage(TbVolmoKelvane* aCamera) : CPropertyPage(IDD), mCamera(aCamera) {}

TbVolmoKelvanePage::~TbVolmoKelvanePage() = default;

// Works in both directions: into the controls when the dialog opens, back into the members on
// UpdateData(TRUE). Each DDV check must come right after the DDX call of its field, because MFC
// returns the focus to the control exchanged last when a check fails.
void TbVolmoKelvanePage::DoDataExchange(CDataExchange* aExchange) {
  CPropertyPage::DoDataExchange(aExchange);
  DDX_Control(aExchange, IDC_LVAL_PRE_SPIN, mLVALPreSpin);
  DDX_Control(aExchange, IDC_LVAL_POST_SPIN, mLVALPostSpin);
  DDX_Control(aExchange, IDC_FVAL_POST_SPIN, mFVALPostSpin);
  DDX_Control(aExchange, IDC_FVAL_PRE_SPIN, mFVALPreSpin);
  // The disabled taps are exchanged and checked too, so their members also have to hold values in
  // range.
  for (int lTap = 0; lTap < 4; ++lTap) {
    DDX_Text(aExchange, sAnalogOffsetIds[lTap], mAnalogOffset[lTap]);
    DDV_MinMaxULong(aExchange, mAnalogOffset[lTap], 0, OFFSET_MAX);
  }
  DDX_Text(aExchange, IDC_FVAL_POST, mFVALPostTrigger);
  DDV_MinMaxULong(aExchange, mFVALPostTrigger, 0, FVAL_POST_MAX);
  // Checked like its spin, so a value the camera refuses never leaves the page.
  DDX_Text(aExchange, IDC_FVAL_PRE, mFVALPreTrigger);
  DDV_MinMaxULong(aExchange, mFVALPreTrigger, 0, FVAL_PRE_MAX);
  DDX_Text(aExchange, IDC_LVAL_POST, mLVALPostTrigger);
  DDV_MinMaxULong(aExchange, mLVALPostTrigger, 0, LVAL_POST_MAX);
  DDX_Text(aExchange, IDC_LVAL_PRE, mLVALPreTrigger);
  DDV_MinMaxULong(aExchange, mLVALPreTrigger, 0, LVAL_PRE_MAX);
  // These members are plain list indices, equal to the camera's values, so no translation is
  // needed when applying.
  DDX_CBIndex(aExchange, IDC_PIXEL_RESET_EDGE, mPixelResetEdge);
  DDX_CBIndex(aExchange, IDC_SMEAR_MODE, mSmearMode);
  DDX_CBIndex(aExchange, IDC_SYNC_EDGE, mSyncEdge);
  DDX_CBIndex(aExchange, IDC_VIDEO_MODE, mVideoMode);
  DDX_CBIndex(aExchange, IDC_PROCESSOR, mProcessorConfiguration);
  for (int lTap = 0; lTap < 4; ++lTap) {
    DDX_Text(aExchange, sAnalogGainIds[lTap], mAnalogGain[lTap]);
    DDV_MinMaxFloat(aExchange, mAnalogGain[lTap], GAIN_MIN, GAIN_MAX);
  }
}

// The base call comes first: its data exchange attaches the spin objects to their windows, and
// setting a range needs that window.
BOOL TbVolmoKelvanePage::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  mLVALPreSpin.SetRange32(0, static_cast<int>(LVAL_PRE_MAX));
  mLVALPostSpin.SetRange32(0, static_cast<int>(LVAL_POST_MAX));
  mFVALPostSpin.SetRange32(0, static_cast<int>(FVAL_POST_MAX));
  mFVALPreSpin.SetRange32(0, static_cast<int>(FVAL_PRE_MAX));
  return TRUE;
}

void TbVolmoKelvanePage::OnChange() { SetModified(TRUE); }

void TbVolmoKelvanePage::OnOK() {
  // Cleared first so that either early return below counts as a failure.
  mApplied = false;
  // A field that fails its check ends the attempt before the camera is touched; MFC has already
  // told the user.
  if (!UpdateData(TRUE)) return;
  if (mCamera->OnApply(this) != TB_RESULT_OK) return;
  mApplied = true;
  // Marks the page as unmodified, which is right only once the camera has accepted the values.
  CPropertyPage::OnOK();
}

// OnOK returns nothing, so its outcome comes through mApplied; FALSE keeps the sheet open on this
// page.
BOOL TbVolmoKelvanePage::OnApply() {
  OnOK();
  return mApplied ? TRUE : FALSE;
}
