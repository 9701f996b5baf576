// What one grab of the medium-mode grabber needs until both of its half requests are done:
// the halves' events and status blocks, the caller's event and status block, and the merge
// rules.
#pragma once

#include "TbObject.h"
#include "TbResultEvent.h"
#include "TbStreamRecords.h"
#include "Win32Types.h"

class MediumWorkItem : public TbObject {
 public:
  MediumWorkItem();
  ~MediumWorkItem() = default;
  MediumWorkItem(const MediumWorkItem&) = delete;
  MediumWorkItem& operator=(const MediumWorkItem&) = delete;

  void SetUserEvent(TbResultEvent* aEvent);
  void SetUserSharedMemory(DriverSharedMemory* aSharedMemory);
  void SetSumReceived(bool aSumReceived);
  void SetCheckImageID(bool aCheck);
  // Replaces an earlier result; only failures are stored.
  void SetResult(ULONG aResult);
  ULONG GetResult() const { return mResult; }
  TbResultEvent* GetEvent(ULONG aIndex) { return mEventTable[aIndex & 1]; }
  DriverSharedMemory* GetShared(ULONG aIndex) { return &mShared[aIndex & 1]; }
  void Reset();
  // Merges the halves' status blocks into the caller's and signals the caller's event.
  void Complete();

  // Bit 0: grabber 0's result is collected; bit 1: grabber 1's. Guarded by the worker's gate.
  ULONG mDoneMask = 0;

 private:
  TbResultEvent mEvents[2]{{true, false}, {true, false}};
  TbResultEvent* mEventTable[2];
  DriverSharedMemory mShared[2]{};
  bool mSumReceived = false;
  bool mCheckImageID = true;
  ULONG mResult = 0;
  TbResultEvent* mUserEvent = nullptr;
  DriverSharedMemory* mUserSharedMemory = nullptr;
};
