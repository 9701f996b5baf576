/*
 * Shows the parameters of one or more repositories as rows of a property page and lets the user
 * edit them as text. Repositories are added first; OnInitDialog then fills the list once, and
 * selecting a row loads its value and description into the controls below. Typing changes only
 * mPending, keyed by row, and the list's text; repositories are written in OnApply. The row number
 * ties together mRows, the list items, mSelected and mPending, so the list must keep its insertion
 * order.
 */
#include "TbParameterRepositoryPage.h"

#include <cerrno>
#include <cstdlib>
#include <string>

#include "MfcDataExchange.h"
#include "MfcResources.h"
#include "MfcUi.h"
#include "TbErrorInfo.h"
#include "TbResultCodes.h"

TB_DEFINE_MODULE_STATE("TbUtilsLib")

namespace {

// The template is registered under the same module state that the constructor stores in mModule
// and m_psp.hInstance. The last label starts empty and is filled by ShowRow.
const TbResourceRegistration sPageTemplate(
    AfxGetStaticModuleState(),
    TbDialogTemplate{TbParameterRepositoryPage::IDD,
                     "Parameters",
                     CSize(260, 200),
                     {tbmfc::ListView(TbParameterRepositoryPage::IDC_PARAMETERS),
                      tbmfc::Label("Value"),
                      tbmfc::Edit(TbParameterRepositoryPage::IDC_VALUE),
                      tbmfc::Label("", TbParameterRepositoryPage::IDC_DESCRIPTION)}});

// Takes the words ValueText shows for a boolean as well as decimal numbers. Trailing spaces are
// allowed, any other remainder is refused: "12 " gives 12, "12x" and "1.5" fail. On failure aValue
// is left unchanged.
bool ParseInteger(const std::string& aText, LONGLONG& aValue) {
  if (aText == "true") { aValue = 1; return true; }
  if (aText == "false") { aValue = 0; return true; }
  if (aText.empty()) return false;
  // strtoll sets errno on overflow but does not clear it on success, so an old error would
  // otherwise refuse a good number. 9223372036854775808, one above the largest LONGLONG, is
  // refused this way.
  errno = 0;
  char* lEnd = nullptr;
  const long long lValue = std::strtoll(aText.c_str(), &lEnd, 10);
  if (errno != 0 || lEnd == aText.c_str()) return false;
  while (*lEnd == ' ') ++lEnd;
  if (*lEnd != '\0') return false;
  aValue = lValue;
  return true;
}

bool ParseReal(const std::string& aText, double& aValue) {
  if (aText.empty()) return false;
  char* lEnd = nullptr;
  const double lValue = std::strtod(aText.c_str(), &lEnd);
  // No character was consumed, so the text does not begin with a number; strtod's 0 must not be
  // taken as a value.
  if (lEnd == aText.c_str()) return false;
  while (*lEnd == ' ') ++lEnd;
  if (*lEnd != '\0') return false;
  aValue = lValue;
  return true;
}

}  // namespace

BEGIN_MESSAGE_MAP(TbParameterRepositoryPage, CPropertyPage)
  ON_NOTIFY(LVN_ITEMCHANGED, TbParameterRepositoryPage::IDC_PARAMETERS, OnItemChanged)
  ON_EN_CHANGE(TbParameterRepositoryPage::IDC_VALUE, OnValueChanged)
END_MESSAGE_MAP()

TbParameterRepositoryPage::TbParameterRepositoryPage(const TbString& aTitle)
    : CPropertyPage(IDD), mTitle(aTitle.c_str_ascii()) {
  // The template is this library's, whichever module constructs the page.
  mModule = AfxGetStaticModuleState();
  m_psp.hInstance = mModule;
  m_psp.dwFlags |= PSP_USETITLE;
  // The sheet gets a pointer into mTitle, not a copy made here, so mTitle must stay unchanged
  // while m_psp is in use. PSP_USETITLE makes it replace the template's caption.
  m_psp.pszTitle = mTitle.c_str();
}

TbParameterRepositoryPage::~TbParameterRepositoryPage() = default;

// Keeps the pointer for later reads and writes, so the repository must outlive the page's use of
// it. Call this before the dialog is created, since only OnInitDialog turns rows into list items.
ULONG TbParameterRepositoryPage::AddParameterRepository(TbParameterRepository* aRepository) {
  if (aRepository == nullptr) return TB_RESULT_INVALID_ARGUMENT;
  mRepositories.push_back(aRepository);
  const ULONG lCount = aRepository->GetParameterCount();
  // Rows run on across repositories: after one with 3 parameters, row 3 is index 0 of the next.
  // The parameter count is taken once, here.
  for (ULONG lIndex = 0; lIndex < lCount; ++lIndex) mRows.push_back(Row{aRepository, lIndex});
  return TB_RESULT_OK;
}

ULONG TbParameterRepositoryPage::GetParameterRepositoryCount() const {
  return static_cast<ULONG>(mRepositories.size());
}

std::string TbParameterRepositoryPage::ValueText(const TbParameterRepository& aRepository, ULONG aIndex) {
  const ULONG lType = aRepository.GetParameterTypeByIndex(aIndex);
  // Tested before the integer types, so that a boolean reads as a word and not as 1 or 0.
  if (lType == TB_PARAMETER_BOOL) {
    LONGLONG lValue = 0;
    aRepository.GetParameterByIndex(aIndex, lValue);
    return lValue != 0 ? "true" : "false";
  }
  if (IsIntegerType(lType)) {
    LONGLONG lValue = 0;
    aRepository.GetParameterByIndex(aIndex, lValue);
    return std::to_string(lValue);
  }
  if (IsFloatingPointType(lType)) {
    double lValue = 0.0;
    aRepository.GetParameterByIndex(aIndex, lValue);
    char lText[64];
    std::snprintf(lText, sizeof lText, "%g", lValue);
    return lText;
  }
  TbString lValue;
  aRepository.GetParameterByIndex(aIndex, lValue);
  return lValue.c_str_ascii();
}

// Joins whichever parts exist: a range of 0 to 100, the description "Gain" and the read-only
// attribute give "0 to 100: Gain (read only)". A range that cannot be read is left out, and a
// boolean has none.
std::string TbParameterRepositoryPage::DescriptionText(const TbParameterRepository& aRepository, ULONG aIndex) {
  std::string lText;
  const ULONG lType = aRepository.GetParameterTypeByIndex(aIndex);
  if (IsIntegerType(lType) && lType != TB_PARAMETER_BOOL) {
    LONGLONG lMinimum = 0;
    LONGLONG lMaximum = 0;
    if (aRepository.GetParameterRangeByIndex(aIndex, lMinimum, lMaximum) == TB_RESULT_OK) {
      lText = std::to_string(lMinimum) + " to " + std::to_string(lMaximum);
    }
  } else if (IsFloatingPointType(lType)) {
    double lMinimum = 0.0;
    double lMaximum = 0.0;
    if (aRepository.GetParameterRangeByIndex(aIndex, lMinimum, lMaximum) == TB_RESULT_OK) {
      char lRange[96];
      std::snprintf(lRange, sizeof lRange, "%g to %g", lMinimum, lMaximum);
      lText = lRange;
    }
  }
  const std::string lDescription = aRepository.GetParameterDescriptionByIndex(aIndex).c_str_ascii();
  if (!lDescription.empty()) lText = lText.empty() ? lDescription : lText + ": " + lDescription;
  if ((aRepository.GetAttributesByIndex(aIndex) & TB_ATTRIBUTE_READ_ONLY) != 0) {
    lText += lText.empty() ? "read only" : " (read only)";
  }
  return lText;
}

// Converts the text according to the parameter's type and stores it. Text that does not parse
// never reaches the repository. aReason is set only on failure, either here or from the
// repository's own error message.
ULONG TbParameterRepositoryPage::WriteValue(TbParameterRepository& aRepository, ULONG aIndex,
                                            const std::string& aText, std::string& aReason) {
  const ULONG lType = aRepository.GetParameterTypeByIndex(aIndex);
  ULONG lResult = TB_RESULT_OK;
  if (IsIntegerType(lType)) {
    LONGLONG lValue = 0;
    if (!ParseInteger(aText, lValue)) {
      aReason = "\"" + aText + "\" is not a number";
      return TB_RESULT_INVALID_ARGUMENT;
    }
    lResult = aRepository.SetParameterByIndex(aIndex, lValue, false);
  } else if (IsFloatingPointType(lType)) {
    double lValue = 0.0;
    if (!ParseReal(aText, lValue)) {
      aReason = "\"" + aText + "\" is not a number";
      return TB_RESULT_INVALID_ARGUMENT;
    }
    lResult = aRepository.SetParameterByIndex(aIndex, lValue, false);
  } else {
    lResult = aRepository.SetParameterByIndex(aIndex, TbString(aText.c_str()), false);
  }
  if (lResult != TB_RESULT_OK) {
    TbErrorInfo lInfo;
    aRepository.GetErrorInfo(&lInfo);
    aReason = lInfo.mMessage;
  }
  return lResult;
}

BOOL TbParameterRepositoryPage::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  mList.Attach(::GetDlgItem(m_hWnd, IDC_PARAMETERS));
  mList.InsertColumn(0, "Parameter");
  mList.InsertColumn(1, "Value");
  mLoading = true;
  for (size_t lRow = 0; lRow < mRows.size(); ++lRow) {
    const Row& lEntry = mRows[lRow];
    // Inserting at lRow in ascending order makes the item number equal the index in mRows, which
    // ShowRow and OnApply rely on.
    const int lItem = mList.InsertItem(static_cast<int>(lRow),
                                       lEntry.mRepository->GetParameterNameByIndex(lEntry.mIndex).c_str_ascii());
    mList.SetItemText(lItem, 1, ValueText(*lEntry.mRepository, lEntry.mIndex).c_str());
  }
  mLoading = false;
  // No row is selected yet, so the edit box starts empty and disabled.
  ShowRow(-1);
  return TRUE;
}

void TbParameterRepositoryPage::ShowRow(int aRow) {
  // SetWindowText makes the edit control send EN_CHANGE just as typing does. While mLoading is
  // set, OnValueChanged ignores it; otherwise merely selecting a row would record a pending edit
  // and mark the page modified.
  mLoading = true;
  mSelected = aRow;
  CWnd* lEdit = GetDlgItem(IDC_VALUE);
  if (aRow < 0 || aRow >= static_cast<int>(mRows.size())) {
    lEdit->SetWindowText("");
    lEdit->EnableWindow(FALSE);
    SetDlgItemText(IDC_DESCRIPTION, "");
  } else {
    const Row& lEntry = mRows[static_cast<size_t>(aRow)];
    // An edit not yet applied takes precedence over the repository's value, so it is still there
    // when the user leaves the row and returns.
    const auto lPending = mPending.find(aRow);
    lEdit->SetWindowText(lPending != mPending.end()
                             ? lPending->second.c_str()
                             : ValueText(*lEntry.mRepository, lEntry.mIndex).c_str());
    const bool lReadOnly =
        (lEntry.mRepository->GetAttributesByIndex(lEntry.mIndex) & TB_ATTRIBUTE_READ_ONLY) != 0;
    lEdit->EnableWindow(lReadOnly ? FALSE : TRUE);
    SetDlgItemText(IDC_DESCRIPTION, DescriptionText(*lEntry.mRepository, lEntry.mIndex).c_str());
  }
  mLoading = false;
}

void TbParameterRepositoryPage::OnItemChanged(NMHDR*, LRESULT* aResult) {
  *aResult = 0;
  const int lRow = mList.GetNextItem(-1, LVNI_SELECTED);
  // One click can raise several notifications, for the row losing the selection and the one
  // gaining it. Reloading only on a real change keeps the edit box from being reset needlessly.
  // With nothing selected lRow is -1, which clears the controls.
  if (lRow != mSelected) ShowRow(lRow);
}

void TbParameterRepositoryPage::OnValueChanged() {
  if (mLoading || mSelected < 0) return;
  KeepEdit();
  SetModified(TRUE);
}

// Each keystroke replaces the row's earlier text, so typing 12 leaves one pending entry, "12". The
// text is not checked until OnApply, and the list already shows it.
void TbParameterRepositoryPage::KeepEdit() {
  CString lText;
  GetDlgItemText(IDC_VALUE, lText);
  mPending[mSelected] = static_cast<const char*>(lText);
  mList.SetItemText(mSelected, 1, lText);
}

// Writes the pending edits one by one and stops at the first failure. Edits written before it stay
// written and are no longer pending; the failed one and those after it remain for the next
// attempt. Returning FALSE tells the sheet that the changes were not accepted.
BOOL TbParameterRepositoryPage::OnApply() {
  for (auto lAt = mPending.begin(); lAt != mPending.end();) {
    const Row& lEntry = mRows[static_cast<size_t>(lAt->first)];
    std::string lReason;
    if (WriteValue(*lEntry.mRepository, lEntry.mIndex, lAt->second, lReason) != TB_RESULT_OK) {
      const std::string lText = std::string("Could not set ") +
                                lEntry.mRepository->GetParameterNameByIndex(lEntry.mIndex).c_str_ascii() +
                                ": " + lReason;
      MessageBox(lText.c_str(), nullptr, MB_OK | MB_ICONERROR);
      return FALSE;
    }
    // Reads the value back, so the list shows what the repository holds and not what was typed:
    // "007" stored as 7 appears as "7".
    mList.SetItemText(lAt->first, 1, ValueText(*lEntry.mRepository, lEntry.mIndex).c_str());
    // erase returns the next entry; advancing the erased iterator instead would be invalid.
    lAt = mPending.erase(lAt);
  }
  return TRUE;
}

void TbParameterRepositoryPage::OnOK() { CPropertyPage::OnOK(); }
