// Frame synchronisation: each receive request's context decides whether a packet's block
// belongs to the image it receives. Requests that share a sync group and slot (across
// channels and devices) agree on one block ID; a new frame starts only when every member has
// finished the current one, and a member's error marks the frame invalid for the others.
#pragma once

#include "KernelSpinLock.h"

// Wrap-around comparison of block IDs: 0 same, 1 a newer than b, -1 a older than b.
inline int TbCompareBlockId(ULONG a, ULONG b) {
  ULONG d = a - b;
  if (d == 0) return 0;
  if (d < 0x80000000u) return 1;
  if (d > 0x80000000u) return -1;
  return a < b ? 1 : -1;
}

enum SyncState : ULONG { SYNC_FREE = 0, SYNC_PROPOSED = 1, SYNC_AGREED = 2, SYNC_COMPLETED = 3, SYNC_INVALID = 4 };

class SyncSlot {
 public:
  virtual ~SyncSlot() = default;
  ULONG mFrameId = 0;
  ULONG mState = SYNC_FREE;
};

class SyncGroup {
 public:
  static constexpr ULONG SLOT_COUNT = 16;
  static constexpr ULONG GROUP_COUNT = 15;  // groups 1 to 15; 0 is no group

  SyncGroup();
  virtual ~SyncGroup() = default;
  void Enter(PKIRQL aOldIrql);
  void Leave(KIRQL aOldIrql);
  SyncSlot& Slot(ULONG aSlot) { return mSlots[aSlot % SLOT_COUNT]; }

  // The driver-wide groups; null for group 0.
  static SyncGroup* Get(ULONG aGroup);
  // Every slot of every group free again (driver load).
  static void ResetAll();

 private:
  SyncSlot mSlots[SLOT_COUNT];
  KSPIN_LOCK mLock;
};

class SyncContext {
 public:
  enum SynchronizeResult : ULONG {
    SYNC_OLDER = 0,
    SYNC_ACCEPT = 1,
    SYNC_NEWER = 2,
    SYNC_DROPPED = 3,
    SYNC_INCONSISTENT = 4,
  };

  SyncContext() = default;
  virtual ~SyncContext() = default;

  void SetId(ULONG aGroup, ULONG aSlot);
  ULONG GetFrameId() const { return mFrameId; }
  ULONG GetState() const { return mState; }
  // Without a group (the common case, once per packet) inline; groups take their lock.
  SynchronizeResult Synchronize(ULONG aBlockId) {
    if (mGroup != 0) return SynchronizeInGroup(aBlockId);
    if (mState == SYNC_FREE) {
      mState = SYNC_AGREED;
      mFrameId = aBlockId;
      return SYNC_ACCEPT;
    }
    if (mState != SYNC_AGREED) return SYNC_INCONSISTENT;
    int lOrder = TbCompareBlockId(aBlockId, mFrameId);
    return lOrder == 0 ? SYNC_ACCEPT : lOrder > 0 ? SYNC_NEWER : SYNC_OLDER;
  }
  // Whether Synchronize would accept aBlockId without changing anything: no group, and the
  // frame already taken is this block.
  bool AcceptsWithoutGroup(ULONG aBlockId) const {
    return mGroup == 0 && mState == SYNC_AGREED && mFrameId == aBlockId;
  }
  bool IsLast() { return mGroup != 0 && IsLastInGroup(); }
  void Complete();
  void Invalidate();

 private:
  static constexpr ULONG FLAG_PROPOSER = 0x01;

  SynchronizeResult SynchronizeInGroup(ULONG aBlockId);
  bool IsLastInGroup();
  void Enter();
  void Leave();
  bool IsProposer() const { return (mFlags & FLAG_PROPOSER) != 0; }
  void Clear();

  ULONG mFrameId = 0;
  ULONG mState = SYNC_FREE;
  ULONG mGroup = 0;
  ULONG mSlot = 0;
  ULONG mFlags = 0;
  KIRQL mOldIrql = PASSIVE_LEVEL;
};
