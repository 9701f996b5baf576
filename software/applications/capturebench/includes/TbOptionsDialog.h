// "Application Options": the settings that configuration files do not keep. Settings marked
// "(*)" take effect at the next start; at start-up the two start-up checks blink to be seen.
#pragma once

#include "Mfc.h"

class TbOptionsDialog : public CDialog {
 public:
  explicit TbOptionsDialog(CWnd* aParent = nullptr);

  ULONG mAnswerTimeout = 0;
  ULONG mFirstPacketTimeout = 0;
  ULONG mRequestTimeout = 0;
  ULONG mPacketTimeout = 0;
  ULONG mCommandRetryCount = 0;
  ULONG mPacketSize = 0;
  int mDetectOnStartup = 0;
  int mSelectCameraAfterDetect = 0;
  int mConnectAfterCameraSelection = 0;
  int mAcquisitionAfterConnect = 0;
  int mMediumMode = 0;
  int mReuseLastSettings = 0;
  int mShowOnStartup = 0;
  int mMemoryManager = 0;  // 0 simple, 1 high memory
  ULONG mBufferCount = 16;
  ULONG mFirstBufferID = 0;
  ULONG mLastBufferID = 255;
  int mReleaseMemory = 0;
  // The dialog runs at start-up.
  bool mStartup = false;

  static constexpr UINT_PTR kBlinkTimer = 1;
  static constexpr UINT kBlinkPeriod = 500;
  static constexpr ULONG kBlinkTicks = 11;

 protected:
  void DoDataExchange(CDataExchange* aExchange) override;
  BOOL OnInitDialog() override;
  void OnMemoryManager();
  void OnPacketSizeSpin(NMHDR* aHeader, LRESULT* aResult);
  void OnTimer(UINT_PTR aId);
  DECLARE_MESSAGE_MAP()

 private:
  // Enables the controls of the chosen memory manager.
  void EnableMemoryControls(bool aHighMemory);

  bool mBlink = false;
  ULONG mBlinkCount = 0;
  bool mHighMemoryAvailable = false;
};
