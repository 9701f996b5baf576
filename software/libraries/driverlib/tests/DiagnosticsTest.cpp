/*
 * Checks the driver's diagnostic blocks at the byte offsets where an outside reader finds them,
 * then the choice and the exactness of the copy routines. Each of the first three tests writes
 * through the object's methods and compares both the getters and the raw block, so moving a field
 * breaks the test even when the getters still agree. The copy test works on static state of
 * CFastMem, which it saves, overrides and puts back.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "DiagTool.h"
#include "FastMem.h"
#include "FastStats.h"
#include "SerialTracer.h"

TEST(FastStatsTest, BlockCarriesTagCutNameAndCountersAnOutsideReaderSees) {
  FastStats lStats("DataReceiverRequest", 6);  // 19 characters: the first 16, no terminator
  const UCHAR* lBlock = lStats.GetBlock();
  EXPECT_STREQ(reinterpret_cast<const char*>(lBlock), "Vexlor::GrabNic::FastStats");
  // The length is given because the cut name has no terminator: a plain C string read would run on
  // into the counters at offset 48.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(lBlock + 32), 16), "DataReceiverRequ");
  lStats.Increment(5);
  lStats.Increment(5);
  lStats.Increment(6);  // beyond the block: ignored
  EXPECT_EQ(lStats.Get(5), 2u);

  const std::string& lName = lStats.GetMemory().GetSharedName();
  if (lName.empty()) GTEST_SKIP() << "no POSIX shared memory here: the block is private";
  EXPECT_NE(lName.find("Vexlor::GrabNic::FastStats"), std::string::npos);
  int lFile = shm_open(lName.c_str(), O_RDONLY, 0);
  ASSERT_GE(lFile, 0);
  // The size is the 32-byte tag, the 16-byte name and six 4-byte counters, 72 in all. The mapping
  // stays valid after the descriptor is closed.
  void* lView = mmap(nullptr, 48 + 24, PROT_READ, MAP_SHARED, lFile, 0);
  close(lFile);
  ASSERT_NE(lView, MAP_FAILED);
  ULONG lCounter;
  std::memcpy(&lCounter, static_cast<const UCHAR*>(lView) + 48 + 4 * 5, 4);
  EXPECT_EQ(lCounter, 2u);
  munmap(lView, 48 + 24);
}

TEST(SerialTracerTest, RingWrapsAfter16384Points) {
  SerialTracer lTracer("GrabNicDevice");
  EXPECT_STREQ(lTracer.GetBlock().mTag, "Vexlor::GrabNic::SerialTracer");
  // Point 1 goes to slot 0 and point 16384 to the last slot, so point 16385 overwrites slot 0 and
  // leaves the index at 1. Slot 1 still holds 2.
  for (ULONG i = 1; i <= 16385; ++i) lTracer.SetPoint(static_cast<USHORT>(i));
  EXPECT_EQ(lTracer.GetIndex(), 1);
  EXPECT_EQ(lTracer.GetPoint(0), 16385);
  EXPECT_EQ(lTracer.GetPoint(1), 2);
  EXPECT_EQ(lTracer.GetBlock().mLock.GetLastTag(), SerialTracer::LOCKER_ID);
  // One lock per SetPoint: neither construction nor the getters called above may add to the count.
  EXPECT_EQ(lTracer.GetBlock().mLock.GetLockCount(), 16385u);
  EXPECT_FALSE(lTracer.GetBlock().mLock.IsHeld());
}

TEST(DiagToolTest, EntriesCarryTheirEndMarkAndCrossTheRingEnd) {
  DiagTool lTool("VidletFilter", "Driver", "DiagTool");
  const auto& lBlock = lTool.GetBlock();
  const std::string lFirst = "DiagTool::DiagTool-Completed";
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(lBlock.mRing)), lFirst);
  EXPECT_EQ(lTool.GetIndex(), lFirst.size() + 1);
  // The index rests on the end mark, not behind it, so the next entry starts by overwriting the
  // mark.
  EXPECT_EQ(lBlock.mRing[lTool.GetIndex()], 0xFF);
  // As an outside reader sees it: the object's slot, the three names at 4, 36 and 68, the
  // index at 100 and the ring at 104.
  const auto* lBytes = reinterpret_cast<const UCHAR*>(&lBlock);
  EXPECT_STREQ(reinterpret_cast<const char*>(lBytes + 4), "VidletFilter");
  EXPECT_STREQ(reinterpret_cast<const char*>(lBytes + 36), "Driver");
  EXPECT_STREQ(reinterpret_cast<const char*>(lBytes + 68), "DiagTool");
  ULONG lIndex = 0;
  std::memcpy(&lIndex, lBytes + 100, 4);
  EXPECT_EQ(lIndex, lFirst.size() + 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(lBytes + 104)), lFirst);

  std::string lLong(100, 'x');
  while (lTool.GetIndex() < DiagTool::RING_SIZE - 50) lTool.AddTrace("Unit", lLong.c_str());
  // The loop ends only with the index in the last 50 bytes of the ring, so the 110 bytes added
  // next must cross its end. From RING_SIZE - 50, for example, the entry's byte 50, an x, lands in
  // slot 0 and the index becomes 60.
  ULONG lStart = lTool.GetIndex();
  lTool.AddTrace("Adapter", lLong.c_str());  // 109 bytes and the end mark
  ULONG lExpected = (lStart + 109 + 1) % DiagTool::RING_SIZE;
  EXPECT_EQ(lTool.GetIndex(), lExpected);
  EXPECT_LT(lTool.GetIndex(), DiagTool::RING_SIZE);
  EXPECT_EQ(lBlock.mRing[lExpected - 1], 0);
  EXPECT_EQ(lBlock.mRing[lExpected], 0xFF);
  EXPECT_EQ(lBlock.mRing[0], 'x');

  int lObject = 0;
  lTool.AddTrace("Ctx", &lObject);
  ULONG lEnd = lTool.GetIndex();
  const void* lPointer = &lObject;
  // The entry ends with four pointer bytes, a bracket and the terminator, hence the offsets 6 and
  // 2 back from the index. Only the first four bytes of the pointer are compared, also where
  // pointers are longer.
  EXPECT_EQ(std::memcmp(lBlock.mRing + lEnd - 6, &lPointer, 4), 0);
  EXPECT_EQ(lBlock.mRing[lEnd - 2], ']');
}

TEST(FastMemTest, SelectionFollowsSettingsAndProcessorAndEveryRoutineCopiesExactly) {
  // The real processor features are kept here, because the overrides below are static and would
  // outlast this test.
  bool lMmx = CFastMem::HasMMX(), lSse = CFastMem::HasSSE();
  CFastMem::SetProcessorFeatures(false, false);
  CFastMem::EnableMMX(true);
  EXPECT_EQ(CFastMem::GetRoutine(), CFastMem::Routine::Plain);
  CFastMem::SetProcessorFeatures(true, true);
  CFastMem::EnableMMX(true);
  EXPECT_EQ(CFastMem::GetRoutine(), CFastMem::Routine::Mmx);
  CFastMem::EnableSSE(true, 2, 9);
  EXPECT_EQ(CFastMem::GetRoutine(), CFastMem::Routine::Sse);
  // The arguments are not taken as line counts: 2 gives 128 lines and 5 gives 32, while a prefetch
  // of 9 comes back as 8.
  EXPECT_EQ(CFastMem::GetSseBlockLines(), 128u);
  EXPECT_EQ(CFastMem::GetSsePrefetchLines(), 8u);
  CFastMem::EnableSSE(true, 5, 0);
  EXPECT_EQ(CFastMem::GetSseBlockLines(), 32u);
  CFastMem::SetProcessorFeatures(lMmx, lSse);

  // The 64 spare bytes hold the largest offset, 16, and the guard byte behind the longest copy.
  alignas(16) static UCHAR lSource[40000 + 64];
  alignas(16) static UCHAR lTarget[40000 + 64];
  std::iota(lSource, lSource + sizeof(lSource), 0);
  for (TbCopyRoutine lRoutine : {CFastMem::PlainCopy, CFastMem::MmxCopy, CFastMem::SseCopy}) {
    // Target and source offsets: aligned, both off alike, and a packet's payload (10 bytes
    // behind its header) into an aligned buffer.
    for (auto [lTo, lFrom] : {std::pair<std::size_t, std::size_t>{0, 0}, {16, 16}, {3, 3}, {0, 10}}) {
      // The lengths sit on both sides of 64 and 128, and 0 must leave the target untouched.
      for (std::size_t lCount : {0, 1, 63, 64, 127, 128, 1440, 8128, 40000}) {
        // The 0xEE fill shows a write before or behind the copied range.
        std::memset(lTarget, 0xEE, sizeof(lTarget));
        lRoutine(lTarget + lTo, lSource + lFrom, lCount);
        ASSERT_EQ(std::memcmp(lTarget + lTo, lSource + lFrom, lCount), 0) << lCount << " from +" << lFrom;
        ASSERT_EQ(lTarget[lTo + lCount], 0xEE);
        if (lTo > 0) {
          ASSERT_EQ(lTarget[lTo - 1], 0xEE);
        }
      }
    }
  }
  CFastMem::EnableSSE(false, 0, 0);
  CFastMem::EnableMMX(false);
  EXPECT_EQ(CFastMem::GetRoutine(), CFastMem::Routine::Plain);
}
