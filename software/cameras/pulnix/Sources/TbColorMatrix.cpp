/*
 * Lets the user edit a 3 by 3 colour matrix, either by picking a built-in one or by typing nine
 * coefficients. The dialog's template is built in code and registered during static
 * initialization. The edit ids, the coefficient members and the presets share one row-by-row
 * order, so a single index links all three. On opening, the members fill the edits and are
 * compared with the presets to choose the mode; picking a preset later copies it into the members
 * and from there to the edits.
 */
#include "TbColorMatrix.h"

#include "MfcDataExchange.h"
#include "MfcResources.h"

namespace {

using D = TbColorMatrix;

// Output row times 3 plus input column: IDC_GB, row 1 and column 2, is at 5. Coefficient and
// sPresets must keep this order.
const int sEditIds[9] = {D::IDC_RR, D::IDC_RG, D::IDC_RB, D::IDC_GR, D::IDC_GG, D::IDC_GB, D::IDC_BR, D::IDC_BG, D::IDC_BB};

TbControlTemplate At(TbControlTemplate aControl, int aLeft, int aTop, int aWidth, int aHeight) {
  aControl.mRect = CRect(aLeft, aTop, aLeft + aWidth, aTop + aHeight);
  return aControl;
}

// The equation's rows: output label, bracket, three edits, bracket, input label; the " = " and
// the "X" stand in the middle row.
std::vector<TbControlTemplate> Controls() {
  // The combo's positions serve as mode numbers: the first three index sPresets, so reordering the
  // texts means reordering the presets.
  std::vector<TbControlTemplate> lControls = {At(tbmfc::Label("Mode"), 7, 9, 30, 10),
                                              At(tbmfc::ComboBox(D::IDC_MODE, {"Unity", "Preset 1", "Preset 2", "Custom"}),
                                                 40, 7, 90, 13)};
  const char* const lOut[3] = {"[ Ro ]", "| Go |", "[ Bo ]"};
  const char* const lIn[3] = {"[ Ri ]", "| Gi |", "[ Bi ]"};
  const char* const lOpen[3] = {"[", "|", "["};
  const char* const lClose[3] = {"]", "|", "]"};
  for (int lRow = 0; lRow < 3; ++lRow) {
    // Rows start at 28, 44 and 60; the last edits end at 73, clear of the buttons at 82.
    const int lTop = 28 + 16 * lRow;
    lControls.push_back(At(tbmfc::Label(lOut[lRow]), 7, lTop + 2, 26, 10));
    if (lRow == 1) lControls.push_back(At(tbmfc::Label(" = "), 33, lTop + 2, 13, 10));
    lControls.push_back(At(tbmfc::Label(lOpen[lRow]), 46, lTop + 2, 5, 10));
    for (int lColumn = 0; lColumn < 3; ++lColumn) {
      lControls.push_back(At(tbmfc::Edit(sEditIds[3 * lRow + lColumn]), 52 + 42 * lColumn, lTop, 38, 13));
    }
    lControls.push_back(At(tbmfc::Label(lClose[lRow]), 178, lTop + 2, 5, 10));
    if (lRow == 1) lControls.push_back(At(tbmfc::Label("X"), 186, lTop + 2, 8, 10));
    lControls.push_back(At(tbmfc::Label(lIn[lRow]), 196, lTop + 2, 26, 10));
  }
  lControls.push_back(At(tbmfc::DefPushButton(IDOK, "OK"), 48, 82, 60, 14));
  lControls.push_back(At(tbmfc::PushButton(IDCANCEL, "Cancel"), 116, 82, 60, 14));
  return lControls;
}

const TbResourceRegistration sTemplate(AfxGetStaticModuleState(),
                                       TbDialogTemplate{D::IDD, "Color Matrix", CSize(230, 104), Controls()});

}  // namespace

// Each row sums to 1, so equal inputs come out unchanged: 1.75 - 0.25 - 0.5 = 1. The values are
// exact in binary, which suits the equality test in FindMode.
const float TbColorMatrix::sPresets[3][9] = {
    {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f},
    {1.75f, -0.25f, -0.5f, -0.1875f, 1.3125f, -0.125f, -0.125f, -0.5f, 1.625f},
    {1.28125f, -0.09375f, -0.1875f, -0.09375f, 1.15625f, -0.0625f, -0.03125f, -0.125f, 1.15625f}};

BEGIN_MESSAGE_MAP(TbColorMatrix, CDialog)
  ON_CBN_SELCHANGE(TbColorMatrix::IDC_MODE, OnModeChange)
END_MESSAGE_MAP()

TbColorMatrix::TbColorMatrix(CWnd* aParent) : CDialog(IDD, aParent) {}

TbColorMatrix::~TbColorMatrix() = default;

// Returns the member's address so that loops can read and write it; aIndex must be 0 to 8 and is
// not checked.
float* TbColorMatrix::Coefficient(int aIndex) {
  float* const lCoefficients[9] = {&mRR, &mRG, &mRB, &mGR, &mGG, &mGB, &mBR, &mBG, &mBB};
  return lCoefficients[aIndex];
}

void TbColorMatrix::DoDataExchange(CDataExchange* aExchange) {
  CDialog::DoDataExchange(aExchange);
  DDX_Control(aExchange, IDC_MODE, mModeCombo);
  for (int lAt = 0; lAt < 9; ++lAt) {
    DDX_Text(aExchange, sEditIds[lAt], *Coefficient(lAt));
    // Must directly follow the DDX_Text of the same edit, as a failed range check returns the
    // focus to the control exchanged last.
    DDV_MinMaxFloat(aExchange, *Coefficient(lAt), MINIMUM, MAXIMUM);
  }
}

// One differing coefficient is enough for MODE_CUSTOM.
int TbColorMatrix::FindMode() const {
  const float lCurrent[9] = {mRR, mRG, mRB, mGR, mGG, mGB, mBR, mBG, mBB};
  for (int lMode = 0; lMode < 3; ++lMode) {
    bool lSame = true;
    for (int lAt = 0; lAt < 9 && lSame; ++lAt) lSame = lCurrent[lAt] == sPresets[lMode][lAt];
    if (lSame) return lMode;
  }
  return MODE_CUSTOM;
}

BOOL TbColorMatrix::OnInitDialog() {
  // Runs first because its data exchange attaches mModeCombo and fills the edits.
  CDialog::OnInitDialog();
  const int lMode = FindMode();
  EnableEdits(lMode == MODE_CUSTOM);
  mModeCombo.SetCurSel(lMode);
  return TRUE;
}

void TbColorMatrix::EnableEdits(bool aEnable) {
  for (const int lId : sEditIds) {
    if (CWnd* lEdit = GetDlgItem(lId)) lEdit->EnableWindow(aEnable ? TRUE : FALSE);
  }
}

// A built-in matrix replaces the coefficients shown; "Custom" keeps them, now editable.
void TbColorMatrix::OnModeChange() {
  const int lMode = mModeCombo.GetCurSel();
  // GetCurSel gives a negative value when nothing is selected, which must not index sPresets.
  if (lMode >= 0 && lMode < MODE_CUSTOM) {
    for (int lAt = 0; lAt < 9; ++lAt) *Coefficient(lAt) = sPresets[lMode][lAt];
    UpdateData(FALSE);
  }
  EnableEdits(lMode == MODE_CUSTOM);
}
