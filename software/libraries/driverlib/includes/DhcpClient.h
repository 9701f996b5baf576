// A minimal BOOTP client for the PC's side of the link: from 1 s after Init it broadcasts a
// BOOTREQUEST every 4 s until an answer for its Ethernet address and its transaction ID
// arrives, then takes yiaddr (and the subnet mask of option 1 when it has 4 bytes) and calls
// OnAddrChange. The transaction ID is random, and a reply that does not carry it is not
// ours: two clients on one wire never take each other's answers. Once an address is held,
// replies are ignored.
#pragma once

#include <atomic>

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

  ULONG GetFlags() const { return mFlags.load(std::memory_order_acquire); }
  const IP::IPAddress& GetAddress() const { return mAddress; }
  const IP::IPAddress& GetNetMask() const { return mNetMask; }
  ULONG GetTransactionId() const { return mTransactionId; }
  ULONG GetRequestsSent() const { return mRequestsSent.load(std::memory_order_relaxed); }

 private:
  static void TimerRoutine(PKDPC aDpc, PVOID aContext, PVOID aArgument1, PVOID aArgument2);
  void Tic();
  void SendRequest();
  void StartTimer();

  // The timer and the receive pass run on different processors: the flags publish the address.
  std::atomic<ULONG> mFlags{0};
  IP::IPAddress mAddress{};
  Ethernet::EthAddress mOwn{};
  IP::IPAddress mNetMask{};
  PacketEngine* mEngine = nullptr;
  KTIMER mTimer;
  KDPC mDpc;
  bool mStarted = false;
  ULONG mTransactionId = 0;
  std::atomic<ULONG> mRequestsSent{0};
};
