// The Device page's buttons that open a dialog: heartbeat and multi-target, connection flags,
// the PC's ports, the serial link and the time-out calculator. Each copies the page's values in
// and, on OK, takes them back and marks the page modified; nothing reaches the device before
// the page is applied, except the serial link, which acts at once.
#include <cstdio>
#include <cstdlib>

#include "TbApp.h"
#include "TbConnectionDialogs.h"
#include "TbDeviceDlg.h"
#include "TbGrabber.h"
#include "TbMultiTargetDialog.h"
#include "TbSerialLink.h"
#include "TbTimeoutDialog.h"
#include "TrabonResources.h"

namespace {

ULONG ReadNumber(const CWnd& aPage, int aId) {
  CString lText;
  aPage.GetDlgItemText(aId, lText);
  return static_cast<ULONG>(std::strtoul(lText.GetString(), nullptr, 10));
}

}  // namespace

void TbDeviceDlg::OnMultiTarget() {
  TbMultiTargetDialog lDialog;
  lDialog.mTransmissionMode = mTransmissionMode;
  lDialog.mMaster = mMaster;
  lDialog.mNoJoin = mDoNotJoin;
  lDialog.mHeartbeat = mHeartbeatEnabled;
  lDialog.mExpiration = mHeartbeatExpiration;
  lDialog.mInterval = mHeartbeatInterval;
  // A multicast entry's group is shown as it stands or not at all: a group that does not read
  // would otherwise show the default as if it were the entry's.
  if (mTransmissionMode == TbMultiTargetDialog::MODE_MULTICAST &&
      !TbMultiTargetDialog::ParseGroupAddress(mGroupAddress.c_str_ascii(), lDialog.mGroup)) {
    AfxMessageBox("Invalid multicasting address in TbConfig");
    return;
  }
  if (lDialog.DoModal() != IDOK) return;
  mTransmissionMode = lDialog.mTransmissionMode;
  mMaster = lDialog.mMaster;
  mDoNotJoin = lDialog.mNoJoin;
  mHeartbeatEnabled = lDialog.mHeartbeat;
  mHeartbeatExpiration = lDialog.mExpiration;
  mHeartbeatInterval = lDialog.mInterval;
  mGroupAddress = TbString(TbMultiTargetDialog::FormatGroupAddress(lDialog.mGroup));
  SetModified();
}

void TbDeviceDlg::OnConnectionFlags() {
  TbConnectionFlags lDialog(this);
  lDialog.mSetIPOnConnect = mForceIPOnConnect;
  lDialog.mAutomaticReconnection = mAutomaticReconnection;
  if (lDialog.DoModal() != IDOK) return;
  mForceIPOnConnect = lDialog.mSetIPOnConnect;
  mAutomaticReconnection = lDialog.mAutomaticReconnection;
  SetModified();
}

void TbDeviceDlg::OnPorts() {
  TbStackPortsDialog lDialog(this);
  lDialog.mCommandPort = mCommandPort;
  lDialog.mDataPort = mDataPort;
  lDialog.mInterruptPort = mInterruptPort;
  if (lDialog.DoModal() != IDOK) return;
  mCommandPort = static_cast<USHORT>(lDialog.mCommandPort);
  mDataPort = static_cast<USHORT>(lDialog.mDataPort);
  mInterruptPort = static_cast<USHORT>(lDialog.mInterruptPort);
  SetModified();
}

void TbDeviceDlg::OnSerialLink() {
  TbGrabber* lGrabber = TbGetApp().GetGrabber();
  if (lGrabber == nullptr || !lGrabber->IsConnected()) return;
  CString lCaption;
  GetDlgItemText(IDC_DEVICE_SERIAL_LINK, lCaption);
  const std::string lNew = TbToggleSerialLink(TbGetApp().GetDevice(), lCaption.GetString());
  SetDlgItemText(IDC_DEVICE_SERIAL_LINK, lNew.c_str());
}

void TbDeviceDlg::OnCalculateTimeouts() {
  TbTimeoutDialog lDialog;
  lDialog.mImageSize = 0;
  lDialog.mLinkType = mCommunicationMode;
  lDialog.mPacketSize = ReadNumber(*this, IDC_DEVICE_PACKET_SIZE);
  lDialog.mMaximumTime = ReadNumber(*this, IDC_DEVICE_REQUEST_TIMEOUT);
  if (lDialog.DoModal() != IDOK) return;
  // Setting the texts marks the page modified through their change notices.
  char lText[16];
  std::snprintf(lText, sizeof lText, "%lu", static_cast<unsigned long>(lDialog.mFirstPacketTimeout));
  SetDlgItemText(IDC_DEVICE_FIRST_PACKET_TIMEOUT, lText);
  std::snprintf(lText, sizeof lText, "%lu", static_cast<unsigned long>(lDialog.mPacketTimeout));
  SetDlgItemText(IDC_DEVICE_PACKET_TIMEOUT, lText);
  std::snprintf(lText, sizeof lText, "%lu", static_cast<unsigned long>(lDialog.mRequestTimeout));
  SetDlgItemText(IDC_DEVICE_REQUEST_TIMEOUT, lText);
  SetModified();
}
