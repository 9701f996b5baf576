/*
 * Checks page-based physical memory, the DMA adapter that draws on it and a lookaside list, each
 * without hardware. Allocations yield both a pointer and a physical address, and translating the
 * address back shows whether a region is still live. The adapter tests follow one path: a channel
 * is granted to a callback, the callback maps pieces of a buffer, and the registers are flushed
 * and then freed. Region and register counts reveal anything left behind.
 */
#include <gtest/gtest.h>

#include <vector>

#include "KDmaAdapter.h"
#include "KLookasideList.h"
#include "KPhysicalMemory.h"

TEST(PhysicalMemory, TranslatesOnlyRangesInsideOneRegion) {
  KPhysicalMemory lMemory;
  PHYSICAL_ADDRESS lFirst = 0, lSecond = 0;
  auto* lA = static_cast<std::uint8_t*>(lMemory.Allocate(100, lFirst));
  ASSERT_NE(lA, nullptr);
  ASSERT_NE(lMemory.Allocate(100, lSecond), nullptr);
  EXPECT_EQ(lFirst % KPhysicalMemory::PAGE_SIZE, 0u);
  EXPECT_EQ(lMemory.Translate(lFirst, 100), lA);
  // Offset 99 is the last of the 100 bytes, so one byte fits, while two would end at 101.
  EXPECT_EQ(lMemory.Translate(lFirst + 99, 1), lA + 99);
  EXPECT_EQ(lMemory.Translate(lFirst + 99, 2), nullptr);  // leaves its region
  EXPECT_EQ(lMemory.Translate(lFirst - 1, 1), nullptr);
  EXPECT_EQ(lMemory.Translate(0, 4), nullptr);
  // An empty range may begin at the very end of a region: 100 + 0 does not pass 100, so the result
  // is a pointer, not null.
  EXPECT_EQ(lMemory.Translate(lFirst + 100, 0), lA + 100);
  std::uint8_t lByte = 0x5A;
  EXPECT_TRUE(lMemory.Write(lSecond, &lByte, 1));
  EXPECT_FALSE(lMemory.Write(lSecond + 4096, &lByte, 1));
  // Release goes by physical address; lA must not be used after it.
  lMemory.Release(lFirst);
  EXPECT_EQ(lMemory.Translate(lFirst, 1), nullptr);
}

TEST(PhysicalMemory, AllocationLimitMakesAllocationsFail) {
  KPhysicalMemory lMemory;
  PHYSICAL_ADDRESS lPhysical;
  lMemory.SetAllocationLimit(1);
  EXPECT_NE(lMemory.Allocate(16, lPhysical), nullptr);
  EXPECT_EQ(lMemory.Allocate(16, lPhysical), nullptr);
  // The failed call overwrites the address that the successful one left here, so a caller cannot
  // go on with an old value.
  EXPECT_EQ(lPhysical, 0u);
  EXPECT_EQ(lMemory.Allocate(0, lPhysical), nullptr);
}

TEST(DmaAdapter, CommonBufferIsZeroedAndFreedWithItsObject) {
  KPhysicalMemory lMemory;
  KDmaAdapter lAdapter(lMemory, 5);
  {
    // The returned object owns the region. The inner block ends its life, so the count after it
    // must fall from 1 to 0.
    auto lBuffer = lAdapter.AllocateCommonBuffer(4096, false);
    ASSERT_TRUE(lBuffer);
    auto* lBytes = static_cast<std::uint8_t*>(lBuffer->VirtualAddress());
    EXPECT_EQ(lBytes[0], 0);
    EXPECT_EQ(lBytes[4095], 0);
    EXPECT_EQ(lMemory.Translate(lBuffer->LogicalAddress(), 4096), lBytes);
    EXPECT_EQ(lMemory.RegionCount(), 1u);
  }
  EXPECT_EQ(lMemory.RegionCount(), 0u);
}

TEST(DmaAdapter, MapTransferSplitsAtPagesAndStopsAtTheRegisterCount) {
  KPhysicalMemory lMemory;
  KDmaAdapter lAdapter(lMemory, 5);
  // Page alignment makes the sizes below predictable: lUser + 100 lies exactly 100 bytes into a
  // page.
  alignas(4096) static std::uint8_t lUser[4 * 4096];
  for (std::size_t i = 0; i < sizeof(lUser); ++i) lUser[i] = static_cast<std::uint8_t>(i * 7);
  KMemory lDescriptor(lUser, sizeof(lUser));

  std::vector<std::pair<PHYSICAL_ADDRESS, ULONG>> lPieces;
  void* lBase = nullptr;
  ASSERT_EQ(lAdapter.AllocateAdapterChannel(2,
                                            [&](void* aBase) {
                                              lBase = aBase;
                                              std::uint8_t* lAt = lUser + 100;
                                              // 12288 bytes from offset 100 would need pieces of
                                              // 3996, 4096, 4096 and 100. With two registers only
                                              // the first two are mapped, and 4196 bytes stay in
                                              // lLeft.
                                              ULONG lLeft = 3 * 4096;
                                              for (;;) {
                                                // The length goes in as the bytes wanted and comes
                                                // back as the bytes mapped, so it is set afresh on
                                                // each pass.
                                                ULONG lLength = lLeft;
                                                PHYSICAL_ADDRESS lPhysical = lAdapter.MapTransfer(
                                                    aBase, lDescriptor, lAt, lLength, true);
                                                // Zero says that no register is left. It is the
                                                // loop's only way out.
                                                if (lLength == 0) break;
                                                lPieces.emplace_back(lPhysical, lLength);
                                                lAt += lLength;
                                                lLeft -= lLength;
                                              }
                                              // Gives back the channel but keeps the registers, so
                                              // the base stays outstanding until FreeMapRegisters.
                                              return DeallocateObjectKeepRegisters;
                                            }),
            STATUS_SUCCESS);
  ASSERT_EQ(lPieces.size(), 2u);  // two map registers
  EXPECT_EQ(lPieces[0].second, 4096u - 100);
  EXPECT_EQ(lPieces[1].second, 4096u);
  // The second piece starts at 100 + 3996 = 4096 in lUser, and its physical side must already hold
  // the data to be sent.
  const std::uint8_t* lSeen = lMemory.Translate(lPieces[1].first, 4096);
  ASSERT_NE(lSeen, nullptr);
  EXPECT_EQ(lSeen[0], lUser[4096]);
  EXPECT_FALSE(lAdapter.ChannelHeld());
  EXPECT_EQ(lAdapter.OutstandingMapRegisterBases(), 1u);

  // Flushing ends the translations, and freeing then drops the base. The count of bases falls only
  // with the second step.
  lAdapter.FlushAdapterBuffers(lBase, lDescriptor, lUser, 0, true);
  EXPECT_EQ(lMemory.Translate(lPieces[1].first, 1), nullptr);
  lAdapter.FreeMapRegisters(lBase, 2);
  EXPECT_EQ(lAdapter.OutstandingMapRegisterBases(), 0u);
  // The adapter was built with five map registers, so a request for six is refused outright.
  EXPECT_EQ(lAdapter.AllocateAdapterChannel(6, [](void*) { return DeallocateObject; }),
            STATUS_INVALID_PARAMETER);
}

TEST(DmaAdapter, DeferredGrantsRunInOrder) {
  KPhysicalMemory lMemory;
  KDmaAdapter lAdapter(lMemory, 5);
  // With grants deferred, the calls below only queue their callbacks. GrantPending runs both in
  // one call, the second after the first has given up the channel.
  lAdapter.SetDeferGrants(true);
  std::vector<int> lOrder;
  lAdapter.AllocateAdapterChannel(1, [&](void* aBase) {
    lOrder.push_back(1);
    lAdapter.FreeMapRegisters(aBase, 1);
    return DeallocateObject;
  });
  lAdapter.AllocateAdapterChannel(1, [&](void* aBase) {
    lOrder.push_back(2);
    lAdapter.FreeMapRegisters(aBase, 1);
    return DeallocateObject;
  });
  EXPECT_TRUE(lOrder.empty());
  lAdapter.GrantPending();
  EXPECT_EQ(lOrder, (std::vector<int>{1, 2}));
  EXPECT_FALSE(lAdapter.ChannelHeld());
}

TEST(LookasideList, ReusesFreedEntriesUpToItsDepth) {
  KLookasideList lList(16, 1);
  void* lA = lList.Allocate();
  void* lB = lList.Allocate();
  lList.Free(lA);
  lList.Free(lB);  // beyond the depth: freed
  // With a depth of 1 only lA was kept, so it comes back here: one hit in three allocations.
  EXPECT_EQ(lList.Allocate(), lA);
  EXPECT_EQ(lList.AllocateHits(), 1u);
  EXPECT_EQ(lList.TotalAllocates(), 3u);
  lList.Free(lA);
}
