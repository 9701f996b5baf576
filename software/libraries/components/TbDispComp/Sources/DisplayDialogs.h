// The display control's dialogs: the statistics of the sub-display under the pointer
// (modeless, template 123), the zoom ratio (modal, template 125), and the property page
// "General" (template 200).
#pragma once

#include "Mfc.h"
#include "MfcOleControl.h"

class CWnd;
class TbDisplayEx;

enum : UINT {
  IDD_PROPERTIES = 123,
  IDD_ZOOM_RATIO = 125,
  IDD_PROPPAGE_DISPLAY = 200,
  IDS_DISPLAY = 1,
  IDS_DISPLAY_PPG = 2,
  IDS_DISPLAY_PPG_CAPTION = 200,
  IDC_FRAME_RATE = 1096,
  IDC_AVERAGE_FRAME_RATE = 1097,
  IDC_GOOD_FRAMES = 1098,
  IDC_BAD_FRAMES = 1099,
  IDC_ZOOM_RATIO_VALUE = 1101,
  IDC_ZOOM_RATIO = 1097,
};

// The commands of the context menus (122, 123) and of the never shown menu 201, by which the
// statistics dialog reports its closing.
enum : UINT {
  ID_PROPERTIES = 40001,
  ID_ZOOM_FIT = 40002,
  ID_ZOOM_FULLRES = 40003,
  ID_ZOOM_IN = 40004,
  ID_ZOOM_OUT = 40005,
  ID_ZOOM_USER = 40006,
  ID_FOCUS = 40007,
  ID_RECENTER = 40009,
  ID_LOCK_CENTER = 40010,
  ID_BACKGROUND = 40011,
  ID_DUMMY = 32768,
  ID_CLOSE_PROPERTIES = 32769,
};
enum : UINT { IDR_MENU_DISPLAY = 122, IDR_MENU_FOCUSED = 123, IDR_MENU_DUMMY = 201 };

// The module whose resources the control's windows use.
AFX_MODULE_STATE* DispCompModuleState();

class Properties : public CDialog {
 public:
  // aControl receives the closing command; aIndex is read at every refresh.
  Properties(CWnd* aControl, TbDisplayEx* aDisplay, const USHORT* aIndex);

  // The control lets go of the dialog: no closing command goes to it any more.
  void Forget() { mControl = nullptr; }

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

 protected:
  void OnTimer(UINT_PTR aId);
  void OnClose();
  void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  // The title and the five rows of the current sub-display; aLive: only while its monitor runs.
  void Refresh(bool aLive);
  void ReportClosed();

  CStatic mFrameRate;
  CStatic mAverageFrameRate;
  CStatic mGoodFrames;
  CStatic mBadFrames;
  CStatic mZoomRatio;
  const USHORT* mIndex;
  TbDisplayEx* mDisplay;
  CWnd* mControl;
};

class ZoomRatioDialog : public CDialog {
 public:
  explicit ZoomRatioDialog(CWnd* aParent);
  void DoDataExchange(CDataExchange* aExchange) override;

  double mRatio = 0.0;
};

class DisplayPropPage : public COlePropertyPage {
 public:
  DisplayPropPage();
};
