// The high-memory manager over the high-memory driver's stand-in: absent, it says it is not
// running and supplies nothing; present, it hands out the driver's buffers of its range, the
// same memory the driver keeps, takes them back, and releases them at the end when asked to.
#include <gtest/gtest.h>

#include <cstring>

#include "KHighMemoryDriver.h"
#include "TbErrorInfo.h"
#include "TbMemoryManager.h"

namespace {

std::string ErrorText(const TbErrorInterface& aObject) {
  TbErrorInfo lInfo;
  aObject.GetErrorInfo(&lInfo);
  return lInfo.mMessage;
}

TEST(HighMemoryManagerTest, WithoutTheDriverItIsNotRunningAndSuppliesNothing) {
  TbHighMemoryManager lManager(0, 255, true);
  EXPECT_FALSE(lManager.IsRunning());
  EXPECT_EQ(lManager.GetAvailableBufferCount(), 0u);
  EXPECT_EQ(ErrorText(lManager), "The high memory driver is not running");
  void* lMemory = nullptr;
  EXPECT_EQ(lManager.AllocateBuffer(4096, &lMemory), TB_RESULT_NOT_SUPPORTED);
  EXPECT_EQ(lMemory, nullptr);
  EXPECT_EQ(ErrorText(lManager), "The high memory driver is not running");
}

TEST(HighMemoryManagerTest, WithTheDriverItHandsOutTheDriversBuffersOfItsRange) {
  KHighMemoryDriver lDriver;
  ASSERT_EQ(lDriver.Load(), STATUS_SUCCESS);
  {
    TbHighMemoryManager lManager(3, 4, true);
    ASSERT_TRUE(lManager.IsRunning());
    EXPECT_EQ(lManager.GetAvailableBufferCount(), 2u);
    void* lFirst = nullptr;
    void* lSecond = nullptr;
    void* lThird = nullptr;
    ASSERT_EQ(lManager.AllocateBuffer(8192, &lFirst), 0u);
    ASSERT_EQ(lManager.AllocateBuffer(8192, &lSecond), 0u);
    EXPECT_NE(lFirst, lSecond);
    EXPECT_EQ(lManager.GetAvailableBufferCount(), 0u);
    EXPECT_EQ(lManager.AllocateBuffer(8192, &lThird), TB_RESULT_OVERFLOW);
    EXPECT_EQ(lManager.AllocateBuffer(0, &lThird), TB_RESULT_INVALID_ARGUMENT);
    // The memory is the driver's buffer 3 (what the grabber driver fills).
    std::memset(lFirst, 0x5A, 8192);
    ASSERT_EQ(lDriver.GetBuffer(3).size(), 8192u);
    EXPECT_EQ(lDriver.GetBuffer(3)[8191], 0x5A);
    EXPECT_EQ(lManager.FreeBuffer(lFirst), 0u);
    EXPECT_EQ(lManager.FreeBuffer(lFirst), TB_RESULT_INVALID_ARGUMENT);
    EXPECT_EQ(lManager.GetAvailableBufferCount(), 1u);
    // The identifier comes back with the buffer the driver kept.
    ASSERT_EQ(lManager.AllocateBuffer(4096, &lThird), 0u);
    EXPECT_EQ(lThird, lFirst);
    EXPECT_EQ(static_cast<UCHAR*>(lThird)[0], 0x5A);
  }
  EXPECT_EQ(lDriver.GetBufferCount(), 0u);  // released at the end

  {
    TbHighMemoryManager lKeeping(7, 7, false);
    void* lMemory = nullptr;
    ASSERT_EQ(lKeeping.AllocateBuffer(4096, &lMemory), 0u);
  }
  EXPECT_EQ(lDriver.GetBufferCount(), 1u);  // kept for the next run
  lDriver.Unload();
  TbHighMemoryManager lAfter(0, 1, true);
  EXPECT_FALSE(lAfter.IsRunning());
}

}  // namespace
