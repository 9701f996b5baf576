/*
 * Sets the program up, runs it and takes it down, and owns what the pages share: grabber, camera,
 * display, configuration and one image buffer for each channel in use. InitInstance creates the
 * grabber and the memory manager, loads a configuration and then shows the property sheet modally,
 * so the whole session takes place inside that call. The pages reach the shared objects through
 * TbGetApp. The interrupt callback leaves its figures in atomics that the Acquisition page polls.
 * On replacing the camera and at exit, users of an object are stopped before it is deleted.
 */
#include "TbApp.h"

#include <cassert>
#include <set>

#include "TbCameraInterface.h"
#include "TbChannel.h"
#include "TbGrabber.h"
#include "TbGrabberMedium.h"
#include "TbImageBuffer.h"
#include "TbMemoryManager.h"
#include "TbParameterAccess.h"
#include "TbAcquisitionPage.h"
#include "TbDeviceDlg.h"
#include "TbDiagnosticPage.h"
#include "TbProgramStarter.h"
#include "TbXMLDocument.h"
#include "TrabonResources.h"

namespace {

constexpr const char* kTempFile = "last_config.xml";
constexpr const char* kCaption = "Trabon";
constexpr const char* kMediumCaption = "Trabon - Camera Link Medium Mode";
// 8-bit grey: the camera sizes the buffer later.
constexpr LONGLONG kInitialPixelType = 0x10001;

}  // namespace

// MFC removes one leading dash or slash before this call, so "--options" arrives as "-options".
// The word is kept from the base class, which would take a plain "options" for the name of a file
// to open.
void TbCommandLine::ParseParam(const char* aParam, BOOL aFlag, BOOL aLast) {
  const std::string lParam = aParam != nullptr ? aParam : "";
  if (lParam == "options" || lParam == "-options" || lParam == "--options") {
    mOptions = true;
    return;
  }
  CCommandLineInfo::ParseParam(aParam, aFlag, aLast);
}

BEGIN_MESSAGE_MAP(TbApp, CWinApp)
  ON_COMMAND(ID_FILE_NEW, OnFileNew)
  ON_COMMAND(ID_FILE_OPEN, OnFileOpen)
  ON_COMMAND(ID_FILE_SAVE, OnFileSave)
  ON_COMMAND(ID_FILE_SAVE_AS, OnFileSaveAs)
  ON_COMMAND(ID_FILE_SAVE_ADAPTER_AS_INDEX, OnSaveAdapterAsIndex)
  ON_COMMAND(ID_FILE_IGNORE_CONNECTIVITY, OnIgnoreConnectivity)
  ON_COMMAND(ID_DEVICE_CAMERA_RESET, OnCameraReset)
  ON_COMMAND(ID_DEVICE_DEVICE_RESET, OnDeviceReset)
  ON_COMMAND(ID_DEVICE_SAVE_TO_FLASH, OnSaveToFlash)
  ON_COMMAND_RANGE(ID_QUEUE_SIZE_1, ID_QUEUE_SIZE_8, OnQueueSize)
  ON_COMMAND(ID_QUEUE_MODE_REMOVE_FIRST, OnQueueModeRemoveFirst)
  ON_COMMAND(ID_QUEUE_MODE_DROP_NEW, OnQueueModeDropNew)
  ON_COMMAND(ID_TOOLS_RESET_INTERRUPT_COUNT, OnResetInterruptCount)
  ON_COMMAND(ID_TOOLS_OPTIONS, OnOptions)
  ON_COMMAND(ID_DISPLAY_BGR, OnDisplayBGR)
  ON_COMMAND(ID_DISPLAY_RGB, OnDisplayRGB)
  ON_COMMAND(ID_HELP_SUPPORTSNAP, OnSupportSnap)
  ON_COMMAND(ID_HELP_DRIVER_STATISTICS, OnDriverStatistics)
  ON_COMMAND(ID_HELP_DRIVER_INSTALLATION, OnDriverInstallation)
  ON_COMMAND(ID_APP_ABOUT, OnAbout)
END_MESSAGE_MAP()

TbApp& TbGetApp() { return *static_cast<TbApp*>(AfxGetApp()); }

// Created on first use and shared by the callback, which writes it, and the status line, which
// reads it.
TbInterruptState& TbApp::Interrupts() {
  static TbInterruptState sState;
  return sState;
}

TbApp::TbApp() : CWinApp(kCaption), mPropertySheet(kCaption) {
  // Selects the registry as the place of the settings, so it must come before the first Read.
  SetRegistryKey("Vexlor Systems");
  mSettings.Read(*this);
  mDisplay.SetRGBMode(mSettings.mRGBMode);
  mMediumMode = mSettings.mMediumMode;
}

TbApp::~TbApp() {
  // The display holds the mode in use, so it is copied back before the settings are written.
  mSettings.mRGBMode = mDisplay.GetRGBMode();
  mSettings.Write(*this, !mMediumModeChanged);
  // Nothing may still write into a buffer or show one when the buffers go: acquisition and
  // display stop on every channel, camera and grabber go, then the buffers, then their memory.
  StopEveryChannel();
  mDisplay.StopDisplaying();
  delete mCamera;
  mCamera = nullptr;
  delete mGrabber;
  mGrabber = nullptr;
  for (auto& [lId, lBuffer] : mImageBuffers) delete lBuffer;
  mImageBuffers.clear();
  delete mMemoryManager;
  mMemoryManager = nullptr;
}

// Valid only after InitInstance has created the grabber; UpdateCameraCommands tests for that
// first.
TbDevice& TbApp::GetDevice() const {
  assert(mGrabber != nullptr);
  return mGrabber->GetDevice();
}

// The mode decides the class of the grabber, so it must be final before this call.
TbGrabber* TbApp::CreateGrabber(bool aMediumMode) {
  if (aMediumMode) return new (__FILE__, __LINE__) TbGrabberMedium;
  return new (__FILE__, __LINE__) TbGrabber(true, 0);
}

TbDeviceDlg* TbApp::GetDevicePage() const { return mDevicePage; }

std::string TbApp::ProgramFolder() const { return TbProgramFolder(); }

// Takes ownership of the camera: it is deleted when another one, or null, replaces it, or in the
// destructor. Passing the current camera again only refreshes the menu.
void TbApp::SetCamera(TbCameraInterface* aCamera) {
  if (aCamera != mCamera && mCamera != nullptr) {
    // A save converts through the camera's colour filter and reads the buffer the camera sizes:
    // it ends before the camera goes. The display draws through the filter too.
    if (mAcquisitionPage != nullptr) mAcquisitionPage->EndSave();
    StopEveryChannel();
    // OnStart gave the display a pointer to the filter inside this camera, which would dangle
    // after the delete.
    for (ULONG i = 0; i < mDisplay.GetSubDisplayCount(); ++i) mDisplay.SetRGBFilter(i, nullptr);
    delete mCamera;
  }
  mCamera = aCamera;
  UpdateCameraCommands();
}

void TbApp::UpdateCameraCommands() {
  // A camera can be set before the sheet has a window; there is no menu to update then.
  if (!IsWindow(mPropertySheet.m_hWnd)) return;
  CMenu* lMenu = mPropertySheet.GetMenu();
  if (lMenu == nullptr) return;
  const UINT lCamera = HasCamera() ? MF_ENABLED : MF_GRAYED;
  lMenu->EnableMenuItem(ID_DEVICE_CAMERA_RESET, MF_BYCOMMAND | lCamera);
  lMenu->EnableMenuItem(ID_DEVICE_DEVICE_RESET, MF_BYCOMMAND | lCamera);
  // The order of the tests matters: GetDevice goes through mGrabber, so the pointer is checked
  // first.
  const bool lFlash = HasCamera() && mGrabber != nullptr && GetDevice().IsConnected() &&
                      GetDevice().SupportsStaticConfiguration();
  lMenu->EnableMenuItem(ID_DEVICE_SAVE_TO_FLASH, MF_BYCOMMAND | (lFlash ? MF_ENABLED : MF_GRAYED));
}

// Returns the buffer of the channel and creates it on first use. Only the ID counts, so a channel
// with and without a name leads to the same buffer. The map stores pointers, so a returned
// reference stays good when other channels are added; the destructor frees them.
TbImageBuffer& TbApp::GetImageBuffer(const TbChannel& aChannel) {
  auto lAt = mImageBuffers.find(aChannel.GetID());
  if (lAt != mImageBuffers.end()) return *lAt->second;
  auto* lBuffer = new TbImageBuffer(1, 1, kInitialPixelType);
  // No manager is set if the high memory manager failed to start; the buffer then does without
  // one.
  if (mMemoryManager != nullptr) lBuffer->SetMemoryManager(mMemoryManager);
  lBuffer->SetQueueSize(mSettings.mBufferQueueSize);
  lBuffer->SetQueueMode(mSettings.mBufferQueueMode != 0);
  mImageBuffers.emplace(aChannel.GetID(), lBuffer);
  return *lBuffer;
}

// Collects the grabber's channels and those that have a buffer, since a buffer may exist for an ID
// beyond the current count. With a count of 2 and buffers for 1 and 4, channels 0, 1 and 4 are
// visited once each.
void TbApp::StopEveryChannel() {
  if (mGrabber == nullptr) return;
  std::set<ULONG> lChannels;
  const ULONG lCount = TbGetParameterValue(*mGrabber, TB_GRABBER_CHANNEL_COUNT);
  for (ULONG i = 0; i < lCount; ++i) lChannels.insert(i);
  for (const auto& [lId, lBuffer] : mImageBuffers) lChannels.insert(lId);
  for (ULONG lId : lChannels) {
    const TbChannel lChannel(lId);
    if (mGrabber->IsGrabbing(lChannel)) mGrabber->StopGrabbing(lChannel);
    if (mDisplay.IsDisplaying(lId)) mDisplay.StopDisplaying(lId);
  }
}

// Unpacks the status word into the shared state. For 0x03F00000 the number is 3, from bits 24 to
// 27, and the mask is 0xF0, from bits 16 to 23. Relaxed order keeps each value whole but does not
// tie the four together.
ULONG TbApp::OnGpioInterrupt(void* aApp, ULONG aId, ULONG aTime, TbInterruptStatus aStatus) {
  assert(aApp != nullptr && aId == TbDevice::CB_ON_INTERRUPT_GPIO);
  (void)aApp;
  (void)aId;
  TbInterruptState& lState = Interrupts();
  lState.mNumber.store((aStatus >> 24) & 0xF, std::memory_order_relaxed);
  lState.mMask.store((aStatus >> 16) & 0xFF, std::memory_order_relaxed);
  lState.mTime.store(aTime, std::memory_order_relaxed);
  lState.mCount.fetch_add(1, std::memory_order_relaxed);
  return 0;
}

// The base class goes first, which gives the active page its chance at the key; what is left is
// tried as a menu shortcut of the sheet.
BOOL TbApp::PreTranslateMessage(MSG* aMessage) {
  if (CWinApp::PreTranslateMessage(aMessage)) return TRUE;
  if (aMessage->message < WM_KEYFIRST || aMessage->message > WM_KEYLAST) return FALSE;
  if (mAccelerators == nullptr || !IsWindow(mPropertySheet.m_hWnd)) return FALSE;
  return TranslateAccelerator(mPropertySheet.m_hWnd, mAccelerators, aMessage);
}

void TbApp::CreateMemoryManager() {
  if (mSettings.mHighMemoryManager) {
    auto* lManager = new TbHighMemoryManager(mSettings.mHighMemoryFirstID, mSettings.mHighMemoryLastID,
                                             mSettings.mHighMemoryManagerDeleteBuffers);
    if (!lManager->IsRunning()) {
      AfxMessageBox(
          "The High Memory Manager could not be started!\nit will be disabled temporalily, please check the High "
          "Memory Driver status.");
      delete lManager;
      // There is no fall back to the simple manager: mMemoryManager stays null for this run. The
      // setting is left on, so the next start tries again.
      return;
    }
    mMemoryManager = lManager;
    return;
  }
  mMemoryManager = new TbSimpleMemoryManager(mSettings.mSimpleMemoryManagerMaxCount);
}

void TbApp::SelectDefaultEntry() {
  // Without an entry named "Default" the first one becomes current.
  if (mConfig.FindDeviceByName("Default") != TB_RESULT_OK) mConfig.SetCurrentIndex(0);
}

// A file from the command line wins over the last configuration, and is loaded without a question.
// mFileName is set only after a successful load.
void TbApp::LoadStartupConfiguration(const std::string& aCommandLineFile) {
  std::string lFile;
  if (!aCommandLineFile.empty()) {
    lFile = aCommandLineFile;
    mTempFile = false;
  } else if (mSettings.mReuseLastSettings) {
    lFile = mTempFileName;
  }
  if (lFile.empty()) return;
  TbXMLDocument lDocument(lFile.c_str());
  // Leaves quietly, as on a first run, when no last configuration has been written yet.
  if (lDocument.LoadDocument() != TB_RESULT_OK) return;
  if (lFile == mTempFileName && aCommandLineFile.empty()) {
    // Loads into a throwaway configuration first, so the user is asked only if the file is
    // readable and has at least one entry, and mConfig stays untouched on a No.
    TbConfig lScratch;
    if (lScratch.LoadFromXML(lDocument) != TB_RESULT_OK || lScratch.GetCount() == 0) return;
    if (AfxMessageBox("Do you want to re-use the most recently used configuration?", MB_YESNO) != IDYES) return;
    // The scratch load moved the document's cursor: read the file again.
    if (lDocument.LoadDocument() != TB_RESULT_OK) return;
  }
  const ULONG lResult = mConfig.LoadFromXML(lDocument);
  if (lResult == TB_RESULT_OK) {
    SelectDefaultEntry();
    mFileName = lFile;
  } else if (lResult != TB_RESULT_CANNOT_OPEN_FILE) {
    TbErrorInfo lError;
    mConfig.GetErrorInfo(&lError);
    AfxMessageBox((std::string("Could not read camera information because ") + lError.mMessage +
                   "\nMaybe file was saved without connectivity information!")
                      .c_str());
  }
}

BOOL TbApp::InitInstance() {
  TbCommandLine lCommandLine;
  ParseCommandLine(lCommandLine);

  // A negative key state means the key is held down, so holding the left Ctrl key at the start
  // also brings up the options.
  if (mSettings.mShowOptionsOnStartup || GetKeyState(VK_LCONTROL) < 0 || lCommandLine.mOptions) {
    mStartup = true;
    RunOptionsDialog();
    mStartup = false;
    // The constructor read the mode before the dialog ran, so it is read again here, ahead of the
    // grabber that depends on it.
    mMediumMode = GetProfileInt("", TB_SETTING_MEDIUM_MODE, mMediumMode ? 1 : 0) != 0;
    // The settings are written back at exit: they must hold the mode this run was made in.
    mSettings.mMediumMode = mMediumMode;
  }

  mGrabber = CreateGrabber(mMediumMode);
  if (mGrabber == nullptr) {
    // Every page works through the grabber: without one the program says why and ends.
    AfxMessageBox("The grabber could not be created: not enough memory.");
    return FALSE;
  }
  mGrabber->GetDevice().RegisterCallback2(TbDevice::CB_ON_INTERRUPT_GPIO, &TbApp::OnGpioInterrupt, this);
  mPropertySheet.SetTitle(mMediumMode ? kMediumCaption : kCaption);

  // Comes before the configuration and the pages, because GetImageBuffer hands the manager to a
  // buffer only when it creates it.
  CreateMemoryManager();

  const std::string lFolder = ProgramFolder();
  if (!lFolder.empty()) {
    mTempFileName = lFolder + kTempFile;
    mTempFile = true;
  }

  LoadStartupConfiguration(lCommandLine.m_strFileName.GetString());

  mAccelerators = LoadAccelerators(AfxGetResourceHandle(), IDR_MAINFRAME);

  // The pages are locals of this function and live as long as the modal sheet. The page pointers
  // are set just for that time, and SetCamera tests for null before using one.
  TbDeviceDlg lDevice;
  TbAcquisitionPage lAcquisition;
  TbDiagnosticPage lDiagnostic;
  mPropertySheet.AddPage(&lDevice);
  mPropertySheet.AddPage(&lAcquisition);
  mPropertySheet.AddPage(&lDiagnostic);
  mDevicePage = &lDevice;
  mAcquisitionPage = &lAcquisition;
  m_pMainWnd = &mPropertySheet;
  mPropertySheet.DoModal();
  m_pMainWnd = nullptr;
  mDevicePage = nullptr;
  mAcquisitionPage = nullptr;

  if (mSettings.mReuseLastSettings) {
    // Turns the last-configuration file into the current file, so that SaveConfiguration writes
    // there and not over the file the user had opened.
    mTempFile = false;
    mFileName = mTempFileName;
    mTempFileName.clear();
    SaveConfiguration();
  }
  // The sheet is a member and outlives these locals, so it must let go of the pages before they
  // are destroyed.
  mPropertySheet.RemovePage(&lDiagnostic);
  mPropertySheet.RemovePage(&lAcquisition);
  mPropertySheet.RemovePage(&lDevice);
  // The session is already over, and FALSE makes MFC exit without starting its message loop.
  return FALSE;
}
