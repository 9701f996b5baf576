// Device > "Save device configuration to flash...": what the device keeps over a restart.
#include "TbApp.h"
#include "TbConnectionDialogs.h"
#include "TbErrorInfo.h"
#include "TbMultiTargetDialog.h"

void TbApp::OnSaveToFlash() {
  if (mGrabber == nullptr || !GetDevice().IsConnected()) return;
  FlashConfigDialog lDialog(true, &mPropertySheet);
  lDialog.mIPAddress = 1;
  lDialog.mName = 1;
  lDialog.mConfiguration = 1;
  lDialog.mState = 0;
  if (lDialog.DoModal() != IDOK) return;
  TbDevice& lDevice = GetDevice();
  // An unticked address stores none (the device asks DHCP/BOOTP at start), an unticked name
  // stores an empty one: the device forgets what it had.
  ULONG lAddress = 0;
  TbString lName;
  if (lDialog.mIPAddress != 0) {
    TbString lText;
    BYTE lBytes[4] = {};
    lDevice.GetConfig().GetParameter(TbConfig::ID_ADDRESS, lText);
    if (TbMultiTargetDialog::ParseGroupAddress(lText.c_str_ascii(), lBytes)) {
      lAddress = lBytes[0] | (ULONG{lBytes[1]} << 8) | (ULONG{lBytes[2]} << 16) | (ULONG{lBytes[3]} << 24);
    }
  }
  if (lDialog.mName != 0) lDevice.GetConfig().GetParameter(TbConfig::ID_NAME, lName);
  if (lDevice.SaveConfiguration(lAddress, lName, static_cast<ULONG>(lDialog.mConfiguration),
                                static_cast<ULONG>(lDialog.mState)) == 0) {
    AfxMessageBox("Device configuration was saved successfully!");
    return;
  }
  TbErrorInfo lError;
  lDevice.GetErrorInfo(&lError);
  AfxMessageBox(lError.mMessage);
}
