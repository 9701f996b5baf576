/*
 * Runs the library's buffer services through their public calls: the receive status block, the
 * frame statistics, the two buffer suppliers and the device table. The status block tests write
 * raw bytes through GetInternal, as a receive path would, and read them back through the getters.
 * The statistics run on a virtual clock, so elapsed time is exact and no test waits. The supplier
 * tests follow the count of blocks that are out through allocation, refusal and release.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <unistd.h>

#include "TbDeviceList.h"
#include "TbMemoryManager.h"
#include "TbPerfMonitor.h"
#include "TbSharedMemory.h"
#include "Win32Clock.h"

namespace {

using tbplatform::Clock;
using tbplatform::ClockMode;
using tbplatform::kMillisecond;
using tbplatform::kSecond;
using tbplatform::VirtualClockScope;

// Copies the value in the machine's own byte order, which is what the getters' aligned 32-bit
// loads expect.
void Store(BYTE* aBlock, ULONG aOffset, ULONG aValue) { std::memcpy(aBlock + aOffset, &aValue, 4); }

TEST(SharedMemory, ReadsEveryFieldAtItsOffsetAndResetZeroes) {
  TbSharedMemory lMemory;
  ASSERT_TRUE(lMemory.IsValid());
  BYTE* lBlock = lMemory.GetInternal();
  // Fills the eleven 32-bit fields at offsets 0 to 40 with 0x100 plus their offset, so a getter
  // that reads the wrong place gives a wrong number: the lost packets at offset 28 must read
  // 0x11C.
  for (ULONG lOffset = 0; lOffset < 44; lOffset += 4) Store(lBlock, lOffset, 0x100 + lOffset);
  // The sub-channel is read as a single byte, so one byte is stored and the rest of its word stays
  // out of the check.
  lBlock[44] = 7;
  EXPECT_EQ(lMemory.GetSize(), 0x100u);
  EXPECT_EQ(lMemory.GetImageID(), 0x104u);
  EXPECT_EQ(lMemory.GetResult(), 0x108u);
  EXPECT_EQ(lMemory.GetImageStatus(), 0x10Cu);
  EXPECT_EQ(lMemory.GetTimestamp(), 0x110u);
  EXPECT_EQ(lMemory.GetExpectedResendCount(), 0x114u);
  EXPECT_EQ(lMemory.GetIgnoredPacketCount(), 0x118u);
  EXPECT_EQ(lMemory.GetLostPacketCount(), 0x11Cu);
  EXPECT_EQ(lMemory.GetResendRequestCount(), 0x120u);
  EXPECT_EQ(lMemory.GetStartPacketCount(), 0x124u);
  EXPECT_EQ(lMemory.GetUnexpectedResendCount(), 0x128u);
  EXPECT_EQ(lMemory.GetSubChannelID(), 7);
  lMemory.Reset();
  for (ULONG i = 0; i < TbSharedMemory::DEFAULT_SIZE; ++i) ASSERT_EQ(lBlock[i], 0) << i;
}

TEST(SharedMemory, NamedBlocksAreSharedAndNamesCannotBePaths) {
  const std::string lName = "tbcomlib-test-" + std::to_string(::getpid());
  TbSharedMemory lFirst(lName.c_str());
  ASSERT_TRUE(lFirst.IsValid());
  // lFirst must still be alive here: it created the object and removes the name when it is
  // destroyed.
  TbSharedMemory lSecond(lName.c_str());
  ASSERT_TRUE(lSecond.IsValid());
  Store(lFirst.GetInternal(), TbSharedMemory::OFFSET_IMAGE_ID, 42);
  EXPECT_EQ(lSecond.GetImageID(), 42u);

  // An empty name, the two dot names, slashes, a space and a tab each break the name rule. The
  // object still constructs, but stays invalid, keeps the error and reads as 0.
  for (const char* lBad : {"", ".", "..", "../etc", "a/b", "x y", "tab\t"}) {
    TbSharedMemory lMemory(lBad);
    EXPECT_FALSE(lMemory.IsValid()) << lBad;
    EXPECT_EQ(lMemory.GetErrorInfo(nullptr), TB_RESULT_INVALID_ARGUMENT) << lBad;
    EXPECT_EQ(lMemory.GetImageID(), 0u);
  }
  // Both sides of the length limit: 201 characters are refused, 200 are accepted.
  EXPECT_FALSE(TbSharedMemory::IsValidName(std::string(201, 'a').c_str()));
  EXPECT_TRUE(TbSharedMemory::IsValidName(std::string(200, 'a').c_str()));
}

TEST(PerfMonitor, CountsRatesAndRunningTimeOnTheClockSeam) {
  VirtualClockScope lClock(ClockMode::Virtual);
  TbPerfMonitor lMonitor;
  EXPECT_FALSE(lMonitor.IsRunning());
  EXPECT_EQ(lMonitor.GetRunningTime(), 0.0);
  lMonitor.StartContinuous();
  EXPECT_TRUE(lMonitor.IsRunning());
  // Ten images, 0.1 s apart, with number 3 bad: 9 good and 1 bad. Both kinds count for the rates,
  // so 10 images in 1.0 s give an average of 10 per second.
  for (int i = 0; i < 10; ++i) {
    Clock::Advance(100 * kMillisecond);
    lMonitor.AddImage(i != 3);
  }
  EXPECT_EQ(lMonitor.GetImageCount(), 9u);
  EXPECT_EQ(lMonitor.GetBadImageCount(), 1u);
  EXPECT_NEAR(lMonitor.GetFrameRate(), 10.0, 1e-9);
  EXPECT_NEAR(lMonitor.GetRunningTime(), 1.0, 1e-9);
  EXPECT_NEAR(lMonitor.GetAverageFrameRate(), 10.0, 1e-9);

  // Two seconds without an image pass the one-second limit, so the current rate falls to 0 while
  // the running time goes on to 3 s. The 5 s after StopContinuous add nothing.
  Clock::Advance(2 * kSecond);  // the stream stalls
  EXPECT_EQ(lMonitor.GetFrameRate(), 0.0);
  lMonitor.StopContinuous();
  Clock::Advance(5 * kSecond);
  EXPECT_NEAR(lMonitor.GetRunningTime(), 3.0, 1e-9);
  EXPECT_FALSE(lMonitor.IsRunning());

  lMonitor.ResetBadImageCount();
  EXPECT_EQ(lMonitor.GetBadImageCount(), 0u);
  EXPECT_EQ(lMonitor.GetImageCount(), 9u);
  lMonitor.Reset();
  EXPECT_EQ(lMonitor.GetImageCount(), 0u);
  EXPECT_EQ(lMonitor.GetAverageFrameRate(), 0.0);
}

TEST(MemoryManagers, SimpleManagerSuppliesUpToItsMaximum) {
  TbSimpleMemoryManager lManager(2);
  void* lA = nullptr;
  void* lB = nullptr;
  void* lC = nullptr;
  EXPECT_EQ(lManager.GetAvailableBufferCount(), 2u);
  ASSERT_EQ(lManager.AllocateBuffer(5000, &lA), 0u);
  ASSERT_EQ(lManager.AllocateBuffer(100, &lB), 0u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(lA) % 4096, 0u);
  EXPECT_EQ(lManager.GetAvailableBufferCount(), 0u);
  EXPECT_EQ(lManager.AllocateBuffer(100, &lC), TB_RESULT_OVERFLOW);
  EXPECT_EQ(lC, nullptr);
  // Both blocks are still out, yet a size of 0 gives the argument error and not the overflow: the
  // size is checked before the count.
  EXPECT_EQ(lManager.AllocateBuffer(0, &lC), TB_RESULT_INVALID_ARGUMENT);
  int lForeign = 0;
  EXPECT_EQ(lManager.FreeBuffer(&lForeign), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(lManager.FreeBuffer(lA), 0u);
  // The first release took the block out of the manager's records, so its address is now as
  // foreign as lForeign's. The refused calls leave the count alone, hence one buffer available.
  EXPECT_EQ(lManager.FreeBuffer(lA), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(lManager.GetAvailableBufferCount(), 1u);
}

TEST(MemoryManagers, HighMemoryManagerIsNotRunningWithoutItsDriver) {
  // Holds on a machine where the high-memory driver's control device does not open.
  TbHighMemoryManager lManager(0, 1, true);
  EXPECT_FALSE(lManager.IsRunning());
  EXPECT_EQ(lManager.GetAvailableBufferCount(), 0u);
  void* lBlock = nullptr;
  EXPECT_EQ(lManager.AllocateBuffer(4096, &lBlock), TB_RESULT_NOT_SUPPORTED);
}

TEST(DeviceList, KnownNumbersGiveTheirTexts) {
  TbString lDevice, lModule, lSub("unchanged");
  // The preset text and number show that an unknown module leaves the outputs untouched.
  ULONG lRam = 99;
  EXPECT_EQ(TbDeviceList::GetInformation(255, 7, 7, lDevice, lModule, lSub, lRam),
            TB_RESULT_NOT_FOUND);
  EXPECT_EQ(lSub, "unchanged");
  EXPECT_EQ(lRam, 99u);
  ASSERT_EQ(TbDeviceList::GetInformation(255, 1, 0, lDevice, lModule, lSub, lRam), 0u);
  EXPECT_EQ(lDevice, "Vidlet");
  EXPECT_EQ(lModule, "Camera Link");
  EXPECT_EQ(lRam, 32u);
}

}  // namespace
