#include "SyncContext.h"

namespace {

// State of a context entering its slot: kEnter[context][slot].
constexpr ULONG kEnter[5][5] = {
    {0, 1, 4, 3, 4},
    {4, 1, 2, 3, 4},
    {4, 4, 2, 3, 4},
    {4, 4, 4, 3, 4},
    {4, 4, 4, 4, 4},
};
// State of the slot when the context leaves: kLeave[slot][context].
constexpr ULONG kLeave[5][5] = {
    {0, 1, 4, 3, 4},
    {4, 1, 2, 3, 4},
    {4, 4, 2, 3, 4},
    {0, 4, 4, 3, 4},
    {0, 4, 4, 4, 4},
};

SyncGroup* Groups() {
  static SyncGroup sGroups[SyncGroup::GROUP_COUNT];
  return sGroups;
}

ULONG Bounded(ULONG aState) { return aState < 5 ? aState : SYNC_INVALID; }

}  // namespace

SyncGroup::SyncGroup() : mLock(0) { KeInitializeSpinLock(&mLock); }

void SyncGroup::Enter(PKIRQL aOldIrql) { KeAcquireSpinLock(&mLock, aOldIrql); }

void SyncGroup::Leave(KIRQL aOldIrql) { KeReleaseSpinLock(&mLock, aOldIrql); }

SyncGroup* SyncGroup::Get(ULONG aGroup) {
  if (aGroup == 0 || aGroup > GROUP_COUNT) return nullptr;
  return &Groups()[aGroup - 1];
}

void SyncGroup::ResetAll() {
  for (ULONG g = 1; g <= GROUP_COUNT; ++g) {
    SyncGroup* lGroup = Get(g);
    KIRQL lOld;
    lGroup->Enter(&lOld);
    for (SyncSlot& lSlot : lGroup->mSlots) {
      lSlot.mFrameId = 0;
      lSlot.mState = SYNC_FREE;
    }
    lGroup->Leave(lOld);
  }
}

void SyncContext::SetId(ULONG aGroup, ULONG aSlot) {
  mGroup = aGroup & 0x0F;
  mSlot = aSlot & 0x0F;
}

void SyncContext::Enter() {
  SyncGroup* lGroup = SyncGroup::Get(mGroup);
  lGroup->Enter(&mOldIrql);
  SyncSlot& lSlot = lGroup->Slot(mSlot);
  mState = kEnter[Bounded(mState)][Bounded(lSlot.mState)];
  mFrameId = lSlot.mFrameId;
}

void SyncContext::Leave() {
  SyncGroup* lGroup = SyncGroup::Get(mGroup);
  SyncSlot& lSlot = lGroup->Slot(mSlot);
  lSlot.mState = kLeave[Bounded(lSlot.mState)][Bounded(mState)];
  // An invalid slot keeps the frame it dropped: a partner still receiving it is told it was
  // dropped, instead of taking its own frame for a newer one.
  bool lBound = lSlot.mState != SYNC_FREE;
  lSlot.mFrameId = lBound ? mFrameId : 0;
  lGroup->Leave(mOldIrql);
}

SyncContext::SynchronizeResult SyncContext::SynchronizeInGroup(ULONG aBlockId) {
  bool lWasUnbound = mState == SYNC_FREE;
  Enter();
  SynchronizeResult lResult = SYNC_INCONSISTENT;
  int lOrder = TbCompareBlockId(aBlockId, mFrameId);
  switch (mState) {
    case SYNC_FREE:
      mState = SYNC_PROPOSED;
      mFrameId = aBlockId;
      mFlags |= FLAG_PROPOSER;
      lResult = SYNC_ACCEPT;
      break;
    case SYNC_PROPOSED:
      if (!IsProposer()) {
        if (lOrder < 0) {
          lResult = SYNC_OLDER;
        } else if (lOrder == 0) {
          mState = SYNC_AGREED;
          lResult = SYNC_ACCEPT;
        } else {
          mFrameId = aBlockId;
          mFlags |= FLAG_PROPOSER;
          lResult = SYNC_ACCEPT;
        }
        break;
      }
      [[fallthrough]];
    case SYNC_AGREED:
    case SYNC_COMPLETED:
      lResult = lOrder == 0 ? SYNC_ACCEPT : lOrder > 0 ? SYNC_NEWER : SYNC_OLDER;
      break;
    case SYNC_INVALID:
      lResult = lOrder > 0 ? SYNC_NEWER : SYNC_DROPPED;
      break;
    default:
      break;
  }
  Leave();
  // A request that has not taken a frame yet stays unbound when it ignores a packet, so it
  // can propose or join the next frame once the slot is free again.
  if (lWasUnbound && lResult != SYNC_ACCEPT) Clear();
  return lResult;
}

bool SyncContext::IsLastInGroup() {
  // A query: the merged state is looked at, not kept, so asking never binds a request that
  // has no frame yet nor turns its slot invalid.
  SyncGroup* lGroup = SyncGroup::Get(mGroup);
  KIRQL lOld;
  lGroup->Enter(&lOld);
  ULONG lMerged = kEnter[Bounded(mState)][Bounded(lGroup->Slot(mSlot).mState)];
  lGroup->Leave(lOld);
  return (lMerged == SYNC_PROPOSED && !IsProposer()) || lMerged == SYNC_COMPLETED;
}

void SyncContext::Clear() {
  mFrameId = 0;
  mState = SYNC_FREE;
  mFlags &= ~FLAG_PROPOSER;
}

void SyncContext::Complete() {
  if (mGroup != 0) {
    Enter();
    if (mState == SYNC_PROPOSED || mState == SYNC_AGREED) {
      mState = SYNC_COMPLETED;
    } else if (mState == SYNC_COMPLETED) {
      mState = SYNC_FREE;
    }
    Leave();
  }
  Clear();
}

void SyncContext::Invalidate() {
  if (mGroup != 0) {
    Enter();
    if (mState == SYNC_FREE || mState == SYNC_PROPOSED || mState == SYNC_AGREED) {
      mState = SYNC_INVALID;
    } else {
      mState = SYNC_FREE;
    }
    Leave();
  }
  Clear();
}
