// The Device page, the first page of the main sheet: the connection entry of the current
// device (name, address, MAC, adapter, mode, time-outs, packet size), its list of entries, the
// camera model behind the device, and the operations that talk to the network and to the
// camera registry: Detect, Select camera, Apply (connect and create the camera), Reconnect and
// Test. The page owns no library object; it works on those of the application object.
#pragma once

#include <string>

#include "Mfc.h"
#include "TbString.h"
#include "Win32Types.h"

class TbConfig;

class TbDeviceDlg : public CPropertyPage {
 public:
  TbDeviceDlg();
  ~TbDeviceDlg() override;

  // True when the connection and the camera are in place.
  bool ApplyDevice();
  // Empties the page (File > New, and the page's own Ctrl+N).
  void ClearDevice();
  // Shows what loading a configuration file produced; connects.
  void ShowConfiguration(const TbString& aDeviceName, const TbString& aCameraName);
  void EnableControls(bool aEnable);
  void OnSelchangeDevice();
  void SetModified(bool aChanged = true);

  // The connect flags of the configuration's current entry with this page's settings.
  ULONG GetConnectionFlags(const TbConfig& aConfig);

  // Registry values of the connection flags.
  static constexpr const char* SETTING_FORCE_IP = "ForceIPOnConnect";
  static constexpr const char* SETTING_RECONNECTION = "Automatic Internal Reconnection";

 protected:
  void DoDataExchange(CDataExchange* aExchange) override;
  BOOL PreTranslateMessage(MSG* aMessage) override;
  BOOL OnInitDialog() override;
  BOOL OnKillActive() override;

  void OnDetect();
  void OnSelectCamera();
  void OnAdd();
  void OnDelete();
  void OnTest();
  void OnReconnect();
  void OnSelchangeMode();
  void OnEditChanged();
  void OnIPAddressChanged(NMHDR* aHeader, LRESULT* aResult);
  void OnIPNameChanged();
  void OnDeltaposPacketSize(NMHDR* aHeader, LRESULT* aResult);
  void OnDropFiles(HDROP aDrop);
  void OnNew();
  void OnMultiTarget();
  void OnConnectionFlags();
  void OnPorts();
  void OnSerialLink();
  void OnCalculateTimeouts();
  DECLARE_MESSAGE_MAP()

 private:
  // Fills the page from the configuration's current entry.
  void LoadEntry();
  // Writes the page into the current entry (time-outs, addresses, names; with aMultiTarget the
  // heartbeat and multi-target values too).
  void WriteEntry(TbConfig& aConfig, bool aMultiTarget);
  void FillAdapterList();
  void UpdateIPControls();
  void SetMACFields(const std::string& aText);
  // Empty when the fields are empty, invalid or the default adapter.
  std::string GetMACText() const;
  std::string GetIPText() const;
  void SetIPText(const std::string& aDotted);
  void ShowDeviceInformation(UCHAR aDevice, UCHAR aModule, UCHAR aSubModule);
  void SetStatus(bool aConnected);
  void SetPCPorts();
  void ResetMultiTarget();
  void UpdateCaption();
  ULONG AccessMode() const;
  void SetModeFromAccess(ULONG aAccessMode);

  // Page state, exchanged with the controls.
  UINT mAnswerTimeout;
  UINT mFirstPacketTimeout;
  int mCommunicationMode = 0;
  UINT mPacketTimeout;
  UINT mRequestTimeout;
  CString mIPName;
  CString mDeviceName;
  CString mCameraName;
  UINT mPacketSize;
  CString mMAC[6];
  UINT mCommandRetryCount;
  int mForceIPOnConnect = 0;
  int mAutomaticReconnection = 1;
  USHORT mCommandPort = 0;
  USHORT mDataPort = 0;
  USHORT mInterruptPort = 0;
  UCHAR mDeviceID = 1;
  UCHAR mModuleID = 0;
  UCHAR mSubModuleID = 0;
  int mTransmissionMode = 0;
  int mMaster = 1;
  int mDoNotJoin = 0;
  TbString mGroupAddress;
  int mHeartbeatEnabled = 0;
  ULONG mHeartbeatInterval = 1000;
  ULONG mHeartbeatExpiration = 2000;
  bool mModified = false;
  bool mApplyOnSelect = true;
  int mLoadedIndex = 65535;
  bool mInitialised = false;
};
