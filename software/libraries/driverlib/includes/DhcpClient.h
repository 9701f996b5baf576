// A minimal BOOTP client for the PC's side of the link: from 1 s after Init it broadcasts a
// BOOTREQUEST every 4 s until an answer for its Ethernet address and its transaction ID
// arrives, then takes yiaddr (and the subnet mask of option 1 when it has 4 bytes) and calls
// OnAddrChange. The transaction ID is random, and a reply that does not carry it is not
// ours: two clients on one wire never take each other's answers. Once an address is held,
// replies are ignored.
#pragma once

#include "Bootp.h"
#include "KernelTimer.h"
#include "PacketEngine.h"

class DhcpClient {
 public:
  static constexpr ULONG FLAG_ADDRESS = 0x1;
  static constexpr ULONG FLAG_NET_MASK = 0x2;
  static constexpr LONG FIRST_REQUEST_MS = 1000;
  static constexpr LONG PERIOD_MS = 4000;

  DhcpClient();
  // Cancels the timer and waits for a timer routine that is running.
  virtual ~DhcpClient();
  virtual void OnAddrChange() {}

  bool Init(PacketEngine* aEngine, const Ethernet::EthAddress& aOwnAddress);
  // Runs in the receive pass.
  bool ProcessBootpAnswer(const Bootp& aAnswer);

  // The flags and the count are written by the timer routine and the receive pass, which run
  // on threads of their own: every access is atomic, the address is published by the flags.
  ULONG GetFlags() const { return __atomic_load_n(&mFlags, __ATOMIC_ACQUIRE); }
  const IP::IPAddress& GetAddress() const { return mAddress; }
  const IP::IPAddress& GetNetMask() const { return mNetMask; }
  ULONG GetTransactionId() const { return mTransactionId; }
  ULONG GetRequestsSent() const { return __atomic_load_n(&mRequestsSent, __ATOMIC_RELAXED); }

 private:
  static void TimerRoutine(PKDPC aDpc, PVOID aContext, PVOID aArgument1, PVOID aArgument2);
  void Tic();
  void SendRequest();
  void StartTimer();

  volatile ULONG mFlags = 0;
  IP::IPAddress mAddress{};
  Ethernet::EthAddress mOwn{};
  IP::IPAddress mNetMask{};
  PacketEngine* mEngine = nullptr;
  KTIMER mTimer;
  KDPC mDpc;
  bool mStarted = false;
  ULONG mTransactionId = 0;
  volatile ULONG mRequestsSent = 0;
};
