/*
 * Checks spin locks, interlocked operations and tagged pool, both used correctly and with rules
 * broken on purpose. A KernelRuleRecorder gathers the reports, and each Take empties it, so a
 * count covers only the steps since the Take before. Kernel level and pool counts outlive a single
 * call, which is why the steps within a test depend on their order.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "KernelInterlocked.h"
#include "KernelPool.h"
#include "KernelSpinLock.h"
#include "KernelTestSupport.h"

TEST(KernelSpinLockTest, RaisesToDispatchAndRestoresTheCallersLevel) {
  KernelRuleRecorder lRules;
  KSPIN_LOCK lLock;
  KeInitializeSpinLock(&lLock);
  // Starts at a value that is no level used here, so the check below proves the acquire stored the
  // old one.
  KIRQL lOld = 0xFF;
  KeAcquireSpinLock(&lLock, &lOld);
  EXPECT_EQ(lOld, PASSIVE_LEVEL);
  EXPECT_EQ(KeGetCurrentIrql(), DISPATCH_LEVEL);
  EXPECT_TRUE(tbkernel::IsSpinLockHeldByCaller(&lLock));
  KeReleaseSpinLock(&lLock, lOld);
  EXPECT_EQ(KeGetCurrentIrql(), PASSIVE_LEVEL);
  EXPECT_EQ(lLock, 0u);
  EXPECT_TRUE(lRules.Take().empty());
}

TEST(KernelSpinLockTest, BrokenRulesAreReported) {
  KernelRuleRecorder lRules;
  KSPIN_LOCK lLock;
  KeInitializeSpinLock(&lLock);
  KeAcquireSpinLockAtDpcLevel(&lLock);  // at passive level
  KeReleaseSpinLockFromDpcLevel(&lLock);
  // One report for the acquire and one for the release, since both forms demand dispatch level
  // exactly.
  EXPECT_EQ(lRules.Take().size(), 2u);

  {
    tbkernel::DispatchLevelScope lAtDispatch;
    KeAcquireSpinLockAtDpcLevel(&lLock);
    KeAcquireSpinLockAtDpcLevel(&lLock) ;  // recursive: reported, then it would spin
  }
  auto lReported = lRules.Take();
  ASSERT_FALSE(lReported.empty());
  EXPECT_NE(lReported[0].find("again by its holder"), std::string::npos);
}

TEST(KernelSpinLockTest, SerialisesThreadsAndInterlockedCountsExactly) {
  KSPIN_LOCK lLock;
  KeInitializeSpinLock(&lLock);
  ULONG lPlain = 0;
  volatile LONG lCounter = 0;
  std::vector<std::thread> lThreads;
  for (int lThread = 0; lThread < 4; ++lThread) {
    lThreads.emplace_back([&] {
      for (int i = 0; i < 20000; ++i) {
        KIRQL lOld;
        KeAcquireSpinLock(&lLock, &lOld);
        // A plain increment, exact only because the lock is held; 4 threads of 20000 rounds give
        // 80000. The interlocked count runs outside the lock and must be exact by itself.
        ++lPlain;
        KeReleaseSpinLock(&lLock, lOld);
        InterlockedIncrement(&lCounter);
      }
    });
  }
  for (auto& lThread : lThreads) lThread.join();
  EXPECT_EQ(lPlain, 80000u);
  EXPECT_EQ(lCounter, 80000);
  EXPECT_EQ(InterlockedCompareExchange(&lCounter, 5, 80000), 80000);
  // The word now holds 5, not 80000, so 7 is not stored; the exchange that follows still finds 5.
  EXPECT_EQ(InterlockedCompareExchange(&lCounter, 7, 80000), 5);
  EXPECT_EQ(InterlockedExchange(&lCounter, 1), 5);
  EXPECT_EQ(InterlockedDecrement(&lCounter), 0);
}

TEST(KernelPoolTest, CountsBlocksByTagAndChecksTheRules) {
  KernelRuleRecorder lRules;
  constexpr ULONG kTag = TbPoolTag('T', 'e', 's', 't');
  void* lFirst = ExAllocatePoolWithTag(NonPagedPool, 100, kTag);
  void* lSecond = ExAllocatePoolWithTag(NonPagedPool, 28, kTag);
  ASSERT_NE(lFirst, nullptr);
  ASSERT_NE(lSecond, nullptr);
  EXPECT_EQ(reinterpret_cast<ULONG_PTR>(lFirst) % 16, 0u);
  EXPECT_EQ(tbkernel::PoolBlocksOutstanding(kTag), 2u);
  // 100 + 28 = 128: the sizes asked for are counted, without rounding to the 16-byte alignment.
  EXPECT_EQ(tbkernel::PoolBytesOutstanding(kTag), 128u);
  ExFreePoolWithTag(lFirst, kTag);
  // No tag is given here, yet the block must still come off the count of kTag.
  ExFreePool(lSecond);
  EXPECT_EQ(tbkernel::PoolBlocksOutstanding(kTag), 0u);
  EXPECT_TRUE(lRules.Take().empty());

  tbkernel::PoolFailNext(1);
  EXPECT_EQ(ExAllocatePoolWithTag(NonPagedPool, 8, kTag), nullptr);
  void* lThird = ExAllocatePoolWithTag(NonPagedPool, 8, kTag);
  ASSERT_NE(lThird, nullptr);
  ExFreePoolWithTag(lThird, TbPoolTag('O', 't', 'h', 'r'));
  EXPECT_EQ(lRules.Take().size(), 1u);

  {
    tbkernel::DispatchLevelScope lAtDispatch;
    void* lPaged = ExAllocatePoolWithTag(PagedPool, 8, kTag);
    EXPECT_EQ(lRules.Take().size(), 1u);
    void* lNonPaged = ExAllocatePoolWithTag(NonPagedPool, 8, kTag);
    EXPECT_TRUE(lRules.Take().empty());
    ExFreePoolWithTag(lNonPaged, kTag);
    KIRQL lOld;
    KeRaiseIrql(DISPATCH_LEVEL, &lOld);
    KeLowerIrql(PASSIVE_LEVEL);
    // The paged block is freed only after the level has dropped to PASSIVE_LEVEL.
    ExFreePoolWithTag(lPaged, kTag);
  }
}
