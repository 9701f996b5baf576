// Capture Bench's application object: owns the settings, the grabber, the memory manager, the
// device list, the display, one image buffer per data channel, the current camera, the name of
// the current configuration file and the main window. InitInstance builds the grabber and the
// memory manager, loads the start-up configuration and runs the main sheet modally; the
// destructor writes the settings back and takes everything down.
#pragma once

#include <atomic>
#include <map>
#include <string>

#include "Mfc.h"
#include "TbAppSettings.h"
#include "TbConfig.h"
#include "TbDevice.h"
#include "TbDisplayEx.h"
#include "TbPropertySheet.h"
#include "TbString.h"

class TbCameraInterface;
class TbChannel;
class TbErrorInterface;
class TbGrabber;
class TbImageBuffer;
class TbMemoryManager;
class TbDeviceDlg;
class TbAcquisitionPage;

// The command line: "options", "-options", "--options" or "/options" ask for the options
// dialog; the first other plain argument names a configuration file.
class TbCommandLine : public CCommandLineInfo {
 public:
  bool mOptions = false;
  void ParseParam(const char* aParam, BOOL aFlag, BOOL aLast) override;
};

// The last GPIO interrupt, written by the communication library's thread, read by the UI.
struct TbInterruptState {
  std::atomic<ULONG> mCount{0};
  std::atomic<ULONG> mNumber{0};
  std::atomic<ULONG> mMask{0};
  std::atomic<ULONG> mTime{0};
};

class TbApp : public CWinApp {
 public:
  TbApp();
  ~TbApp() override;
  TbApp(const TbApp&) = delete;
  TbApp& operator=(const TbApp&) = delete;

  BOOL InitInstance() override;
  BOOL PreTranslateMessage(MSG* aMessage) override;

  TbGrabber* GetGrabber() const { return mGrabber; }
  TbDevice& GetDevice() const;
  TbConfig& GetConfig() { return mConfig; }
  TbDisplayEx& GetDisplay() { return mDisplay; }
  TbCameraInterface* GetCamera() const { return mCamera; }
  bool HasCamera() const { return mCamera != nullptr; }
  bool IsMediumMode() const { return mMediumMode; }
  TbMemoryManager* GetMemoryManager() const { return mMemoryManager; }
  // Deletes the previous camera and updates the camera commands of the menu.
  void SetCamera(TbCameraInterface* aCamera);
  // The channel's buffer, made on first use with the memory manager and the queue settings.
  TbImageBuffer& GetImageBuffer(const TbChannel& aChannel);

  // Configuration files.
  ULONG LoadConfiguration(const TbString& aFileName, TbErrorInterface& aError, TbString& aCameraName,
                          TbString& aCameraType, bool aNoDeviceNeeded);
  // True when the file was written.
  bool SaveConfiguration();
  bool SaveConfigurationAs();
  void RunOptionsDialog();
  void UpdateMenu();

  // The GPIO interrupt callback (the communication library's thread).
  static ULONG OnGpioInterrupt(void* aApp, ULONG aId, ULONG aTime, TbInterruptStatus aStatus);
  static TbInterruptState& Interrupts();

  // The main window; the accelerator table of the menu.
  TbPropertySheet mPropertySheet;
  HACCEL mAccelerators = nullptr;
  // The current configuration file; mTempFile: it is last_config.xml beside the program.
  bool mTempFile = true;
  std::string mTempFileName;
  std::string mFileName;
  bool mMulticastNoData = false;
  bool mConfigurationChanged = false;
  TbAppSettings mSettings;
  // Set while the options dialog runs at start-up.
  bool mStartup = false;

 protected:
  // The grabber of this run; the medium-mode one with aMedium.
  virtual TbGrabber* CreateGrabber(bool aMedium);
  // The Device page of the running sheet (null while none runs).
  virtual TbDeviceDlg* GetDevicePage() const;
  // The folder of the program file, with its trailing '/' (last_config.xml and SupportSnap
  // live there); empty when the path holds no folder.
  virtual std::string ProgramFolder() const;

  // Menu commands.
  void OnFileNew();
  void OnFileOpen();
  void OnFileSave();
  void OnFileSaveAs();
  void OnSaveAdapterAsIndex();
  void OnIgnoreConnectivity();
  void OnCameraReset();
  void OnDeviceReset();
  void OnSaveToFlash();
  void OnQueueSize(UINT aCommand);
  void OnQueueModeRemoveFirst();
  void OnQueueModeDropNew();
  void OnResetInterruptCount();
  void OnOptions();
  void OnDisplayBGR();
  void OnDisplayRGB();
  void OnSupportSnap();
  void OnDriverStatistics();
  void OnDriverInstallation();
  void OnAbout();

  DECLARE_MESSAGE_MAP()

 private:
  void CreateMemoryManager();
  void LoadStartupConfiguration(const std::string& aCommandLineFile);
  // Makes the entry "Default" current, else entry 0.
  void SelectDefaultEntry();
  void SetQueueMode(UCHAR aMode);
  void UpdateCameraCommands();
  // Stops grabbing and display on every channel; the channels that were running.
  void StopEveryChannel();

  TbConfig mConfig;
  TbGrabber* mGrabber = nullptr;
  TbCameraInterface* mCamera = nullptr;
  TbDisplayEx mDisplay;
  bool mMediumMode = false;
  bool mMediumModeChanged = false;
  TbMemoryManager* mMemoryManager = nullptr;
  std::map<ULONG, TbImageBuffer*> mImageBuffers;
  TbDeviceDlg* mDevicePage = nullptr;
  TbAcquisitionPage* mAcquisitionPage = nullptr;
};

// The running application object.
TbApp& TbGetApp();
