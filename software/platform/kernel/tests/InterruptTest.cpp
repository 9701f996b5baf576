#include <gtest/gtest.h>

#include <cstring>

#include "KInterrupt.h"
#include "KMemoryRange.h"
#include "KPciConfiguration.h"

namespace {

class FakeFunction : public KPciFunction {
 public:
  void ReadConfig(ULONG aOffset, void* aBuffer, ULONG aLength) override {
    for (ULONG i = 0; i < aLength; ++i) {
      static_cast<UCHAR*>(aBuffer)[i] = aOffset + i < 256 ? mConfig[aOffset + i] : 0xFF;
    }
  }
  void WriteConfig(ULONG aOffset, const void* aBuffer, ULONG aLength) override {
    for (ULONG i = 0; i < aLength && aOffset + i < 256; ++i) {
      mConfig[aOffset + i] = static_cast<const UCHAR*>(aBuffer)[i];
    }
  }
  ULONG ReadRegister(ULONG aOffset) override { return aOffset == 0 ? mRegister : 0; }
  void WriteRegister(ULONG aOffset, ULONG aValue) override {
    if (aOffset == 0) mRegister = aValue;
    if (aOffset == 4 && mLine) mLine();  // a write that raises the line at once
  }
  void ConnectInterruptLine(std::function<void()> aAssert) override { mLine = std::move(aAssert); }

  UCHAR mConfig[256] = {};
  ULONG mRegister = 0;
  std::function<void()> mLine;
};

}  // namespace

TEST(KInterrupt, ServiceRoutineRunsOnAssertAndNotAfterDisconnect) {
  FakeFunction lFunction;
  KInterrupt lInterrupt;
  int lCalls = 0;
  ASSERT_EQ(lInterrupt.Connect(lFunction, [&] { return ++lCalls % 2 == 1; }), STATUS_SUCCESS);
  EXPECT_EQ(lInterrupt.Connect(lFunction, [] { return true; }), STATUS_INVALID_PARAMETER);
  auto lLine = lFunction.mLine;  // a copy the device might still hold
  lLine();
  lLine();
  EXPECT_EQ(lInterrupt.AssertCount(), 2u);
  EXPECT_EQ(lInterrupt.ClaimedCount(), 1u);
  lInterrupt.Disconnect();
  EXPECT_FALSE(lFunction.mLine);
  lLine();
  EXPECT_EQ(lCalls, 2);
}

TEST(KInterrupt, SynchronizeRunsDirectlyOrUnderTheLockAndAllowsANestedAssert) {
  FakeFunction lFunction;
  KInterrupt lInterrupt;
  EXPECT_TRUE(lInterrupt.Synchronize([] { return true; }));
  int lServiced = 0;
  lInterrupt.Connect(lFunction, [&] { return ++lServiced > 0; });
  KMemoryRange lWindow(&lFunction);
  EXPECT_TRUE(lInterrupt.Synchronize([&] {
    lWindow.WriteUlong(4, 1);  // the line fires on this thread, inside the routine
    return true;
  }));
  EXPECT_EQ(lServiced, 1);
}

TEST(KPciConfiguration, ReadsLittleEndianAndAllOnesWhenUnbound) {
  FakeFunction lFunction;
  lFunction.mConfig[2] = 0x9A;
  lFunction.mConfig[3] = 0x10;
  KPciConfiguration lConfig(&lFunction);
  EXPECT_EQ(lConfig.ReadUshort(2), 0x109A);
  lConfig.WriteUchar(13, 128);
  EXPECT_EQ(lFunction.mConfig[13], 128);
  KPciConfiguration lUnbound;
  EXPECT_EQ(lUnbound.ReadUshort(2), 0xFFFF);
  KMemoryRange lUnmapped;
  EXPECT_EQ(lUnmapped.ReadUlong(0), 0xFFFFFFFFu);
}
