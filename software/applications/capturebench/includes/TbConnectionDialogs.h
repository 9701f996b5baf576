// The small modal dialogs that complete the Device page: connection flags, the PC's UDP ports,
// the line settings of the serial link and what the device stores in its flash memory. The
// opener copies its values in, runs the dialog and on OK takes them back.
#pragma once

#include <string>

#include "Mfc.h"

class TbConnectionFlags : public CDialog {
 public:
  explicit TbConnectionFlags(CWnd* aParent);
  int mSetIPOnConnect = 0;
  int mAutomaticReconnection = 0;

 protected:
  void DoDataExchange(CDataExchange* aExchange) override;
};

class TbStackPortsDialog : public CDialog {
 public:
  explicit TbStackPortsDialog(CWnd* aParent);
  ULONG mCommandPort = 0;
  ULONG mDataPort = 0;
  ULONG mInterruptPort = 0;

  // 0 (the system picks one) or a port above the reserved range.
  static bool IsAcceptedPort(ULONG aPort) { return aPort == 0 || (aPort >= 1024 && aPort <= 65535); }

 protected:
  void DoDataExchange(CDataExchange* aExchange) override;
};

class TbSerialConfigDialog : public CDialog {
 public:
  TbSerialConfigDialog();
  // List indexes.
  int mBaudRate = 0;
  int mDataBits = 1;
  int mParity = 0;
  int mStopBits = 0;
  int mSystemPort = 0;

  ULONG GetBaudRate() const;
  ULONG GetDataBits() const { return mDataBits == 0 ? 7 : 8; }
  ULONG GetStopBits() const { return static_cast<ULONG>(mStopBits + 1); }
  char GetParity() const { return mParity == 1 ? 'O' : mParity == 2 ? 'E' : 'N'; }
  USHORT GetSystemPort() const { return static_cast<USHORT>(mSystemPort + 1); }
  // "8N1-9600": data bits, parity, stop bits, baud rate.
  std::string GetLineSettings() const;

 protected:
  void DoDataExchange(CDataExchange* aExchange) override;
};

class FlashConfigDialog : public CDialog {
 public:
  // aSave: the save form, else the load form.
  FlashConfigDialog(bool aSave, CWnd* aParent);
  int mIPAddress = 0;
  int mName = 0;
  int mConfiguration = 0;
  int mState = 0;

 protected:
  void DoDataExchange(CDataExchange* aExchange) override;
};
