// "Timeout Calculator": proposes the three receive time-outs of a device entry while the user
// types the image size, link, packet size and longest request time.
#pragma once

#include "Mfc.h"

class TbTimeoutDialog : public CDialog {
 public:
  TbTimeoutDialog();

  // Results.
  ULONG mFirstPacketTimeout = 0;
  ULONG mPacketTimeout = 0;
  ULONG mRequestTimeout = 0;
  // Inputs.
  ULONG mImageSize = 0;
  int mLinkType = -1;
  ULONG mPacketSize = 0;
  ULONG mMaximumTime = 0;
  int mLineScan = 0;
  ULONG mLines = 1;

 protected:
  void DoDataExchange(CDataExchange* aExchange) override;
  BOOL OnInitDialog() override;
  void OnInputChanged();
  DECLARE_MESSAGE_MAP()

 private:
  void Calculate();
  void EnableLines();

  bool mInitialised = false;
  // Set while the controls are refreshed, whose own change notices must not recalculate.
  bool mRefreshing = false;
};
