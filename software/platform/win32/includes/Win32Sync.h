// Events, semaphores, mutexes and the waits on them, as the Windows user API names them.
//
// Timed waits read time through the clock seam, so a test on the virtual clock sees a
// 60 s time-out pass without sleeping. Named objects are not supported: a name fails the
// creation with ERROR_NOT_SUPPORTED rather than silently creating an unshared object.
#pragma once

#include "Win32Handle.h"

inline constexpr DWORD WAIT_OBJECT_0 = 0x00000000;
inline constexpr DWORD WAIT_ABANDONED_0 = 0x00000080;
inline constexpr DWORD WAIT_ABANDONED = WAIT_ABANDONED_0;
inline constexpr DWORD WAIT_TIMEOUT = 0x00000102;
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
inline constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;

HANDLE CreateEvent(LPSECURITY_ATTRIBUTES aAttributes, BOOL aManualReset, BOOL aInitialState,
                   LPCSTR aName);
BOOL SetEvent(HANDLE aEvent);
BOOL ResetEvent(HANDLE aEvent);
// Releases the threads waiting now (all for a manual-reset event, one for an auto-reset
// event) and leaves the event not signalled; with no waiter it only resets.
BOOL PulseEvent(HANDLE aEvent);

HANDLE CreateSemaphore(LPSECURITY_ATTRIBUTES aAttributes, LONG aInitialCount, LONG aMaximumCount,
                       LPCSTR aName);
// A release that would take the count above the maximum fails with ERROR_TOO_MANY_POSTS and
// leaves the count unchanged.
BOOL ReleaseSemaphore(HANDLE aSemaphore, LONG aReleaseCount, LPLONG aPreviousCount);

HANDLE CreateMutex(LPSECURITY_ATTRIBUTES aAttributes, BOOL aInitialOwner, LPCSTR aName);
BOOL ReleaseMutex(HANDLE aMutex);

DWORD WaitForSingleObject(HANDLE aHandle, DWORD aMilliseconds);
DWORD WaitForMultipleObjects(DWORD aCount, const HANDLE* aHandles, BOOL aWaitAll,
                             DWORD aMilliseconds);

namespace tbplatform {
// How many waits on the event are in progress now; -1 when aEvent is not an event. For tests
// that must pulse only once their waiters are in, instead of guessing how long that takes.
LONG EventWaitCount(HANDLE aEvent);
}  // namespace tbplatform
