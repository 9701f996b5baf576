/*
 * Obtains an IPv4 address by sending BOOTP requests from a periodic kernel timer until an answer
 * is accepted. Init sets the engine, hardware address and transaction ID, then starts the timer;
 * its DPC runs Tic, which sends a request or stops the timer. ProcessBootpAnswer matches replies
 * against the same ID and sets FLAG_ADDRESS, which ends the requests.
 */
#include "DhcpClient.h"

#include <random>

#include "TbByteOrder.h"

namespace {
constexpr ULONG kTransactionIdOffset = 4;
constexpr UCHAR kOptionSubnetMask = 1;
}  // namespace

DhcpClient::DhcpClient() {
  KeInitializeTimer(&mTimer);
  KeInitializeDpc(&mDpc, TimerRoutine, this);
}

DhcpClient::~DhcpClient() {
  if (mStarted) {
    KeCancelTimer(&mTimer);
    // Cancelling doesn't recall a DPC already queued; without this wait it could run Tic on a
    // destroyed object.
    KeFlushQueuedDpcs();
  }
}

bool DhcpClient::Init(PacketEngine* aEngine, const Ethernet::EthAddress& aOwnAddress) {
  mEngine = aEngine;
  mOwn = aOwnAddress;
  std::random_device lRandom;
  do {
    mTransactionId = lRandom();
  } while (mTransactionId == 0);
  // Comes last because the timer's DPC uses the engine, address and ID set above.
  StartTimer();
  return true;
}

void DhcpClient::StartTimer() {
  LARGE_INTEGER lDue;
  // Negative means relative to now, in 100 ns units: 500 ms would be -5,000,000.
  lDue.QuadPart = static_cast<LONGLONG>(FIRST_REQUEST_MS) * -10000;
  mStarted = true;
  KeSetTimerEx(&mTimer, lDue, PERIOD_MS, &mDpc);
}

void DhcpClient::TimerRoutine(PKDPC, PVOID aContext, PVOID, PVOID) {
  static_cast<DhcpClient*>(aContext)->Tic();
}

void DhcpClient::Tic() {
  if ((GetFlags() & FLAG_ADDRESS) != 0) {
    KeCancelTimer(&mTimer);
    return;
  }
  SendRequest();
}

void DhcpClient::SendRequest() {
  if (mEngine == nullptr) return;
  void* lBuffer = mEngine->LockTxBuffer(false);
  if (lBuffer == nullptr) return;  // no link: the next tick asks again
  Bootp lRequest(static_cast<UCHAR*>(lBuffer), mEngine->GetTxBufferSize());
  lRequest.Init(mOwn);
  TbPutBE32(lRequest.GetUDPData() + kTransactionIdOffset, mTransactionId);
  mEngine->ReleaseTxBuffer(lBuffer, lRequest.GetSize(), false);
  __atomic_add_fetch(&mRequestsSent, 1, __ATOMIC_RELAXED);
}

bool DhcpClient::ProcessBootpAnswer(const Bootp& aAnswer) {
  // The transaction ID travels in broadcasts: once an address is held, any host on the link
  // could otherwise give the PC another one.
  if ((GetFlags() & FLAG_ADDRESS) != 0) return false;
  if (!aAnswer.IsValid() || aAnswer.GetBootpOpcode() != BOOTREPLY ||
      !aAnswer.CmpBootpClientHwAddr(mOwn) ||
      TbGetBE32(aAnswer.GetUDPData() + kTransactionIdOffset) != mTransactionId) {
    return false;
  }
  mAddress = aAnswer.GetBootpYourIpAddr();
  UCHAR lMask[4] = {};
  UCHAR lLength = aAnswer.GetBootpOption(kOptionSubnetMask, lMask, sizeof(lMask));
  std::memcpy(mNetMask.mBytes, lMask, sizeof(lMask));
  ULONG lFlags = GetFlags() | FLAG_ADDRESS;
  // The mask counts as known only if the option gave exactly four bytes.
  lFlags = lLength == 4 ? (lFlags | FLAG_NET_MASK) : (lFlags & ~FLAG_NET_MASK);
  // The release store follows the address and mask, so a reader that acquires the flags sees both
  // filled in.
  __atomic_store_n(&mFlags, lFlags, __ATOMIC_RELEASE);
  OnAddrChange();
  return true;
}
