/*
 * Exercises the Win32-style handle, event, semaphore, mutex, thread, critical section, interlocked
 * and overlapped calls, using std::thread and CreateThread threads wherever a second party is
 * needed. Many checks probe an object with a zero time-out, and a successful probe is not neutral:
 * it resets an auto-reset event, takes a semaphore count or enters a mutex, so the order of the
 * lines matters. GetLastError is read straight after the failing call, before another call can
 * replace it. Tests with long time-outs install a VirtualClockScope, so those waits run on virtual
 * time.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "Win32Clock.h"
#include "Win32CriticalSection.h"
#include "Win32Error.h"
#include "Win32Interlocked.h"
#include "Win32Overlapped.h"
#include "Win32Sync.h"
#include "Win32Thread.h"

using namespace tbplatform;

namespace {

// Closes the handle at the end of a test.
struct Owned {
  // Takes over the handle. A null one from a failed create call may be stored, since the
  // destructor skips it.
  explicit Owned(HANDLE aHandle) : mHandle(aHandle) {}
  ~Owned() {
    if (mHandle != nullptr) CloseHandle(mHandle);
  }
  // A copy would close the same handle a second time.
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  // Lets an Owned stand wherever a HANDLE is expected; the handle stays owned here and must not be
  // closed by the callee.
  operator HANDLE() const { return mHandle; }
  HANDLE mHandle;
};

// Measures on steady_clock rather than on Clock, so virtual time that jumps ahead does not count.
Nanoseconds RealSince(std::chrono::steady_clock::time_point aStart) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() -
                                                              aStart)
      .count();
}

// Gives the thread's parameter back as its exit code. The cast through uintptr_t makes the cut to
// 32 bits explicit, so a pointer made from 5 ends as exit code 5.
DWORD ReturnParameter(LPVOID aParameter) {
  return static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(aParameter));
}

}  // namespace

TEST(HandleTest, ClosedAndForeignHandlesFail) {
  HANDLE lEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(lEvent, nullptr);
  HANDLE lCopy = nullptr;
  ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), lEvent, GetCurrentProcess(), &lCopy, 0, FALSE,
                              DUPLICATE_SAME_ACCESS));
  EXPECT_NE(lCopy, lEvent);
  EXPECT_TRUE(CloseHandle(lEvent));
  // The duplicate names the same object and keeps it alive.
  EXPECT_TRUE(SetEvent(lCopy));
  EXPECT_EQ(WaitForSingleObject(lCopy, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(CloseHandle(lCopy));

  // Cleared first, so the code read below must come from the failing CloseHandle and not from an
  // earlier call.
  SetLastError(0);
  EXPECT_FALSE(CloseHandle(lEvent));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(SetEvent(lCopy));
  // A closed handle gives WAIT_FAILED, which a caller can tell from the WAIT_TIMEOUT of a valid
  // object that is not signaled.
  EXPECT_EQ(WaitForSingleObject(lCopy, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(CreateEvent(nullptr, TRUE, FALSE, "named"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
}

TEST(EventTest, AutoResetReleasesOneWaitManualStaysSignaled) {
  Owned lAuto(CreateEvent(nullptr, FALSE, TRUE, nullptr));
  Owned lManual(CreateEvent(nullptr, TRUE, TRUE, nullptr));
  EXPECT_EQ(WaitForSingleObject(lAuto, 0), WAIT_OBJECT_0);
  // The wait above used up the initial signal of the auto-reset event, so this one finds nothing.
  EXPECT_EQ(WaitForSingleObject(lAuto, 0), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(lManual, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(lManual, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(ResetEvent(lManual));
  EXPECT_EQ(WaitForSingleObject(lManual, 0), WAIT_TIMEOUT);
}

TEST(EventTest, PulseReleasesPresentWaitersOnly) {
  for (BOOL lManual : {TRUE, FALSE}) {
    Owned lEvent(CreateEvent(nullptr, lManual, FALSE, nullptr));
    EXPECT_TRUE(PulseEvent(lEvent));  // nobody waits: lost
    EXPECT_EQ(WaitForSingleObject(lEvent, 0), WAIT_TIMEOUT);

    // The waiters count their outcomes in atomics because both threads may finish at the same
    // moment.
    std::atomic<int> lReleased{0};
    std::atomic<int> lTimedOut{0};
    auto lWaiter = [&] {
      DWORD lResult = WaitForSingleObject(lEvent, 5000);
      (lResult == WAIT_OBJECT_0 ? lReleased : lTimedOut)++;
    };
    VirtualClockScope lClock(ClockMode::Virtual);
    std::thread lFirst(lWaiter);
    std::thread lSecond(lWaiter);
    // Both must be in their waits before the pulse; their time-outs wait for Advance below.
    // The bound only keeps a broken wait from hanging the test.
    EXPECT_TRUE(Clock::PollUntil([&] { return EventWaitCount(lEvent) == 2; }, 120 * kSecond));
    EXPECT_TRUE(PulseEvent(lEvent));
    // Moves past the 5000 ms time-out of a waiter the pulse did not release. With manual reset
    // both are already out, with auto reset one is left and ends as timed out; without this step
    // its join would not return.
    Clock::Advance(5 * kSecond);
    lFirst.join();
    lSecond.join();
    EXPECT_EQ(lReleased.load(), lManual ? 2 : 1) << "manual " << lManual;
    // The pulse leaves the event unsignaled, even after it released waiters.
    EXPECT_EQ(WaitForSingleObject(lEvent, 0), WAIT_TIMEOUT);
  }
}

TEST(SemaphoreTest, CountsAndRefusesReleaseBeyondMaximum) {
  // An initial count of 3 above the maximum of 2 is refused at creation.
  EXPECT_EQ(CreateSemaphore(nullptr, 3, 2, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

  Owned lSemaphore(CreateSemaphore(nullptr, 1, 2, nullptr));
  LONG lPrevious = -1;
  // Goes from 1 to the maximum of 2 and reports the count before the release, 1. The next release
  // would make 3 and is refused.
  EXPECT_TRUE(ReleaseSemaphore(lSemaphore, 1, &lPrevious));
  EXPECT_EQ(lPrevious, 1);
  SetLastError(0);
  EXPECT_FALSE(ReleaseSemaphore(lSemaphore, 1, &lPrevious));
  EXPECT_EQ(GetLastError(), ERROR_TOO_MANY_POSTS);
  EXPECT_EQ(WaitForSingleObject(lSemaphore, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(lSemaphore, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(lSemaphore, 0), WAIT_TIMEOUT);
  // A refused release changed nothing: two free places again, not more.
  EXPECT_FALSE(ReleaseSemaphore(lSemaphore, 3, nullptr));
  // The two waits above took the count from 2 to 0. Releasing 3 overshoots the maximum, while
  // releasing 2 just fits and reports 0 as the previous count.
  EXPECT_TRUE(ReleaseSemaphore(lSemaphore, 2, &lPrevious));
  EXPECT_EQ(lPrevious, 0);
}

TEST(MutexTest, OwnerReentersOthersWaitNonOwnerCannotRelease) {
  // Created already owned by this thread, so the wait below is a second entry and two releases are
  // needed before the mutex is free.
  Owned lMutex(CreateMutex(nullptr, TRUE, nullptr));
  EXPECT_EQ(WaitForSingleObject(lMutex, 0), WAIT_OBJECT_0);  // second entry
  // Ownership belongs to a thread, so the refusals can only be seen from another one; the same
  // wait on this thread would simply enter again.
  std::thread([&] {
    EXPECT_EQ(WaitForSingleObject(lMutex, 0), WAIT_TIMEOUT);
    EXPECT_FALSE(ReleaseMutex(lMutex));
    EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
  }).join();
  EXPECT_TRUE(ReleaseMutex(lMutex));
  // One release of two leaves the mutex owned, so another thread still cannot enter.
  std::thread([&] { EXPECT_EQ(WaitForSingleObject(lMutex, 0), WAIT_TIMEOUT); }).join();
  EXPECT_TRUE(ReleaseMutex(lMutex));
  // Both entries are given back by now, so a third release comes from a thread that no longer owns
  // the mutex.
  EXPECT_FALSE(ReleaseMutex(lMutex));
}

TEST(MutexTest, OwnerEndingReportsAbandonedOnce) {
  Owned lMutex(CreateMutex(nullptr, FALSE, nullptr));
  Owned lOther(CreateEvent(nullptr, TRUE, FALSE, nullptr));
  // A plain std::thread and a CreateThread thread both abandon what they hold.
  std::thread([&] { EXPECT_EQ(WaitForSingleObject(lMutex, 0), WAIT_OBJECT_0); }).join();
  // The unsignaled event stands first so that the result must carry the index of the mutex:
  // WAIT_ABANDONED_0 + 1.
  HANDLE lPair[2] = {lOther, lMutex};
  EXPECT_EQ(WaitForMultipleObjects(2, lPair, FALSE, 1000), WAIT_ABANDONED_0 + 1);
  // A wait that reports abandonment still grants ownership, so it has to be released like any
  // other. The next wait then gives plain WAIT_OBJECT_0.
  EXPECT_TRUE(ReleaseMutex(lMutex));
  EXPECT_EQ(WaitForSingleObject(lMutex, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseMutex(lMutex));

  // The thread routine is a lambda without captures, as a plain function pointer requires, so the
  // handle reaches it through a static.
  static HANDLE sMutex;
  sMutex = lMutex;
  // The thread enters the mutex with a zero time-out and ends without releasing it. That works
  // only because this thread released the mutex just before.
  Owned lThread(CreateThread(
      nullptr, 0, [](LPVOID) -> DWORD { return WaitForSingleObject(sMutex, 0); }, nullptr, 0,
      nullptr));
  EXPECT_EQ(WaitForSingleObject(lThread, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(lMutex, INFINITE), WAIT_ABANDONED);
  EXPECT_TRUE(ReleaseMutex(lMutex));
  EXPECT_EQ(WaitForSingleObject(lMutex, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseMutex(lMutex));
}

TEST(WaitTest, AnyGivesFirstSignaledAllNeedsEveryObject) {
  Owned lFirst(CreateEvent(nullptr, TRUE, FALSE, nullptr));
  Owned lSecond(CreateEvent(nullptr, FALSE, FALSE, nullptr));
  Owned lSemaphore(CreateSemaphore(nullptr, 1, 1, nullptr));
  HANDLE lHandles[3] = {lFirst, lSecond, lSemaphore};

  // Only the semaphore is signaled, so the result names index 2, and the wait takes its single
  // count.
  EXPECT_EQ(WaitForMultipleObjects(3, lHandles, FALSE, 0), WAIT_OBJECT_0 + 2);
  EXPECT_TRUE(SetEvent(lSecond));
  EXPECT_TRUE(SetEvent(lFirst));
  // Both events are set, the second one first, yet the lowest index wins. Only lFirst satisfies
  // the wait, so the auto-reset lSecond keeps its signal.
  EXPECT_EQ(WaitForMultipleObjects(3, lHandles, FALSE, 0), WAIT_OBJECT_0);
  // Wait for all: the semaphore is empty, so nothing may be taken, the auto event stays set.
  EXPECT_EQ(WaitForMultipleObjects(3, lHandles, TRUE, 0), WAIT_TIMEOUT);
  EXPECT_TRUE(ReleaseSemaphore(lSemaphore, 1, nullptr));
  // Now all three are ready and are taken together: lSecond is reset and the semaphore drops to 0,
  // as the next two probes show.
  EXPECT_EQ(WaitForMultipleObjects(3, lHandles, TRUE, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(lSecond, 0), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(lSemaphore, 0), WAIT_TIMEOUT);

  // Naming one object twice is refused in a wait for all, as is a count of zero below.
  HANDLE lTwice[2] = {lFirst, lFirst};
  EXPECT_EQ(WaitForMultipleObjects(2, lTwice, TRUE, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(WaitForMultipleObjects(0, lHandles, FALSE, 0), WAIT_FAILED);
}

TEST(WaitTest, WaitForAllCompletesWhenLastObjectArrives) {
  Owned lFirst(CreateEvent(nullptr, FALSE, FALSE, nullptr));
  Owned lSecond(CreateEvent(nullptr, FALSE, FALSE, nullptr));
  HANDLE lHandles[2] = {lFirst, lSecond};
  // Signals the objects in reverse order with a pause between, so the wait for all can meet one
  // ready object and has to go on waiting for the other.
  std::thread lSetter([&] {
    SetEvent(lSecond);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    SetEvent(lFirst);
  });
  EXPECT_EQ(WaitForMultipleObjects(2, lHandles, TRUE, INFINITE), WAIT_OBJECT_0);
  lSetter.join();
}

TEST(WaitTest, LongTimeOutsPassOnTheVirtualClockWithoutSleeping) {
  // In this mode virtual time moves on by itself while a wait is blocked, so no Advance call is
  // needed.
  VirtualClockScope lClock(ClockMode::VirtualAuto);
  Owned lEvent(CreateEvent(nullptr, TRUE, FALSE, nullptr));
  Owned lMutex(CreateMutex(nullptr, TRUE, nullptr));
  auto lRealStart = std::chrono::steady_clock::now();
  Nanoseconds lStart = Clock::Now();
  EXPECT_EQ(WaitForSingleObject(lEvent, 60000), WAIT_TIMEOUT);
  EXPECT_GE(Clock::Now() - lStart, 60 * kSecond);
  DWORD lResult = 0;
  // The main thread owns the mutex and would re-enter at once, so the 10 s time-out needs another
  // thread. With the 60 s above it makes the 70 s bound below.
  std::thread([&] { lResult = WaitForSingleObject(lMutex, 10000); }).join();
  EXPECT_EQ(lResult, WAIT_TIMEOUT);
  // Less real time than the time-outs themselves, however busy the machine.
  EXPECT_LT(RealSince(lRealStart), 70 * kSecond);
}

TEST(ThreadTest, HandleSignalsAtEndWithExitCode) {
  DWORD lId = 0;
  // Starting suspended keeps the thread from ending before its STILL_ACTIVE code and the timed-out
  // wait have been checked.
  Owned lThread(CreateThread(nullptr, 0, ReturnParameter, reinterpret_cast<LPVOID>(5),
                             CREATE_SUSPENDED, &lId));
  ASSERT_NE(lThread.mHandle, nullptr);
  EXPECT_NE(lId, 0u);
  EXPECT_NE(lId, GetCurrentThreadId());
  EXPECT_EQ(GetThreadId(lThread), lId);
  DWORD lCode = 0;
  EXPECT_TRUE(GetExitCodeThread(lThread, &lCode));
  EXPECT_EQ(lCode, STILL_ACTIVE);
  EXPECT_EQ(WaitForSingleObject(lThread, 20), WAIT_TIMEOUT);  // still suspended
  // The result is the suspend count before the call: 1 here, and 0 for the ended thread below.
  EXPECT_EQ(ResumeThread(lThread), 1u);
  EXPECT_EQ(WaitForSingleObject(lThread, INFINITE), WAIT_OBJECT_0);
  EXPECT_TRUE(GetExitCodeThread(lThread, &lCode));
  EXPECT_EQ(lCode, 5u);
  EXPECT_EQ(ResumeThread(lThread), 0u);
  EXPECT_EQ(SuspendThread(lThread), static_cast<DWORD>(-1));
}

TEST(ThreadTest, PrioritiesAreCheckedAndKept) {
  // Holds the thread in its wait while its priority is read and changed; it must be set before the
  // final INFINITE wait, or the thread would not end.
  Owned lGo(CreateEvent(nullptr, TRUE, FALSE, nullptr));
  static HANDLE sGo;
  sGo = lGo;
  Owned lThread(CreateThread(
      nullptr, 0, [](LPVOID) -> DWORD { return WaitForSingleObject(sGo, INFINITE); }, nullptr, 0,
      nullptr));
  EXPECT_EQ(GetThreadPriority(lThread), THREAD_PRIORITY_NORMAL);
  EXPECT_TRUE(SetThreadPriority(lThread, THREAD_PRIORITY_TIME_CRITICAL));
  EXPECT_EQ(GetThreadPriority(lThread), THREAD_PRIORITY_TIME_CRITICAL);
  // A value that is refused leaves the earlier priority in force.
  EXPECT_FALSE(SetThreadPriority(lThread, 7));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(GetThreadPriority(lThread), THREAD_PRIORITY_TIME_CRITICAL);
  EXPECT_EQ(SuspendThread(lThread), static_cast<DWORD>(-1));  // running, cannot stop it
  SetEvent(lGo);
  EXPECT_EQ(WaitForSingleObject(lThread, INFINITE), WAIT_OBJECT_0);
}

TEST(CriticalSectionTest, ReentrantForOwnerExclusiveForOthers) {
  CRITICAL_SECTION lSection;
  InitializeCriticalSection(&lSection);
  EnterCriticalSection(&lSection);
  // The owner enters a second time, so the section is free only after two leaves. The probe
  // between them still fails.
  EXPECT_TRUE(TryEnterCriticalSection(&lSection));
  std::thread([&] {
    EXPECT_FALSE(TryEnterCriticalSection(&lSection));
    LeaveCriticalSection(&lSection);  // not the owner: ignored
  }).join();
  LeaveCriticalSection(&lSection);
  std::thread([&] { EXPECT_FALSE(TryEnterCriticalSection(&lSection)); }).join();
  LeaveCriticalSection(&lSection);

  // A plain LONG with a separate read and write: only the section keeps the two threads from
  // losing updates, and 2 x 10000 rounds must give exactly 20000.
  LONG lCounter = 0;
  auto lWork = [&] {
    for (int lRound = 0; lRound < 10000; ++lRound) {
      EnterCriticalSection(&lSection);
      lCounter = lCounter + 1;
      LeaveCriticalSection(&lSection);
    }
  };
  std::thread lOne(lWork);
  std::thread lTwo(lWork);
  lOne.join();
  lTwo.join();
  EXPECT_EQ(lCounter, 20000);
  DeleteCriticalSection(&lSection);
}

TEST(InterlockedTest, ReturnValuesFollowTheWindowsForms) {
  // Increment and decrement return the new value, the other calls the old one. The value runs 5,
  // 6, 5, 15, 1 and finally 9.
  volatile LONG lValue = 5;
  EXPECT_EQ(InterlockedIncrement(&lValue), 6);
  EXPECT_EQ(InterlockedDecrement(&lValue), 5);
  EXPECT_EQ(InterlockedExchangeAdd(&lValue, 10), 5);
  EXPECT_EQ(InterlockedExchange(&lValue, 1), 15);
  // The last argument is the expected value, the middle one the replacement: 2 does not match 1,
  // so 9 is not stored.
  EXPECT_EQ(InterlockedCompareExchange(&lValue, 9, 2), 1);  // no match: unchanged
  EXPECT_EQ(lValue, 1);
  EXPECT_EQ(InterlockedCompareExchange(&lValue, 9, 1), 1);
  EXPECT_EQ(lValue, 9);
  int lTarget = 0;
  void* volatile lPointer = nullptr;
  EXPECT_EQ(InterlockedCompareExchangePointer(&lPointer, &lTarget, nullptr), nullptr);
  EXPECT_EQ(InterlockedExchangePointer(&lPointer, nullptr), &lTarget);
}

namespace {

// Adds nothing to IoObject; it gives the test a file handle whose operations are started and
// completed by hand.
class TestFile : public IoObject {};

}  // namespace

TEST(OverlappedTest, CompletesThroughEventOrFileHandle) {
  Owned lFile(InsertHandle(std::make_shared<TestFile>()));
  // Created signaled, so the timed-out probe in the first round shows that starting an operation
  // clears the event.
  Owned lEvent(CreateEvent(nullptr, TRUE, TRUE, nullptr));
  // The second round has no event in its record, so the file handle itself must show the
  // completion.
  for (HANDLE lEventOfRecord : {static_cast<HANDLE>(lEvent), static_cast<HANDLE>(nullptr)}) {
    OVERLAPPED lRecord{};
    lRecord.hEvent = lEventOfRecord;
    StartOverlapped(lFile, &lRecord);
    DWORD lBytes = 99;
    EXPECT_FALSE(GetOverlappedResult(lFile, &lRecord, &lBytes, FALSE));
    EXPECT_EQ(GetLastError(), ERROR_IO_INCOMPLETE);
    EXPECT_EQ(WaitForSingleObject(lEventOfRecord ? lEventOfRecord : lFile.mHandle, 0),
              WAIT_TIMEOUT);
    // Completes the operation from a second thread while this one blocks in GetOverlappedResult.
    // It is joined inside the round because it uses lRecord, which lives only that long.
    std::thread lDriver([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      CompleteOverlapped(lFile, &lRecord, ERROR_SUCCESS, 128);
    });
    EXPECT_TRUE(GetOverlappedResult(lFile, &lRecord, &lBytes, TRUE));
    EXPECT_EQ(lBytes, 128u);
    lDriver.join();
  }
  OVERLAPPED lFailed{};
  lFailed.hEvent = lEvent;
  StartOverlapped(lFile, &lFailed);
  // A driver's own status has its top bits set and must come back whole.
  CompleteOverlapped(lFile, &lFailed, 0xE8010005u, 3);
  DWORD lBytes = 0;
  // A failed operation counts as finished: its status becomes the last error, the 3 bytes are
  // still reported and the event is signaled.
  EXPECT_FALSE(GetOverlappedResult(lFile, &lFailed, &lBytes, FALSE));
  EXPECT_EQ(GetLastError(), 0xE8010005u);
  EXPECT_EQ(lBytes, 3u);
  EXPECT_EQ(WaitForSingleObject(lEvent, 0), WAIT_OBJECT_0);
}
