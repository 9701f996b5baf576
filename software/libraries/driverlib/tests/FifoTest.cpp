/*
 * Exercises the record ring together with the timeout and the spin lock. Records are pushed at
 * dispatch level through small helpers and popped at passive level, and their counting contents
 * show whether a record came back whole and in order. The timing tests run on a virtual clock, so
 * they need no real waiting. Tests that capture traces install a sink that refers to a local
 * vector and must put the previous sink back before that vector goes away.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <thread>
#include <vector>

#include "Fifo.h"
#include "KernelIrql.h"
#include "SpinLock.h"
#include "TbDriverStatus.h"
#include "Timeout.h"
#include "Win32Clock.h"
#include "Win32Trace.h"

using tbplatform::Clock;
using tbplatform::ClockMode;
using tbplatform::kMillisecond;
using tbplatform::VirtualClockScope;

namespace {

// The bytes count up from the seed and wrap after 255, so records with different seeds differ from
// their first byte.
std::vector<UCHAR> Record(ULONG aLength, UCHAR aSeed) {
  std::vector<UCHAR> lBytes(aLength);
  std::iota(lBytes.begin(), lBytes.end(), aSeed);
  return lBytes;
}

void PushAtDispatch(Fifo& aFifo, const std::vector<UCHAR>& aRecord) {
  tbkernel::DispatchLevelScope lLevel;
  aFifo.Push(aRecord.data(), static_cast<ULONG>(aRecord.size()));
}

bool Push2AtDispatch(Fifo& aFifo, const std::vector<UCHAR>& aRecord) {
  tbkernel::DispatchLevelScope lLevel;
  return aFifo.Push2(aRecord.data(), static_cast<ULONG>(aRecord.size()));
}

// Pop takes the room in the length and hands back the number of bytes it stored, to which the
// result is cut.
std::vector<UCHAR> PopRecord(Fifo& aFifo, ULONG aRoom, ULONG* aStatus) {
  std::vector<UCHAR> lBuffer(aRoom);
  ULONG lLength = aRoom;
  *aStatus = aFifo.Pop(lBuffer.data(), &lLength);
  lBuffer.resize(lLength);
  return lBuffer;
}

}  // namespace

TEST(FifoTest, FullRingRefusesInPush2AndPushDiscardsTheOlderRecords) {
  Fifo lFifo;
  ASSERT_EQ(lFifo.Allocate(4096, NonPagedPool), TB_STATUS_SUCCESS);
  // Each record takes 1002 bytes with its 2-byte length, so four use 4008 of 4096. The 88 left
  // cannot hold the 102 that the next record needs.
  for (UCHAR i = 0; i < 4; ++i) EXPECT_TRUE(Push2AtDispatch(lFifo, Record(1000, i)));
  EXPECT_FALSE(Push2AtDispatch(lFifo, Record(100, 9)));
  EXPECT_EQ(lFifo.GetRecordCount(), 4u);
  PushAtDispatch(lFifo, Record(100, 9));
  // Push drops all four old records, although dropping one would have made room.
  EXPECT_EQ(lFifo.GetRecordCount(), 1u);
  EXPECT_EQ(lFifo.GetDiscarded(), 4u);
  // The four discarded records' semaphore units are skipped: the next pop finds the new one.
  ULONG lStatus;
  EXPECT_EQ(PopRecord(lFifo, 2000, &lStatus), Record(100, 9));
  EXPECT_EQ(lStatus, TB_STATUS_SUCCESS);
}

TEST(FifoTest, LongRecordIsCutToTheBufferAndTheRestSkipped) {
  Fifo lFifo;
  ASSERT_EQ(lFifo.Allocate(4096, NonPagedPool), TB_STATUS_SUCCESS);
  PushAtDispatch(lFifo, Record(1500, 1));
  PushAtDispatch(lFifo, Record(7, 50));
  ULONG lStatus;
  auto lFirst = PopRecord(lFifo, 1000, &lStatus);
  EXPECT_EQ(lStatus, TB_STATUS_SUCCESS);
  auto lWhole = Record(1500, 1);
  EXPECT_EQ(lFirst, std::vector<UCHAR>(lWhole.begin(), lWhole.begin() + 1000));
  // The 500 bytes that did not fit are gone: this pop starts at the next record, not in the rest
  // of the first.
  EXPECT_EQ(PopRecord(lFifo, 1000, &lStatus), Record(7, 50));
}

TEST(FifoTest, OddLengthsAndWrappingKeepEvenFootprints) {
  // 7 bytes and the 2-byte length make 9, rounded up to 10.
  EXPECT_EQ(Fifo::Footprint(7), 10u);
  EXPECT_EQ(Fifo::Footprint(0), 2u);
  Fifo lFifo;
  ASSERT_EQ(lFifo.Allocate(101, NonPagedPool), TB_STATUS_SUCCESS);  // odd: made even
  EXPECT_EQ(lFifo.GetSize(), 100u);
  ULONG lStatus;
  // Records of 7 bytes (footprint 10) walk the ring many times and wrap in the middle.
  for (UCHAR i = 0; i < 50; ++i) {
    PushAtDispatch(lFifo, Record(7 + (i % 5) * 6, i));
    PushAtDispatch(lFifo, Record(33, i));
    // The footprints of a pair are at most 34 + 36 = 70 of the 100 bytes, so nothing is discarded
    // and both records must come back.
    EXPECT_EQ(PopRecord(lFifo, 64, &lStatus), Record(7 + (i % 5) * 6, i));
    EXPECT_EQ(PopRecord(lFifo, 64, &lStatus), Record(33, i));
  }
  // A record that would fill the whole ring is dropped and the ring kept.
  PushAtDispatch(lFifo, Record(3, 1));
  // 98 + 2 = 100 bytes, exactly the ring size.
  PushAtDispatch(lFifo, Record(98, 2));
  EXPECT_EQ(lFifo.GetRecordCount(), 1u);
}

TEST(FifoTest, PopTimesOutAndResetWakesAWaitingReader) {
  VirtualClockScope lScope(ClockMode::VirtualAuto);
  Fifo lFifo;
  ASSERT_EQ(lFifo.Allocate(256, NonPagedPool), TB_STATUS_SUCCESS);
  lFifo.SetTimeout(1);
  ULONG lStatus;
  PopRecord(lFifo, 16, &lStatus);
  EXPECT_EQ(lStatus, TB_STATUS_TIMEOUT);

  std::vector<std::string> lTraces;
  auto lPrevious = tbplatform::SetTraceSink([&](const std::string& aText) { lTraces.push_back(aText); });
  lFifo.SetUseTimeout(false);
  ULONG lReaderStatus = 0;
  std::thread lReader([&] { PopRecord(lFifo, 16, &lReaderStatus); });
  // Reset must meet a reader that is already waiting, so the test first polls until the reader is
  // counted.
  EXPECT_TRUE(tbplatform::Clock::PollUntil([&] { return lFifo.GetWaitingReaders() != 0; }, 120 * tbplatform::kSecond));
  lFifo.Reset();
  // The join comes before the reader's status and the traces are read, as the other thread writes
  // both.
  lReader.join();
  tbplatform::SetTraceSink(lPrevious);
  EXPECT_EQ(lReaderStatus, TB_STATUS_DEVICE_RESET);
  ASSERT_FALSE(lTraces.empty());
  EXPECT_EQ(lTraces.back(), "Pop - return TB_STATUS_DEVICE_RESET\n");
}

TEST(FifoTest, AllocationFailureIsReported) {
  Fifo lFifo;
  std::vector<std::string> lTraces;
  auto lPrevious = tbplatform::SetTraceSink([&](const std::string& aText) { lTraces.push_back(aText); });
  // Makes just the next pool allocation fail.
  tbkernel::PoolFailNext(1);
  EXPECT_EQ(lFifo.Allocate(64, NonPagedPool), TB_STATUS_NOT_ENOUGH_MEMORY);
  tbplatform::SetTraceSink(lPrevious);
  ASSERT_EQ(lTraces.size(), 1u);
  EXPECT_EQ(lTraces[0], "Fifo::Allocate - Not enough memory\n");
  // Without a ring a push is refused, and the check below shows that the refusal leaves no raised
  // level behind.
  EXPECT_FALSE(Push2AtDispatch(lFifo, Record(4, 0)));
  EXPECT_EQ(KeGetCurrentIrql(), PASSIVE_LEVEL);
}

TEST(TimeoutTest, NeverStartedIsExpiredAndStartedRunsItsDuration) {
  VirtualClockScope lScope(ClockMode::Virtual);
  Timeout lTimeout;
  lTimeout.Set_ms(30000);
  EXPECT_TRUE(lTimeout.IsExpired());
  lTimeout.Start();
  Clock::Advance(29999 * kMillisecond);
  EXPECT_FALSE(lTimeout.IsExpired());
  // The limit is inclusive: at exactly 30000 ms the timeout has expired.
  Clock::Advance(1 * kMillisecond);
  EXPECT_TRUE(lTimeout.IsExpired());
  lTimeout.Set_us(1500);
  // The duration is kept in units of 100 ns, so 1500 us are 15000.
  EXPECT_EQ(lTimeout.GetDuration(), 15000);
}

TEST(SpinLockTest, CountsUseAndKeepsTheLastHoldersTag) {
  SpinLock lLock;
  lLock.Lock(false, 7);
  EXPECT_TRUE(lLock.IsHeld());
  EXPECT_EQ(KeGetCurrentIrql(), DISPATCH_LEVEL);
  lLock.Unlock(7);
  EXPECT_EQ(KeGetCurrentIrql(), PASSIVE_LEVEL);
  {
    tbkernel::DispatchLevelScope lLevel;
    // Passing true says the caller is already at dispatch level, so Unlock does not lower it.
    lLock.Lock(true, 49);
    // The tag given to Unlock does not replace the holder's: the last tag stays 49.
    lLock.Unlock(0);
    EXPECT_EQ(KeGetCurrentIrql(), DISPATCH_LEVEL);
  }
  EXPECT_FALSE(lLock.IsHeld());
  EXPECT_EQ(lLock.GetLockCount(), 2u);
  EXPECT_EQ(lLock.GetUnlockCount(), 2u);
  EXPECT_EQ(lLock.GetLastTag(), 49u);
}
