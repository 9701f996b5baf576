// Deferred procedure calls and timers. Queued DPCs run one at a time, in queue order, on the
// kernel's DPC thread at DISPATCH_LEVEL, except those an interrupt service routine queues
// while it interrupts a thread below DISPATCH_LEVEL: they run on that thread when the routine
// returns, as a processor runs them before it resumes the thread an interrupt took it from
// (so such a DPC may run beside one on the DPC thread, as on two processors). A timer that
// expires queues its DPC there (and
// becomes signalled, so it can be waited on); due times are read on the clock seam, so a
// virtual clock moves timers too. KeFlushQueuedDpcs (a kit routine) is also how tests let
// the timers that are due by now run before they look.
#pragma once

#include <vector>

#include "KernelWait.h"

struct KDPC;
using PKDPC = KDPC*;
using PKDEFERRED_ROUTINE = void (*)(PKDPC aDpc, PVOID aDeferredContext, PVOID aSystemArgument1,
                                    PVOID aSystemArgument2);

struct KDPC {
  PKDEFERRED_ROUTINE DeferredRoutine;
  PVOID DeferredContext;
  PVOID SystemArgument1;
  PVOID SystemArgument2;
  BOOLEAN Inserted;
};

struct KTIMER {
  DISPATCHER_HEADER Header;
  LONGLONG DueTime;  // seam nanoseconds while inserted
  LONG Period;       // milliseconds, 0 = one-shot
  PKDPC Dpc;
  BOOLEAN Inserted;
};
using PKTIMER = KTIMER*;

namespace tbkernel {
// Around an interrupt's service routine (the interrupt object's): while it lives on a thread
// below DISPATCH_LEVEL, the DPCs this thread queues are kept for it, and they run here at
// DISPATCH_LEVEL when it goes, unless they were removed meanwhile; the DPC thread never takes them.
// Elsewhere (at DISPATCH_LEVEL or above, or inside another one) it does nothing.
class InterruptDpcs {
 public:
  InterruptDpcs();
  ~InterruptDpcs();
  InterruptDpcs(const InterruptDpcs&) = delete;
  InterruptDpcs& operator=(const InterruptDpcs&) = delete;

 private:
  std::vector<PKDPC> mQueued;
  bool mCollecting = false;
};
}  // namespace tbkernel

void KeInitializeDpc(PKDPC aDpc, PKDEFERRED_ROUTINE aRoutine, PVOID aContext);
// False when the DPC is already queued (it then runs once, with its first arguments).
BOOLEAN KeInsertQueueDpc(PKDPC aDpc, PVOID aSystemArgument1, PVOID aSystemArgument2);
BOOLEAN KeRemoveQueueDpc(PKDPC aDpc);
// Waits (at passive level) until every DPC queued so far, and every timer due by now, has run.
void KeFlushQueuedDpcs();

void KeInitializeTimer(PKTIMER aTimer);
// aDueTime: negative relative 100-ns units, positive absolute system time. Returns TRUE when
// the timer was already set (it is set again).
BOOLEAN KeSetTimer(PKTIMER aTimer, LARGE_INTEGER aDueTime, PKDPC aDpc);
BOOLEAN KeSetTimerEx(PKTIMER aTimer, LARGE_INTEGER aDueTime, LONG aPeriodMs, PKDPC aDpc);
// TRUE when the timer was set; its DPC no longer runs for it (one already queued still may).
BOOLEAN KeCancelTimer(PKTIMER aTimer);
BOOLEAN KeReadStateTimer(PKTIMER aTimer);
