// Capture Bench's persistent settings: DWORD values directly under the application key
// (HKEY_CURRENT_USER\Software\Vexlor Systems\Trabon, empty section). The table below keeps the
// value names, their kinds and defaults in the order they are read and written.
#pragma once

#include "Win32Types.h"

class CWinApp;

struct TbAppSettings {
  bool mShowOptionsOnStartup = true;
  bool mDetectOnStartup = false;
  bool mSelectCameraAfterDetect = false;
  bool mConnectAfterCameraSelection = false;
  bool mAcquisitionAfterConnect = false;
  bool mReuseLastSettings = false;
  ULONG mDefaultCommandRetryCount;
  ULONG mDefaultAnswerTimeout;
  ULONG mDefaultFirstPacketTimeout;
  ULONG mDefaultPacketTimeout;
  ULONG mDefaultRequestTimeout;
  ULONG mDefaultPacketSize;
  bool mSaveAdapterAsIndex = false;
  bool mIgnoreConnectivity = false;
  bool mMediumMode = false;
  ULONG mRGBMode = 0;
  ULONG mBufferQueueSize = 1;
  UCHAR mBufferQueueMode = 0;
  ULONG mHighMemoryFirstID = 0;
  ULONG mHighMemoryLastID = 255;
  bool mHighMemoryManager = false;
  bool mHighMemoryManagerDeleteBuffers = true;
  ULONG mSimpleMemoryManagerMaxCount = 16;

  // The defaults of the table (the time-outs, retry count and packet size are the
  // communication library's).
  TbAppSettings();

  // Reads every value, the default where a value is missing.
  void Read(CWinApp& aApp);
  // Writes every value; "Medium Mode" only with aWriteMediumMode.
  void Write(CWinApp& aApp, bool aWriteMediumMode) const;
};

inline constexpr const char* TB_SETTING_MEDIUM_MODE = "Medium Mode";
