/*
 * Takes one 10000-byte range from VirtualAlloc, checks where it lies and what it holds, and
 * releases it through VirtualFree, with refused calls in between.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "Win32Error.h"
#include "Win32Memory.h"

// Driver records carry 32-bit addresses: every range must fit one, zeroed, and go back once.
TEST(MemoryTest, RangesFitThirtyTwoBitsAreZeroedAndAreReleasedOnce) {
  auto* lRange = static_cast<UCHAR*>(VirtualAlloc(nullptr, 10000, MEM_COMMIT | MEM_RESERVE,
                                                  PAGE_READWRITE));
  ASSERT_NE(lRange, nullptr);
  EXPECT_LE(reinterpret_cast<std::uintptr_t>(lRange) + 10000, 0xFFFFFFFFull);
  EXPECT_EQ(lRange[0], 0);
  EXPECT_EQ(lRange[9999], 0);
  lRange[9999] = 1;
  // MEM_RELEASE gives back a whole range and accepts only size 0; this refusal must leave the
  // range allocated for the next call.
  EXPECT_FALSE(VirtualFree(lRange, 10000, MEM_RELEASE));
  EXPECT_TRUE(VirtualFree(lRange, 0, MEM_RELEASE));
  EXPECT_FALSE(VirtualFree(lRange, 0, MEM_RELEASE));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(VirtualAlloc(nullptr, 0, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE), nullptr);
}
