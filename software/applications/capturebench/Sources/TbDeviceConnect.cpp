// The Device page's operations that talk to the network and the camera registry: Detect,
// Select camera, Apply, Reconnect, Test and the connect flags.
#include <cstdio>
#include <vector>

#include "TbAdapterID.h"
#include "TbApp.h"
#include "TbCameraInterface.h"
#include "TbCameraParameters.h"
#include "TbCameraRegistry.h"
#include "TbChannel.h"
#include "TbConfig.h"
#include "TbDevice.h"
#include "TbDeviceDlg.h"
#include "TbDeviceFinder.h"
#include "TbDeviceList.h"
#include "TbErrorInfo.h"
#include "TbGrabber.h"
#include "TbImageBuffer.h"
#include "TbParameterAccess.h"
#include "TbXMLDocument.h"
#include "TrabonResources.h"

namespace {

// Copies the message into a string, so the text outlives the local TbErrorInfo.
std::string ErrorText(const TbErrorInterface& aObject) {
  TbErrorInfo lInfo;
  aObject.GetErrorInfo(&lInfo);
  return lInfo.mMessage;
}

// Which channels grab and which are displayed; stopped on the way.
struct TbRunningChannels {
  // Both vectors are indexed by channel number and sized together in StopAll. Restart takes its
  // channel count from here, so without a prior StopAll it restarts nothing.
  std::vector<bool> mGrabbing;
  std::vector<bool> mDisplaying;

  // Needs an existing grabber, which is dereferenced at once. Each channel's state is read before
  // the channel is stopped, since afterwards the answer would be lost.
  void StopAll(TbApp& aApp) {
    TbGrabber& lGrabber = *aApp.GetGrabber();
    const ULONG lCount = TbGetParameterValue(lGrabber, TB_GRABBER_CHANNEL_COUNT);
    mGrabbing.assign(lCount, false);
    mDisplaying.assign(lCount, false);
    for (ULONG i = 0; i < lCount; ++i) {
      const TbChannel lChannel(i);
      mGrabbing[i] = lGrabber.IsGrabbing(lChannel);
      if (mGrabbing[i]) lGrabber.StopGrabbing(lChannel);
      mDisplaying[i] = aApp.GetDisplay().IsDisplaying(i);
      if (mDisplaying[i]) aApp.GetDisplay().StopDisplaying(i);
    }
  }
  // Apply restarts a channel's display before its grabbing, Reconnect the other way round.
  void Restart(TbApp& aApp, bool aDisplayFirst) {
    // ApplyDevice replaces the camera between StopAll and Restart, so it is fetched anew here.
    // Without a camera the channels stay stopped.
    TbCameraInterface* lCamera = aApp.GetCamera();
    if (lCamera == nullptr) return;
    const ULONG lFlags = TbGetParameterValue(*lCamera, TB_CAMERA_DISPLAY_FLAGS);
    for (ULONG i = 0; i < mGrabbing.size(); ++i) {
      const TbChannel lChannel(i);
      TbImageBuffer& lBuffer = aApp.GetImageBuffer(lChannel);
      if (mDisplaying[i]) aApp.GetDisplay().SetRGBFilter(i, &lCamera->GetRGBFilter());
      if (aDisplayFirst && mDisplaying[i]) aApp.GetDisplay().StartDisplaying(lBuffer, i, lFlags);
      if (mGrabbing[i]) lCamera->StartGrabbing(lChannel, lBuffer, 0);
      if (!aDisplayFirst && mDisplaying[i]) aApp.GetDisplay().StartDisplaying(lBuffer, i, lFlags);
    }
  }
};

}  // namespace

// Shows names where TbDeviceList knows the IDs and the bare numbers otherwise. It also stores the
// IDs, from which OnSelectCamera later works out the camera ID.
void TbDeviceDlg::ShowDeviceInformation(UCHAR aDevice, UCHAR aModule, UCHAR aSubModule) {
  char lText[512];
  std::snprintf(lText, sizeof lText, "Device %u, Module %u, Sub-Module %u", aDevice, aModule, aSubModule);
  std::string lInformation = lText;
  TbString lDevice;
  TbString lModule;
  TbString lSubModule;
  ULONG lRam = 0;
  if (TbDeviceList::GetInformation(aDevice, aModule, aSubModule, lDevice, lModule, lSubModule, lRam) == TB_RESULT_OK) {
    lInformation = std::string(lDevice.c_str_ascii()) + ", " + lModule.c_str_ascii();
    if (!lSubModule.empty()) lInformation += std::string(", ") + lSubModule.c_str_ascii();
    if (lRam != 0) lInformation += ", " + std::to_string(lRam) + " MB of onboard RAM";
  }
  SetDlgItemText(IDC_DEVICE_INFORMATION, lInformation.c_str());
  mDeviceID = aDevice;
  mModuleID = aModule;
  mSubModuleID = aSubModule;
}

// Has to run before Connect, as it does in ApplyDevice, OnReconnect and OnTest, so that the
// connection opens with the ports held by the page.
void TbDeviceDlg::SetPCPorts() {
  TbDevice& lDevice = TbGetApp().GetDevice();
  lDevice.SetParameter(TbDevice::ID_PC_COMMAND_PORT, mCommandPort, false);
  lDevice.SetParameter(TbDevice::ID_PC_DATA_PORT, mDataPort, false);
  lDevice.SetParameter(TbDevice::ID_PC_INTERRUPT_PORT, mInterruptPort, false);
}

// Translates the page's connect options into flag bits for Connect. As a side effect it sets
// mMulticastNoData in the application to match, so it belongs right at the connection attempt.
ULONG TbDeviceDlg::GetConnectionFlags(const TbConfig& aConfig) {
  ULONG lFlags = 0;
  if (mForceIPOnConnect != 0) {
    char lAddress[256] = {};
    char lMAC[256] = {};
    aConfig.GetAddress(lAddress, sizeof lAddress);
    aConfig.GetMACAddress(lMAC, sizeof lMAC);
    int lIP[4];
    unsigned int lBytes[6];
    // The address is expected in brackets, as in [a.b.c.d], so a plain host name gives no match.
    // The flag needs both a numeric address and a MAC address, with colons or hyphens; if either
    // cannot be parsed, the connection goes ahead without setting the IP.
    const bool lHasIP = std::sscanf(lAddress, "[%d.%d.%d.%d]", &lIP[0], &lIP[1], &lIP[2], &lIP[3]) == 4;
    const bool lHasMAC = std::sscanf(lMAC, "%02X:%02X:%02X:%02X:%02X:%02X", &lBytes[0], &lBytes[1], &lBytes[2],
                                     &lBytes[3], &lBytes[4], &lBytes[5]) == 6 ||
                         std::sscanf(lMAC, "%02X-%02X-%02X-%02X-%02X-%02X", &lBytes[0], &lBytes[1], &lBytes[2],
                                     &lBytes[3], &lBytes[4], &lBytes[5]) == 6;
    if (lHasIP && lHasMAC) lFlags |= TbDevice::FLAG_SET_IP_ON_CONNECT;
  }
  // The flag switches the check off, so it is set when automatic reconnection is not wanted.
  if (mAutomaticReconnection == 0) lFlags |= TbDevice::FLAG_NO_DATA_LINK_CHECK_ON_ERROR;
  TbApp& lApp = TbGetApp();
  lApp.mMulticastNoData = false;
  // All three conditions count: a transmission mode other than 0, the master role and the choice
  // not to join. With one of them missing, both the flag and mMulticastNoData stay off.
  if (mTransmissionMode != 0 && mMaster != 0 && mDoNotJoin != 0) {
    lFlags |= TbDevice::FLAG_MULTICAST_NO_DATA;
    lApp.mMulticastNoData = true;
  }
  return lFlags;
}

// Fills the page from a device the user picks in the finder. In medium mode two devices are
// picked: the first goes into the page's fields, the second straight into the configuration list.
// Cancelling either choice returns before the page or the list has changed.
void TbDeviceDlg::OnDetect() {
  TbApp& lApp = TbGetApp();
  TbDeviceFinder lFinder;
  TbDeviceFinder::DeviceEntry lFirst;
  TbDeviceFinder::DeviceEntry lSecond;
  if (lApp.IsMediumMode()) {
    if (lFinder.SelectDevice(lFirst, m_hWnd, "Select Device 1 of 2 for a Medium Connection") != TB_RESULT_OK) return;
    if (lFinder.SelectDevice(lSecond, m_hWnd, "Select Device 2 of 2 for a Medium Connection") != TB_RESULT_OK) return;
  } else if (lFinder.SelectDevice(lFirst, m_hWnd, nullptr) != TB_RESULT_OK) {
    return;
  }
  // The page's fields describe an entry of the list, so an empty list gets one first.
  if (lApp.GetConfig().GetCount() == 0) OnAdd();
  if (!lFirst.mName.empty()) mDeviceName = lFirst.mName.c_str_ascii();
  // A finder answer without a readable MAC address leaves the fields as they are.
  SetMACFields(lFirst.mAddressMAC.c_str_ascii());
  SetModeFromAccess(lFirst.mAccessMode);
  std::string lIP = lFirst.mAddressIP.c_str_ascii();
  mIPName = "";
  // Drops the brackets: the nine characters of [a.b.c.d] become the seven inside. The size test
  // keeps the subtraction from wrapping and substr from throwing on an empty string.
  if (lIP.size() >= 2) lIP = lIP.substr(1, lIP.size() - 2);
  mTransmissionMode = static_cast<int>(lFirst.mTransmissionMode);
  mMaster = mTransmissionMode == 0 ? 1 : 0;
  mDoNotJoin = 0;
  mGroupAddress = mTransmissionMode == 1 ? lFirst.mMulticastAddress : TbString();
  mHeartbeatEnabled = 0;
  mHeartbeatInterval = 1000;
  mHeartbeatExpiration = 2000;
  ShowDeviceInformation(lFirst.mDeviceID, lFirst.mModuleID, lFirst.mSubID);
  const ULONG lCameraID = TbCameraRegistry::GetCameraID(lFirst.mModuleID, lFirst.mSubID);
  TbCameraRegistry lRegistry;
  TbString lCamera;
  // The camera is filled in only when exactly one is registered for the device; with none or
  // several the name stays as it was and the choice is left to the user.
  if (lRegistry.CountCameras(lCameraID) == 1 && lRegistry.FindCamera(lCameraID) == TB_RESULT_OK &&
      lRegistry.GetName(lCamera) == TB_RESULT_OK) {
    mCameraName = lCamera.c_str_ascii();
  }
  const TbAppSettings& lSettings = lApp.mSettings;
  mCommandRetryCount = lSettings.mDefaultCommandRetryCount;
  mAnswerTimeout = lSettings.mDefaultAnswerTimeout;
  mFirstPacketTimeout = lSettings.mDefaultFirstPacketTimeout;
  mPacketTimeout = lSettings.mDefaultPacketTimeout;
  mRequestTimeout = lSettings.mDefaultRequestTimeout;
  mPacketSize = lSettings.mDefaultPacketSize;
  // In these two access modes a larger default packet size is cut down to the UDP default; a
  // smaller one is kept.
  if ((lFirst.mAccessMode == TbConfig::MODE_UDP || lFirst.mAccessMode == TbConfig::MODE_FILTER) &&
      mPacketSize > TbConfig::DEFAULT_PACKET_SIZE_UDP) {
    mPacketSize = TbConfig::DEFAULT_PACKET_SIZE_UDP;
  }
  UpdateData(FALSE);
  SetIPText(lIP);
  SetModified(true);
  EnableControls(true);
  auto* lAdapters = static_cast<CComboBox*>(GetDlgItem(IDC_DEVICE_ADAPTER));
  // For an adapter that is not listed, FindStringExact returns -1, and SetCurSel(-1) clears the
  // selection.
  lAdapters->SetCurSel(lAdapters->FindStringExact(-1, lFirst.mAdapterID.GetIdentifier().c_str_ascii()));
  GetDlgItem(IDC_DEVICE_SELECT_CAMERA)->SetFocus();
  if (lSettings.mSelectCameraAfterDetect) SendMessage(WM_COMMAND, MAKEWPARAM(IDC_DEVICE_SELECT_CAMERA, BN_CLICKED), 0);
  if (!lApp.IsMediumMode()) return;
  // The second device of the pair.
  TbConfig& lConfig = lApp.GetConfig();
  // The second device takes entry 1, which is added when the list has only one. It shares
  // timeouts, retry count and packet size with the first, while address, MAC address, access mode
  // and adapter are its own.
  if (lConfig.GetCount() == 1) {
    lConfig.AddDevice();
  } else {
    lConfig.SetCurrentIndex(1);
  }
  lConfig.SetAddress(lSecond.mAddressIP.c_str_ascii());
  lConfig.SetMACAddress(lSecond.mAddressMAC.c_str_ascii());
  lConfig.SetAccessMode(lSecond.mAccessMode);
  lConfig.SetAnswerTimeout(mAnswerTimeout);
  lConfig.SetCommandRetryCount(mCommandRetryCount);
  lConfig.SetFirstPacketTimeout(mFirstPacketTimeout);
  lConfig.SetPacketTimeout(mPacketTimeout);
  lConfig.SetRequestTimeout(mRequestTimeout);
  lConfig.SetPacketSize(mPacketSize);
  lConfig.SetAdapterID(lSecond.mAdapterID);
  lConfig.GoPrevious();
  auto* lList = static_cast<CComboBox*>(GetDlgItem(IDC_DEVICE_ID));
  lList->AddString(std::to_string(lList->GetCount()).c_str());
}

void TbDeviceDlg::OnSelectCamera() {
  TbCameraRegistry lRegistry;
  CString lCurrent;
  GetDlgItemText(IDC_DEVICE_CAMERA, lCurrent);
  // The result is ignored on purpose: a name the registry does not know must not keep the user
  // from selecting another.
  if (!lCurrent.IsEmpty()) lRegistry.FindCamera(TbString(lCurrent.GetString()));
  if (lRegistry.SelectCamera(m_hWnd, TbCameraRegistry::GetCameraID(mModuleID, mSubModuleID)) != TB_RESULT_OK) return;
  TbString lName;
  if (lRegistry.GetName(lName) != TB_RESULT_OK) return;
  SetDlgItemText(IDC_DEVICE_CAMERA, lName.c_str_ascii());
  EnableControls(true);
  SetModified(true);
  CWnd* lSheet = GetParent();
  if (lSheet == nullptr) return;
  if (CWnd* lApply = lSheet->GetDlgItem(IDC_SHEET_APPLY)) lApply->SetFocus();
  if (TbGetApp().mSettings.mConnectAfterCameraSelection) {
    // Works like a click on Apply. The cast relies on the page's parent being the property sheet.
    static_cast<CPropertySheet*>(lSheet)->PressButton(PSBTN_APPLYNOW);
  }
}

// Makes the page's settings the active ones. The order matters: channels stop, the old camera and
// connection go, the entry is written, then comes the new connection, the camera created on it and
// finally the restart. A failure after the page check returns false at the step reached, with the
// old camera already released.
bool TbDeviceDlg::ApplyDevice() {
  TbApp& lApp = TbGetApp();
  // The page is checked before anything is dropped: a refused value keeps the camera and its
  // unsaved settings.
  if (!UpdateData(TRUE)) return false;
  CWaitCursor lWait;
  TbGrabber& lGrabber = *lApp.GetGrabber();
  TbRunningChannels lRunning;
  lRunning.StopAll(lApp);
  lApp.SetCamera(nullptr);
  if (lGrabber.IsConnected()) lGrabber.Disconnect();
  TbConfig& lConfig = lApp.GetConfig();
  if (lConfig.GetCount() == 0) return false;
  const int lSelected = static_cast<CComboBox*>(GetDlgItem(IDC_DEVICE_ID))->GetCurSel();
  if (lConfig.SetCurrentIndex(lSelected) != TB_RESULT_OK) return false;
  WriteEntry(lConfig, true);
  // The second entry of the pair takes over the shared values but keeps its own address, MAC
  // address and access mode. GoPrevious then returns to the selected entry, which
  // GetConnectionFlags reads next.
  if (lApp.IsMediumMode() && lConfig.GoNext() == TB_RESULT_OK) {
    lConfig.SetAnswerTimeout(mAnswerTimeout);
    lConfig.SetCommandRetryCount(mCommandRetryCount);
    lConfig.SetFirstPacketTimeout(mFirstPacketTimeout);
    lConfig.SetPacketTimeout(mPacketTimeout);
    lConfig.SetRequestTimeout(mRequestTimeout);
    lConfig.SetPacketSize(mPacketSize);
    lConfig.SetParameter(TbConfig::ID_TRANSMISSION_MODE, static_cast<ULONG>(mTransmissionMode), false);
    lConfig.SetParameter(TbConfig::ID_MULTICAST_MASTER, static_cast<ULONG>(mMaster), false);
    lConfig.SetParameter(TbConfig::ID_MULTICAST_ADDRESS, mGroupAddress, false);
    lConfig.SetParameter(TbConfig::ID_HEARTBEAT_INTERVAL, mHeartbeatInterval, false);
    // With the heartbeat disabled an expiration of 0 is stored, whatever the page's field says.
    lConfig.SetParameter(TbConfig::ID_HEARTBEAT_EXPIRATION, mHeartbeatEnabled != 0 ? mHeartbeatExpiration : ULONG{0},
                         false);
    lConfig.GoPrevious();
  }
  if (mCameraName.IsEmpty()) {
    AfxMessageBox("Invalid Camera Name");
    GetDlgItem(IDC_DEVICE_SELECT_CAMERA)->SetFocus();
    return false;
  }
  SetPCPorts();
  SetStatus(false);
  if (lGrabber.Connect(lConfig, GetConnectionFlags(lConfig)) != TB_RESULT_OK) {
    AfxMessageBox(("Could not connect to device because " + ErrorText(lGrabber)).c_str());
    return false;
  }
  SetStatus(true);
  UCHAR lDevice = 0, lModule = 0, lSubModule = 0, lVendor = 0;
  UCHAR lMAC[6] = {};
  lApp.GetDevice().GetDeviceInfo(&lDevice, &lModule, &lSubModule, &lVendor, &lMAC[0], &lMAC[1], &lMAC[2], &lMAC[3],
                                 &lMAC[4], &lMAC[5]);
  ShowDeviceInformation(lDevice, lModule, lSubModule);
  char lMACText[32];
  std::snprintf(lMACText, sizeof lMACText, "%02X-%02X-%02X-%02X-%02X-%02X", lMAC[0], lMAC[1], lMAC[2], lMAC[3],
                lMAC[4], lMAC[5]);
  for (CString& lField : mMAC) lField = "";
  SetMACFields(lMACText);
  // UpdateData is not called again after the MAC address is read from the device, so the six
  // controls are written directly.
  for (int i = 0; i < 6; ++i) {
    static const int kFields[6] = {IDC_DEVICE_MAC_0, IDC_DEVICE_MAC_1, IDC_DEVICE_MAC_2,
                                   IDC_DEVICE_MAC_3, IDC_DEVICE_MAC_4, IDC_DEVICE_MAC_5};
    SetDlgItemText(kFields[i], mMAC[i]);
  }
  lConfig.SetMACAddress(lMACText);

  TbCameraRegistry lRegistry;
  TbCameraInterface* lCamera = nullptr;
  if (lRegistry.CreateCamera(TbString(mCameraName.GetString()), &lCamera, &lGrabber) != TB_RESULT_OK) {
    AfxMessageBox(("Could not create camera because " + ErrorText(lRegistry)).c_str());
    return false;
  }
  lApp.SetCamera(lCamera);
  // The camera's saved settings come from the current configuration file, if there is one. A file
  // that does not load is passed over without a message; a camera section that fails is reported,
  // and the update goes on with the camera as it is.
  if (!lApp.mFileName.empty()) {
    TbXMLDocument lDocument(lApp.mFileName.c_str());
    if (lDocument.LoadDocument() == TB_RESULT_OK && lCamera->LoadFromXML(lDocument) != TB_RESULT_OK) {
      AfxMessageBox(("Could not read camera information because " + ErrorText(*lCamera)).c_str());
    }
  }
  // The settings have to reach the camera before Restart starts grabbing with them.
  if (lCamera->UpdateToCamera(false) != TB_RESULT_OK) {
    AfxMessageBox(("Could not update camera because " + ErrorText(*lCamera)).c_str());
    return false;
  }
  lRunning.Restart(lApp, true);
  if (CWnd* lSheet = GetParent()) {
    std::string lCaption;
    if (!mDeviceName.IsEmpty()) lCaption = std::string(mDeviceName.GetString()) + " - Trabon";
    if (lApp.IsMediumMode()) lCaption += " - Camera Link Medium Mode";
    lSheet->SetWindowText(lCaption.c_str());
  }
  EnableControls(true);
  SetModified(false);
  if (lApp.mSettings.mAcquisitionAfterConnect) lApp.mPropertySheet.SetActivePage(1);
  return true;
}

// Unlike ApplyDevice, this keeps the camera object and neither reads the controls nor writes the
// entry: the connection is renewed with the list as it stands. The flags and PC ports still come
// from the page's members.
void TbDeviceDlg::OnReconnect() {
  TbApp& lApp = TbGetApp();
  CWaitCursor lWait;
  TbGrabber& lGrabber = *lApp.GetGrabber();
  TbRunningChannels lRunning;
  lRunning.StopAll(lApp);
  if (lGrabber.IsConnected()) lGrabber.Disconnect();
  SetPCPorts();
  TbCameraInterface* lCamera = lApp.GetCamera();
  // The camera is detached while the connection changes and linked again below, once the grabber
  // is connected and the camera has been updated.
  if (lCamera != nullptr) lGrabber.UnlinkFrom(*lCamera);
  SetStatus(false);
  TbConfig& lConfig = lApp.GetConfig();
  if (lGrabber.Connect(lConfig, GetConnectionFlags(lConfig)) != TB_RESULT_OK) {
    AfxMessageBox(("Could not connect to device because " + ErrorText(lGrabber)).c_str());
    return;
  }
  SetStatus(true);
  if (lCamera != nullptr) {
    if (lCamera->UpdateToCamera(false) != TB_RESULT_OK) {
      AfxMessageBox(("Could not update camera because " + ErrorText(*lCamera)).c_str());
      return;
    }
    lGrabber.LinkTo(*lCamera);
  }
  UCHAR lDevice = 0, lModule = 0, lSubModule = 0;
  lApp.GetDevice().GetId(&lDevice, &lModule, &lSubModule, nullptr);
  ShowDeviceInformation(lDevice, lModule, lSubModule);
  lRunning.Restart(lApp, false);
}

// Tries the page's values on a temporary list with one entry, so the application's own list is not
// touched. The attempt uses the application's grabber, so an existing connection is closed first,
// and a successful test ends disconnected too.
void TbDeviceDlg::OnTest() {
  if (!UpdateData(TRUE)) return;
  TbApp& lApp = TbGetApp();
  TbGrabber& lGrabber = *lApp.GetGrabber();
  if (lGrabber.IsConnected()) lGrabber.Disconnect();
  TbConfig lTemporary;
  lTemporary.AddDevice();
  WriteEntry(lTemporary, false);
  TbCameraInterface* lCamera = lApp.GetCamera();
  if (lCamera != nullptr) lGrabber.UnlinkFrom(*lCamera);
  SetPCPorts();
  SetStatus(false);
  if (lGrabber.Connect(lTemporary, GetConnectionFlags(lTemporary)) != TB_RESULT_OK) {
    AfxMessageBox(("Could not connect to device because " + ErrorText(lGrabber)).c_str());
    return;
  }
  AfxMessageBox("Connected to the device...");
  SetStatus(true);
  lGrabber.Disconnect();
  if (lCamera != nullptr) lGrabber.LinkTo(*lCamera);
  // Leaves the page marked as changed, since the tested values have not been applied.
  SetModified(true);
}
