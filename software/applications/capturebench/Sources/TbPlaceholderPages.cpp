/*
 * Shows property pages that hold only a few lines of text in a group box. Both templates are
 * registered during static initialisation, so they exist before a page is created from their ids.
 * A page keeps its text in mText, and SetText spreads it over the labels once there is a window.
 * The device page builds its text anew through Describe whenever a camera configuration is shown
 * or cleared.
 */
#include "TbPlaceholderPages.h"

#include "TbApp.h"
#include "TrabonResources.h"

namespace {

constexpr int kPlaceholderLines = 3;

TbDialogTemplate Page(UINT aId, const char* aCaption) {
  std::vector<TbControlTemplate> lControls{tbmfc::GroupBox(aCaption)};
  // The labels take consecutive ids from IDC_PLACEHOLDER_TEXT, and SetText counts through the same
  // run, so no other control may use those ids.
  for (int i = 0; i < kPlaceholderLines; ++i) lControls.push_back(tbmfc::Label("", IDC_PLACEHOLDER_TEXT + i));
  lControls.push_back(tbmfc::EndGroupBox());
  return TbDialogTemplate{aId, aCaption, CSize(320, 200), lControls, WS_CHILD};
}

const TbResourceRegistration sDevice(AfxGetAppModuleState(), Page(IDD_DEVICE_PLACEHOLDER, "Device"));
const TbResourceRegistration sAcquisition(AfxGetAppModuleState(), Page(IDD_ACQUISITION_PLACEHOLDER, "Acquisition"));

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
  // Stored before the window check, so text set early is shown later by OnInitDialog.
  mText = aText;
  if (m_hWnd == nullptr) return;
  // One line per label.
  std::size_t lAt = 0;
  // The text "a\nb" fills two labels; lAt is then npos, so the third is emptied of its earlier
  // text. A fourth line would be dropped.
  for (int i = 0; i < kPlaceholderLines; ++i) {
    const std::size_t lEnd = lAt == std::string::npos ? lAt : mText.find('\n', lAt);
    const std::string lLine = lAt == std::string::npos ? std::string() : mText.substr(lAt, lEnd - lAt);
    SetDlgItemText(IDC_PLACEHOLDER_TEXT + i, lLine.c_str());
    lAt = lEnd == std::string::npos ? lEnd : lEnd + 1;
  }
}

TbDeviceDlg::TbDeviceDlg()
    : TbPlaceholderPage(IDD_DEVICE_PLACEHOLDER, "Detection and connection of devices are not built yet.") {}

BOOL TbDeviceDlg::OnInitDialog() {
  TbPlaceholderPage::OnInitDialog();
  // Replaces the constructor's text, which could not yet include the configured devices.
  SetText(Describe(TbString(), TbString()));
  return TRUE;
}

std::string TbDeviceDlg::Describe(const TbString& aCameraName, const TbString& aCameraType) const {
  TbConfig& lConfig = TbGetApp().GetConfig();
  std::string lText = "Detection and connection of devices are not built yet.";
  if (lConfig.GetCount() > 0) {
    TbString lName;
    TbString lAddress;
    lConfig.GetParameter(TbConfig::ID_NAME, lName);
    lConfig.GetParameter(TbConfig::ID_ADDRESS, lAddress);
    lText += "\nDevices in the configuration: " + std::to_string(lConfig.GetCount()) + "; current: \"" +
             lName.c_str_ascii() + "\" at " + lAddress.c_str_ascii();
  }
  if (!aCameraName.empty()) {
    lText += std::string("\nCamera configuration: \"") + aCameraName.c_str_ascii() + "\" (" +
             aCameraType.c_str_ascii() + ")";
  }
  return lText;
}

void TbDeviceDlg::ShowConfiguration(const TbString& aCameraName, const TbString& aCameraType) {
  SetText(Describe(aCameraName, aCameraType));
}

void TbDeviceDlg::ClearDevice() { SetText(Describe(TbString(), TbString())); }

TbAcquisitionPage::TbAcquisitionPage()
    : TbPlaceholderPage(IDD_ACQUISITION_PLACEHOLDER, "Grabbing, display and saving are not built yet.") {}
