// The main window: a property sheet with the menu bar, the Apply button, a Configure button for
// the current camera and the note on the "(*)" marks. The application object handles the menu.
#pragma once

#include "Mfc.h"

class TbPropertySheet : public CPropertySheet {
 public:
  explicit TbPropertySheet(LPCTSTR aCaption, CWnd* aParent = nullptr, UINT aSelectPage = 0);
  ~TbPropertySheet() override;

  // Stores the flag and, once the window exists, applies it to the Configure button.
  void EnableConfigure(bool aEnable);
  bool IsInitialised() const { return mInitialised; }
  CMenu& GetMainMenu() { return mMenu; }

  BOOL OnInitDialog() override;

  static constexpr int kExtraHeight = 19;
  static constexpr int kNoteId = 0xFFFF;

 protected:
  int OnCreate(LPCREATESTRUCT aCreate);
  void OnExit();
  void OnConfigure();
  DECLARE_MESSAGE_MAP()

 private:
  CMenu mMenu;
  bool mConfigureEnabled = false;
  bool mInitialised = false;
  CButton mConfigure;
  CStatic mNote;
};
