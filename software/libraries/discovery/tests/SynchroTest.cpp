/*
 * Checks the waits of TbSynchro, on single objects and on vectors, together with the error record
 * that a single wait leaves in its object. Events and mutexes from SynchroTestObjects.h are
 * brought into each state, and zero time-outs probe that state without blocking. Whether an event
 * resets itself matters throughout: manual-reset events stay set after a wait, the others are
 * consumed by it. The last tests cover time passing on the virtual clock and records copied while
 * another thread writes them.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "SynchroTestObjects.h"
#include "Win32Clock.h"

using namespace tbplatform;

TEST(SynchroTest, SingleWaitResultsAndTheirRecords) {
  TestWithoutHandle lBroken;
  EXPECT_EQ(lBroken.WaitUntilSignaled(), TB_RESULT_CONSTRUCTOR_FAILED);
  EXPECT_EQ(RecordedText(lBroken),
            "The constructor of object failed or application try to access deleted object");

  TestEvent lEvent;
  EXPECT_EQ(lEvent.WaitUntilSignaled(0), TB_RESULT_TIMEOUT);
  EXPECT_EQ(RecordedText(lEvent), "Wait returned because of a time-out");
  lEvent.Signal();
  EXPECT_EQ(lEvent.WaitUntilSignaled(0), TB_RESULT_OK);
  // The successful wait has replaced the time-out recorded just before, leaving code and text
  // empty.
  EXPECT_EQ(lEvent.GetErrorInfo(nullptr), TB_RESULT_OK);
  EXPECT_EQ(RecordedText(lEvent), "");

  TestMutex lMutex;
  // The thread ends while owning the mutex, which abandons it. The join makes sure this has
  // happened before the next wait.
  std::thread([&] { EXPECT_EQ(lMutex.WaitUntilSignaled(0), TB_RESULT_OK); }).join();
  EXPECT_EQ(lMutex.WaitUntilSignaled(), TB_RESULT_THREAD_ERROR);
  EXPECT_EQ(RecordedText(lMutex), "Wait returned because the object was abandonned");
}

TEST(SynchroTest, VectorWaitForAnyGivesFirstSignaledIndex) {
  TestEvent lStop;
  TestEvent lReset;
  TestEvent lData(false);
  TbSynchro::Vector lVector;
  // An empty vector is refused as an argument error, not reported as a time-out.
  EXPECT_EQ(TbSynchro::WaitUntilSignaled(lVector, false, 0), TB_RESULT_INVALID_ARGUMENT);
  lVector.AddSynchro(lStop);
  lVector.AddSynchro(&lReset);
  lVector.AddSynchro(lData);

  EXPECT_EQ(TbSynchro::WaitUntilSignaled(lVector, false, 0), TB_RESULT_TIMEOUT);
  lData.Signal();
  lReset.Signal();
  // Members 1 and 2 are both set; the lowest index wins, although member 2 was signaled first.
  EXPECT_EQ(TbSynchro::WaitUntilSignaled(lVector, false, 0), TbSynchro::OBJECT_0 + 1);
  lStop.Signal();
  // The manual-reset event at index 1 is still set, so index 0 winning shows that vector order
  // decides.
  EXPECT_EQ(TbSynchro::WaitUntilSignaled(lVector, false), TbSynchro::OBJECT_0 + 0);
}

TEST(SynchroTest, VectorWaitForAllNeedsEveryMember) {
  TestEvent lFirst(false);
  TestEvent lSecond(false);
  TbSynchro::Vector lVector;
  lVector.AddSynchro(lFirst);
  lVector.AddSynchro(lSecond);
  lFirst.Signal();
  EXPECT_EQ(TbSynchro::WaitUntilSignaled(lVector, true, 0), TB_RESULT_TIMEOUT);
  // The wait for all took nothing, so the first event is still set for a single wait.
  std::thread lLate([&] { lSecond.Signal(); });
  // Waits without a time-out, so it returns only once the other thread has set the second event.
  EXPECT_EQ(TbSynchro::WaitUntilSignaled(lVector, true), TbSynchro::OBJECT_0);
  lLate.join();
  // Both events reset themselves, so these time-outs prove that the successful wait for all
  // consumed each of them.
  EXPECT_EQ(lFirst.WaitUntilSignaled(0), TB_RESULT_TIMEOUT);
  EXPECT_EQ(lSecond.WaitUntilSignaled(0), TB_RESULT_TIMEOUT);
}

TEST(SynchroTest, VectorWaitRefusesMembersWithoutHandleAndReportsAbandonment) {
  TestEvent lEvent;
  TestWithoutHandle lBroken;
  TbSynchro::Vector lVector;
  lVector.AddSynchro(lEvent);
  lVector.AddSynchro(lBroken);
  // The event is not set, so a wait that ignored the broken member would give a time-out instead.
  EXPECT_EQ(TbSynchro::WaitUntilSignaled(lVector, false, 0), TB_RESULT_CONSTRUCTOR_FAILED);

  TestMutex lMutex;
  std::thread([&] { lMutex.WaitUntilSignaled(0); }).join();
  lVector.Clear();
  lVector.AddSynchro(lEvent);
  lVector.AddSynchro(lMutex);
  // The event is still not set, so only the abandoned mutex at index 1 can end this wait.
  EXPECT_EQ(TbSynchro::WaitUntilSignaled(lVector, false), TB_RESULT_THREAD_ERROR);

  // Starts at the two members already present and fills the vector to its limit. The same event
  // may be added repeatedly, and only the addition beyond the limit overflows.
  for (ULONG lIndex = lVector.GetCount(); lIndex < TbSynchro::Vector::MAXIMUM_COUNT; ++lIndex) {
    EXPECT_EQ(lVector.AddSynchro(lEvent), TB_RESULT_OK);
  }
  EXPECT_EQ(lVector.AddSynchro(lEvent), TB_RESULT_OVERFLOW);
}

TEST(SynchroTest, TimedWaitsPassOnTheVirtualClock) {
  VirtualClockScope lClock(ClockMode::VirtualAuto);
  TestEvent lEvent;
  TbSynchro::Vector lVector;
  lVector.AddSynchro(lEvent);
  auto lRealStart = std::chrono::steady_clock::now();
  Nanoseconds lStart = Clock::Now();
  EXPECT_EQ(lEvent.WaitUntilSignaled(60000), TB_RESULT_TIMEOUT);
  EXPECT_EQ(TbSynchro::WaitUntilSignaled(lVector, false, 30000), TB_RESULT_TIMEOUT);
  // The two time-outs add up: 60000 ms and 30000 ms make 90 s of virtual time.
  EXPECT_GE(Clock::Now() - lStart, 90 * kSecond);
  // Less real time than the time-outs themselves, however busy the machine.
  EXPECT_LT(std::chrono::steady_clock::now() - lRealStart, std::chrono::seconds(90));
}

// One thread records on a waitable object while another takes its outcome into a plain
// object: every copy is one whole record (the object's lock covers the copy).
TEST(SynchroTest, TakingTheOutcomeOfAnObjectInUseCopiesWholeRecords) {
  TestEvent lEvent;
  std::atomic<bool> lDone{false};
  std::thread lWaiter([&] {
    for (int i = 0; i < 20000; ++i) {
      lEvent.WaitUntilSignaled(0);  // a time-out, recorded
      // Alternating record and clear leaves just two valid states for the reader to see: the
      // time-out with its text, or no error with empty text.
      lEvent.ClearErrorInfo();
    }
    lDone = true;
  });
  TbErrorInterface lCopy;
  int lTorn = 0;
  while (!lDone) {
    lCopy.SetErrorInfo(static_cast<const TbErrorInterface&>(lEvent));
    TbErrorInfo lRecord;
    const ULONG lCode = lCopy.GetErrorInfo(&lRecord);
    // Code and text must belong together; a zero code with the time-out text, or another code with
    // a different text, counts as torn.
    const bool lWhole = lCode == 0 ? lRecord.mMessage[0] == '\0'
                                   : std::strcmp(lRecord.mMessage, "Wait returned because of a time-out") == 0;
    if (!lWhole) ++lTorn;
  }
  // The thread uses lEvent by reference, so it must be joined before the event goes out of scope.
  lWaiter.join();
  EXPECT_EQ(lTorn, 0);
}
