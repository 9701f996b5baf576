/*
 * Defines the small dialogs around a device connection: connection flags, network stack ports, the
 * serial line, and loading from or saving to flash. Each template is registered under its resource
 * ID while static objects are constructed, and the dialog's constructor passes the same ID to
 * CDialog. DoDataExchange moves values between controls and members in both directions, so a
 * caller sets the members before DoModal and reads them after IDOK. The serial dialog stores combo
 * box positions, which its getters translate into real values.
 */
#include "TbConnectionDialogs.h"

#include <cstdio>

#include "TrabonDiagnosticResources.h"

namespace {

using namespace tbmfc;

// ES_NUMBER lets only digits be typed, so a minus sign is kept out at the keyboard.
TbControlTemplate NumberEdit(int aId) { return Edit(aId, ES_NUMBER | ES_AUTOHSCROLL); }

// Position 0 is COM 1, so the selected index is one less than the port number: index 4 means COM
// 5.
std::vector<std::string> ComPorts() {
  std::vector<std::string> lPorts;
  for (int i = 1; i <= 16; ++i) lPorts.push_back("COM " + std::to_string(i));
  return lPorts;
}

const TbResourceRegistration sFlags(
    AfxGetAppModuleState(),
    TbDialogTemplate{IDD_CONNECTION_FLAGS,
                     "Connection Flags",
                     CSize(260, 0),
                     {CheckBox(IDC_FLAGS_SET_IP, "Setup device IP address at connect time"),
                      CheckBox(IDC_FLAGS_RECONNECT, "Internal automatic reconnection on connection lost (*)"),
                      DefPushButton(IDOK, "OK"), PushButton(IDCANCEL, "Cancel")}});

const TbResourceRegistration sPorts(
    AfxGetAppModuleState(),
    TbDialogTemplate{IDD_STACK_PORTS,
                     "Network Stack Port Selection",
                     CSize(260, 0),
                     {Label("Command Port"), NumberEdit(IDC_PORT_COMMAND),
                      Label("Data Port"), NumberEdit(IDC_PORT_DATA),
                      Label("Interrupts Port"), NumberEdit(IDC_PORT_INTERRUPT),
                      Label("A value of zero indicates that the Operating System will select a port number that is "
                            "available on the system."),
                      DefPushButton(IDOK, "OK"), PushButton(IDCANCEL, "Cancel")}});

// The order of the baud rates matters: GetBaudRate looks the selected position up in its own list,
// so both must change together.
const TbResourceRegistration sSerial(
    AfxGetAppModuleState(),
    TbDialogTemplate{IDD_SERIAL_CONFIG,
                     "Serial Port Configuration",
                     CSize(200, 0),
                     {Label("Baud rate"),
                      ComboBox(IDC_SERIAL_BAUD, {"9600", "14400", "19200", "28800", "38400", "57600", "115200"}),
                      Label("Data bits"), ComboBox(IDC_SERIAL_DATA_BITS, {"7", "8"}),
                      Label("Parity"), ComboBox(IDC_SERIAL_PARITY, {"None", "Odd", "Even"}),
                      Label("Stop bits"), ComboBox(IDC_SERIAL_STOP_BITS, {"1", "2"}),
                      Label("System port"), ComboBox(IDC_SERIAL_SYSTEM_PORT, ComPorts()),
                      DefPushButton(IDOK, "OK"), PushButton(IDCANCEL, "Cancel")}});

// Builds both flash dialogs from the same four items; the three arrays run in parallel. For i = 1
// the save version reads "Save name to flash." and adds the warning about leaving it unchecked,
// while the load version has the check box alone. That makes ten controls against six.
TbDialogTemplate FlashTemplate(bool aSave) {
  const char* const kWhat[4] = {"IP Address", "name", "configuration", "state"};
  const int kIds[4] = {IDC_FLASH_IP, IDC_FLASH_NAME, IDC_FLASH_CONFIGURATION, IDC_FLASH_STATE};
  const char* const kUnchecked[4] = {
      "IMPORTANT: If unchecked, the device will obtain its address with DHCP/BOOTP.",
      "IMPORTANT: If unchecked, the name will be cleared from the device.",
      "IMPORTANT: If unchecked, the default boot-up configuration will be used.",
      "IMPORTANT: If unchecked, the default boot-up state will be used."};
  std::vector<TbControlTemplate> lControls;
  for (int i = 0; i < 4; ++i) {
    const std::string lText = aSave ? std::string("Save ") + kWhat[i] + " to flash."
                                    : std::string("Load ") + kWhat[i] + " from flash.";
    lControls.push_back(CheckBox(kIds[i], lText));
    if (aSave) lControls.push_back(Label(kUnchecked[i]));
  }
  lControls.push_back(DefPushButton(IDOK, "OK"));
  lControls.push_back(PushButton(IDCANCEL, "Cancel"));
  return TbDialogTemplate{aSave ? IDD_FLASH_SAVE : IDD_FLASH_LOAD,
                          aSave ? "Save device configuration to flash" : "Load device configuration from flash",
                          CSize(280, 0), lControls};
}

const TbResourceRegistration sFlashSave(AfxGetAppModuleState(), FlashTemplate(true));
const TbResourceRegistration sFlashLoad(AfxGetAppModuleState(), FlashTemplate(false));

// Does nothing while the controls are being filled. For a refused port, PrepareEditCtrl names the
// control that gets the focus and Fail throws, so the exchange ends there and UpdateData returns
// false.
void CheckPort(CDataExchange* aExchange, int aId, ULONG aPort) {
  if (!aExchange->m_bSaveAndValidate || TbStackPortsDialog::IsAcceptedPort(aPort)) return;
  AfxMessageBox("Value must not be between 1 and 1023");
  aExchange->PrepareEditCtrl(aId);
  aExchange->Fail();
}

}  // namespace

TbConnectionFlags::TbConnectionFlags(CWnd* aParent) : CDialog(IDD_CONNECTION_FLAGS, aParent) {}

void TbConnectionFlags::DoDataExchange(CDataExchange* aExchange) {
  CDialog::DoDataExchange(aExchange);
  DDX_Check(aExchange, IDC_FLAGS_SET_IP, mSetIPOnConnect);
  DDX_Check(aExchange, IDC_FLAGS_RECONNECT, mAutomaticReconnection);
}

TbStackPortsDialog::TbStackPortsDialog(CWnd* aParent) : CDialog(IDD_STACK_PORTS, aParent) {}

// Each port is read, range checked and tested before the next one, so a failure points at the
// field just read. Zero is within the range because it leaves the choice of port to the operating
// system.
void TbStackPortsDialog::DoDataExchange(CDataExchange* aExchange) {
  CDialog::DoDataExchange(aExchange);
  DDX_Text(aExchange, IDC_PORT_COMMAND, mCommandPort);
  DDV_MinMaxULong(aExchange, mCommandPort, 0, 65535);
  CheckPort(aExchange, IDC_PORT_COMMAND, mCommandPort);
  DDX_Text(aExchange, IDC_PORT_DATA, mDataPort);
  DDV_MinMaxULong(aExchange, mDataPort, 0, 65535);
  CheckPort(aExchange, IDC_PORT_DATA, mDataPort);
  DDX_Text(aExchange, IDC_PORT_INTERRUPT, mInterruptPort);
  DDV_MinMaxULong(aExchange, mInterruptPort, 0, 65535);
  CheckPort(aExchange, IDC_PORT_INTERRUPT, mInterruptPort);
}

TbSerialConfigDialog::TbSerialConfigDialog() : CDialog(IDD_SERIAL_CONFIG, nullptr) {}

ULONG TbSerialConfigDialog::GetBaudRate() const {
  const ULONG kRates[] = {9600, 14400, 19200, 28800, 38400, 57600, 115200};
  // A combo box without a selection gives -1, which falls back to 9600, as does a position past
  // the end. Position 3 gives 28800.
  return mBaudRate >= 0 && mBaudRate < 7 ? kRates[mBaudRate] : 9600;
}

// Joins data bits, parity letter, stop bits and rate: 8, N, 1 and 9600 become 8N1-9600.
std::string TbSerialConfigDialog::GetLineSettings() const {
  char lText[32];
  std::snprintf(lText, sizeof lText, "%u%c%u-%u", static_cast<unsigned>(GetDataBits()), GetParity(),
                static_cast<unsigned>(GetStopBits()), static_cast<unsigned>(GetBaudRate()));
  return lText;
}

void TbSerialConfigDialog::DoDataExchange(CDataExchange* aExchange) {
  CDialog::DoDataExchange(aExchange);
  DDX_CBIndex(aExchange, IDC_SERIAL_BAUD, mBaudRate);
  DDX_CBIndex(aExchange, IDC_SERIAL_DATA_BITS, mDataBits);
  DDX_CBIndex(aExchange, IDC_SERIAL_PARITY, mParity);
  DDX_CBIndex(aExchange, IDC_SERIAL_STOP_BITS, mStopBits);
  DDX_CBIndex(aExchange, IDC_SERIAL_SYSTEM_PORT, mSystemPort);
}

// The flag only picks the template. Both templates use the same check box IDs, which is why one
// DoDataExchange serves loading and saving.
FlashConfigDialog::FlashConfigDialog(bool aSave, CWnd* aParent)
    : CDialog(aSave ? IDD_FLASH_SAVE : IDD_FLASH_LOAD, aParent) {}

void FlashConfigDialog::DoDataExchange(CDataExchange* aExchange) {
  CDialog::DoDataExchange(aExchange);
  DDX_Check(aExchange, IDC_FLASH_IP, mIPAddress);
  DDX_Check(aExchange, IDC_FLASH_NAME, mName);
  DDX_Check(aExchange, IDC_FLASH_CONFIGURATION, mConfiguration);
  DDX_Check(aExchange, IDC_FLASH_STATE, mState);
}
