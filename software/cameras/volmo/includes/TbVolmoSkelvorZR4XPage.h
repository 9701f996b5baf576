// The Skelvor ZR 4x's property page (dialog 123): control mode, line rate, TDI stages, video
// mode and the four taps' analog and digital gains and offsets.
#pragma once

#include "MfcControls.h"
#include "MfcPropertySheet.h"
#include "Win32Types.h"

class TbVolmoSkelvorZR4x;

class TbVolmoSkelvorZR4XPage : public CPropertyPage {
 public:
  enum { IDD = 123 };
  enum : int {
    IDC_CONTROL_MODE = 1015,
    IDC_LINE_RATE = 1017,
    IDC_VIDEO_MODE = 1018,
    IDC_TDI_STAGES = 1056,
  };
  static const int sAnalogGainIds[4];
  static const int sDigitalGainIds[4];
  static const int sAnalogOffsetIds[4];
  static const int sDigitalOffsetIds[4];

  explicit TbVolmoSkelvorZR4XPage(TbVolmoSkelvorZR4x* aCamera);
  ~TbVolmoSkelvorZR4XPage() override;

  int mControlMode = 0;
  int mLineRate = 0;
  int mTDIStages = 0;
  int mVideoMode = 0;
  float mAnalogGains[4] = {};
  int mDigitalGains[4] = {};
  int mAnalogOffsets[4] = {};
  int mDigitalOffsets[4] = {};

  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL OnApply() override;

 protected:
  void DoDataExchange(CDataExchange* aExchange) override;
  void OnChange();
  DECLARE_MESSAGE_MAP()

 private:
  void EnableLineRate();

  TbVolmoSkelvorZR4x* mCamera;
  CComboBox mControlModeCombo;
  bool mInitialized = false;
  bool mApplied = false;
};
