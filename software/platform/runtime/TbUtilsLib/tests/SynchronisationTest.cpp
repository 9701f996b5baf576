/*
 * Exercises the waitable objects alone, together in a vector, and as the completion signal of an
 * overlapped request. Most waits use a time-out of 0, so they report the present state without
 * blocking and show what the previous wait consumed. Where a wait has to block, a second thread
 * signals it, or a virtual clock stands in for real time. Refused operations are also checked
 * through the system error that the object recorded.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "TbEvent.h"
#include "TbResultEvent.h"
#include "TbSemaphore.h"
#include "Win32Clock.h"
#include "Win32Error.h"

using namespace tbplatform;

namespace {

// Reads the system error through the common error interface, so semaphores and result events can
// share it.
ULONG RecordedSystemError(const TbErrorInterface& aObject) {
  TbErrorInfo lRecord;
  aObject.GetErrorInfo(&lRecord);
  return lRecord.mSystemError;
}

class TestDevice : public IoObject {};

}  // namespace

TEST(TbEventTest, ManualStaysSignaledAutoReleasesOneWait) {
  TbEvent lManual(true, false);
  // The auto-reset event starts signaled: its first wait succeeds and consumes the signal, so the
  // second times out.
  TbEvent lAuto(false, true);
  EXPECT_EQ(lManual.WaitUntilSignaled(0), TB_RESULT_TIMEOUT);
  EXPECT_EQ(lManual.Signal(), TB_RESULT_OK);
  EXPECT_EQ(lManual.WaitUntilSignaled(0), TB_RESULT_OK);
  EXPECT_EQ(lManual.WaitUntilSignaled(0), TB_RESULT_OK);
  EXPECT_EQ(lManual.Reset(), TB_RESULT_OK);
  EXPECT_EQ(lManual.WaitUntilSignaled(0), TB_RESULT_TIMEOUT);
  EXPECT_EQ(lAuto.WaitUntilSignaled(0), TB_RESULT_OK);
  EXPECT_EQ(lAuto.WaitUntilSignaled(0), TB_RESULT_TIMEOUT);
}

TEST(TbSemaphoreTest, CountsAndRefusesReleaseBeyondMaximum) {
  // The count starts at 1 of at most 2. One Signal fills it, the next is refused, and two waits
  // then bring it down to 0.
  TbSemaphore lSlots(1, 2);
  EXPECT_EQ(lSlots.Signal(), TB_RESULT_OK);
  EXPECT_EQ(lSlots.Signal(), TB_RESULT_OVERFLOW);
  EXPECT_EQ(RecordedSystemError(lSlots), ERROR_TOO_MANY_POSTS);
  EXPECT_EQ(lSlots.WaitUntilSignaled(0), TB_RESULT_OK);
  EXPECT_EQ(lSlots.WaitUntilSignaled(0), TB_RESULT_OK);
  EXPECT_EQ(lSlots.WaitUntilSignaled(0), TB_RESULT_TIMEOUT);
  EXPECT_EQ(lSlots.Signal(3), TB_RESULT_OVERFLOW);  // changes nothing
  // This fits only if the refused release of 3 added nothing: 0 + 2 reaches the maximum exactly.
  EXPECT_EQ(lSlots.Signal(2), TB_RESULT_OK);

  // An initial count above the maximum cannot be created. The constructor leaves a null handle,
  // and later calls report that failure instead of waiting.
  TbSemaphore lInvalid(3, 2);
  EXPECT_EQ(lInvalid.GetHandle(), nullptr);
  EXPECT_EQ(lInvalid.Signal(), TB_RESULT_CONSTRUCTOR_FAILED);
  EXPECT_EQ(lInvalid.WaitUntilSignaled(0), TB_RESULT_CONSTRUCTOR_FAILED);
}

TEST(TbSemaphoreTest, TimedWaitPassesOnTheVirtualClock) {
  TbSemaphore lJobs(0, 8);
  {
    // The 100000 ms time-out passes in virtual time. The enclosing block ends this clock scope
    // before the next one begins.
    VirtualClockScope lClock(ClockMode::VirtualAuto);
    auto lRealStart = std::chrono::steady_clock::now();
    EXPECT_EQ(lJobs.WaitUntilSignaled(100000), TB_RESULT_TIMEOUT);
    // Less real time than the time-out itself, however busy the machine.
    EXPECT_LT(std::chrono::steady_clock::now() - lRealStart, std::chrono::seconds(100));
  }
  // On the manual clock the wait cannot run out before the poster, however slowly it starts.
  VirtualClockScope lClock(ClockMode::Virtual);
  std::thread lPoster([&] { lJobs.Signal(); });
  EXPECT_EQ(lJobs.WaitUntilSignaled(100000), TB_RESULT_OK);
  // The thread uses lJobs by reference, so it must end before the semaphore is destroyed.
  lPoster.join();
}

TEST(VectorWaitTest, MixedMembersAnyAndAll) {
  TbEvent lStop(true, false);
  TbSemaphore lSlots(2, 2);
  TbResultEvent lDone(true, false);
  TbSynchro::Vector lVector;
  lVector.AddSynchro(lStop);
  lVector.AddSynchro(lSlots);
  lVector.AddSynchro(lDone);
  // Only the semaphore, added second, is signaled, so the result is index 1. This wait takes one
  // count and leaves one for the wait on all members.
  EXPECT_EQ(TbSynchro::WaitUntilSignaled(lVector, false, 0), TbSynchro::OBJECT_0 + 1);
  EXPECT_EQ(TbSynchro::WaitUntilSignaled(lVector, true, 0), TB_RESULT_TIMEOUT);  // took nothing
  lStop.Signal();
  lDone.SignalResult(TB_RESULT_OK);
  EXPECT_EQ(TbSynchro::WaitUntilSignaled(lVector, true, 0), TbSynchro::OBJECT_0);
  // Each satisfied wait took one count of the two.
  EXPECT_EQ(lSlots.WaitUntilSignaled(0), TB_RESULT_TIMEOUT);
}

TEST(TbResultEventTest, WaitReturnsTheSignalledCode) {
  TbResultEvent lEvent(true, false);
  EXPECT_FALSE(lEvent.IsSignaled());
  EXPECT_EQ(lEvent.WaitUntilSignaled(0), TB_RESULT_TIMEOUT);
  for (ULONG lCode : {TB_RESULT_OK, TB_RESULT_MISSING_PACKETS, TB_RESULT_NETWORK_LINK_DOWN}) {
    EXPECT_EQ(lEvent.SignalResult(lCode), TB_RESULT_OK);
    EXPECT_TRUE(lEvent.IsSignaled());
    EXPECT_EQ(lEvent.WaitUntilSignaled(), lCode);
    EXPECT_EQ(lEvent.WaitUntilSignaled(0), lCode);  // manual reset: stays signalled
    EXPECT_EQ(lEvent.GetResult(), lCode);
    // Reset also puts the stored code back to TB_RESULT_OK, so that code alone does not prove a
    // signal; IsSignaled tells the two apart.
    EXPECT_EQ(lEvent.Reset(), TB_RESULT_OK);
    EXPECT_FALSE(lEvent.IsSignaled());
    EXPECT_EQ(lEvent.GetResult(), TB_RESULT_OK);
  }
  // The loop's last Reset left the event unsignaled, so the untimed wait below has to receive this
  // thread's code.
  std::thread lGrab([&] { lEvent.SignalResult(TB_RESULT_CORRUPTED_IMAGE); });
  EXPECT_EQ(lEvent.WaitUntilSignaled(), TB_RESULT_CORRUPTED_IMAGE);
  lGrab.join();
}

TEST(TbResultEventTest, OverlappedRequestCompletesThroughTheEvent) {
  HANDLE lDevice = InsertHandle(std::make_shared<TestDevice>());
  TbResultEvent lEvent(true, false);
  struct Case {
    DWORD mStatus;
    ULONG mResult;
  };
  // A failed request is reported as the general TB_RESULT_DRIVER_ERROR, while its exact status
  // stays readable in the error record.
  for (Case lCase : {Case{ERROR_SUCCESS, TB_RESULT_OK}, Case{0xE8010005u, TB_RESULT_DRIVER_ERROR}}) {
    lEvent.Reset();
    // Binding ties the request to this event's own handle and sets the result to pending before
    // the device has seen the request.
    OVERLAPPED* lRecord = lEvent.GetOverlapped(lDevice, 7);
    ASSERT_NE(lRecord, nullptr);
    EXPECT_EQ(lRecord->hEvent, lEvent.GetHandle());
    EXPECT_EQ(lRecord->Offset, 7u);
    EXPECT_EQ(lEvent.GetResult(), TB_RESULT_OPERATION_PENDING);

    // The driver side takes the request and completes it later on its own thread.
    StartOverlapped(lDevice, lRecord);
    // Starting the request must not signal the event; only its completion may.
    EXPECT_EQ(lEvent.WaitUntilSignaled(0), TB_RESULT_TIMEOUT);
    std::thread lDriver([&] { CompleteOverlapped(lDevice, lRecord, lCase.mStatus, 64); });
    EXPECT_EQ(lEvent.WaitUntilSignaled(), lCase.mResult);
    // The thread refers to lRecord and lCase of this pass, so it is joined before the pass ends.
    lDriver.join();
    EXPECT_EQ(lEvent.GetResult(), lCase.mResult);
    if (lCase.mStatus != ERROR_SUCCESS) {
      EXPECT_EQ(RecordedSystemError(lEvent), lCase.mStatus);
    }
  }
  // A code signalled after binding replaces the request's outcome.
  lEvent.Reset();
  // The request is bound but not started here, so nothing except SignalResult can end the wait
  // below.
  lEvent.GetOverlapped(lDevice, 0);
  lEvent.SignalResult(TB_RESULT_ABORTED);
  EXPECT_EQ(lEvent.WaitUntilSignaled(0), TB_RESULT_ABORTED);
  CloseHandle(lDevice);
}
