/*
 * Resolves IPv4 addresses to Ethernet addresses through a list of cached entries. A lookup finds
 * or creates the entry, which answers from its stored address while that is valid and otherwise
 * sends ARP requests and waits on its event. ProcessPacket takes the answers: it stores the
 * address in the matching entry and sets the event, which ends the wait. The retry settings and
 * own addresses go into every request, so they must be loaded before the first lookup.
 */
#include "ARPManager.h"

#include <algorithm>
#include <new>

#include "TbDriverStatus.h"

// Forces both values into range and returns false if either had to change. A delay of 40000
// becomes 30000, and a retry count of 1 becomes 2.
bool ARPParameters::Clamp() {
  ULONG lDelay = std::clamp<ULONG>(mRetryDelayMs, 0, 30000);
  ULONG lMax = std::clamp<ULONG>(mRetryMax, 2, 16);
  bool lInRange = lDelay == mRetryDelayMs && lMax == mRetryMax;
  mRetryDelayMs = lDelay;
  mRetryMax = lMax;
  return lInRange;
}

ARPEntry::ARPEntry(const IP::IPAddress& aAddress) : mIp(aAddress) {
  KeInitializeSpinLock(&mLock);
  mValidity.Set_ms(VALIDITY_MS);  // not started: a new entry is stale
}

bool ARPEntry::IsValid() {
  KIRQL lOld;
  KeAcquireSpinLock(&mLock, &lOld);
  bool lValid = !mValidity.IsExpired();
  KeReleaseSpinLock(&mLock, lOld);
  // More than a query: a stale entry's event may still be set from an earlier answer, and would
  // otherwise end the next wait at once with the old address.
  if (!lValid) mEvent.Clear();
  return lValid;
}

Ethernet::EthAddress ARPEntry::ReadEthAddress() {
  KIRQL lOld;
  KeAcquireSpinLock(&mLock, &lOld);
  Ethernet::EthAddress lAddress = mEth;
  KeReleaseSpinLock(&mLock, lOld);
  return lAddress;
}

void ARPEntry::SetEthAddress(const Ethernet::EthAddress& aAddress) {
  KIRQL lOld;
  KeAcquireSpinLock(&mLock, &lOld);
  mEth = aAddress;
  mValidity.Start();
  KeReleaseSpinLock(&mLock, lOld);
  // Set only after the address is stored, so that a woken waiter reads the new one.
  mEvent.Set();
}

ULONG ARPEntry::GetEthAddress(const GetParameters& aParameters, Ethernet::EthAddress& aAddress) {
  if (IsValid()) {
    aAddress = ReadEthAddress();
    return TB_STATUS_SUCCESS;
  }
  ULONG lResult = TB_STATUS_TIMEOUT;
  // An attempt without an engine or a free buffer sends nothing but still waits and counts. With 3
  // attempts and a delay of 1000 ms, an unanswered lookup therefore blocks for about 3 seconds.
  for (ULONG lAttempt = 0; lAttempt < aParameters.mRetryMax; ++lAttempt) {
    PacketEngine* lEngine = aParameters.mEngine;
    void* lBuffer = lEngine != nullptr ? lEngine->LockTxBuffer(false) : nullptr;
    if (lBuffer != nullptr) {
      ARP lRequest(static_cast<UCHAR*>(lBuffer), lEngine->GetTxBufferSize());
      lRequest.Init(ARP_REQUEST, aParameters.mOwnEth, aParameters.mOwnIp, mIp);
      lEngine->ReleaseTxBuffer(lBuffer, lRequest.GetSize(), false);
      ++mRequestsSent;
    }
    LONGLONG lDelay = aParameters.mRetryDelay;
    if (mEvent.Wait(&lDelay) == STATUS_SUCCESS) {
      lResult = STATUS_SUCCESS;
      break;
    }
  }
  // Also written after a timeout, with whatever the entry last held, so callers must go by the
  // result.
  aAddress = ReadEthAddress();
  return lResult;
}

ARPManager::ARPManager(PacketEngine* aEngine) { mParameters.mEngine = aEngine; }

bool ARPManager::LoadParameters(const ARPParameters& aParameters) {
  ARPParameters lParameters = aParameters;
  bool lInRange = lParameters.Clamp();
  mParameters.mRetryMax = lParameters.mRetryMax;
  mParameters.mRetryDelay = tbkernel::RelativeMs(lParameters.mRetryDelayMs);
  return lInRange;
}

void ARPManager::SetOwnAddresses(const Ethernet::EthAddress& aEth, const IP::IPAddress& aIp) {
  mParameters.mOwnEth = aEth;
  mParameters.mOwnIp = aIp;
}

ARPEntry* ARPManager::Find(const IP::IPAddress& aAddress) {
  for (LinkedListIterator<ARPEntry> lAt(mEntries, false); lAt.Current() != nullptr; lAt.Next()) {
    if (lAt.Current()->GetIpAddress() == aAddress) return lAt.Current();
  }
  return nullptr;
}

ULONG ARPManager::GetEthAddress(const IP::IPAddress& aAddress, Ethernet::EthAddress& aEth) {
  ARPEntry* lEntry = Find(aAddress);
  if (lEntry == nullptr) {
    lEntry = new (std::nothrow) ARPEntry(aAddress);
    if (lEntry == nullptr) return TB_STATUS_NOT_ENOUGH_MEMORY;
    KIRQL lOld = mEntries.Lock(true);
    mEntries.InsertHead(lEntry);
    mEntries.Unlock(true, lOld);
  }
  // Entries are never removed while the manager lives, so no lock is needed from here on.
  return lEntry->GetEthAddress(mParameters, aEth);
}

ULONG ARPManager::ResolveEthAddress(const IP::IPAddress& aAddress, Ethernet::EthAddress& aEth) {
  const ULONG lStatus = GetEthAddress(aAddress, aEth);
  // The entry reports TB_STATUS_SUCCESS from its cache but STATUS_SUCCESS after a wait; callers of
  // this method see just the first.
  return lStatus == static_cast<ULONG>(STATUS_SUCCESS) ? TB_STATUS_SUCCESS : lStatus;
}

// Requests and replies both refresh an entry, but an unknown sender is not added: entries come
// only from lookups.
bool ARPManager::ProcessPacket(const ARP& aPacket) {
  if (!aPacket.IsValid()) return false;
  IP::IPAddress lSender = aPacket.GetARPSrcAddress();
  for (LinkedListIterator<ARPEntry> lAt(mEntries, false); lAt.Current() != nullptr; lAt.Next()) {
    if (lAt.Current()->GetIpAddress() == lSender) {
      lAt.Current()->SetEthAddress(aPacket.GetEthSrcAddress());
      return true;
    }
  }
  return false;
}
