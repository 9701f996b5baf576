#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>

#include "SynchroTestObjects.h"
#include "TbThread.h"
#include "Win32Clock.h"
#include "Win32Thread.h"

using namespace tbplatform;

namespace {

// Loops until asked to stop, blocking on a wake event between looks at the flag, as the
// system's threads do.
class LoopingThread : public TbThread {
 public:
  LoopingThread() : TbThread(PRIORITY_NORMAL) {}
  ~LoopingThread() override { Stop(); }
  void Stop() {
    StopThread();
    mWake.Signal();
    WaitUntilSignaled();
  }
  ULONG Function() override {
    mEntered.Signal();
    while (!IsStopping()) mWake.WaitUntilSignaled(INFINITE);
    return 5;
  }
  TestEvent mWake;
  TestEvent mEntered;  // the body has had its first turn
};

// Ends at once.
class QuickThread : public TbThread {
 public:
  QuickThread() : TbThread(PRIORITY_NORMAL) {}
  ULONG Function() override { return 7; }
};

}  // namespace

TEST(TbThreadTest, RunningBodyStartsAndStopsOnRequest) {
  LoopingThread lThread;
  EXPECT_EQ(lThread.StopThread(), TB_RESULT_THREAD_ERROR);  // never started
  EXPECT_EQ(lThread.GetExitCode(), TB_RESULT_STATE_ERROR);
  EXPECT_EQ(RecordedText(lThread), "Thread does not exist!");

  ASSERT_EQ(lThread.StartThread(), TB_RESULT_OK);
  EXPECT_TRUE(lThread.IsRunning());
  EXPECT_NE(lThread.GetThreadID(), 0u);
  EXPECT_NE(lThread.GetThreadID(), TbThread::GetCurrentThreadID());
  EXPECT_EQ(lThread.WaitUntilSignaled(0), TB_RESULT_TIMEOUT);
  EXPECT_EQ(lThread.GetExitCode(), TB_RESULT_STATE_ERROR);
  EXPECT_EQ(RecordedText(lThread), "Thread is still running!");

  // A stop request only sets the flag: the body runs on until it looks.
  EXPECT_EQ(lThread.StopThread(), TB_RESULT_OK);
  EXPECT_TRUE(lThread.IsStopping());
  EXPECT_TRUE(lThread.IsRunning());
  lThread.mWake.Signal();
  EXPECT_EQ(lThread.WaitUntilSignaled(), TB_RESULT_OK);
  EXPECT_EQ(lThread.GetErrorInfo(nullptr), TB_RESULT_OK);
  EXPECT_FALSE(lThread.IsRunning());
  EXPECT_FALSE(lThread.IsStopping());
  EXPECT_EQ(lThread.GetThreadID(), 0u);
  EXPECT_EQ(lThread.GetExitCode(), 5u);
  EXPECT_EQ(lThread.StopThread(), TB_RESULT_THREAD_ERROR);  // ended
}

TEST(TbThreadTest, BodyEndingWithinTheProbeFailsTheStart) {
  // On the manual virtual clock the 10 ms probe can only end by the thread ending, so the
  // outcome does not depend on how fast the machine schedules the new thread.
  VirtualClockScope lClock(ClockMode::Virtual);
  QuickThread lThread;
  EXPECT_EQ(lThread.StartThread(), TB_RESULT_THREAD_ERROR);
  EXPECT_EQ(RecordedText(lThread), "Cannot start system thread");
  EXPECT_EQ(lThread.GetHandle(), nullptr);
  EXPECT_FALSE(lThread.IsRunning());
  EXPECT_EQ(lThread.GetExitCode(), TB_RESULT_STATE_ERROR);  // the handle went with the start
}

TEST(TbThreadTest, ExceptionsOfTheBodyBecomeItsExitCode) {
  // The body throws after the start probe, so the handle and its exit code stay.
  class LateThrow : public TbThread {
   public:
    LateThrow() : TbThread(PRIORITY_NORMAL) {}
    ULONG Function() override {
      mGo.WaitUntilSignaled();
      if (mOther) throw 1;
      throw TbErrorInfo("link lost", 19, __FILE__, __LINE__, 0);
    }
    TestEvent mGo;
    bool mOther = false;
  };
  for (bool lOther : {false, true}) {
    LateThrow lThread;
    lThread.mOther = lOther;
    ASSERT_EQ(lThread.StartThread(), TB_RESULT_OK);
    EXPECT_EQ(lThread.StopThread(), TB_RESULT_OK);
    lThread.mGo.Signal();
    // Joined on the bare handle: WaitUntilSignaled would record its own outcome over the text.
    EXPECT_EQ(WaitForSingleObject(lThread.GetHandle(), INFINITE), WAIT_OBJECT_0);
    EXPECT_EQ(lThread.GetExitCode(), lOther ? TB_RESULT_THREAD_ERROR : 19u);
    EXPECT_FALSE(lThread.IsRunning());
    EXPECT_TRUE(lThread.IsStopping());  // an exception leaves the stop request standing
    if (!lOther) {
      EXPECT_EQ(RecordedText(lThread), "link lost");
    }
  }
}

TEST(TbThreadTest, PriorityIsStoredBeforeStartAndAppliedOnlyWhileRunning) {
  LoopingThread lThread;
  EXPECT_EQ(lThread.SetPriority(TbThread::PRIORITY_TIME_CRITICAL), TB_RESULT_OK);
  EXPECT_EQ(lThread.GetPriority(), TbThread::PRIORITY_TIME_CRITICAL);
  ASSERT_EQ(lThread.StartThread(), TB_RESULT_OK);
  EXPECT_EQ(GetThreadPriority(lThread.GetHandle()), THREAD_PRIORITY_NORMAL);

  struct Case {
    TbThread::Priority mPriority;
    int mSystem;
  };
  for (Case lCase : {Case{TbThread::PRIORITY_LOWEST, THREAD_PRIORITY_LOWEST},
                     Case{TbThread::PRIORITY_BELOW_NORMAL, THREAD_PRIORITY_BELOW_NORMAL},
                     Case{TbThread::PRIORITY_IDLE, THREAD_PRIORITY_IDLE},
                     Case{TbThread::PRIORITY_NORMAL, THREAD_PRIORITY_NORMAL},
                     Case{TbThread::PRIORITY_ABOVE_NORMAL, THREAD_PRIORITY_ABOVE_NORMAL},
                     Case{TbThread::PRIORITY_HIGHEST, THREAD_PRIORITY_HIGHEST},
                     Case{TbThread::PRIORITY_TIME_CRITICAL, THREAD_PRIORITY_TIME_CRITICAL}}) {
    EXPECT_EQ(lThread.SetPriority(lCase.mPriority), TB_RESULT_OK);
    EXPECT_EQ(GetThreadPriority(lThread.GetHandle()), lCase.mSystem);
  }
  // An unknown value goes to the system unchanged, is refused, and the stored one stays.
  EXPECT_EQ(lThread.SetPriority(static_cast<TbThread::Priority>(7)), TB_RESULT_THREAD_ERROR);
  EXPECT_EQ(RecordedText(lThread), "Cannot set the thread priority");
  EXPECT_EQ(lThread.GetPriority(), TbThread::PRIORITY_TIME_CRITICAL);
}

TEST(TbThreadTest, SuspendAndResumeWithoutThreadAreNoOps) {
  LoopingThread lThread;
  EXPECT_EQ(lThread.SuspendThread(), TB_RESULT_OK);
  EXPECT_EQ(lThread.ResumeThread(), TB_RESULT_OK);
  ASSERT_EQ(lThread.StartThread(), TB_RESULT_OK);
  EXPECT_EQ(lThread.ResumeThread(), TB_RESULT_OK);  // not suspended: fine
  // This platform cannot hold another running thread from outside; the failure is reported.
  // (A thread the system has not given a turn yet can still be held, so the body must be in.)
  ASSERT_EQ(lThread.mEntered.WaitUntilSignaled(), TB_RESULT_OK);
  EXPECT_EQ(lThread.SuspendThread(), TB_RESULT_THREAD_ERROR);
  EXPECT_EQ(RecordedText(lThread), "Cannot suspend system thread");
}

TEST(TbThreadTest, SleepGoesThroughTheClockSeam) {
  VirtualClockScope lClock(ClockMode::VirtualAuto);
  auto lRealStart = std::chrono::steady_clock::now();
  Nanoseconds lStart = Clock::Now();
  TbThread::Sleep(100000);
  EXPECT_GE(Clock::Now() - lStart, 100 * kSecond);
  // Less real time than the sleep itself, however busy the machine.
  EXPECT_LT(std::chrono::steady_clock::now() - lRealStart, std::chrono::seconds(100));
}
