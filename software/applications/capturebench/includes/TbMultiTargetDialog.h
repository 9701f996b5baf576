// "Hearbeat & Multi-target": the transmission mode, the multicast master and group, and the
// heartbeat of a device entry. The group address keeps its first two numbers at 224.64.
#pragma once

#include <string>

#include "Mfc.h"

class TbMultiTargetDialog : public CDialog {
 public:
  TbMultiTargetDialog();

  static constexpr int MODE_MULTICAST = 1;

  int mMaster = 1;
  int mNoJoin = 0;
  int mTransmissionMode = -1;
  int mHeartbeat = 0;
  ULONG mExpiration = 0;
  ULONG mInterval = 0;
  BYTE mGroup[4] = {224, 64, 16, 1};

  // "[a.b.c.d]" with four numbers up to 255 into aGroup; false (aGroup untouched) otherwise.
  static bool ParseGroupAddress(const std::string& aText, BYTE aGroup[4]);
  static std::string FormatGroupAddress(const BYTE aGroup[4]);

 protected:
  void DoDataExchange(CDataExchange* aExchange) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnEnableRules();
  DECLARE_MESSAGE_MAP()

 private:
  CIPAddressCtrl mAddress;
};
