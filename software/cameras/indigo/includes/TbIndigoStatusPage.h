// The Indigo cameras' status page (dialog 107): the kind of camera on channel 0 and channel 1,
// read from the camera when the page becomes active and then once a second while it is; on
// module 12, which has one channel, the second row is hidden. The page only displays.
#pragma once

#include "MfcControls.h"
#include "MfcPropertySheet.h"

class TbIndigoCamera;

class TbIndigoStatusPage : public CPropertyPage {
 public:
  enum { IDD = 107 };
  enum : int {
    IDC_CHANNEL0_TYPE = 1005,
    IDC_CHANNEL1_TYPE = 1006,
    IDC_CHANNEL1_LABEL = 1007,
  };
  static constexpr UINT_PTR TIMER_ID = 1;
  static constexpr UINT TIMER_MS = 1000;

  explicit TbIndigoStatusPage(TbIndigoCamera* aCamera);
  ~TbIndigoStatusPage() override;

  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  BOOL OnKillActive() override;

  int mChannel0CameraType = 0;
  int mChannel1CameraType = 0;
  bool mSingleChannelModule = false;

 protected:
  void DoDataExchange(CDataExchange* aExchange) override;
  void OnTimer(UINT_PTR aId);
  DECLARE_MESSAGE_MAP()

 private:
  void ReadCameraTypes();

  TbIndigoCamera* mOwner;
  CComboBox mChannel1Combo;
  CStatic mChannel1Label;
};
