/*
 * Maps Ethernet addresses to IP addresses, with fixed entries from a table and others handed out
 * on request from a range of host indexes. LoadParameters sets the subnet and range that
 * AllocateAddress walks through, and LoadTable adds the fixed pairs. Both kinds of entry share one
 * linked list, in which an Ethernet address and an IP address each appear at most once. Lookups
 * and changes of that list run under a spin lock.
 */
#include "NameServer.h"

#include <new>

#include "AddressText.h"
#include "TbByteOrder.h"

namespace {

IP::IPAddress AddressOf(ULONG aHostOrder) {
  IP::IPAddress lAddress;
  TbPutBE32(lAddress.mBytes, aHostOrder);
  return lAddress;
}

ULONG HostOrder(const IP::IPAddress& aAddress) { return TbGetBE32(aAddress.mBytes); }

// Holds the spin lock for a scope, so every return path releases it. The lock is not recursive:
// code inside a Hold must call the Locked variants, not AddAddress or another method that takes
// the lock again.
class Hold {
 public:
  explicit Hold(KSPIN_LOCK& aLock) : mLock(aLock) { KeAcquireSpinLock(&mLock, &mOld); }
  ~Hold() { KeReleaseSpinLock(&mLock, mOld); }
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;

 private:
  KSPIN_LOCK& mLock;
  KIRQL mOld = PASSIVE_LEVEL;
};

}  // namespace

NameServer::NameServer() { KeInitializeSpinLock(&mLock); }

NameServer::~NameServer() { Free(); }

bool NameServer::LoadParameters(const NameServerParameters& aParameters) {
  bool lLoaded = true;
  mServer = aParameters.mAddress;
  mNetMask = aParameters.mNetMask;
  mFirstIndex = aParameters.mFirst;
  mLastIndex = aParameters.mLast;
  // Each limit is first forced into its own range, so a first index of 0 becomes 1 and a last
  // index of 255 becomes 254. If the pair is then still not ascending, as with 50 and 20, both
  // defaults replace it. Either correction makes the result false, but the values stay usable.
  if (mFirstIndex < 1 || mFirstIndex > 253) {
    mFirstIndex = mFirstIndex < 1 ? 1 : 253;
    lLoaded = false;
  }
  if (mLastIndex < 2 || mLastIndex > 254) {
    mLastIndex = mLastIndex < 2 ? 2 : 254;
    lLoaded = false;
  }
  if (mFirstIndex >= mLastIndex) {
    mFirstIndex = DEFAULT_FIRST;
    mLastIndex = DEFAULT_LAST;
    lLoaded = false;
  }
  mNextIndex = mFirstIndex;
  return lLoaded;
}

bool NameServer::LoadTable(const std::vector<std::pair<std::string, std::string>>& aValues) {
  bool lAllParsed = true;
  for (const auto& [lName, lData] : aValues) {
    Ethernet::EthAddress lEth;
    IP::IPAddress lIp;
    if (!TbParseEthAddress(lName, lEth) || !TbParseIpAddress(lData, lIp)) {
      // A bad row is skipped and reported through the result, while the rest of the table is still
      // loaded.
      lAllParsed = false;
      continue;
    }
    // The subnet check is off, so a fixed entry may lie outside the server's subnet. A later row
    // replaces earlier ones with the same Ethernet or IP address.
    AddAddress(lEth, lIp, false);
  }
  return lAllParsed;
}

IP::IPAddress NameServer::GetAddressFromIndex(ULONG aIndex) const {
  if (aIndex == 0xFFFFFFFF) return INVALID_ADDRESS;
  ULONG lMask = HostOrder(mNetMask);
  if ((aIndex & lMask) != 0) return INVALID_ADDRESS;  // the index does not fit the host part
  return AddressOf((HostOrder(mServer) & lMask) | aIndex);
}

IP::IPAddress NameServer::GetFirstAddress() const { return GetAddressFromIndex(mFirstIndex); }

bool NameServer::IsAddressReservedLocked(const IP::IPAddress& aIp) const {
  for (const Assignment* lAt = mAssignments; lAt != nullptr; lAt = lAt->mNext) {
    if (lAt->mIp == aIp) return true;
  }
  return false;
}

bool NameServer::IsSpecialAddress(const IP::IPAddress& aIp) const {
  ULONG lMask = HostOrder(mNetMask);
  ULONG lHost = HostOrder(aIp) & ~lMask;
  return aIp == mServer || lHost == 0 || lHost == (~lMask);
}

IP::IPAddress NameServer::GetAddressFromPhyAddress(const Ethernet::EthAddress& aEth) {
  Hold lHold(mLock);
  for (const Assignment* lAt = mAssignments; lAt != nullptr; lAt = lAt->mNext) {
    if (lAt->mEth == aEth) return lAt->mIp;
  }
  return INVALID_ADDRESS;
}

void NameServer::RemoveAddressLocked(const IP::IPAddress& aIp) {
  // lLink points at the pointer that leads to the current entry, so the head needs no special
  // case. After a removal it stays put, because it already leads to the next entry.
  for (Assignment** lLink = &mAssignments; *lLink != nullptr;) {
    if ((*lLink)->mIp == aIp) {
      Assignment* lGone = *lLink;
      *lLink = lGone->mNext;
      delete lGone;
    } else {
      lLink = &(*lLink)->mNext;
    }
  }
}

void NameServer::RemoveAddressLocked(const Ethernet::EthAddress& aEth) {
  for (Assignment** lLink = &mAssignments; *lLink != nullptr;) {
    if ((*lLink)->mEth == aEth) {
      Assignment* lGone = *lLink;
      *lLink = lGone->mNext;
      delete lGone;
    } else {
      lLink = &(*lLink)->mNext;
    }
  }
}

IP::IPAddress NameServer::AddAddressLocked(const Ethernet::EthAddress& aEth,
                                           const IP::IPAddress& aIp, bool aCheckSubnet) {
  ULONG lMask = HostOrder(mNetMask);
  if (aCheckSubnet && (HostOrder(aIp) & lMask) != (HostOrder(mServer) & lMask))
    return INVALID_ADDRESS;
  // Old entries for either address go first, which keeps both unique in the list. The subnet test
  // above must come before this, so that a refused address changes nothing.
  RemoveAddressLocked(aEth);
  RemoveAddressLocked(aIp);
  auto* lNew = new (std::nothrow) Assignment{mAssignments, aIp, aEth};
  if (lNew == nullptr) return INVALID_ADDRESS;
  mAssignments = lNew;
  return aIp;
}

IP::IPAddress NameServer::AddAddress(const Ethernet::EthAddress& aEth, const IP::IPAddress& aIp,
                                     bool aCheckSubnet) {
  Hold lHold(mLock);
  return AddAddressLocked(aEth, aIp, aCheckSubnet);
}

IP::IPAddress NameServer::AllocateAddress(const Ethernet::EthAddress& aEth) {
  Hold lHold(mLock);
  // A client that already has an entry gets the same address again, and no index is used up.
  for (const Assignment* lAt = mAssignments; lAt != nullptr; lAt = lAt->mNext) {
    if (lAt->mEth == aEth) return lAt->mIp;
  }
  while (mNextIndex <= mLastIndex) {
    IP::IPAddress lCandidate = GetAddressFromIndex(mNextIndex);
    if (lCandidate == INVALID_ADDRESS) return INVALID_ADDRESS;  // the index does not fit the mask
    // Fixed entries may occupy addresses inside the range, so each candidate is checked against
    // the list as well as the special addresses.
    if (IsAddressReservedLocked(lCandidate) || IsSpecialAddress(lCandidate)) {
      ++mNextIndex;
      continue;
    }
    // The next index stays: the following call finds this one taken and moves on.
    return AddAddressLocked(aEth, lCandidate, true);
  }
  return INVALID_ADDRESS;  // the pool is exhausted
}

void NameServer::Free() {
  Hold lHold(mLock);
  while (mAssignments != nullptr) {
    Assignment* lNext = mAssignments->mNext;
    delete mAssignments;
    mAssignments = lNext;
  }
}
