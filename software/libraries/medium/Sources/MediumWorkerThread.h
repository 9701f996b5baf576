// The completion thread of the medium-mode grabber: waits for the half requests of every grab
// in flight, completes a grab once both of its halves are in, and recycles the work items.
#pragma once

#include "MediumWorkItem.h"
#include "TbEvent.h"
#include "TbGate.h"
#include "TbThread.h"
#include "Win32Types.h"

class MediumWorkerThread : public TbThread {
 public:
  static constexpr ULONG FREE_MAX_QTY = 8;
  static constexpr ULONG RUNNING_MAX_QTY = 8;

  MediumWorkerThread();
  ~MediumWorkerThread() override;

  // A reset item from the pool, or a new one; null when none can be allocated.
  MediumWorkItem* GetFreeWorkItem();
  // False when eight grabs are already running; the item then stays the caller's.
  bool QueueWorkItem(MediumWorkItem* aWorkItem);
  // Whether a queued item would be taken now.
  bool HasRunningRoom();
  void ReleaseWorkItem(MediumWorkItem* aWorkItem);
  ULONG StopThread() override;
  ULONG Function() override;

  // For tests: the items allocated so far and those in the pool.
  ULONG GetAllocatedCount() const { return mAllocated; }
  ULONG GetFreeCount();

 private:
  void ReleaseLocked(MediumWorkItem* aWorkItem);
  // Collects the results that have come in and completes the items whose halves are both done.
  void CollectLocked();

  TbGate mGate;
  MediumWorkItem* mFree[FREE_MAX_QTY] = {};
  ULONG mFreeQty = 0;
  MediumWorkItem* mRunning[RUNNING_MAX_QTY] = {};
  ULONG mRunningQty = 0;
  TbEvent mWakeEvent{false, false};
  ULONG mAllocated = 0;
};
