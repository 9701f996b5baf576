// The one queue through which all work of a started device runs. Calls from the interrupt
// service routine (through a DPC), from DPCs and from dispatch routines become entries of one
// pending list, executed one at a time at DISPATCH_LEVEL by whichever caller found the queue
// idle; a caller that finds it running only adds its entry, which the running loop executes.
// So no two pieces of device work ever overlap, on any processor, and the rings, connections
// and receivers need no lock against each other inside the work path.
//
// The lock guards the current entry and both lists and is never held while an entry runs,
// so work may add further entries (they run in the same loop). Entries are recycled through
// the free list; the steady state allocates nothing.
#pragma once

#include "FastStats.h"
#include "KernelIo.h"
#include "KernelPool.h"
#include "KernelSpinLock.h"
#include "KWaitObjects.h"
#include "KernelTimer.h"

class Controller {
 public:
  static constexpr ULONG WORK_POLL = 1;
  static constexpr ULONG WORK_RECEIVE = 2;
  static constexpr ULONG WORK_START_IRP = 4;
  static constexpr ULONG WORK_TRANSMIT = 8;
  static constexpr ULONG WORK_RECEIVE_TRANSMIT = 10;
  static constexpr ULONG POOL_TAG = TbPoolTag('C', 't', 'r', 'l');
  // The "Controller" block: every step of the queue, one counter each.
  static constexpr ULONG STAT_COUNTERS = 35;
  static constexpr ULONG STAT_FROM_DPC = 0;       // 0 to 2: entry, added, run
  static constexpr ULONG STAT_FROM_ISR = 3;       // 3, 4: entry, DPC queued
  static constexpr ULONG STAT_FROM_PASSIVE = 5;   // 5 to 10: entry, added, IRQL raised (before, after), run, lowered
  static constexpr ULONG STAT_AFTER_ISR = 11;     // 11, 12: entry, exit
  static constexpr ULONG STAT_ADD_ENTRY = 13;     // 13 to 26: the steps of adding an entry
  static constexpr ULONG STAT_RUN = 27;           // 27 to 34: the steps of running the queue

  Controller();
  // Frees the spare entries.
  virtual ~Controller();
  Controller(const Controller&) = delete;
  Controller& operator=(const Controller&) = delete;

  // The device's work: one entry's code and request.
  virtual void ControllerCallback(ULONG aCode, IRP* aIrp) = 0;

  // From the interrupt service routine: only queues the DPC. The codes of interrupts until
  // the DPC runs are or-ed into one entry (receive and transmit: WORK_RECEIVE_TRANSMIT).
  void CallFromISR(ULONG aCode);
  // At DISPATCH_LEVEL.
  void CallFromDPC(ULONG aCode, IRP* aIrp);
  // At PASSIVE_LEVEL: runs the queue at DISPATCH_LEVEL.
  void CallFromPassive(ULONG aCode, IRP* aIrp);
  // At PASSIVE_LEVEL: as CallFromPassive, and returns once the entry has run, also when the
  // queue was running on another processor and the entry had to wait for the pass before it.
  // The entry's request may be completed by then; it is not touched after it ran.
  void CallFromPassiveAndWait(ULONG aCode, IRP* aIrp = nullptr);

  // Entries allocated so far (they are never freed before the controller goes).
  ULONG GetEntriesAllocated() const { return mEntriesAllocated; }
  const FastStats& GetControllerStatistics() const { return mStatistics; }

 private:
  struct Entry {
    ULONG mCode;
    IRP* mIrp;
    KEVENT* mDone;  // set once the entry has run, for a caller that waits
    Entry* mNext;
  };

  static void CallAfterISR(PKDPC aDpc, PVOID aContext, PVOID aArgument1, PVOID aArgument2);
  // False when no entry could be had: a request it carried is then completed with
  // TB_STATUS_NOT_ENOUGH_MEMORY, so it is never left pending.
  bool AddEntry(ULONG aCode, IRP* aIrp, KEVENT* aDone = nullptr);
  void Run();

  Entry* mCurrent = nullptr;
  KDPC mDpc;
  volatile LONG mIsrWork = 0;  // the work the interrupts since the DPC last ran asked for
  Entry* mPendingHead = nullptr;
  Entry* mPendingTail = nullptr;
  Entry* mFree = nullptr;
  KSPIN_LOCK mLock;
  ULONG mEntriesAllocated = 0;
  FastStats& mStatistics = FastStats::ForUnit("Controller", STAT_COUNTERS);
};
