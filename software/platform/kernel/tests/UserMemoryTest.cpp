// The probe of the caller's memory: mapped ranges with the access asked for pass, holes,
// read-only pages for writing, wrapping and empty ranges do not.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstdint>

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
  EXPECT_EQ(lMemory.VirtualAddress(), lPages);
  EXPECT_EQ(lMemory.Size(), 64u);
  EXPECT_FALSE(tbkernel::ProbeAndLockUserAddress(lAddress + 2 * lPage, 64, false).IsValid());
  munmap(lPages, 2 * lPage);
}

}  // namespace
