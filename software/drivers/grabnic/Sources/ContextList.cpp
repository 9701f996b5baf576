/*
 * Owns the contexts and finds them by handle, address or mode. mLock guards the vector, its count,
 * the last hit and the local addresses. CreateContext builds a context completely before adding
 * it, and lookups take a reference while still holding the lock. Clean takes out only unused
 * contexts, so what a caller found stays valid as long as its ContextPtr lives. Init and
 * LoadParameters supply what new contexts are built with.
 */
#include "ContextList.h"

#include <new>

#include "ParameterClamp.h"
#include "TbDriverStatus.h"

namespace {
constexpr ULONG kVectorTag = TbPoolTag('W', 'd', 'm', ' ');
}  // namespace

bool ContextListParameters::Clamp() {
  // The &= runs every call; with && the first value out of range would leave the later ones
  // unchecked.
  bool lInRange = ClampValue<ULONG>(mAnswerFifoSize, 4096, 60000);
  lInRange &= ClampValue<ULONG>(mAnswerTimeoutMs, 1, 30000);
  lInRange &= ClampValue<ULONG>(mFirstPacketTimeoutMs, 0, 600000000);
  lInRange &= ClampValue<ULONG>(mMaxConnection, 1, 512);
  lInRange &= ClampValue<ULONG>(mRequestTimeoutMs, 1, 600000000);
  return lInRange;
}

ContextList::~ContextList() {
  // Clean can leave contexts behind, either those still in use or all of them if its own
  // allocation fails, so the loop below goes through the rest.
  Clean();
  // Whatever a reference still held when the list goes, goes with it.
  for (ULONG i = 0; i < mCount; ++i) {
    mContexts[i]->~Context();
    ExFreePoolWithTag(mContexts[i], Context::POOL_TAG);
  }
  if (mContexts != nullptr) ExFreePoolWithTag(mContexts, kVectorTag);
  mContexts = nullptr;
  mCount = 0;
}

void ContextList::Init(MulticastFilter* aFilter, PacketEngine* aEngine, RequestManager* aManager) {
  mFilter = aFilter;
  mEngine = aEngine;
  mManager = aManager;
}

// Timeouts and FIFO size reach only contexts created afterwards, because CreateContext copies
// them. A false result still means the adjusted values were taken.
bool ContextList::LoadParameters(const ContextListParameters& aParameters) {
  ContextListParameters lParameters = aParameters;
  bool lInRange = lParameters.Clamp();
  // The vector keeps the capacity it was made with.
  if (mContexts != nullptr) lParameters.mMaxConnection = mParameters.mMaxConnection;
  mParameters = lParameters;
  return lInRange;
}

void ContextList::SetLocalAddresses(const Ethernet::EthAddress& aMac, const IP::IPAddress& aIp) {
  KIRQL lOld;
  KeAcquireSpinLock(&mLock, &lOld);
  mLocalMac = aMac;
  mLocalIp = aIp;
  for (ULONG i = 0; i < mCount; ++i) mContexts[i]->SetLocalAddresses(aMac, aIp);
  KeReleaseSpinLock(&mLock, lOld);
}

ULONG ContextList::CreateContext(FILE_OBJECT* aFileObject) {
  if (mContexts == nullptr) {
    ULONG lCapacity = mParameters.mMaxConnection;
    auto** lVector = static_cast<Context**>(
        ExAllocatePoolWithTag(NonPagedPool, sizeof(Context*) * lCapacity, kVectorTag));
    if (lVector == nullptr) return TB_STATUS_NOT_ENOUGH_MEMORY;
    KIRQL lOld;
    KeAcquireSpinLock(&mLock, &lOld);
    bool lMine = mContexts == nullptr;
    // The vector is allocated without the lock, so two first callers can both get here with one;
    // the first to take the lock installs its own and the other frees its spare.
    if (lMine) {
      mContexts = lVector;
      mCapacity = lCapacity;
    }
    KeReleaseSpinLock(&mLock, lOld);
    if (!lMine) ExFreePoolWithTag(lVector, kVectorTag);  // another caller made it meanwhile
  }

  void* lMemory = ExAllocatePoolWithTag(NonPagedPool, sizeof(Context), Context::POOL_TAG);
  if (lMemory == nullptr) return TB_STATUS_NOT_ENOUGH_MEMORY;
  Context* lContext = new (lMemory) Context(aFileObject, mParameters.mAnswerTimeoutMs, mEngine, mManager);
  // The object was built in pool memory with placement new, so its destructor has to be called by
  // hand before the memory is freed.
  auto lDestroy = [&] {
    lContext->~Context();
    ExFreePoolWithTag(lContext, Context::POOL_TAG);
  };
  KIRQL lOld;
  KeAcquireSpinLock(&mLock, &lOld);
  // Both addresses are read under the lock, so they belong to the same SetLocalAddresses call.
  lContext->SetLocalAddresses(mLocalMac, mLocalIp);
  KeReleaseSpinLock(&mLock, lOld);
  lContext->SetMulticastFilter(mFilter);
  lContext->GetChannels().SetStatistics(mReceiverStatistics, mRequestStatistics, mListStatistics);
  lContext->GetChannels().SetFirstPacketTimeout(mParameters.mFirstPacketTimeoutMs);
  lContext->GetChannels().SetRequestTimeout(mParameters.mRequestTimeoutMs);
  ULONG lStatus = lContext->GetAnswerFifo().Allocate(mParameters.mAnswerFifoSize, NonPagedPool);
  if (lStatus == TB_STATUS_SUCCESS) lStatus = lContext->Initialize();
  if (lStatus != TB_STATUS_SUCCESS) {
    lDestroy();
    return lStatus;
  }
  KeAcquireSpinLock(&mLock, &lOld);
  // Capacity is checked in the same locked step that adds the context; an earlier check could be
  // outdated by another caller.
  bool lAdded = mCount < mCapacity;
  if (lAdded) mContexts[mCount++] = lContext;
  KeReleaseSpinLock(&mLock, lOld);
  if (!lAdded) {
    lDestroy();
    return TB_STATUS_NO_MORE_CONTEXT;
  }
  return TB_STATUS_SUCCESS;
}

// Call with mLock held: otherwise Clean could delete the context between reading the pointer and
// adding the reference.
ContextPtr ContextList::TakeAt(ULONG aIndex) {
  Context* lContext = mContexts[aIndex];
  lContext->AddReference();
  return ContextPtr::Adopt(lContext);
}

template <typename Match>
ContextPtr ContextList::Find(Match aMatch) {
  ContextPtr lFound;
  KIRQL lOld;
  KeAcquireSpinLock(&mLock, &lOld);
  // The last hit is only a hint, tested again with aMatch before use. It saves the scan when
  // successive lookups want the same context, and a failed search leaves it unchanged.
  if (mLastFound >= 0 && static_cast<ULONG>(mLastFound) < mCount && aMatch(*mContexts[mLastFound])) {
    lFound = TakeAt(static_cast<ULONG>(mLastFound));
  } else {
    for (ULONG i = 0; i < mCount; ++i) {
      if (aMatch(*mContexts[i])) {
        mLastFound = static_cast<LONG>(i);
        lFound = TakeAt(i);
        break;
      }
    }
  }
  KeReleaseSpinLock(&mLock, lOld);
  return lFound;
}

ContextPtr ContextList::GetContext(ULONG aIndex) {
  ContextPtr lFound;
  KIRQL lOld;
  KeAcquireSpinLock(&mLock, &lOld);
  if (aIndex < mCount) lFound = TakeAt(aIndex);
  KeReleaseSpinLock(&mLock, lOld);
  return lFound;
}

// Finds a connected context that is still waiting to learn its device's MAC address through BOOTP.
ContextPtr ContextList::FindContext() {
  return Find([](const Context& aContext) {
    return aContext.IsConnected() && aContext.TakesMacFromBootp() && !aContext.IsEthAddressKnown();
  });
}

ContextPtr ContextList::FindContext(const Ethernet::EthAddress& aAddress) {
  return Find([&](const Context& aContext) { return aContext.CompareEthAddress(aAddress); });
}

ContextPtr ContextList::FindContext(const FILE_OBJECT* aFileObject) {
  return Find([&](const Context& aContext) { return aContext.CompareFileObject(aFileObject); });
}

ContextPtr ContextList::FindContext(const IP::IPAddress& aAddress) {
  return Find([&](const Context& aContext) { return aContext.CompareIPAddress(aAddress); });
}

template <typename Match>
ContextPtr ContextList::FindFrom(const Context* aAfter, Match aMatch) {
  ContextPtr lFound;
  KIRQL lOld;
  KeAcquireSpinLock(&mLock, &lOld);
  ULONG i = 0;
  if (aAfter != nullptr) {
    while (i < mCount && mContexts[i] != aAfter) ++i;
    // Steps past aAfter. With three contexts and aAfter at index 1 the search starts at 2; if
    // aAfter is not in the vector, i becomes 4 and nothing is found.
    ++i;
  }
  for (; i < mCount && !lFound; ++i) {
    if (aMatch(*mContexts[i])) lFound = TakeAt(i);
  }
  KeReleaseSpinLock(&mLock, lOld);
  return lFound;
}

namespace {
bool HasGroup(const Context& aContext) { return aContext.GetMulticastGroup() != Context::NO_GROUP; }
}  // namespace

ContextPtr ContextList::FindFirstMulticastContext() { return FindFrom(nullptr, HasGroup); }

// Taking the ContextPtr by value keeps the old context alive during the search, so its address
// cannot belong to a newer one.
ContextPtr ContextList::FindNextMulticastContext(ContextPtr aContext) {
  return FindFrom(aContext.Get(), HasGroup);  // aContext is released on return
}

ContextPtr ContextList::FindPointToPointContext() {
  return FindFrom(nullptr, [](const Context& aContext) { return aContext.IsPointToPoint(); });
}

bool ContextList::IsFastSerialModeEnabled() {
  return static_cast<bool>(FindFrom(nullptr, [](const Context& aContext) { return aContext.IsFastSerialMode(); }));
}

void ContextList::Clean() {
  if (mContexts == nullptr) return;
  // Sized for the full capacity before the lock is taken, so every context fits. If this fails,
  // nothing is removed and a later call can do it.
  auto** lRemoved = static_cast<Context**>(
      ExAllocatePoolWithTag(NonPagedPool, sizeof(Context*) * mCapacity, kVectorTag));
  if (lRemoved == nullptr) return;
  ULONG lRemovedCount = 0;
  KIRQL lOld;
  KeAcquireSpinLock(&mLock, &lOld);
  for (ULONG i = 0; i < mCount;) {
    if (mContexts[i]->IsUsed()) {
      ++i;
      continue;
    }
    lRemoved[lRemovedCount++] = mContexts[i];
    // i stays where it is, so the moved element is tested too: with A unused, A B C becomes C B
    // and index 0 is looked at again.
    mContexts[i] = mContexts[--mCount];  // the hole takes the last element
  }
  // The moves change indices, so the remembered one no longer means anything.
  mLastFound = -1;
  KeReleaseSpinLock(&mLock, lOld);
  for (ULONG i = 0; i < lRemovedCount; ++i) {
    // Destroyed after the lock is released, since the destructor may send a multicast leave
    // message. No lookup can reach these contexts any more.
    lRemoved[i]->~Context();
    ExFreePoolWithTag(lRemoved[i], Context::POOL_TAG);
  }
  ExFreePoolWithTag(lRemoved, kVectorTag);
}
