// The probe of the caller's memory: mapped ranges with the access asked for pass, holes,
// read-only pages for writing, wrapping and empty ranges do not.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstring>

#include "KUserMemory.h"

namespace {

TEST(UserMemoryTest, OnlyMappedMemoryWithTheAccessAskedForPasses) {
  const long lPage = 4096;
  auto* lPages = static_cast<UCHAR*>(
      mmap(nullptr, 3 * lPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0));
  ASSERT_NE(lPages, MAP_FAILED);
  ASSERT_EQ(mprotect(lPages + lPage, lPage, PROT_READ), 0);
  ASSERT_EQ(munmap(lPages + 2 * lPage, lPage), 0);

  EXPECT_TRUE(tbkernel::ProbeUserMemory(lPages, lPage, true));
  EXPECT_TRUE(tbkernel::ProbeUserMemory(lPages + 100, 2 * lPage - 100, false));  // across both mappings
  EXPECT_FALSE(tbkernel::ProbeUserMemory(lPages + 100, 2 * lPage - 100, true));  // the second is read-only
  EXPECT_FALSE(tbkernel::ProbeUserMemory(lPages + lPage, lPage + 1, false));     // into the hole
  EXPECT_FALSE(tbkernel::ProbeUserMemory(lPages, 0, false));
  EXPECT_FALSE(tbkernel::ProbeUserMemory(reinterpret_cast<void*>(UINTPTR_MAX - 10), 100, false));

  const auto lAddress = static_cast<ULONG>(reinterpret_cast<std::uintptr_t>(lPages));
  ASSERT_EQ(reinterpret_cast<std::uintptr_t>(lPages), lAddress);  // below 4 GiB
  KMemory lMemory = tbkernel::ProbeAndLockUserAddress(lAddress, 64, true);
  ASSERT_TRUE(lMemory.IsValid());
  EXPECT_EQ(lMemory.Size(), 64u);
  EXPECT_FALSE(tbkernel::ProbeAndLockUserAddress(lAddress + 2 * lPage, 64, false).IsValid());
  munmap(lPages, 2 * lPage);
}

// A locked range is the driver's until the lock goes: what it writes the caller sees, locks of
// neighbouring ranges see each other's writes, and a caller that unmaps its memory while a
// request pends loses only that memory, never crashes the driver writing into it.
TEST(UserMemoryTest, ALockedRangeOutlivesTheCallersMapping) {
  const long lPage = 4096;
  auto* lPages = static_cast<UCHAR*>(
      mmap(nullptr, 3 * lPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0));
  ASSERT_NE(lPages, MAP_FAILED);
  for (long i = 0; i < 3 * lPage; ++i) lPages[i] = static_cast<UCHAR>(i);
  const auto lAddress = static_cast<ULONG>(reinterpret_cast<std::uintptr_t>(lPages));

  KMemory lImage = tbkernel::ProbeAndLockUserAddress(lAddress + 100, static_cast<ULONG>(2 * lPage), true);
  ASSERT_TRUE(lImage.IsValid());
  auto* lView = static_cast<UCHAR*>(lImage.VirtualAddress());
  // The contents are kept, before and beside the range too.
  EXPECT_EQ(lView[0], static_cast<UCHAR>(100));
  EXPECT_EQ(lPages[50], static_cast<UCHAR>(50));
  EXPECT_EQ(lPages[3 * lPage - 1], static_cast<UCHAR>(3 * lPage - 1));
  lView[0] = 0xA1;
  lView[2 * lPage - 1] = 0xA2;
  EXPECT_EQ(lPages[100], 0xA1);
  EXPECT_EQ(lPages[100 + 2 * lPage - 1], 0xA2);
  lPages[101] = 0xA3;  // and the other way
  EXPECT_EQ(lView[1], 0xA3);

  // A status block in the same first page, locked after the image.
  KMemory lStatus = tbkernel::ProbeAndLockUserAddress(lAddress, 128, true);
  ASSERT_TRUE(lStatus.IsValid());
  auto* lStatusView = static_cast<UCHAR*>(lStatus.VirtualAddress());
  lStatusView[110] = 0xB1;
  EXPECT_EQ(lView[10], 0xB1);
  EXPECT_EQ(lPages[110], 0xB1);

  // The caller goes away; the driver still writes and reads what it locked.
  ASSERT_EQ(munmap(lPages, 3 * lPage), 0);
  EXPECT_FALSE(tbkernel::ProbeUserMemory(lPages, 64, false));
  std::memset(lView, 0x5C, 2 * lPage);
  lStatusView[0] = 0x5D;
  EXPECT_EQ(lView[2 * lPage - 1], 0x5C);
  EXPECT_EQ(lStatusView[100], 0x5C);
}

}  // namespace
