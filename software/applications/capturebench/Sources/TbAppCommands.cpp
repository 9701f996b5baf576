// The menu commands the application object handles (besides the configuration files).
#include <cassert>

#include "TbAboutDlg.h"
#include "TbApp.h"
#include "TbCameraInterface.h"
#include "TbGrabber.h"
#include "TbImageBuffer.h"
#include "TbMemoryManager.h"
#include "TbParameterAccess.h"
#include "TbDeviceDlg.h"
#include "TbProgramStarter.h"
#include "TrabonResources.h"

namespace {

// Ties a menu command to the queue length it stands for. UpdateMenu and OnQueueSize both walk this
// table, so a new size needs an entry here and a menu item with the same command.
struct QueueSize {
  UINT mCommand;
  ULONG mSize;
};
// Kept in ascending order, because UpdateMenu takes entry 8, the 256 at the end, as the largest
// size on offer. A longer table would need that index moved.
constexpr QueueSize kQueueSizes[] = {{ID_QUEUE_SIZE_1, 1},     {ID_QUEUE_SIZE_2, 2},     {ID_QUEUE_SIZE_4, 4},
                                     {ID_QUEUE_SIZE_8, 8},     {ID_QUEUE_SIZE_16, 16},   {ID_QUEUE_SIZE_32, 32},
                                     {ID_QUEUE_SIZE_64, 64},   {ID_QUEUE_SIZE_128, 128}, {ID_QUEUE_SIZE_256, 256}};

}  // namespace

// Brings the menu in line with the display and the settings; handlers call it again after changing
// one of them. It also changes state: it pushes the queue mode to the buffers and may lower the
// stored queue size. The window must exist, and without a menu neither of these happens.
void TbApp::UpdateMenu() {
  assert(IsWindow(mPropertySheet.m_hWnd));
  CMenu* lMenu = mPropertySheet.GetMenu();
  if (lMenu == nullptr) return;
  const bool lRGB = mDisplay.GetRGBMode() != 0;
  lMenu->CheckMenuItem(ID_DISPLAY_RGB, MF_BYCOMMAND | (lRGB ? MF_CHECKED : MF_UNCHECKED));
  lMenu->CheckMenuItem(ID_DISPLAY_BGR, MF_BYCOMMAND | (lRGB ? MF_UNCHECKED : MF_CHECKED));
  // Reduces the stored mode to the two that have a menu item: 1 stays 1, while 0 or something like
  // 7 becomes 0.
  SetQueueMode(mSettings.mBufferQueueMode == 1 ? 1 : 0);
  TbMemoryManager* lManager = GetImageBuffer(TbChannel(0)).GetMemoryManager();
  // Without a memory manager (the high-memory one could not start) the buffers take their
  // memory themselves: no size is out of reach.
  const ULONG lCapacity = lManager != nullptr ? lManager->GetAvailableBufferCount() : kQueueSizes[8].mSize;
  // With a capacity of 20, a stored 64 falls back to 1, sizes 1 to 16 stay enabled and 32 to 256
  // are grayed. Doing this before the loop lets the check mark land on the corrected size.
  if (mSettings.mBufferQueueSize > lCapacity) mSettings.mBufferQueueSize = 1;
  for (const QueueSize& lItem : kQueueSizes) {
    lMenu->CheckMenuItem(lItem.mCommand, MF_BYCOMMAND | MF_UNCHECKED);
    lMenu->EnableMenuItem(lItem.mCommand, MF_BYCOMMAND | (lItem.mSize > lCapacity ? MF_GRAYED : MF_ENABLED));
    if (lItem.mSize == mSettings.mBufferQueueSize) lMenu->CheckMenuItem(lItem.mCommand, MF_BYCOMMAND | MF_CHECKED);
  }
  lMenu->CheckMenuItem(ID_FILE_SAVE_ADAPTER_AS_INDEX,
                       MF_BYCOMMAND | (mSettings.mSaveAdapterAsIndex ? MF_CHECKED : MF_UNCHECKED));
  lMenu->CheckMenuItem(ID_FILE_IGNORE_CONNECTIVITY,
                       MF_BYCOMMAND | (mSettings.mIgnoreConnectivity ? MF_CHECKED : MF_UNCHECKED));
  UpdateCameraCommands();
}

void TbApp::OnSaveAdapterAsIndex() {
  mSettings.mSaveAdapterAsIndex = !mSettings.mSaveAdapterAsIndex;
  UpdateMenu();
}

void TbApp::OnIgnoreConnectivity() {
  mSettings.mIgnoreConnectivity = !mSettings.mIgnoreConnectivity;
  UpdateMenu();
}

void TbApp::OnQueueSize(UINT aCommand) {
  for (const QueueSize& lItem : kQueueSizes) {
    if (lItem.mCommand != aCommand) continue;
    for (auto& [lId, lBuffer] : mImageBuffers) lBuffer->SetQueueSize(lItem.mSize);
    mSettings.mBufferQueueSize = lItem.mSize;
  }
  CMenu* lMenu = mPropertySheet.GetMenu();
  if (lMenu == nullptr) return;
  for (const QueueSize& lItem : kQueueSizes) {
    lMenu->CheckMenuItem(lItem.mCommand, MF_BYCOMMAND | (lItem.mCommand == aCommand ? MF_CHECKED : MF_UNCHECKED));
  }
}

// The setting and the buffers are updated even when the sheet has no menu. The buffers take a flag
// instead of the number, true for mode 1.
void TbApp::SetQueueMode(UCHAR aMode) {
  if (CMenu* lMenu = mPropertySheet.GetMenu()) {
    lMenu->CheckMenuItem(ID_QUEUE_MODE_REMOVE_FIRST, MF_BYCOMMAND | (aMode == 0 ? MF_CHECKED : MF_UNCHECKED));
    lMenu->CheckMenuItem(ID_QUEUE_MODE_DROP_NEW, MF_BYCOMMAND | (aMode == 1 ? MF_CHECKED : MF_UNCHECKED));
  }
  mSettings.mBufferQueueMode = aMode;
  for (auto& [lId, lBuffer] : mImageBuffers) lBuffer->SetQueueMode(aMode == 1);
}

void TbApp::OnQueueModeRemoveFirst() { SetQueueMode(0); }
void TbApp::OnQueueModeDropNew() { SetQueueMode(1); }

void TbApp::OnResetInterruptCount() {
  TbInterruptState& lState = Interrupts();
  lState.mCount = 0;
  lState.mMask = 0;
  lState.mTime = 0;
}

void TbApp::OnOptions() { RunOptionsDialog(); }

void TbApp::OnDisplayBGR() {
  mDisplay.SetRGBMode(0);
  UpdateMenu();
}

void TbApp::OnDisplayRGB() {
  mDisplay.SetRGBMode(1);
  UpdateMenu();
}

void TbApp::OnCameraReset() {
  assert(HasCamera());
  // The assert vanishes in builds with NDEBUG, so the pointer is tested as well.
  if (mCamera != nullptr) mCamera->ResetCamera();
}

void TbApp::OnDeviceReset() {
  assert(HasCamera());
  if (AfxMessageBox("Resetting the device is equivalent to powering it off then on!\nYou will have to reconnect to it "
                    "and possibly reset its IP address\n\nContinue?",
                    MB_YESNO) != IDYES) {
    return;
  }
  // Grabbing and display end before the device goes away under them.
  StopEveryChannel();
  mDisplay.Close();
  mPropertySheet.SetActivePage(0);
  GetDevice().Reset();
  if (AfxMessageBox("Wait a few seconds in order for the reset to occur.\nClick YES to perform the reconnect now or NO "
                    "to do it manually later\n\nReconnect now?",
                    MB_YESNO) == IDYES) {
    // SendMessage returns only after the handler has run, so the reconnect takes place inside this
    // call, as if the button had been clicked.
    mPropertySheet.SendMessage(WM_COMMAND, MAKEWPARAM(ID_DEVICE_RECONNECT, BN_CLICKED), 0);
  }
}

void TbApp::OnSupportSnap() { TbStartProgram(ProgramFolder() + "SupportSnap", "", true); }

void TbApp::OnDriverStatistics() {
  const std::string lFolder = TbInstallationRoot() + "/Drivers";
  TbStartProgram(lFolder + "/NicStats", lFolder, false);
}

void TbApp::OnDriverInstallation() {
  const std::string lFolder = TbInstallationRoot() + "/Drivers";
  TbStartProgram(lFolder + "/NicSetup", lFolder, false);
}

void TbApp::OnAbout() {
  TbAboutDlg lDialog;
  lDialog.DoModal();
}
