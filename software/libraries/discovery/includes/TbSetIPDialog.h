// The set-IP dialog: shows a device's MAC address and an IP address control, checks the four
// numbers and gives the device the address with a BOOTP answer through the access mode and
// host adapter by which it was found.
#pragma once

#include "Mfc.h"
#include "TbAdapterID.h"
#include "TbString.h"
#include "Win32Types.h"

class TbSetIPDialog : public CDialog {
 public:
  explicit TbSetIPDialog(CWnd* aParent = nullptr);

  CIPAddressCtrl mAddress;
  CString mMAC;
  ULONG mAccessMode;
  TbAdapterID mAdapter;
  // In: the address to propose ("[a.b.c.d]", "a.b.c.d" or empty). Out, after OK: the address
  // set, "[a.b.c.d]".
  TbString mIP;
  bool mFocusPending;
  ULONG mFocusField;

 protected:
  void DoDataExchange(CDataExchange* aExchange) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnShowWindow(BOOL aShow, UINT aStatus);
  DECLARE_MESSAGE_MAP()
};
