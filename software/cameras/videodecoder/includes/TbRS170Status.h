// The decoder's status page (dialog 103, "Video Decoder Status"): what the chip's status
// registers 0x81, 0x83 and 0x88 say, read twice a second while the page is the active one.
// Every control only shows.
#pragma once

#include "TbRS170Page.h"

class TbRS170Status : public CPropertyPage {
 public:
  enum { IDD = 103 };
  enum : int {
    IDC_PEAK_WHITE = 1026,
    IDC_LINE_ALTERNATING = 1027,
    IDC_FIELD_RATE = 1028,
    IDC_LOST_LOCK = 1029,
    IDC_COLOR_LOCK = 1030,
    IDC_VERTICAL_LOCK = 1031,
    IDC_VIDEO_STANDARD = 1032,
    IDC_HORIZONTAL_LOCK = 1033,
    IDC_TV_VCR = 1034,
    IDC_GAIN = 1035,
    IDC_AUTOSWITCH = 1036,
  };
  static constexpr UINT_PTR TIMER_ID = 1;
  static constexpr UINT TIMER_MS = 500;

  explicit TbRS170Status(TbCamVideoDecoder* aCamera);
  ~TbRS170Status() override;

  // The list index of the gain status register's value.
  static int GainIndex(UCHAR aValue);

  // Bits 7 to 0 of register 0x81 as the lists 1026 to 1031, 1033 and 1034 show them.
  int mBits[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
  int mGain = -1;
  int mStandard = -1;
  int mAutoswitch = 0;

 protected:
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  BOOL OnKillActive() override;
  void DoDataExchange(CDataExchange* aExchange) override;
  void OnTimer(UINT_PTR aId);
  DECLARE_MESSAGE_MAP()

 private:
  TbCamVideoDecoder* mCamera;
};
