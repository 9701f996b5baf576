// Dispatcher objects and the wait on them. Every waitable object starts with a
// DISPATCHER_HEADER; its signal state is guarded by one lock shared by all objects, and any
// change wakes the waiters, who look again. Waits time out on the clock seam.
//
// Kinds: a semaphore consumes one unit per satisfied wait; a synchronization event resets
// when it satisfies a wait; a notification event stays signalled. (The event routines live
// with the other synchronisation objects; the wait here already handles their kinds.)
#pragma once

#include "KernelTypes.h"

enum KOBJECTS : UCHAR {
  EventNotificationObject = 0,
  EventSynchronizationObject = 1,
  SemaphoreObject = 5,
  TimerNotificationObject = 8,
};

struct DISPATCHER_HEADER {
  UCHAR Type;
  LONG SignalState;
  LONG Limit;  // semaphores: the highest count
};

enum KWAIT_REASON { Executive = 0, UserRequest = 6 };
enum KPROCESSOR_MODE : CCHAR { KernelMode = 0, UserMode = 1 };

// aTimeout: null waits without limit, a negative value is relative (100-ns units), a positive
// one an absolute system time, zero only polls (the one form allowed at dispatch level).
// Returns STATUS_SUCCESS or STATUS_TIMEOUT.
NTSTATUS KeWaitForSingleObject(PVOID aObject, KWAIT_REASON aWaitReason, KPROCESSOR_MODE aWaitMode,
                               BOOLEAN aAlertable, PLARGE_INTEGER aTimeout);

struct KSEMAPHORE {
  DISPATCHER_HEADER Header;
};
using PKSEMAPHORE = KSEMAPHORE*;

void KeInitializeSemaphore(PKSEMAPHORE aSemaphore, LONG aCount, LONG aLimit);
// Adds aAdjustment units; returns the previous count. Going past the limit is a broken rule.
LONG KeReleaseSemaphore(PKSEMAPHORE aSemaphore, LONG aIncrement, LONG aAdjustment, BOOLEAN aWait);
LONG KeReadStateSemaphore(PKSEMAPHORE aSemaphore);

namespace tbkernel {
// For the object kinds kept elsewhere: change a header's signal state under the shared lock
// and wake the waiters. aChange gets the header and runs under the lock.
void ChangeSignalState(DISPATCHER_HEADER* aHeader, void (*aChange)(DISPATCHER_HEADER*, LONG),
                       LONG aArgument);
LONG ReadSignalState(const DISPATCHER_HEADER* aHeader);
}  // namespace tbkernel
