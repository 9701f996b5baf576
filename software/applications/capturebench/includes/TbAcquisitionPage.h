// The Acquisition page, the second page of the main sheet: grabs one image, a number of images
// or a continuous stream from the connected device, plays back and records on the device,
// shows the images in the display window, refreshes four status lines twice a second and saves
// the images of the selected channel's queue (TbImageSaving.cpp).
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "Mfc.h"
#include "TbString.h"
#include "Win32Types.h"

class TbChannel;
class TbDisplayEx;
class TbImageBuffer;
class TbSavingThread;
class TbVideoCompressor;

class TbSignalDialog;

class TbAcquisitionPage : public CPropertyPage {
 public:
  // Acquisition modes, by position in the mode list.
  enum Mode : int { MODE_GRAB_SINGLE = 0, MODE_GRAB_CONTINUOUS, MODE_PLAYBACK_SINGLE, MODE_PLAYBACK_CONTINUOUS,
                    MODE_RECORDING };
  // Save formats, by the index of the radio group.
  enum SaveFormat : int { FORMAT_IDS = 0, FORMAT_RAW, FORMAT_BITMAP, FORMAT_MOVIE };

  static constexpr UINT_PTR TIMER_DISPLAY = 1;
  static constexpr UINT_PTR TIMER_STATUS = 100;
  static constexpr UINT kTimerPeriod = 500;
  // Posted by the saving thread: progress (wParam: images saved) and its end.
  static constexpr UINT WM_TB_SAVE_PROGRESS = WM_APP + 0x41;
  static constexpr UINT WM_TB_SAVE_DONE = WM_APP + 0x42;

  TbAcquisitionPage();
  ~TbAcquisitionPage() override;

  // Whether a save runs (from Save until its end is handled).
  bool IsSaving() const { return mSavingThread != nullptr; }
  // Cancels a running save and waits for its thread: the camera and the buffer it works on
  // are about to change.
  void EndSave();
  // The open pulse generator dialog, null while none is open.
  TbSignalDialog* GetSignalDialog() const { return mSignalGenerator; }

  // The settings the saving thread was started with stay as they are while it runs.
  ULONG mFrameCount = 1;
  bool mFullScreen = false;
  int mDisplayAdapter = 0;
  int mSaveFormat = FORMAT_IDS;
  ULONG mFramesToSave = 0;
  bool mInfinite = false;
  bool mDisplayNormal = true;
  bool mDisplayOpened = false;
  std::string mSaveFolder;
  TbVideoCompressor* mVideoCompressor = nullptr;

 protected:
  void DoDataExchange(CDataExchange* aExchange) override;
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  BOOL OnKillActive() override;
  BOOL PreTranslateMessage(MSG* aMessage) override;

  void OnStart();
  void OnStop();
  void OnDisplayNormal();
  void OnDisplayNone();
  void OnSelchange();
  void OnBadImagesPassthrough();
  void OnIgnoreMissingPackets();
  void OnFullscreen();
  void OnTimer(UINT_PTR aId);
  void OnDestroy();
  // Image saving.
  void OnSave();
  void OnSaveTo();
  void OnCancelSave();
  void OnMovieProperties();
  void OnMovie();
  void OnInfinite();
  void OnSignals();
  void OnSignalsClosed();
  LRESULT OnSaveProgress(WPARAM aSaved, LPARAM);
  LRESULT OnSaveDone(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  void UpdateControls(bool aAcquiring);
  // "Signals..." is there for a connected device with pulse generators and no dialog open.
  void EnableSignals();
  // The selected channel (its list text as name with aNamed).
  TbChannel SelectedChannel(bool aNamed) const;
  bool SelectedChannelGrabs() const;
  void UpdateStatusLines();
  void WatchDisplay();
  // Puts the page back after a save: the controls, the display, the queue size.
  void FinishSave();
  void ShowSaveControls(bool aSaving);

  std::unique_ptr<TbSavingThread> mSavingThread;
  // What Save changed and gives back at the end.
  bool mSaveDisplayNormal = true;
  bool mSaveStoppedDisplay = false;
  ULONG mSaveQueueSize = 1;
  ULONG mSaveChannel = 0;
  std::FILE* mSaveFile = nullptr;
  bool mInitialised = false;
  // The open pulse generator dialog, modeless; null while none is open.
  TbSignalDialog* mSignalGenerator = nullptr;
};
