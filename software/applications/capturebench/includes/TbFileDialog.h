// The configuration file dialog: the platform's file dialog with the check boxes "Ignore
// connectivity information" and, in the save form, "Save adapter as index" below the file
// type row. The caller presets the two flags and reads them after the dialog.
#pragma once

#include "Mfc.h"

class TbFileDialog : public CFileDialog {
 public:
  TbFileDialog(BOOL aOpen, LPCTSTR aDefaultExtension = nullptr, LPCTSTR aFileName = nullptr,
               DWORD aFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCTSTR aFilter = nullptr,
               CWnd* aParent = nullptr);

  bool mSaveAdapterAsIndex = false;
  bool mIgnoreConnectivity = false;

  static constexpr int kExtraHeight = 17;

 protected:
  BOOL OnInitDialog() override;
  void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  CButton mIgnoreConnectivityCheck;
  CButton mSaveAdapterAsIndexCheck;
};

// The arguments every use of the configuration file dialog passes.
inline constexpr const char* TB_CONFIG_EXTENSION = "XML";
inline constexpr const char* TB_CONFIG_FILTER = "Configuration Files (*.xml)|*.xml|All files (*.*)|*.*||";
