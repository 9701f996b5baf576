// The Device page itself: its controls, the entry it edits, its list of entries and its enable
// rules. Detect, Select camera, Apply, Reconnect and Test are in TbDeviceConnect.cpp.
#include "TbDeviceDlg.h"

#include <algorithm>
#include <cstdio>

#include "TbAdapterID.h"
#include "TbApp.h"
#include "TbConfig.h"
#include "TbDevice.h"
#include "TbGrabber.h"
#include "TrabonResources.h"

namespace {

constexpr const char* kCaption = "Trabon";
constexpr const char* kMediumCaption = "Trabon - Camera Link Medium Mode";
// The limits are themselves multiples of 32 (16224 is 507 * 32), so a size clamped to either one
// also passes the multiple-of-32 check in DoDataExchange.
constexpr UINT kPacketSizeMin = 32;
constexpr UINT kPacketSizeMax = 16224;
// Value of mLoadedIndex while no entry is loaded. It equals no list selection, so the next
// OnSelchangeDevice always loads; it is turned into -1 before it goes to the combo box.
constexpr int kNone = 65535;
// Position i here pairs with mMAC[i], in the data exchange as well as in the error handling, so
// the order must stay that of the address bytes.
const int kMACFields[6] = {IDC_DEVICE_MAC_0, IDC_DEVICE_MAC_1, IDC_DEVICE_MAC_2,
                           IDC_DEVICE_MAC_3, IDC_DEVICE_MAC_4, IDC_DEVICE_MAC_5};
// Communication mode index to access mode.
const ULONG kAccessModes[3] = {TbConfig::MODE_DRV, TbConfig::MODE_UDP, TbConfig::MODE_FILTER};

// Builds the page's control list in display order. It is assembled in two parts around a loop,
// since the six MAC edits come from kMACFields and all but the first are placed on the row of the
// one before.
std::vector<TbControlTemplate> DeviceControls() {
  using namespace tbmfc;
  std::vector<TbControlTemplate> lControls{
      Label("Not connected...", IDC_DEVICE_STATUS),
      GroupBox("Device"),
      Label("Device ID"), ComboBox(IDC_DEVICE_ID),
      Label("Device Name"), Edit(IDC_DEVICE_NAME),
      Label("Device Information"),
      Fits(Edit(IDC_DEVICE_INFORMATION, ES_AUTOHSCROLL | ES_READONLY), "Vidlet, Camera Link, Base, 128 MB of onboard RAM"),
      Label("Camera"), Edit(IDC_DEVICE_CAMERA, ES_AUTOHSCROLL | ES_READONLY),
      PushButton(IDC_DEVICE_SELECT_CAMERA, "Se&lect camera..."),
      GroupBox("Network"),
      Label("IP address"), IPAddress(IDC_DEVICE_IP_ADDRESS),
      Label("IP name (optional):"), Edit(IDC_DEVICE_IP_NAME),
      Label("MAC address")};
  // The six bytes on one row.
  for (int lField : kMACFields) lControls.push_back(lField == kMACFields[0] ? Edit(lField) : SameRow(Edit(lField)));
  // The spin loses UDS_SETBUDDYINT so that it never writes its own position into the packet size
  // edit; OnDeltaposPacketSize computes and writes the text instead.
  const std::vector<TbControlTemplate> lRest{
      Label("Adapter ID"), ComboBox(IDC_DEVICE_ADAPTER),
      Label("Communication mode:"),
      ComboBox(IDC_DEVICE_MODE, {"UDP over Device Driver", "UDP over Windows Stack", "UDP over Filter Driver"}),
      PushButton(IDC_DEVICE_MULTI_TARGET, "Heartbeat / M&ulti-target..."),
      PushButton(IDC_DEVICE_SERIAL_LINK, "Enable Serial Port Link..."),
      With(PushButton(IDC_DEVICE_CONNECTION_FLAGS, "Connection Flags..."), WS_GROUP),
      PushButton(IDC_DEVICE_PORTS, "Ports..."),
      GroupBox("Timeouts && Packet size"),
      Label("Command Retries"), Edit(IDC_DEVICE_RETRIES, ES_NUMBER),
      Label("Answer Timeout"), Edit(IDC_DEVICE_ANSWER_TIMEOUT, ES_NUMBER),
      Label("First Packet Timeout"), Edit(IDC_DEVICE_FIRST_PACKET_TIMEOUT, ES_NUMBER),
      Label("Packet Timeout"), Edit(IDC_DEVICE_PACKET_TIMEOUT, ES_NUMBER),
      Label("Request Timeout"), Edit(IDC_DEVICE_REQUEST_TIMEOUT, ES_NUMBER),
      Label("Packet Size"), Edit(IDC_DEVICE_PACKET_SIZE, ES_NUMBER),
      Without(Spin(IDC_DEVICE_PACKET_SIZE_SPIN), UDS_SETBUDDYINT),
      PushButton(IDC_DEVICE_CALCULATE_TIMEOUTS, "Calculate t&imeouts..."),
      EndGroupBox(),
      PushButton(IDC_DEVICE_DETECT, "D&etect..."),
      PushButton(IDC_DEVICE_ADD, "&Add"),
      PushButton(IDC_DEVICE_DELETE, "&Delete"),
      PushButton(IDC_DEVICE_TEST, "&Test"),
      PushButton(IDC_DEVICE_RECONNECT, "&Reconnect")};
  lControls.insert(lControls.end(), lRest.begin(), lRest.end());
  return lControls;
}

// Registered during static initialisation, before any TbDeviceDlg is constructed with IDD_DEVICE.
// DeviceControls runs at that time too, so it may use only data that is already initialised by
// then.
const TbResourceRegistration sDevice(AfxGetAppModuleState(),
                                     TbDialogTemplate{IDD_DEVICE, "Device", CSize(420, 560), DeviceControls(), WS_CHILD});

// One "%02X" number in 0 to 255 read from the start of the text (so "123" reads as 0x12).
bool ReadHexByte(const CString& aText, UCHAR& aValue) {
  unsigned int lValue = 0;
  char lRest = 0;
  const std::string lText = aText.GetString();
  if (lText.empty()) return false;
  if (std::sscanf(lText.c_str(), "%02X%c", &lValue, &lRest) < 1) return false;
  // Two hex digits cannot exceed 255, but scanf also accepts a sign: "-1" fits the width of two
  // and converts to a huge unsigned value, which is refused here.
  if (lValue > 255) return false;
  aValue = static_cast<UCHAR>(lValue);
  return true;
}

}  // namespace

// Plain edits share OnEditChanged, which only marks the page modified. The mode, IP address and IP
// name have handlers of their own because they also decide which other controls are enabled.
// ID_FILE_NEW can arrive from the accelerator table, which PreTranslateMessage directs at this
// window.
BEGIN_MESSAGE_MAP(TbDeviceDlg, CPropertyPage)
  ON_BN_CLICKED(IDC_DEVICE_DETECT, OnDetect)
  ON_BN_CLICKED(IDC_DEVICE_SELECT_CAMERA, OnSelectCamera)
  ON_BN_CLICKED(IDC_DEVICE_ADD, OnAdd)
  ON_BN_CLICKED(IDC_DEVICE_DELETE, OnDelete)
  ON_BN_CLICKED(IDC_DEVICE_TEST, OnTest)
  ON_BN_CLICKED(IDC_DEVICE_RECONNECT, OnReconnect)
  ON_BN_CLICKED(IDC_DEVICE_MULTI_TARGET, OnMultiTarget)
  ON_BN_CLICKED(IDC_DEVICE_CONNECTION_FLAGS, OnConnectionFlags)
  ON_BN_CLICKED(IDC_DEVICE_PORTS, OnPorts)
  ON_BN_CLICKED(IDC_DEVICE_SERIAL_LINK, OnSerialLink)
  ON_BN_CLICKED(IDC_DEVICE_CALCULATE_TIMEOUTS, OnCalculateTimeouts)
  ON_CBN_SELCHANGE(IDC_DEVICE_ID, OnSelchangeDevice)
  ON_CBN_SELCHANGE(IDC_DEVICE_MODE, OnSelchangeMode)
  ON_CBN_SELCHANGE(IDC_DEVICE_ADAPTER, OnEditChanged)
  ON_EN_CHANGE(IDC_DEVICE_MAC_0, OnEditChanged)
  ON_EN_CHANGE(IDC_DEVICE_MAC_1, OnEditChanged)
  ON_EN_CHANGE(IDC_DEVICE_MAC_2, OnEditChanged)
  ON_EN_CHANGE(IDC_DEVICE_MAC_3, OnEditChanged)
  ON_EN_CHANGE(IDC_DEVICE_MAC_4, OnEditChanged)
  ON_EN_CHANGE(IDC_DEVICE_MAC_5, OnEditChanged)
  ON_EN_CHANGE(IDC_DEVICE_CAMERA, OnEditChanged)
  ON_EN_CHANGE(IDC_DEVICE_NAME, OnEditChanged)
  ON_EN_CHANGE(IDC_DEVICE_RETRIES, OnEditChanged)
  ON_EN_CHANGE(IDC_DEVICE_ANSWER_TIMEOUT, OnEditChanged)
  ON_EN_CHANGE(IDC_DEVICE_FIRST_PACKET_TIMEOUT, OnEditChanged)
  ON_EN_CHANGE(IDC_DEVICE_PACKET_TIMEOUT, OnEditChanged)
  ON_EN_CHANGE(IDC_DEVICE_REQUEST_TIMEOUT, OnEditChanged)
  ON_EN_CHANGE(IDC_DEVICE_PACKET_SIZE, OnEditChanged)
  ON_NOTIFY(IPN_FIELDCHANGED, IDC_DEVICE_IP_ADDRESS, OnIPAddressChanged)
  ON_EN_CHANGE(IDC_DEVICE_IP_NAME, OnIPNameChanged)
  ON_NOTIFY(UDN_DELTAPOS, IDC_DEVICE_PACKET_SIZE_SPIN, OnDeltaposPacketSize)
  ON_WM_DROPFILES()
  ON_COMMAND(ID_FILE_NEW, OnNew)
END_MESSAGE_MAP()

TbDeviceDlg::TbDeviceDlg() : CPropertyPage(IDD_DEVICE) {
  const TbAppSettings& lSettings = TbGetApp().mSettings;
  mCommandRetryCount = lSettings.mDefaultCommandRetryCount;
  mAnswerTimeout = lSettings.mDefaultAnswerTimeout;
  mFirstPacketTimeout = lSettings.mDefaultFirstPacketTimeout;
  mPacketTimeout = lSettings.mDefaultPacketTimeout;
  mRequestTimeout = lSettings.mDefaultRequestTimeout;
  mPacketSize = lSettings.mDefaultPacketSize;
  mForceIPOnConnect = static_cast<int>(AfxGetApp()->GetProfileInt("", SETTING_FORCE_IP, 0));
  mAutomaticReconnection = static_cast<int>(AfxGetApp()->GetProfileInt("", SETTING_RECONNECTION, 1));
  // Without this flag the sheet's Help button is not enabled for this page.
  m_psp.dwFlags &= ~PSP_HASHELP;
}

TbDeviceDlg::~TbDeviceDlg() {
  AfxGetApp()->WriteProfileInt("", SETTING_FORCE_IP, mForceIPOnConnect);
  AfxGetApp()->WriteProfileInt("", SETTING_RECONNECTION, mAutomaticReconnection);
}

// Moves values between controls and members, and validates when saving. The IP address and the
// adapter are not exchanged here: GetIPText, SetIPText, FillAdapterList and WriteEntry work on
// those controls directly.
void TbDeviceDlg::DoDataExchange(CDataExchange* aExchange) {
  CPropertyPage::DoDataExchange(aExchange);
  DDX_Text(aExchange, IDC_DEVICE_ANSWER_TIMEOUT, mAnswerTimeout);
  DDV_MinMaxUInt(aExchange, mAnswerTimeout, 1, 32767);
  DDX_Text(aExchange, IDC_DEVICE_FIRST_PACKET_TIMEOUT, mFirstPacketTimeout);
  DDV_MinMaxUInt(aExchange, mFirstPacketTimeout, 0, 600000000);
  DDX_Text(aExchange, IDC_DEVICE_PACKET_TIMEOUT, mPacketTimeout);
  DDV_MinMaxUInt(aExchange, mPacketTimeout, 0, 60000000);
  DDX_Text(aExchange, IDC_DEVICE_REQUEST_TIMEOUT, mRequestTimeout);
  DDV_MinMaxUInt(aExchange, mRequestTimeout, 1, 600000000);
  DDX_CBIndex(aExchange, IDC_DEVICE_MODE, mCommunicationMode);
  DDX_Text(aExchange, IDC_DEVICE_IP_NAME, mIPName);
  DDX_Text(aExchange, IDC_DEVICE_NAME, mDeviceName);
  DDV_MaxChars(aExchange, mDeviceName, 32);
  DDX_Text(aExchange, IDC_DEVICE_CAMERA, mCameraName);
  DDX_Text(aExchange, IDC_DEVICE_PACKET_SIZE, mPacketSize);
  for (int i = 0; i < 6; ++i) DDX_Text(aExchange, kMACFields[i], mMAC[i]);
  DDX_Text(aExchange, IDC_DEVICE_RETRIES, mCommandRetryCount);
  DDV_MinMaxUInt(aExchange, mCommandRetryCount, 1, 255);
  // The checks below concern user input only; filling the controls must succeed even with an empty
  // name or an odd packet size.
  if (!aExchange->m_bSaveAndValidate) return;
  // For example 1500 leaves a remainder of 28 and is refused, while 1504 passes. Fail throws, so
  // nothing after it runs and UpdateData returns FALSE.
  if (mPacketSize % 32 != 0) {
    AfxMessageBox("Packet size must be a multiple of 32");
    aExchange->PrepareEditCtrl(IDC_DEVICE_PACKET_SIZE);
    aExchange->Fail();
  }
  // DDV functions put the focus on the control prepared last, which at this point would be the
  // retries edit. Preparing the packet size again makes a range error point at the right field. A
  // size of 0 passes the multiple check and is caught here.
  aExchange->PrepareEditCtrl(IDC_DEVICE_PACKET_SIZE);
  DDV_MinMaxUInt(aExchange, mPacketSize, kPacketSizeMin, kPacketSizeMax);
  if (mDeviceName.IsEmpty()) {
    AfxMessageBox("Invalid Device Name");
    aExchange->PrepareEditCtrl(IDC_DEVICE_NAME);
    aExchange->Fail();
  }
  // The MAC address is optional as a whole: six blank fields are accepted, but as soon as one is
  // filled, each of the six must hold a readable byte.
  bool lAnyMAC = false;
  for (const CString& lField : mMAC) lAnyMAC = lAnyMAC || !lField.IsEmpty();
  if (!lAnyMAC) return;
  for (int i = 0; i < 6; ++i) {
    UCHAR lByte = 0;
    if (!ReadHexByte(mMAC[i], lByte)) {
      AfxMessageBox("Invalid Device MAC address");
      aExchange->PrepareEditCtrl(kMACFields[i]);
      aExchange->Fail();
    }
  }
}

// Sets up the page disabled, then loads the current entry if the configuration has any. Focus is
// set by hand, hence the FALSE result, which keeps the dialog manager from moving it.
BOOL TbDeviceDlg::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  DragAcceptFiles(TRUE);
  EnableControls(false);
  TbApp& lApp = TbGetApp();
  TbConfig& lConfig = lApp.GetConfig();
  auto* lSpin = static_cast<CSpinButtonCtrl*>(GetDlgItem(IDC_DEVICE_PACKET_SIZE_SPIN));
  lSpin->SetRange32(static_cast<int>(kPacketSizeMin), static_cast<int>(kPacketSizeMax));
  // From here on change notifications count as user edits; those raised earlier during setup leave
  // the page unmodified.
  mInitialised = true;
  if (lConfig.GetCount() > 0) {
    auto* lList = static_cast<CComboBox*>(GetDlgItem(IDC_DEVICE_ID));
    for (ULONG i = 0; i < lConfig.GetCount(); ++i) lList->AddString(std::to_string(i).c_str());
    // A negative current index falls back to entry 0. SetCurSel sends no CBN_SELCHANGE, so the
    // handler has to be called explicitly to load the entry.
    lList->SetCurSel(std::max<LONG>(lConfig.GetCurrentIndex(), 0));
    OnSelchangeDevice();
    EnableControls(true);
  } else {
    lApp.SetCamera(nullptr);
  }
  GetDlgItem(IDC_DEVICE_DETECT)->SetFocus();
  // SendMessage runs the Detect handler to its end before this function returns, just as if the
  // button had been clicked.
  if (lApp.mSettings.mDetectOnStartup) SendMessage(WM_COMMAND, MAKEWPARAM(IDC_DEVICE_DETECT, BN_CLICKED), 0);
  return FALSE;
}

// Returning FALSE keeps the sheet on this page. That happens with an empty configuration, when the
// user declines to lose unsaved changes, and when ApplyDevice fails. An unmodified page goes
// straight to the base class, which still validates the fields through UpdateData.
BOOL TbDeviceDlg::OnKillActive() {
  TbApp& lApp = TbGetApp();
  if (lApp.GetConfig().GetCount() == 0) return FALSE;
  if (!mModified) return CPropertyPage::OnKillActive();
  if (lApp.mConfigurationChanged && !lApp.mFileName.empty()) {
    if (AfxMessageBox("Camera configuration has changed, but the changes are not saved to file.\nBy continuing, the "
                      "previous settings will be reloaded from the file!\n\nContinue without saving?",
                      MB_YESNO) != IDYES) {
      return FALSE;
    }
  }
  if (!ApplyDevice()) return FALSE;
  return CPropertyPage::OnKillActive();
}

// The base class goes first, so dialog keys such as Tab keep their meaning. Only keyboard messages
// it leaves over are tried as accelerators, and a match is sent as a command to this page.
BOOL TbDeviceDlg::PreTranslateMessage(MSG* aMessage) {
  if (CPropertyPage::PreTranslateMessage(aMessage)) return TRUE;
  if (aMessage->message < WM_KEYFIRST || aMessage->message > WM_KEYLAST) return FALSE;
  const HACCEL lAccelerators = TbGetApp().mAccelerators;
  return lAccelerators != nullptr && TranslateAccelerator(m_hWnd, lAccelerators, aMessage);
}

void TbDeviceDlg::OnNew() { ClearDevice(); }

// Keeps mModified, which OnKillActive tests, in step with the state of the sheet's Apply button.
// Changes should go through here rather than set either one alone.
void TbDeviceDlg::SetModified(bool aChanged) {
  mModified = aChanged;
  CPropertyPage::SetModified(aChanged ? TRUE : FALSE);
}

void TbDeviceDlg::OnEditChanged() {
  if (mInitialised) SetModified(true);
}

ULONG TbDeviceDlg::AccessMode() const {
  // A combo box without a selection gives -1, which the clamp turns into mode 0, so the table is
  // never read out of bounds.
  return kAccessModes[std::clamp(mCommunicationMode, 0, 2)];
}

void TbDeviceDlg::SetModeFromAccess(ULONG aAccessMode) {
  for (int i = 0; i < 3; ++i) {
    if (kAccessModes[i] == aAccessMode) {
      mCommunicationMode = i;
      return;
    }
  }
  // TCP has no place in the list: the mode keeps its previous selection.
}

// Only the members are reset; a configuration entry changes when WriteEntry is called with
// aMultiTarget set.
void TbDeviceDlg::ResetMultiTarget() {
  mTransmissionMode = 0;
  mMaster = 1;
  mDoNotJoin = 0;
  mGroupAddress = TbString();
  mHeartbeatEnabled = 0;
  mHeartbeatInterval = 1000;
  mHeartbeatExpiration = 2000;
}

void TbDeviceDlg::UpdateCaption() {
  CWnd* lSheet = GetParent();
  if (lSheet == nullptr) return;
  lSheet->SetWindowText(TbGetApp().IsMediumMode() ? kMediumCaption : kCaption);
}

void TbDeviceDlg::SetStatus(bool aConnected) {
  SetDlgItemText(IDC_DEVICE_STATUS, aConnected ? "Connected to device..." : "Not connected...");
}

std::string TbDeviceDlg::GetIPText() const {
  BYTE l0 = 0, l1 = 0, l2 = 0, l3 = 0;
  static_cast<CIPAddressCtrl*>(GetDlgItem(IDC_DEVICE_IP_ADDRESS))->GetAddress(l0, l1, l2, l3);
  return std::to_string(l0) + "." + std::to_string(l1) + "." + std::to_string(l2) + "." + std::to_string(l3);
}

void TbDeviceDlg::SetIPText(const std::string& aDotted) {
  auto* lControl = static_cast<CIPAddressCtrl*>(GetDlgItem(IDC_DEVICE_IP_ADDRESS));
  unsigned int l0 = 0, l1 = 0, l2 = 0, l3 = 0;
  if (std::sscanf(aDotted.c_str(), "%u.%u.%u.%u", &l0, &l1, &l2, &l3) == 4 && l0 < 256 && l1 < 256 && l2 < 256 &&
      l3 < 256) {
    lControl->SetAddress(static_cast<BYTE>(l0), static_cast<BYTE>(l1), static_cast<BYTE>(l2), static_cast<BYTE>(l3));
  } else {
    lControl->ClearAddress();
  }
}

// Accepts colons or dashes as separators. Other text leaves mMAC untouched, which is why LoadEntry
// blanks the fields beforehand. Single digits are padded: "0:1b:2:3:4:5" fills 00, 1B, 02, 03, 04,
// 05. The controls change only at the next UpdateData(FALSE).
void TbDeviceDlg::SetMACFields(const std::string& aText) {
  unsigned int lBytes[6] = {};
  if (std::sscanf(aText.c_str(), "%02X:%02X:%02X:%02X:%02X:%02X", &lBytes[0], &lBytes[1], &lBytes[2], &lBytes[3],
                  &lBytes[4], &lBytes[5]) != 6 &&
      std::sscanf(aText.c_str(), "%02X-%02X-%02X-%02X-%02X-%02X", &lBytes[0], &lBytes[1], &lBytes[2], &lBytes[3],
                  &lBytes[4], &lBytes[5]) != 6) {
    return;
  }
  for (int i = 0; i < 6; ++i) {
    char lText[8];
    std::snprintf(lText, sizeof lText, "%02X", lBytes[i] & 0xFF);
    mMAC[i] = lText;
  }
}

// Reads the members, not the edits, so UpdateData(TRUE) must have run for recent typing to count.
// The result is empty if any byte is unreadable or if the address equals a default-constructed
// TbAdapterID.
std::string TbDeviceDlg::GetMACText() const {
  UCHAR lBytes[6];
  for (int i = 0; i < 6; ++i) {
    if (!ReadHexByte(mMAC[i], lBytes[i])) return std::string();
  }
  const TbAdapterID lAdapter(lBytes);
  if (lAdapter == TbAdapterID()) return std::string();
  return lAdapter.GetIdentifier().c_str_ascii();
}

// Lists the adapters of the current access mode, asking by index until GetIdentifier returns
// false. It depends on mCommunicationMode, which must be up to date first. The previous choice is
// found again by its text, since its position may differ after a mode change; otherwise the first
// adapter is selected, or none if the list is empty.
void TbDeviceDlg::FillAdapterList() {
  auto* lList = static_cast<CComboBox*>(GetDlgItem(IDC_DEVICE_ADAPTER));
  CString lPrevious;
  if (lList->GetCurSel() >= 0) lList->GetLBText(lList->GetCurSel(), lPrevious);
  lList->ResetContent();
  TbAdapterID lAdapter;
  for (ULONG i = 0; TbAdapterID::GetIdentifier(AccessMode(), i, lAdapter); ++i) {
    lList->AddString(lAdapter.GetIdentifier().c_str_ascii());
  }
  const int lAt = lList->FindStringExact(-1, lPrevious.GetString());
  lList->SetCurSel(lAt >= 0 ? lAt : 0);
}

// An entry is reached either by address or by name, so filling one locks the other: text in the IP
// name disables the address and the MAC fields, and a non-zero address disables the name. With
// both blank, both can be edited. The name edit's enabled state stands for that of the whole page.
void TbDeviceDlg::UpdateIPControls() {
  const bool lEnable = (GetDlgItem(IDC_DEVICE_NAME)->IsWindowEnabled() != FALSE);
  CString lName;
  GetDlgItemText(IDC_DEVICE_IP_NAME, lName);
  const bool lBlankAddress = GetIPText() == "0.0.0.0";
  GetDlgItem(IDC_DEVICE_IP_ADDRESS)->EnableWindow(lEnable && lName.IsEmpty());
  for (int lField : kMACFields) GetDlgItem(lField)->EnableWindow(lEnable && lName.IsEmpty());
  GetDlgItem(IDC_DEVICE_IP_NAME)->EnableWindow(lEnable && lBlankAddress);
}

// Applies all enable rules for the current state and refills the adapter list. Detect and Add are
// deliberately not touched, so they remain usable when there is no entry.
void TbDeviceDlg::EnableControls(bool aEnable) {
  TbApp& lApp = TbGetApp();
  for (int lId : {IDC_DEVICE_NAME, IDC_DEVICE_CAMERA, IDC_DEVICE_MODE, IDC_DEVICE_ADAPTER, IDC_DEVICE_MULTI_TARGET,
                  IDC_DEVICE_CONNECTION_FLAGS, IDC_DEVICE_RETRIES, IDC_DEVICE_ANSWER_TIMEOUT,
                  IDC_DEVICE_FIRST_PACKET_TIMEOUT, IDC_DEVICE_PACKET_TIMEOUT, IDC_DEVICE_REQUEST_TIMEOUT,
                  IDC_DEVICE_PACKET_SIZE, IDC_DEVICE_PACKET_SIZE_SPIN, IDC_DEVICE_CALCULATE_TIMEOUTS,
                  IDC_DEVICE_DELETE, IDC_DEVICE_ID, IDC_DEVICE_SELECT_CAMERA}) {
    GetDlgItem(lId)->EnableWindow(aEnable);
  }
  // Must follow the loop, because it reads whether IDC_DEVICE_NAME has been enabled.
  UpdateIPControls();
  const auto* lMode = static_cast<CComboBox*>(GetDlgItem(IDC_DEVICE_MODE));
  // Index 1 is "UDP over Windows Stack", the only mode for which the ports can be set.
  // OnSelchangeMode repeats this rule.
  GetDlgItem(IDC_DEVICE_PORTS)->EnableWindow(aEnable && lMode->GetCurSel() == 1);
  TbGrabber* lGrabber = lApp.GetGrabber();
  const bool lConnected = lGrabber != nullptr && lGrabber->IsConnected();
  GetDlgItem(IDC_DEVICE_SERIAL_LINK)->EnableWindow(aEnable && lConnected);
  GetDlgItem(IDC_DEVICE_RECONNECT)->EnableWindow(aEnable && lConnected);
  GetDlgItem(IDC_DEVICE_TEST)->EnableWindow(aEnable && !lApp.IsMediumMode());
  // The device is asked about its serial port only while connected; otherwise the button offers to
  // enable the link.
  const bool lSerial = lConnected && lApp.GetDevice().IsSystemSerialPortEnabled();
  SetDlgItemText(IDC_DEVICE_SERIAL_LINK, lSerial ? "Disable Serial Port Link" : "Enable Serial Port Link...");
  lApp.mPropertySheet.EnableConfigure(aEnable && lApp.HasCamera());
  FillAdapterList();
}

// Copies the configuration's current entry into the members and controls, so the caller must have
// set the current index. It writes to controls whose notifications would mark the page modified,
// so OnSelchangeDevice clears mInitialised around it and calls EnableControls afterwards to bring
// the address and name locks up to date.
void TbDeviceDlg::LoadEntry() {
  TbConfig& lConfig = TbGetApp().GetConfig();
  TbString lText;
  lConfig.GetParameter(TbConfig::ID_NAME, lText);
  mDeviceName = lText.c_str_ascii();
  lConfig.GetParameter(TbConfig::ID_DEVICE_TYPE, lText);
  mCameraName = lText.c_str_ascii();
  SetDlgItemText(IDC_DEVICE_INFORMATION, "");
  mDeviceID = 1;
  mModuleID = 0;
  mSubModuleID = 0;
  lConfig.GetParameter(TbConfig::ID_ADDRESS, lText);
  std::string lAddress = lText.c_str_ascii();
  if (!lAddress.empty() && lAddress[0] == '[') {
    lAddress.erase(0, 1);
    while (!lAddress.empty() && lAddress.back() == ']') lAddress.pop_back();
    mIPName = "";
    SetIPText(lAddress);
  } else {
    mIPName = lAddress.c_str();
    SetIPText("");
  }
  for (CString& lField : mMAC) lField = "";
  lConfig.GetParameter(TbConfig::ID_MAC_ADDRESS, lText);
  SetMACFields(lText.c_str_ascii());
  ULONG lValue = 0;
  lConfig.GetParameter(TbConfig::ID_HEARTBEAT_INTERVAL, lValue);
  mHeartbeatInterval = lValue;
  lConfig.GetParameter(TbConfig::ID_HEARTBEAT_EXPIRATION, lValue);
  // An expiration of 0 is how the configuration says that the heartbeat is off. The member then
  // gets 2000, so there is a usable value if it is switched on, and WriteEntry stores 0 again
  // while it stays off.
  mHeartbeatEnabled = lValue != 0 ? 1 : 0;
  mHeartbeatExpiration = lValue != 0 ? lValue : 2000;
  lConfig.GetParameter(TbConfig::ID_TRANSMISSION_MODE, lValue);
  mTransmissionMode = static_cast<int>(lValue);
  lConfig.GetParameter(TbConfig::ID_MULTICAST_MASTER, lValue);
  mMaster = lValue != 0 ? 1 : 0;
  lConfig.GetParameter(TbConfig::ID_MULTICAST_ADDRESS, mGroupAddress);
  mDoNotJoin = 0;
  ULONG lMode = 0;
  lConfig.GetAccessMode(&lMode);
  SetModeFromAccess(lMode);
  lConfig.GetAnswerTimeout(&lValue);
  mAnswerTimeout = lValue;
  lConfig.GetFirstPacketTimeout(&lValue);
  mFirstPacketTimeout = lValue;
  lConfig.GetPacketTimeout(&lValue);
  mPacketTimeout = lValue;
  lConfig.GetRequestTimeout(&lValue);
  mRequestTimeout = lValue;
  lConfig.GetCommandRetryCount(&lValue);
  mCommandRetryCount = lValue;
  lConfig.GetPacketSize(&lValue);
  mPacketSize = lValue;
  UpdateData(FALSE);
  // The list depends on the mode just loaded, so it is rebuilt before the stored adapter is looked
  // up. If that adapter is not present, the selection made by FillAdapterList stands.
  FillAdapterList();
  lConfig.GetParameter(TbConfig::ID_ADAPTER_ID, lText);
  auto* lAdapters = static_cast<CComboBox*>(GetDlgItem(IDC_DEVICE_ADAPTER));
  const int lAt = lAdapters->FindStringExact(-1, lText.c_str_ascii());
  if (lAt >= 0) lAdapters->SetCurSel(lAt);
}

// Stores the page into aConfig's current entry. Most values come from the members, so
// UpdateData(TRUE) has to come first; the IP address and adapter are read from their controls.
// With aMultiTarget false, the transmission, multicast and heartbeat parameters keep what aConfig
// already holds.
void TbDeviceDlg::WriteEntry(TbConfig& aConfig, bool aMultiTarget) {
  aConfig.SetName(mDeviceName.GetString());
  aConfig.SetDeviceType(mCameraName.GetString());
  const std::string lIP = GetIPText();
  // A numeric address wins over the name. The temporary string behind c_str lives until the end of
  // this statement, so it must be used within the call and not kept in a pointer.
  aConfig.SetAddress(lIP != "0.0.0.0" ? ("[" + lIP + "]").c_str() : mIPName.GetString());
  aConfig.SetMACAddress(GetMACText().c_str());
  aConfig.SetAccessMode(AccessMode());
  aConfig.SetAnswerTimeout(mAnswerTimeout);
  aConfig.SetCommandRetryCount(mCommandRetryCount);
  aConfig.SetFirstPacketTimeout(mFirstPacketTimeout);
  aConfig.SetPacketTimeout(mPacketTimeout);
  aConfig.SetRequestTimeout(mRequestTimeout);
  aConfig.SetPacketSize(mPacketSize);
  const auto* lAdapters = static_cast<CComboBox*>(GetDlgItem(IDC_DEVICE_ADAPTER));
  CString lAdapter;
  if (lAdapters->GetCurSel() >= 0) lAdapters->GetLBText(lAdapters->GetCurSel(), lAdapter);
  aConfig.SetAdapterID(lAdapter.GetString());
  if (!aMultiTarget) return;
  aConfig.SetParameter(TbConfig::ID_TRANSMISSION_MODE, static_cast<ULONG>(mTransmissionMode), false);
  aConfig.SetParameter(TbConfig::ID_MULTICAST_MASTER, static_cast<ULONG>(mMaster), false);
  aConfig.SetParameter(TbConfig::ID_MULTICAST_ADDRESS, mGroupAddress, false);
  aConfig.SetParameter(TbConfig::ID_HEARTBEAT_INTERVAL, mHeartbeatInterval, false);
  aConfig.SetParameter(TbConfig::ID_HEARTBEAT_EXPIRATION, mHeartbeatEnabled != 0 ? mHeartbeatExpiration : ULONG{0},
                       false);
}

// Loads the entry selected in the list, and is also called directly after a programmatic
// selection. It does nothing if that entry is already loaded, so a caller that needs a reload
// first sets mLoadedIndex to kNone.
void TbDeviceDlg::OnSelchangeDevice() {
  TbApp& lApp = TbGetApp();
  auto* lList = static_cast<CComboBox*>(GetDlgItem(IDC_DEVICE_ID));
  const int lSelected = lList->GetCurSel();
  // In medium mode two consecutive entries belong together and only the even one can be selected:
  // picking 3 while 2 is loaded puts the list back to 2.
  if (lApp.IsMediumMode() && lSelected % 2 == 1) {
    lList->SetCurSel(mLoadedIndex == kNone ? -1 : mLoadedIndex);
    return;
  }
  if (lSelected < 0 || lSelected == mLoadedIndex) return;
  if (lApp.GetConfig().SetCurrentIndex(lSelected) != TB_RESULT_OK) return;
  if (lApp.mConfigurationChanged) {
    const int lAnswer =
        AfxMessageBox("Camera configuration has changed, but not saved.\nContinue without saving?", MB_YESNOCANCEL);
    if (lAnswer == IDCANCEL) {
      lList->SetCurSel(mLoadedIndex == kNone ? -1 : mLoadedIndex);
      // The configuration's index was already moved above, so cancelling has to move it back along
      // with the list.
      if (mLoadedIndex != kNone) lApp.GetConfig().SetCurrentIndex(mLoadedIndex);
      return;
    }
    if (lAnswer == IDNO) lApp.SaveConfiguration();
    lApp.mConfigurationChanged = false;
  }
  const bool lWasInitialised = mInitialised;
  mInitialised = false;  // loading the fields is no user edit
  LoadEntry();
  mInitialised = lWasInitialised;
  EnableControls(true);
  mLoadedIndex = lSelected;
  // OnAdd and OnDelete switch mApplyOnSelect off around their call, so that they show an entry
  // without applying it.
  if (mApplyOnSelect) ApplyDevice();
}

void TbDeviceDlg::OnAdd() {
  TbApp& lApp = TbGetApp();
  if (lApp.mConfigurationChanged &&
      AfxMessageBox("Camera configuration has changed, but not saved.\nContinue without saving?", MB_OKCANCEL) ==
          IDCANCEL) {
    return;
  }
  // Cleared before the selection changes, otherwise OnSelchangeDevice would ask the same question
  // a second time.
  lApp.mConfigurationChanged = false;
  TbConfig& lConfig = lApp.GetConfig();
  lConfig.AddDevice();
  lConfig.GoLast();
  TbString lName;
  lConfig.GetParameter(TbConfig::ID_NAME, lName);
  SetDlgItemText(IDC_DEVICE_NAME, lName.c_str_ascii());
  auto* lList = static_cast<CComboBox*>(GetDlgItem(IDC_DEVICE_ID));
  // List positions equal configuration indices, and the new entry is the last in both. With
  // entries 0 to 2 present the count is 3, which is both its label and its position.
  const int lIndex = lList->GetCount();
  lList->AddString(std::to_string(lIndex).c_str());
  lList->SetCurSel(lIndex);
  mApplyOnSelect = false;
  OnSelchangeDevice();
  mApplyOnSelect = true;
  EnableControls(true);
}

// Removes the last entry, not the selected one, so the numbering of the remaining entries stays
// valid.
void TbDeviceDlg::OnDelete() {
  TbApp& lApp = TbGetApp();
  auto* lList = static_cast<CComboBox*>(GetDlgItem(IDC_DEVICE_ID));
  if (lList->GetCount() == 0) return;
  const std::string lQuestion = "Deleting last camera (number " + std::to_string(lList->GetCount()) + ")";
  if (AfxMessageBox(lQuestion.c_str(), MB_YESNO) == IDYES) {
    TbConfig& lConfig = lApp.GetConfig();
    // Medium mode uses two entries per camera, so both go; the count check in the loop covers a
    // configuration with only one left.
    const int lPairs = lApp.IsMediumMode() ? 2 : 1;
    for (int i = 0; i < lPairs && lConfig.GetCount() > 0; ++i) {
      lConfig.GoLast();
      lConfig.DeleteDevice();
    }
    lList->DeleteString(static_cast<UINT>(lList->GetCount() - 1));
    SetModified(true);
  }
  // Makes OnSelchangeDevice reload even if the index it is given is the one that was loaded
  // before.
  mLoadedIndex = kNone;
  if (lList->GetCount() == 0) {
    mDeviceName = mIPName = mCameraName = "";
    for (CString& lField : mMAC) lField = "";
    SetDlgItemText(IDC_DEVICE_INFORMATION, "");
    mCommunicationMode = 0;
    mDeviceID = 1;
    mModuleID = 0;
    mSubModuleID = 0;
    ResetMultiTarget();
    // Blanking the fields is not a user edit, so change notifications are ignored until they are
    // done. The IP address needs its own call because DoDataExchange does not cover it.
    const bool lWasInitialised = mInitialised;
    mInitialised = false;
    UpdateData(FALSE);
    SetIPText("");
    mInitialised = lWasInitialised;
    UpdateCaption();
    lApp.SetCamera(nullptr);
    EnableControls(false);
    lList->SetCurSel(-1);
  } else {
    EnableControls(true);
    lList->SetCurSel(lList->GetCount() - 1);
    mApplyOnSelect = false;
    OnSelchangeDevice();
    mApplyOnSelect = true;
  }
  TbGrabber* lGrabber = lApp.GetGrabber();
  if (lGrabber != nullptr && lGrabber->IsConnected()) lGrabber->Disconnect();
}

// Empties the page and disconnects, but leaves the TbConfig entries alone. MFC creates a page's
// window only when the page is first shown, so without a window there is nothing to clear.
void TbDeviceDlg::ClearDevice() {
  if (m_hWnd == nullptr) return;
  auto* lList = static_cast<CComboBox*>(GetDlgItem(IDC_DEVICE_ID));
  lList->ResetContent();
  mDeviceName = mIPName = mCameraName = "";
  for (CString& lField : mMAC) lField = "";
  mCommunicationMode = 0;
  ResetMultiTarget();
  const bool lWasInitialised = mInitialised;
  mInitialised = false;
  UpdateData(FALSE);
  SetIPText("");
  mInitialised = lWasInitialised;
  UpdateCaption();
  SetStatus(false);
  mLoadedIndex = kNone;
  TbGrabber* lGrabber = TbGetApp().GetGrabber();
  // Done before EnableControls, which asks the grabber for its connection state when it sets the
  // buttons and the serial link text.
  if (lGrabber != nullptr && lGrabber->IsConnected()) lGrabber->Disconnect();
  EnableControls(false);
  lList->SetCurSel(-1);
}

// Shows a newly loaded configuration. With mIgnoreConnectivity set, only the two names are taken
// over and the connection fields on the page stay and are applied; otherwise the list is rebuilt
// and the current entry loaded from the configuration.
void TbDeviceDlg::ShowConfiguration(const TbString& aDeviceName, const TbString& aCameraName) {
  if (m_hWnd == nullptr) return;
  TbApp& lApp = TbGetApp();
  TbConfig& lConfig = lApp.GetConfig();
  if (lApp.mSettings.mIgnoreConnectivity) {
    mDeviceName = aDeviceName.c_str_ascii();
    mCameraName = aCameraName.c_str_ascii();
    SetDlgItemText(IDC_DEVICE_NAME, mDeviceName);
    SetDlgItemText(IDC_DEVICE_CAMERA, mCameraName);
    mApplyOnSelect = true;
    ApplyDevice();
  } else {
    auto* lList = static_cast<CComboBox*>(GetDlgItem(IDC_DEVICE_ID));
    lList->ResetContent();
    for (ULONG i = 0; i < lConfig.GetCount(); ++i) {
      std::string lLabel = std::to_string(i);
      if (lApp.IsMediumMode() && i % 2 == 1) lLabel += " (N/A)";
      lList->AddString(lLabel.c_str());
    }
    // The new configuration may have the same current index as the old one; without this reset
    // OnSelchangeDevice would return early and leave the old values on the page.
    mLoadedIndex = kNone;
    lList->SetCurSel(std::max<LONG>(lConfig.GetCurrentIndex(), 0));
    OnSelchangeDevice();
  }
  EnableControls(lConfig.GetCount() > 0);
}

// Only the first of several dropped files is loaded, and the page is refreshed only if loading
// succeeds. DragFinish stands outside both conditions because the drop handle's memory must be
// released in every case.
void TbDeviceDlg::OnDropFiles(HDROP aDrop) {
  char lPath[260];
  if (DragQueryFile(aDrop, 0, lPath, sizeof lPath) > 0) {
    TbErrorInterface lError;
    TbString lName;
    TbString lCamera;
    const bool lNameEnabled = (GetDlgItem(IDC_DEVICE_NAME)->IsWindowEnabled() != FALSE);
    if (TbGetApp().LoadConfiguration(TbString(lPath), lError, lName, lCamera, lNameEnabled) == TB_RESULT_OK) {
      ShowConfiguration(lName, lCamera);
    }
  }
  DragFinish(aDrop);
}

void TbDeviceDlg::OnSelchangeMode() {
  SetModified(true);
  if (GetDlgItemInt(IDC_DEVICE_PACKET_SIZE, nullptr, FALSE) > kPacketSizeMax) {
    SetDlgItemText(IDC_DEVICE_PACKET_SIZE, std::to_string(kPacketSizeMax).c_str());
  }
  // Needs to be set before FillAdapterList, which picks the adapters through AccessMode and thus
  // through this member.
  mCommunicationMode = static_cast<CComboBox*>(GetDlgItem(IDC_DEVICE_MODE))->GetCurSel();
  FillAdapterList();
  const auto* lMode = static_cast<CComboBox*>(GetDlgItem(IDC_DEVICE_MODE));
  GetDlgItem(IDC_DEVICE_PORTS)->EnableWindow(GetDlgItem(IDC_DEVICE_NAME)->IsWindowEnabled() &&
                                             lMode->GetCurSel() == 1);
}

void TbDeviceDlg::OnIPAddressChanged(NMHDR*, LRESULT* aResult) {
  if (mInitialised) SetModified(true);
  // Runs even while fields are being loaded, since the lock between address and name depends on
  // content, not on who changed it.
  UpdateIPControls();
  *aResult = 0;
}

void TbDeviceDlg::OnIPNameChanged() {
  if (mInitialised) SetModified(true);
  UpdateIPControls();
}

// Steps to a multiple of 32. An edit holding 1500 is first rounded down to 1472, then goes to 1504
// or 1440; at 32 a step down stays at 32. An empty edit reads as 0. Writing the text raises
// EN_CHANGE, and that marks the page modified.
void TbDeviceDlg::OnDeltaposPacketSize(NMHDR* aHeader, LRESULT* aResult) {
  LONG lSize = static_cast<LONG>(GetDlgItemInt(IDC_DEVICE_PACKET_SIZE, nullptr, FALSE) / 32 * 32);
  lSize += reinterpret_cast<NMUPDOWN*>(aHeader)->iDelta > 0 ? 32 : -32;
  lSize = std::clamp<LONG>(lSize, static_cast<LONG>(kPacketSizeMin), static_cast<LONG>(kPacketSizeMax));
  SetDlgItemText(IDC_DEVICE_PACKET_SIZE, std::to_string(lSize).c_str());
  *aResult = 1;  // the spin itself changes nothing
}
