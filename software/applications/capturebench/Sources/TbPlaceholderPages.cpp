#include "TbPlaceholderPages.h"

#include "TrabonResources.h"

namespace {

constexpr int kPlaceholderLines = 3;

TbDialogTemplate Page(UINT aId, const char* aCaption) {
  std::vector<TbControlTemplate> lControls{tbmfc::GroupBox(aCaption)};
  for (int i = 0; i < kPlaceholderLines; ++i) lControls.push_back(tbmfc::Label("", IDC_PLACEHOLDER_TEXT + i));
  lControls.push_back(tbmfc::EndGroupBox());
  return TbDialogTemplate{aId, aCaption, CSize(320, 200), lControls, WS_CHILD};
}

const TbResourceRegistration sDiagnostic(AfxGetAppModuleState(), Page(IDD_DIAGNOSTIC_PLACEHOLDER, "Diagnostic"));

}  // namespace

TbPlaceholderPage::TbPlaceholderPage(UINT aTemplateId, std::string aText)
    : CPropertyPage(aTemplateId), mText(std::move(aText)) {
  m_psp.dwFlags &= ~PSP_HASHELP;
}

BOOL TbPlaceholderPage::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  SetText(mText);
  return TRUE;
}

void TbPlaceholderPage::SetText(const std::string& aText) {
  mText = aText;
  if (m_hWnd == nullptr) return;
  // One line per label.
  std::size_t lAt = 0;
  for (int i = 0; i < kPlaceholderLines; ++i) {
    const std::size_t lEnd = lAt == std::string::npos ? lAt : mText.find('\n', lAt);
    const std::string lLine = lAt == std::string::npos ? std::string() : mText.substr(lAt, lEnd - lAt);
    SetDlgItemText(IDC_PLACEHOLDER_TEXT + i, lLine.c_str());
    lAt = lEnd == std::string::npos ? lEnd : lEnd + 1;
  }
}

TbDiagnosticPage::TbDiagnosticPage()
    : TbPlaceholderPage(IDD_DIAGNOSTIC_PLACEHOLDER, "Error diagnostics are not built yet.") {}
