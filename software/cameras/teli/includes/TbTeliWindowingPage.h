// The CSB cameras' windowing page (dialog 104), titled with the model's name and " Windowing":
// the sixteen windows, one shown at a time, chosen in a list. It edits its own copies of the
// windows; the camera copies them in and out as a whole.
#pragma once

#include <array>
#include <string>

#include "MfcControls.h"
#include "TbTeliPage.h"

class TbTeliWindowingPage : public TbTeliPage {
 public:
  enum { IDD = 104 };
  enum : int {
    IDC_WIDTH_SPIN = 1004,
    IDC_OFFSET_X_SPIN = 1005,
    IDC_HEIGHT_SPIN = 1006,
    IDC_OFFSET_Y_SPIN = 1007,
    IDC_OFFSET_X = 1013,
    IDC_OFFSET_Y = 1014,
    IDC_HEIGHT = 1015,
    IDC_WIDTH = 1016,
    IDC_WINDOW = 1079,
    IDC_ENABLED = 1080,
  };
  static constexpr UINT WINDOWS = 16;

  struct Window {
    BYTE mEnabled;
    USHORT mWidth;
    USHORT mHeight;
    USHORT mOffsetX;
    USHORT mOffsetY;
  };

  TbTeliWindowingPage(TbCameraInterface* aCamera, const std::string& aTitle);

  BOOL OnInitDialog() override;

  std::array<Window, WINDOWS> mWindows{};

 protected:
  void DoDataExchange(CDataExchange* aExchange) override;
  void BeforeApply() override { StoreShown(); }
  void OnChange();
  DECLARE_MESSAGE_MAP()

 private:
  void StoreShown();
  void LoadShown();
  void Enable();

  UINT mHeight = 0;
  UINT mOffsetX = 0;
  UINT mOffsetY = 0;
  UINT mWidth = 0;
  int mEnabled = 0;
  int mWindowIndex = -1;
  int mShown = 0;
  std::string mTitle;
  CComboBox mWindowList;
  CButton mEnabledBox;
  CSpinButtonCtrl mWidthSpin;
  CSpinButtonCtrl mHeightSpin;
  CSpinButtonCtrl mOffsetXSpin;
  CSpinButtonCtrl mOffsetYSpin;
};
