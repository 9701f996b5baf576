/*
 * Checks kernel-style events and mutexes through the status of their waits. A null timeout waits
 * without limit, zero only polls, and a relative one runs on the platform clock, which the timed
 * tests make virtual.
 */
#include <gtest/gtest.h>

#include <thread>

#include "KWaitObjects.h"
#include "Win32Clock.h"

using tbplatform::Clock;
using tbplatform::ClockMode;
using tbplatform::VirtualClockScope;

TEST(KEvent, RelativeTimeoutRunsOnTheClockSeam) {
  VirtualClockScope lVirtual(ClockMode::VirtualAuto);
  KEvent lEvent;
  LONGLONG lThirtySeconds = tbkernel::RelativeMs(30000);
  auto lStart = Clock::Now();
  EXPECT_EQ(lEvent.Wait(&lThirtySeconds), STATUS_TIMEOUT);
  EXPECT_GE(Clock::Now() - lStart, 30 * tbplatform::kSecond);
  LONGLONG lZero = 0;
  EXPECT_EQ(lEvent.Wait(&lZero), STATUS_TIMEOUT);
}

TEST(KEvent, NotificationStaysSetSynchronizationClearsItself) {
  LONGLONG lZero = 0;
  KEvent lNotification(NotificationEvent);
  lNotification.Set();
  EXPECT_EQ(lNotification.Wait(&lZero), STATUS_SUCCESS);
  EXPECT_EQ(lNotification.Wait(&lZero), STATUS_SUCCESS);
  lNotification.Clear();
  EXPECT_FALSE(lNotification.State());

  // Starts out set. The first wait uses up the signal, so the second times out.
  KEvent lSynchronization(SynchronizationEvent, true);
  EXPECT_EQ(lSynchronization.Wait(&lZero), STATUS_SUCCESS);
  EXPECT_EQ(lSynchronization.Wait(&lZero), STATUS_TIMEOUT);
}

TEST(KEvent, SetFromAnotherThreadReleasesAnUnlimitedWait) {
  KEvent lEvent;
  // Set may run before or after the wait begins; the event stays set until a wait sees it, so both
  // orders end in success.
  std::thread lSetter([&] { lEvent.Set(); });
  EXPECT_EQ(lEvent.Wait(), STATUS_SUCCESS);
  lSetter.join();
}

TEST(KMutex, OwnerMayTakeItAgainOthersTimeOut) {
  VirtualClockScope lVirtual(ClockMode::VirtualAuto);
  KMutex lMutex;
  // Ownership is counted: two waits need two releases, and the third release below fails.
  ASSERT_EQ(lMutex.Wait(), STATUS_SUCCESS);
  ASSERT_EQ(lMutex.Wait(), STATUS_SUCCESS);
  NTSTATUS lOther = STATUS_SUCCESS;
  bool lReleasedByOther = true;
  // A second thread is needed because the owner could simply take the mutex again. Joining it
  // makes its results ready to read.
  std::thread([&] {
    LONGLONG lSecond = tbkernel::RelativeMs(1000);
    lOther = lMutex.Wait(&lSecond);
    lReleasedByOther = lMutex.Release();
  }).join();
  EXPECT_EQ(lOther, STATUS_TIMEOUT);
  EXPECT_FALSE(lReleasedByOther);
  EXPECT_TRUE(lMutex.Release());
  EXPECT_TRUE(lMutex.Release());
  EXPECT_FALSE(lMutex.Release());
  std::thread([&] {
    LONGLONG lZero = 0;
    lOther = lMutex.Wait(&lZero);
    lMutex.Release();
  }).join();
  EXPECT_EQ(lOther, STATUS_SUCCESS);
}
