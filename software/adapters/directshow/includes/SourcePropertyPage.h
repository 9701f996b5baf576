// The filter's property page (dialog 101): the configuration file, the row order, the camera
// and size of the process's grab engine, and the engine's version line.
//
// Choices of this page:
// - Without an engine it shows the version line alone and applies nothing; without a camera
//   (dropped after a failed grab) it does not ask whether the device is grabbing.
// - A path typed into the edit box marks the page changed, as a chosen one does; the texts the
//   page puts into the box itself do not.
// - The box's and the list's handles are dropped when the page's window goes, so an Apply after
//   Deactivate writes nothing.
#pragma once

#include "DShowPropertyPage.h"

inline constexpr int IDD_VIDLET_PAGE = 101;
inline constexpr int IDS_VIDLET_PAGE_TITLE = 1;
inline constexpr int IDC_VIDLET_TITLE = 1007;
inline constexpr int IDC_VIDLET_CONFIG = 1002;
inline constexpr int IDC_VIDLET_ORDER = 1009;
inline constexpr int IDC_VIDLET_HELP = 1003;
inline constexpr int IDC_VIDLET_CAMERA = 1004;
inline constexpr int IDC_VIDLET_SIZE = 1005;
inline constexpr int IDC_VIDLET_BROWSE = 1006;

class SourcePropertyPage : public CBasePropertyPage {
 public:
  // The template's creation function.
  static CUnknown* CreateInstance(IUnknown* aOuter, HRESULT* aResult);
  explicit SourcePropertyPage(IUnknown* aOuter);

 protected:
  HRESULT OnConnect(IUnknown* aObject) override;
  HRESULT OnDisconnect() override { return S_OK; }
  HRESULT OnDeactivate() override;
  HRESULT OnApplyChanges() override;
  INT_PTR OnReceiveMessage(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam) override;

 private:
  void InitDialog(HWND aWindow);
  INT_PTR OnCommand(HWND aWindow, int aId, int aCode);
  // The open-file dialog; aPath (260 characters) receives the chosen file.
  bool ChooseConfigFile(char* aPath);
  void SetDirty();
  void SetText(HWND aWindow, int aId, const char* aText);

  HWND mConfigEdit = nullptr;
  HWND mOrderCombo = nullptr;
  bool mFilling = false;  // the page itself writes a control: its EN_CHANGE is no user edit
};
