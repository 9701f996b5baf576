// The FC1320CL's shutter switch values (dialog 102): ten continuous (high-speed) and ten
// asynchronous (long-time) values, each 1 .. 65535.
#pragma once

#include "MfcDialog.h"
#include "Win32Types.h"

class TbShutterSwitchValuesDlg : public CDialog {
 public:
  enum { IDD = 102 };
  static constexpr int CONTINUOUS_IDS[10] = {1016, 1018, 1019, 1020, 1021, 1022, 1023, 1024, 1025, 1026};
  static constexpr int ASYNCHRONOUS_IDS[10] = {1017, 1027, 1028, 1029, 1030, 1031, 1032, 1033, 1034, 1035};

  explicit TbShutterSwitchValuesDlg(CWnd* aParent);
  ~TbShutterSwitchValuesDlg() override;

  UINT mContinuousValues[10] = {};
  UINT mAsynchronousValues[10] = {};

 protected:
  void DoDataExchange(CDataExchange* aExchange) override;
};
