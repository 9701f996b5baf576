#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "TbEngineExtension.h"
#include "TestEngine.h"
#include "Win32Clock.h"

namespace {

class PlainExtension : public TbEngineExtension {};

// What a slow engine's thread reports past the engine's own life.
struct SlowReport {
  std::atomic<bool> mReceiving{false};
  std::atomic<bool> mGone{false};  // the engine's destructor has finished its own part
  std::atomic<int> mLate{0};       // receive calls that ended after that
};

// A transport that takes real time to notice a stop request, longer than the virtual clock
// lets Disconnect's bounded wait last.
class SlowToWake : public TestEngine {
 public:
  explicit SlowToWake(SlowReport& aReport) : mReport(aReport) {}
  ~SlowToWake() override {
    DisconnectAndWait();
    mReport.mGone = true;
  }

 protected:
  ULONG ReceivePacket(UCHAR*, ULONG*, USHORT*, ULONG*, USHORT*) override {
    mReport.mReceiving = true;
    while (!IsStopping()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (mReport.mGone) ++mReport.mLate;
    return TB_RESULT_DRIVER_ERROR;
  }

 private:
  SlowReport& mReport;
};

TEST(EngineCoreTest, NewEngineReportsTheDeviceDefaults) {
  TestEngine lEngine;
  EXPECT_EQ(lEngine.GetModuleID(), 255);
  EXPECT_EQ(lEngine.GetSubID(), 0);
  EXPECT_EQ(lEngine.GetVersionMajor(), 2);
  EXPECT_EQ(lEngine.GetVersionMinor(), 1);
  EXPECT_EQ(lEngine.GetPacketSize(), 1440);
  EXPECT_EQ(lEngine.GetMulticastGroup(), 0);
  EXPECT_EQ(lEngine.GetMaximumBandwidth(), 120000000u);
  EXPECT_EQ(lEngine.GetBlockID(), 0u);
  EXPECT_FALSE(lEngine.IsConnected());
}

TEST(EngineCoreTest, NextBlockIdCountsFromTheStoredValue) {
  TestEngine lEngine;
  EXPECT_EQ(lEngine.GetNextBlockID(), 0u);
  EXPECT_EQ(lEngine.GetNextBlockID(), 1u);
  lEngine.SetBlockID(100);
  EXPECT_EQ(lEngine.GetNextBlockID(), 100u);
  EXPECT_EQ(lEngine.GetBlockID(), 101u);
}

TEST(EngineCoreTest, BandwidthAboveTheLimitIsRefusedAndTheOldValueStays) {
  TestEngine lEngine;
  EXPECT_EQ(lEngine.SetMaximumBandwidth(50000000), 0u);
  EXPECT_EQ(lEngine.SetMaximumBandwidth(120000001), TB_RESULT_INVALID_ARGUMENT);
  TbErrorInfo lInfo;
  lEngine.GetErrorInfo(&lInfo);
  EXPECT_STREQ(lInfo.mMessage, "The maximum bandwidth value must not exceed 120000000.");
  EXPECT_EQ(lEngine.GetMaximumBandwidth(), 50000000u);
  EXPECT_EQ(lEngine.SetMaximumBandwidth(120000000), 0u);
}

// Each space is filled with a known pattern through its 32-bit writes, then read back at the
// edges: 32-bit accesses round down to 4 and stop before the last word, 16-bit ones round down
// to 2 and stop before the last two bytes.
TEST(EngineCoreTest, SpacesRoundAddressesAndServeOnlyTheirBounds) {
  TestEngine lEngine;
  for (ULONG lAddress = 0; lAddress < TbEngine::REGISTER_SIZE; lAddress += 4) {
    lEngine.WriteRegister(lAddress, 0xA0000000u | lAddress);
  }
  for (ULONG lAddress = 0; lAddress < TbEngine::CONFIG_SIZE; lAddress += 4) {
    lEngine.WriteConfig(lAddress, 0xC0000000u | lAddress);
  }
  struct Case {
    bool mRegister;
    ULONG mAddress;
    ULONG mExpected32;
    USHORT mExpected16;
  };
  const Case lCases[] = {
      {true, 7, 0xA0000004u, 0xA000},      // 32-bit at 4; 16-bit at 6 (high half)
      {true, 5, 0xA0000004u, 0x0004},      // 16-bit at 4 (low half)
      {true, 32760, 0xA0007FF8u, 0x7FF8},
      {true, 32763, 0xA0007FF8u, 0xA000},  // the last served 32-bit address; 16-bit at 32762
      {true, 32764, 0, 0x0000},            // 16-bit at 32764: the low half of a never-written word
      {true, 32765, 0, 0x0000},
      {true, 32766, 0, 0},
      {false, 123, 0xC0000078u, 0xC000},
      {false, 124, 0, 0},
      {false, 125, 0, 0},
      {false, 126, 0, 0},
      {false, 5000, 0, 0},
  };
  for (const Case& lCase : lCases) {
    ULONG l32 = 0xDEAD;
    USHORT l16 = 0xBEEF;
    if (lCase.mRegister) {
      EXPECT_EQ(lEngine.ReadRegister(lCase.mAddress, &l32), 0u);
      EXPECT_EQ(lEngine.ReadRegister(lCase.mAddress, &l16), 0u);
    } else {
      EXPECT_EQ(lEngine.ReadConfig(lCase.mAddress, &l32), 0u);
      EXPECT_EQ(lEngine.ReadConfig(lCase.mAddress, &l16), 0u);
    }
    EXPECT_EQ(l32, lCase.mExpected32) << lCase.mRegister << " " << lCase.mAddress;
    EXPECT_EQ(l16, lCase.mExpected16) << lCase.mRegister << " " << lCase.mAddress;
  }

  // 16-bit writes reach bytes up to 32765 (register) and 125 (configuration), no further.
  EXPECT_EQ(lEngine.WriteRegister(32765, static_cast<USHORT>(0x1234)), 0u);
  EXPECT_EQ(lEngine.WriteRegister(32766, static_cast<USHORT>(0x5678)), 0u);
  USHORT lValue = 0;
  lEngine.ReadRegister(32764, &lValue);
  EXPECT_EQ(lValue, 0x1234);
  EXPECT_EQ(lEngine.WriteConfig(125, static_cast<USHORT>(0x4321)), 0u);
  EXPECT_EQ(lEngine.WriteConfig(126, static_cast<USHORT>(0x8765)), 0u);
  lEngine.ReadConfig(124, &lValue);
  EXPECT_EQ(lValue, 0x4321);
  // A 16-bit write changes only its half of the word.
  lEngine.WriteRegister(0x102, static_cast<USHORT>(0xBEEF));
  ULONG lWord = 0;
  lEngine.ReadRegister(0x100, &lWord);
  EXPECT_EQ(lWord, 0xBEEF0100u);
  // Writes beyond the 32-bit bound are ignored.
  lEngine.WriteRegister(32764, 0x11111111u);
  lEngine.WriteConfig(124, 0x11111111u);
  lEngine.ReadConfig(124, &lValue);
  EXPECT_EQ(lValue, 0x4321);
}

TEST(EngineCoreTest, MulticastGroupIsConfigurationWordSix) {
  TestEngine lEngine;
  lEngine.WriteConfig(6, static_cast<USHORT>(0x0201));
  EXPECT_EQ(lEngine.GetMulticastGroup(), 0x0201);
  // The group stands for 224.64.(g & 0xFF).(g >> 8).
  EXPECT_EQ(lEngine.GetMulticastGroup() & 0xFF, 1);
  EXPECT_EQ(lEngine.GetMulticastGroup() >> 8, 2);
}

TEST(EngineCoreTest, ExtensionSetAndDisconnectRefusals) {
  TestEngine lEngine;
  PlainExtension lExtension;
  EXPECT_EQ(lEngine.Disconnect(), TB_RESULT_STATE_ERROR);
  TbErrorInfo lInfo;
  lEngine.GetErrorInfo(&lInfo);
  EXPECT_STREQ(lInfo.mMessage, "The engine is not connected");
  EXPECT_EQ(lEngine.DisconnectExtension(&lExtension), TB_RESULT_NOT_FOUND);
  EXPECT_EQ(lEngine.ConnectExtension(&lExtension), 0u);
  EXPECT_EQ(lEngine.ConnectExtension(&lExtension), 0u);
  EXPECT_EQ(lEngine.DisconnectExtension(&lExtension), 0u);
  EXPECT_EQ(lEngine.DisconnectExtension(&lExtension), TB_RESULT_NOT_FOUND);

  // Through the extension: twice connected is 28, disconnected while not connected 23.
  EXPECT_EQ(lExtension.Connect(&lEngine), 0u);
  EXPECT_EQ(lExtension.Connect(&lEngine), TB_RESULT_STATE_ERROR);
  EXPECT_EQ(lExtension.Disconnect(), 0u);
  EXPECT_EQ(lExtension.Disconnect(), TB_RESULT_NOT_CONNECTED);
}

TEST(EngineCoreTest, ConnectRunsTheThreadUntilDisconnect) {
  TestEngine lEngine;
  ASSERT_EQ(lEngine.Connect(0u), 0u);
  EXPECT_TRUE(lEngine.IsConnected());
  EXPECT_TRUE(lEngine.IsRunning());
  EXPECT_EQ(lEngine.Connect(0u), TB_RESULT_STATE_ERROR);
  lEngine.Queue({9, 1, 1, 0, 0, 0, 0, 0, 0, 0});
  ASSERT_TRUE(lEngine.WaitForSent(1));
  EXPECT_EQ(lEngine.TakeSent()[0].mData.size(), 62u);
  EXPECT_EQ(lEngine.Disconnect(), 0u);
  EXPECT_FALSE(lEngine.IsConnected());
  EXPECT_FALSE(lEngine.IsRunning());
  // The identity and the spaces survive a connection; a new one starts the thread again.
  ASSERT_EQ(lEngine.Connect(0u), 0u);
  EXPECT_EQ(lEngine.Disconnect(), 0u);
}

TEST(EngineCoreTest, AReceiveFailureEndsTheThread) {
  TestEngine lEngine;
  ASSERT_EQ(lEngine.Connect(0u), 0u);
  lEngine.Queue({}, TB_ENGINE_CMD_PORT, TB_RESULT_UNEXPECTED_ERROR);
  EXPECT_EQ(lEngine.WaitUntilSignaled(30000), 0u);
  EXPECT_FALSE(lEngine.IsRunning());
  EXPECT_TRUE(lEngine.IsConnected());
  // Nothing is left to stop, yet the engine disconnects, so it can be connected again.
  EXPECT_EQ(lEngine.Disconnect(), 0u);
  EXPECT_FALSE(lEngine.IsConnected());
  ASSERT_EQ(lEngine.Connect(0u), 0u);
  EXPECT_EQ(lEngine.Disconnect(), 0u);
}

// The bounded wait of Disconnect may run out before the thread ends; an engine's destructor
// still returns only once the thread is gone, so nothing it uses is destroyed under it.
TEST(EngineCoreTest, DestructionOutlastsADisconnectThatTimedOut) {
  tbplatform::VirtualClockScope lClock(tbplatform::ClockMode::VirtualAuto);
  SlowReport lReport;
  {
    SlowToWake lEngine(lReport);
    ASSERT_EQ(lEngine.Connect(0u), 0u);
    ASSERT_TRUE(tbplatform::Clock::PollUntil([&] { return lReport.mReceiving.load(); }, 120 * tbplatform::kSecond));
    EXPECT_EQ(lEngine.Disconnect(), TB_RESULT_TIMEOUT);
    EXPECT_TRUE(lEngine.IsConnected());
  }
  EXPECT_TRUE(lReport.mGone);
  EXPECT_EQ(lReport.mLate.load(), 0);
}

}  // namespace
