/*
 * Switches the link between a device's serial port and a system port on or off, depending on its
 * present state, and returns the caption for the next action.
 */
#include "TbSerialLink.h"

#include <cassert>

#include "Mfc.h"
#include "TbConnectionDialogs.h"
#include "TbDevice.h"
#include "TbErrorInfo.h"

namespace {

// Reads the error held by the device, so it belongs directly after the call that failed.
std::string ErrorText(const TbDevice& aDevice) {
  TbErrorInfo lError;
  aDevice.GetErrorInfo(&lError);
  return lError.mMessage;
}

}  // namespace

// After a cancelled dialog or a failure the old caption is returned, so it keeps matching the
// link's actual state.
std::string TbToggleSerialLink(TbDevice& aDevice, const std::string& aCaption) {
  assert(aDevice.IsConnected());
  // Covers builds in which assert is compiled out.
  if (!aDevice.IsConnected()) return aCaption;
  if (aDevice.IsSystemSerialPortEnabled()) {
    if (aDevice.DisableSystemSerialPort() != 0) {
      AfxMessageBox(("Could not stop system serial port because " + ErrorText(aDevice)).c_str());
      return aCaption;
    }
    return "Enable Serial Port Link...";
  }
  TbSerialConfigDialog lDialog;
  if (lDialog.DoModal() != IDOK) return aCaption;
  if (aDevice.EnableSystemSerialPort(TbDevice::PORT_SERIAL_1, lDialog.GetSystemPort(),
                                     TbString(lDialog.GetLineSettings().c_str())) != 0) {
    AfxMessageBox(("Could not start system serial port because " + ErrorText(aDevice)).c_str());
    return aCaption;
  }
  // Where a serial terminal program reaches the device's port.
  AfxMessageBox(("The device's serial port is linked to " +
                 std::string(aDevice.GetSystemSerialPortPath().c_str_ascii()))
                    .c_str(),
                MB_ICONINFORMATION);
  return "Disable Serial Port Link";
}
