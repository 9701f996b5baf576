// Threads as the Windows API has them: a handle that is signalled when the thread ends, an
// exit code, a priority and a suspend count.
//
// Linux cannot stop another running thread from outside, so SuspendThread works only on a
// thread created with CREATE_SUSPENDED that has not started yet, or on the calling thread;
// on any other running thread it fails with ERROR_NOT_SUPPORTED. Priorities are checked and
// kept but do not change the Linux scheduling (raising it needs privileges we do not ask for).
#pragma once

#include "Win32Handle.h"

using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID aParameter);

inline constexpr DWORD CREATE_SUSPENDED = 0x00000004;
inline constexpr DWORD STILL_ACTIVE = 259;

inline constexpr int THREAD_PRIORITY_IDLE = -15;
inline constexpr int THREAD_PRIORITY_LOWEST = -2;
inline constexpr int THREAD_PRIORITY_BELOW_NORMAL = -1;
inline constexpr int THREAD_PRIORITY_NORMAL = 0;
inline constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 1;
inline constexpr int THREAD_PRIORITY_HIGHEST = 2;
inline constexpr int THREAD_PRIORITY_TIME_CRITICAL = 15;
inline constexpr int THREAD_PRIORITY_ERROR_RETURN = 0x7FFFFFFF;

// The thread runs aStart(aParameter); its result is the exit code. *aThreadId (when given)
// holds the new thread's id on return.
HANDLE CreateThread(LPSECURITY_ATTRIBUTES aAttributes, SIZE_T aStackSize,
                    LPTHREAD_START_ROUTINE aStart, LPVOID aParameter, DWORD aCreationFlags,
                    LPDWORD aThreadId);
// STILL_ACTIVE while the thread runs.
BOOL GetExitCodeThread(HANDLE aThread, LPDWORD aExitCode);
// The system id of the calling thread, never 0.
DWORD GetCurrentThreadId();
DWORD GetThreadId(HANDLE aThread);
BOOL SetThreadPriority(HANDLE aThread, int aPriority);
int GetThreadPriority(HANDLE aThread);
// Both return the previous suspend count, or (DWORD)-1 on failure.
DWORD SuspendThread(HANDLE aThread);
DWORD ResumeThread(HANDLE aThread);
