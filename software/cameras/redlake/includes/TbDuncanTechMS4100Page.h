// The MS4100's page (dialog 107): the synchronisation mode, integration times and trigger
// flags, the data port selections and crosshairs, and per row (red, green, blue) gain, offset
// and digital shift ("Multiplier") with the camera's averages on request; two buttons open the
// automatic-exposure and white-balance dialogs, which set the camera at once.
#pragma once

#include "MfcControls.h"
#include "MfcPropertySheet.h"
#include "Win32Types.h"

class TbDuncanTechMS4100;

class TbDuncanTechMS4100Page : public CPropertyPage {
 public:
  enum { IDD = 107 };
  enum : int {
    IDC_SYNC_MODE = 1003,
    IDC_PORT0 = 1004,
    IDC_RED_INTEGRATION = 1005,
    IDC_RED_INTEGRATION_SPIN = 1006,
    IDC_GREEN_INTEGRATION = 1007,
    IDC_GREEN_INTEGRATION_SPIN = 1008,
    IDC_BLUE_INTEGRATION = 1009,
    IDC_BLUE_INTEGRATION_SPIN = 1010,
    IDC_POSITIVE_TRIGGER = 1011,
    IDC_PORT1 = 1012,
    IDC_PORT2 = 1013,
    IDC_CROSSHAIRS = 1014,
    IDC_TRIGGERED_BY_CC = 1015,
    IDC_RED_GAIN = 1016,
    IDC_RED_OFFSET = 1017,
    IDC_RED_SHIFT = 1018,
    IDC_GREEN_GAIN = 1019,
    IDC_GREEN_OFFSET = 1020,
    IDC_GREEN_SHIFT = 1021,
    IDC_BLUE_GAIN = 1022,
    IDC_BLUE_OFFSET = 1023,
    IDC_BLUE_SHIFT = 1024,
    IDC_RED_GAIN_SPIN = 1025,
    IDC_RED_OFFSET_SPIN = 1026,
    IDC_RED_SHIFT_SPIN = 1027,
    IDC_GREEN_GAIN_SPIN = 1028,
    IDC_GREEN_OFFSET_SPIN = 1029,
    IDC_GREEN_SHIFT_SPIN = 1030,
    IDC_BLUE_GAIN_SPIN = 1031,
    IDC_BLUE_OFFSET_SPIN = 1032,
    IDC_BLUE_SHIFT_SPIN = 1033,
    IDC_GREEN_AVERAGE = 1035,
    IDC_RED_AVERAGE = 1036,
    IDC_BLUE_AVERAGE = 1037,
    IDC_EXPOSURE_CONTROL = 1038,
    IDC_WHITE_BALANCE = 1052,
    IDC_REFRESH = 1056,
  };
  // Rows top to bottom: red, green, blue.
  enum Row : int { RED = 0, GREEN = 1, BLUE = 2 };
  static constexpr UCHAR CHANNEL_OF_ROW[3] = {2, 1, 3};

  explicit TbDuncanTechMS4100Page(TbDuncanTechMS4100* aOwner);
  ~TbDuncanTechMS4100Page() override;

  // The list index of a synchronisation mode (-1: none) and back (-1 ULONG: none).
  static int IndexOfMode(ULONG aMode);
  static bool ModeOfIndex(int aIndex, ULONG& aMode);

  int mSyncMode = -1;
  ULONG mIntegration[3] = {0, 0, 0};
  int mTriggeredByCC = 0;
  int mPositiveTrigger = 0;
  int mPort[3] = {-1, -1, -1};
  int mCrosshairs = 0;
  int mGain[3] = {0, 0, 0};
  int mOffset[3] = {0, 0, 0};
  int mShift[3] = {0, 0, 0};
  // Copies of the camera's automatic-exposure and white-balance flags.
  bool mAutoExposureEnabled = false;
  bool mAutoExposureIntegrationControlled = false;
  bool mWhiteBalanceEnabled = false;
  bool mWhiteBalanceIntControlled = false;

  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL OnApply() override;

 protected:
  void DoDataExchange(CDataExchange* aExchange) override;
  void OnChange();
  void OnCrosshairs();
  void OnExposureControl();
  void OnWhiteBalance();
  void OnRefresh();
  DECLARE_MESSAGE_MAP()

 private:
  void ApplyEnableRules();
  void Enable(int aId, bool aEnabled);
  void ShowIntegrations();
  void ShowGains();

  TbDuncanTechMS4100* mOwner;
  bool mInitialized = false;
  bool mApplied = false;
  CComboBox mSyncCombo;
  CSpinButtonCtrl mSpins[12];
};
