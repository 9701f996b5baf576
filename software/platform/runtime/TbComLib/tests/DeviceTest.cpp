// TbDevice against the device stand-in over loopback: commands, serial ports, I2C, blocks,
// interrupts, and what happens when the device is silent or gone.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackAddress.h"
#include "TbDevice.h"
#include "VidletImageGenerator.h"
#include "TbBuffer.h"
#include "TbEngineProtocol.h"
#include "TbCommandHeader.h"
#include "TbDeviceProtocol.h"
#include "VidletUnit.h"
#include "VidletUnitOptions.h"
#include "Win32Clock.h"

namespace {

using tbhardware::FormatIPv4;
using tbhardware::VidletI2CChip;
using tbhardware::VidletScriptedPeer;
using tbhardware::VidletSettings;
using tbhardware::VidletUnit;
using tbplatform::Clock;
using tbplatform::ClockMode;
using tbplatform::kMillisecond;
using tbplatform::kSecond;
using Bytes = std::vector<UCHAR>;

Bytes Text(const char* aText) { return Bytes(aText, aText + std::strlen(aText)); }

std::string ErrorText(const TbErrorInterface& aObject) {
  TbErrorInfo lInfo;
  aObject.GetErrorInfo(&lInfo);
  return lInfo.mMessage;
}

void FillConfig(TbConfig& aConfig, ULONG aAddress, ULONG aAnswerTimeout, ULONG aRetries) {
  aConfig.AddDevice();
  aConfig.SetAddress(Bracketed(aAddress).c_str());
  aConfig.SetAccessMode(TbConfig::MODE_UDP);
  aConfig.SetAnswerTimeout(aAnswerTimeout);
  aConfig.SetCommandRetryCount(aRetries);
}

// Waits (really) for a condition that another thread makes true; bounded so that a fault
// fails the test instead of hanging it.
template <typename Condition>
bool Eventually(Condition aCondition) {
  return Clock::PollUntil(aCondition, 120 * kSecond);
}

class DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mSettings.mAddress = TestAddress(30);
    mSettings.mListenSetIP = false;
    mSettings.mModuleID = 1;
    mSettings.mSubID = 0;
    mUnit = std::make_unique<VidletUnit>(mSettings);
    mUnit->GetSerialBridge().SetPeer(1, &mPeer);
    mUnit->GetI2CBus().Attach(0x25, &mChip);
    ASSERT_EQ(mUnit->Connect(0u), 0u);
    FillConfig(mConfig, mSettings.mAddress, 1000, 3);
    // The device's answers arrive on a thread blocked in poll, which the virtual clock cannot
    // see: on a loaded machine 10 ms of quiet would jump the connect's single describe attempt
    // past its time-out, and the device would be taken for a plain engine.
    Clock::SetAutoGrace(500 * kMillisecond);
    const ULONG lConnected = mDevice.Connect(mConfig, 0);
    Clock::SetAutoGrace(10 * kMillisecond);
    ASSERT_EQ(lConnected, 0u) << ErrorText(mDevice);
  }

  // Reads port 1 as the camera protocols do: poll while nothing has arrived.
  Bytes ReadUntil(size_t aCount) {
    Bytes lAll;
    for (int lPolls = 0; lPolls < 100 && lAll.size() < aCount; ++lPolls) {
      UCHAR lBuffer[64];
      UINT lSize = sizeof(lBuffer);
      const ULONG lResult = mDevice.ReceiveAnswer(1, lBuffer, &lSize, 0, 0);
      if (lResult == TB_RESULT_TIMEOUT) {
        EXPECT_EQ(lSize, 0u);
        continue;
      }
      EXPECT_EQ(lResult, 0u);
      lAll.insert(lAll.end(), lBuffer, lBuffer + lSize);
    }
    return lAll;
  }

  tbplatform::VirtualClockScope mClock{ClockMode::VirtualAuto};
  VidletSettings mSettings;
  VidletScriptedPeer mPeer;
  VidletI2CChip mChip;
  std::unique_ptr<VidletUnit> mUnit;
  TbConfig mConfig;
  TbDevice mDevice;
};

TEST_F(DeviceTest, ConnectIdentifiesAndDescribesTheDevice) {
  EXPECT_TRUE(mDevice.IsConnected());
  UCHAR lId[4] = {9, 9, 9, 9};
  UCHAR lMac[6] = {};
  ASSERT_EQ(mDevice.GetDeviceInfo(&lId[0], &lId[1], &lId[2], &lId[3], &lMac[0], &lMac[1],
                                  &lMac[2], &lMac[3], &lMac[4], &lMac[5]),
            0u);
  EXPECT_EQ(lId[0], 255);
  EXPECT_EQ(lId[1], 1);
  EXPECT_EQ(lId[2], 0);
  EXPECT_EQ(std::memcmp(lMac, mUnit->GetMAC(), 6), 0);
  EXPECT_EQ(mDevice.GetChannelCount(), 2);
  EXPECT_EQ(mDevice.GetExtensionCountByType(TbDeviceExtension::TYPE_PULSE_GENERATOR), 4u);
  EXPECT_TRUE(mDevice.HasExtension(0x1005));
  EXPECT_FALSE(mDevice.HasExtension(0x0010));
  EXPECT_TRUE(mDevice.SupportsStaticConfiguration());
  EXPECT_FALSE(mDevice.IsSystemSerialPortEnabled());
  EXPECT_EQ(mDevice.Connect(mConfig, 0), TB_RESULT_STATE_ERROR);
  // The missing block is an empty stand-in, not a crash.
  EXPECT_EQ(mDevice.GetExtension(0x0010).LoadFromDevice(), TB_RESULT_NOT_FOUND);
}

// A polling client learns of each connect and disconnect once; refusals change nothing.
TEST_F(DeviceTest, TheChangedStatusTellsEachConnectAndDisconnectOnce) {
  EXPECT_TRUE(mDevice.GetChangedStatus()) << "the fixture connected";
  EXPECT_FALSE(mDevice.GetChangedStatus());
  EXPECT_EQ(mDevice.Connect(mConfig, 0), TB_RESULT_STATE_ERROR);
  EXPECT_FALSE(mDevice.GetChangedStatus());
  ASSERT_EQ(mDevice.Disconnect(), 0u);
  EXPECT_TRUE(mDevice.GetChangedStatus());
  EXPECT_FALSE(mDevice.GetChangedStatus());
  EXPECT_EQ(mDevice.Disconnect(), TB_RESULT_NOT_CONNECTED);
  EXPECT_FALSE(mDevice.GetChangedStatus());
}

TEST_F(DeviceTest, RegistersAndDeviceParametersReachTheDevice) {
  ASSERT_EQ(mDevice.WriteRegister(0x100, 7), 0u);
  ASSERT_EQ(mDevice.WriteRegister(0x104, 0xDEADBEEF), 0u);
  ULONG lValues[2] = {};
  ASSERT_EQ(mDevice.ReadRegisters(0x100, lValues, 2), 0u);
  EXPECT_EQ(lValues[0], 7u);
  EXPECT_EQ(lValues[1], 0xDEADBEEFu);
  // The packet size of the entry went to the device at connect.
  ULONG lPacketSize = 0;
  mUnit->ReadRegister(TbDevice::REGISTER_PACKET_SIZE, &lPacketSize);
  EXPECT_EQ(lPacketSize, TbConfig::DEFAULT_PACKET_SIZE_UDP);

  ASSERT_EQ(mDevice.SetParameter(ULONG{TbDevice::ID_DATA_GENERATOR}, true, false), 0u);
  ULONG lGenerator = 0;
  mUnit->ReadRegister(TbDevice::REGISTER_IMAGE_GENERATOR, &lGenerator);
  EXPECT_EQ(lGenerator & 1u, 1u);
  bool lEnabled = false;
  EXPECT_EQ(mDevice.IsDataGeneratorEnabled(&lEnabled), 0u);
  EXPECT_TRUE(lEnabled);
  EXPECT_EQ(mDevice.IsDataGeneratorEnabled(nullptr), TB_RESULT_INVALID_ARGUMENT);
}

TEST_F(DeviceTest, SerialPortCarriesBytesExactlyAndAnswersInChunks) {
  ASSERT_EQ(mDevice.ConfigPort(1, "8E2-57600"), 0u);
  EXPECT_EQ(mPeer.GetLine().mBaudRate, 57600u);
  EXPECT_EQ(mPeer.GetLine().mParity, 'E');
  EXPECT_EQ(mPeer.GetLine().mStopBits, 2);
  for (const char* lBad : {"", "8N1", "9N1-9600", "8X1-9600", "8N1-", "8N1-96x0"}) {
    EXPECT_EQ(mDevice.ConfigPort(1, lBad), TB_RESULT_INVALID_ARGUMENT) << lBad;
  }
  EXPECT_EQ(mDevice.ConfigPort(2, "8N1-9600"), TB_RESULT_NOT_SUPPORTED);  // nothing on port 2
  ASSERT_EQ(mDevice.ResetAnswerQueue(1), 0u);

  // Nothing has arrived yet: 30 with a count of 0.
  UCHAR lBuffer[64];
  UINT lSize = sizeof(lBuffer);
  EXPECT_EQ(mDevice.ReceiveAnswer(1, lBuffer, &lSize, 0, 0), TB_RESULT_TIMEOUT);
  EXPECT_EQ(lSize, 0u);

  mPeer.Expect(Text("?V\r"), {{Text("V1."), 0}, {Text("2\r"), 3}, {Text("late"), 300}});
  // One byte per call, as some protocols send.
  for (UCHAR lByte : Text("?V\r")) ASSERT_EQ(mDevice.SendCommand(1, &lByte, 1, 0), 0u);
  lSize = sizeof(lBuffer);
  ASSERT_EQ(mDevice.ReceiveAnswer(1, lBuffer, &lSize, 0, 0), 0u);
  // Chunks that come within one poll of each other usually arrive in one call; a loaded machine
  // may split them, so what must hold is the bytes: all of them, in order, none twice.
  Bytes lAll(lBuffer, lBuffer + lSize);
  ASSERT_GE(lAll.size(), 3u);
  const Bytes lRest = ReadUntil(9 - lAll.size());
  lAll.insert(lAll.end(), lRest.begin(), lRest.end());
  EXPECT_EQ(lAll, Text("V1.2\rlate"));

  // Long commands go out in pieces and arrive whole and in order.
  Bytes lLong(3000);
  for (size_t i = 0; i < lLong.size(); ++i) lLong[i] = static_cast<UCHAR>(i * 7);
  ASSERT_EQ(mDevice.SendCommand(1, lLong.data(), static_cast<UINT>(lLong.size()), 0), 0u);
  Bytes lExpected = Text("?V\r");
  lExpected.insert(lExpected.end(), lLong.begin(), lLong.end());
  EXPECT_EQ(mPeer.GetReceived(), lExpected);

  // A capacity of 1 hands out one byte per call; the queue size counts what waits.
  mPeer.Expect(Text("!"), {{Text("xyz"), 0}});
  UCHAR lBang = '!';
  ASSERT_EQ(mDevice.SendCommand(1, &lBang, 1, 0), 0u);
  // The long command takes 0.63 s to cross the wire at 57600 baud; the ! and its answer follow.
  Clock::SleepFor(tbplatform::kSecond);
  EXPECT_EQ(mDevice.GetAnswerQueueSize(1), 3u);
  Bytes lOne;
  for (int i = 0; i < 3; ++i) {
    UINT lOneSize = 1;
    ASSERT_EQ(mDevice.ReceiveAnswer(1, lBuffer, &lOneSize, 0, 0), 0u);
    ASSERT_EQ(lOneSize, 1u);
    lOne.push_back(lBuffer[0]);
  }
  EXPECT_EQ(lOne, Text("xyz"));

  // The reset drops what has arrived, and keeps an answer still on its way.
  ASSERT_EQ(mDevice.SendCommand(1, &lBang, 1, 0), 0u);
  Clock::SleepFor(kMillisecond);
  ASSERT_EQ(mDevice.ResetAnswerQueue(1), 0u);
  lSize = sizeof(lBuffer);
  EXPECT_EQ(mDevice.ReceiveAnswer(1, lBuffer, &lSize, 0, 0), TB_RESULT_TIMEOUT);
  mPeer.Expect(Text("?"), {{Text("late"), 50}});
  const UCHAR lAsk = '?';
  ASSERT_EQ(mDevice.SendCommand(1, &lAsk, 1, 0), 0u);
  ASSERT_EQ(mDevice.ResetAnswerQueue(1), 0u);
  EXPECT_EQ(ReadUntil(4), Text("late"));
}

TEST_F(DeviceTest, PromptedReadWaitsForThePromptByte) {
  mPeer.Expect(Text("get\r"), {{Text("12"), 0}, {Text("34"), 30}, {Text("\r>"), 30}});
  ASSERT_EQ(mDevice.SendCommand(1, "get\r", 4, 0), 0u);
  UCHAR lBuffer[64];
  UINT lSize = sizeof(lBuffer);
  ASSERT_EQ(mDevice.ReceiveAnswer(1, lBuffer, &lSize, 1000, '>'), 0u);
  EXPECT_EQ(Bytes(lBuffer, lBuffer + lSize), Text("1234\r>"));
}

TEST_F(DeviceTest, I2CRegistersWriteAndReadBack) {
  const UCHAR lWrite[2] = {0x10, 0xAB};
  ASSERT_EQ(mDevice.SendCommand(3, lWrite, 2, 0x25), 0u);
  UCHAR lStored = 0;
  ASSERT_TRUE(mUnit->GetI2CBus().GetRegister(0x25, 0x10, lStored));
  EXPECT_EQ(lStored, 0xAB);
  ASSERT_TRUE(mUnit->GetI2CBus().SetRegister(0x25, 0x11, 0x5C));
  const UCHAR lPrepare = 0x11;
  ASSERT_EQ(mDevice.SendCommand(3, &lPrepare, 1, 0x25), 0u);
  UCHAR lValue = 0;
  UINT lSize = 1;
  ASSERT_EQ(mDevice.ReceiveAnswer(3, &lValue, &lSize, 0x25, 0), 0u);
  EXPECT_EQ(lSize, 1u);
  EXPECT_EQ(lValue, 0x5C);
  // Reading again gives the prepared register again.
  ASSERT_EQ(mDevice.ReceiveAnswer(3, &lValue, &lSize, 0x25, 0), 0u);
  EXPECT_EQ(lValue, 0x5C);
  EXPECT_EQ(mDevice.SendCommand(3, lWrite, 2, 0x30), TB_RESULT_DEVICE_ERROR);
  EXPECT_EQ(mDevice.SendCommand(3, lWrite, 2, 0x80), TB_RESULT_INVALID_ARGUMENT);
}

TEST_F(DeviceTest, BlocksMoveThroughTheirParameters) {
  ASSERT_EQ(mDevice.SetPulseGenerator(1, 20, 10, 2, true, 1), 0u) << ErrorText(mDevice);
  auto& lGpio = mUnit->GetGpio();
  EXPECT_EQ(lGpio.GetValue(1, 0), 10);
  EXPECT_EQ(lGpio.GetValue(1, 1), 20);
  EXPECT_EQ(lGpio.GetValue(1, 2), 2);
  EXPECT_EQ(lGpio.GetValue(1, 3), 1);
  EXPECT_EQ(lGpio.GetValue(1, 4), 1);
  USHORT lDelay = 0, lWidth = 0;
  UCHAR lGranularity = 0, lTrigger = 0;
  bool lPeriodic = false;
  ASSERT_EQ(mDevice.GetPulseGenerator(1, &lDelay, &lWidth, &lGranularity, &lPeriodic, &lTrigger),
            0u);
  EXPECT_EQ(lDelay, 20);
  EXPECT_EQ(lWidth, 10);
  EXPECT_EQ(lGranularity, 2);
  EXPECT_TRUE(lPeriodic);
  EXPECT_EQ(lTrigger, 1);

  ASSERT_EQ(mDevice.SetGPIOLookUpTable("Q4=I7\r\nQ5=1\r\n"), 0u);
  TbDeviceExtension& lTable = mDevice.GetExtension(0x1000);
  lTable.SetParameter(ULONG{8}, "changed here", false);
  ASSERT_EQ(lTable.LoadFromDevice(), 0u);
  TbString lProgram;
  lTable.GetParameter(ULONG{8}, lProgram);
  EXPECT_EQ(lProgram, "Q4=I7\r\nQ5=1\r\n");

  ASSERT_EQ(mDevice.WriteGPIO(0x5, 0x0, false), 0u);
  EXPECT_EQ(lGpio.GetOutputs(), 0x5);
  ASSERT_EQ(mDevice.WriteGPIO(0x2, 0x1, false), 0u);
  EXPECT_EQ(lGpio.GetOutputs(), 0x6);
  lGpio.SetInputs(0x3);
  USHORT lControl = 0, lInputs = 0;
  ASSERT_EQ(mDevice.ReadGPIO(&lControl, &lInputs), 0u);
  EXPECT_EQ(lControl, 0x6);
  EXPECT_EQ(lInputs, 0x3);
}

// A camera's inputs in block 0 are there only once the device reports them, are read afresh,
// and a pulse generator's save leaves them to the device.
TEST_F(DeviceTest, CameraInputsOfBlockZeroOnlyWhenReported) {
  TbDeviceExtension& lBlock = mDevice.GetExtension(0);
  ASSERT_EQ(lBlock.LoadFromDevice(), 0u);
  EXPECT_FALSE(lBlock.HasParameter(ULONG{7}));
  mUnit->GetGpio().SetCameraInput(7, 1);
  mUnit->GetGpio().SetCameraInput(11, 0);
  ASSERT_EQ(lBlock.LoadFromDevice(), 0u);
  EXPECT_TRUE(lBlock.HasParameter(ULONG{7}));
  EXPECT_TRUE(lBlock.HasParameter(ULONG{11}));
  EXPECT_FALSE(lBlock.HasParameter(ULONG{12}));
  mUnit->GetGpio().SetCameraInput(11, 1);
  LONGLONG lValue = 0;
  ASSERT_EQ(lBlock.GetParameter(ULONG{11}, lValue), 0u);
  EXPECT_EQ(lValue, 1);
  ASSERT_EQ(mDevice.SetPulseGenerator(0, 20, 10, 2, true, 1), 0u) << ErrorText(mDevice);
  EXPECT_EQ(mUnit->GetGpio().GetValue(0, 0), 10);
  EXPECT_EQ(mUnit->GetGpio().GetValue(0, 7), 1);
}

ULONG RefuseWidth(ULONG, ULONG, ULONG aIdentifier, const char*, void*, INT, const char*, LONGLONG,
                  double) {
  return aIdentifier == 0 ? TB_RESULT_INVALID_ARGUMENT : 0;
}

TEST_F(DeviceTest, PulseGeneratorStopsAtTheFirstFailingWrite) {
  ASSERT_EQ(mDevice.SetPulseGenerator(2, 1, 1, 1, false, 0), 0u);
  TbDeviceExtension& lBlock = mDevice.GetExtension(2);
  lBlock.RegisterCallback(TB_CALLBACK_SET, RefuseWidth, nullptr);
  EXPECT_NE(mDevice.SetPulseGenerator(2, 50, 60, 3, true, 1), 0u);
  // Nothing after the width was written, and nothing was saved.
  LONGLONG lDelay = 0;
  lBlock.GetParameter(ULONG{1}, lDelay);
  EXPECT_EQ(lDelay, 1);
  EXPECT_EQ(mUnit->GetGpio().GetValue(2, 1), 1);
  TbErrorInfo lDeviceError, lBlockError;
  mDevice.GetErrorInfo(&lDeviceError);
  lBlock.GetErrorInfo(&lBlockError);
  EXPECT_STREQ(lDeviceError.mMessage, lBlockError.mMessage);
}

struct InterruptLog {
  std::mutex mLock;
  std::vector<ULONG> mStatus;
  std::atomic<ULONG> mCalls{0};
};

ULONG OnGpio(void* aContext, ULONG aId, ULONG, TbInterruptStatus aStatus) {
  auto* lLog = static_cast<InterruptLog*>(aContext);
  EXPECT_EQ(aId, TbDevice::CB_ON_INTERRUPT_GPIO);
  std::lock_guard<std::mutex> lGuard(lLog->mLock);
  lLog->mStatus.push_back(aStatus);
  ++lLog->mCalls;
  return 0;
}

TEST_F(DeviceTest, GpioInterruptReachesTheCallbackOnce) {
  InterruptLog lLog;
  ASSERT_EQ(mDevice.RegisterCallback2(TbDevice::CB_ON_INTERRUPT_GPIO, OnGpio, &lLog), 0u);
  ASSERT_EQ(mDevice.SetGPIOInterrupts(0x0005), 0u);
  USHORT lMask = 0;
  ASSERT_EQ(mDevice.GetGPIOInterrupts(&lMask), 0u);
  EXPECT_EQ(lMask, 0x0005);

  auto& lGpio = mUnit->GetGpio();
  lGpio.SetInputs(0x0002);  // input 1: not enabled
  lGpio.SetInputs(0x0006);  // input 2 rises
  ASSERT_TRUE(Eventually([&] { return lLog.mCalls.load() >= 1; }));
  ASSERT_TRUE(Eventually([&] { return lGpio.GetUnacknowledgedCount() == 0; }));
  lGpio.SetInputs(0x0007);  // input 0 rises
  ASSERT_TRUE(Eventually([&] { return lLog.mCalls.load() >= 2; }));
  ASSERT_TRUE(Eventually([&] { return lGpio.GetUnacknowledgedCount() == 0; }));
  std::lock_guard<std::mutex> lGuard(lLog.mLock);
  EXPECT_EQ(lLog.mStatus, (std::vector<ULONG>{0x02060000u, 0x00070000u}));
}

TEST_F(DeviceTest, FlashSaveStoresTheStaticConfiguration) {
  ASSERT_EQ(mDevice.SaveConfiguration(0x0A00000Au, "Line 4", 1, 2), 0u);
  const tbprotocol::FlashSave lFlash = mUnit->GetFlash();
  EXPECT_EQ(lFlash.mAddress, 0x0A00000Au);
  EXPECT_STREQ(std::string(lFlash.mName, 32).c_str(), "Line 4");
  EXPECT_EQ(lFlash.mConfiguration, 1u);
  EXPECT_EQ(lFlash.mState, 2u);
  EXPECT_EQ(mDevice.SaveConfiguration(0, std::string(33, 'n').c_str(), 0, 0),
            TB_RESULT_ARGUMENT_TOO_LONG);
}

TEST_F(DeviceTest, DeviceThatDisappearsGivesATimeOut) {
  mUnit.reset();
  const tbplatform::Nanoseconds lStart = Clock::Now();
  EXPECT_EQ(mDevice.WriteRegister(0x100, 1), TB_RESULT_TIMEOUT);
  EXPECT_GE(Clock::Now() - lStart, 4 * 1000 * kMillisecond);  // four attempts of 1 s
  EXPECT_EQ(ErrorText(mDevice), "The device did not answer");
  UCHAR lBuffer[8];
  UINT lSize = sizeof(lBuffer);
  EXPECT_EQ(mDevice.ReceiveAnswer(1, lBuffer, &lSize, 0, 0), TB_RESULT_TIMEOUT);
  EXPECT_EQ(lSize, 0u);
  EXPECT_EQ(mDevice.Disconnect(), 0u);
}

// A device whose answers to serial writes are lost while it takes the bytes.
class WriteAnswerLosingUnit : public VidletUnit {
 public:
  using VidletUnit::VidletUnit;
  std::atomic<bool> mLoseWriteAnswers{false};

 protected:
  ULONG SendPacket(const UCHAR* aData, ULONG aSize, ULONG aDstAddr, USHORT aDstPort, USHORT aSrcPort) override {
    Hdr_Command lHeader;
    if (mLoseWriteAnswers && TbReadCommandHeader(aData, aSize, lHeader) && lHeader.mType == TB_CMD_ACTION &&
        lHeader.GetAction() == TB_ACTION_SERIAL_WRITE) {
      return TB_RESULT_OK;
    }
    return VidletUnit::SendPacket(aData, aSize, aDstAddr, aDstPort, aSrcPort);
  }
};

// A write whose every answer is lost fails, though the device took its bytes; the next write
// must not be taken for a repeat of it.
TEST(DeviceSerial, AWriteAfterAFailedOneIsNotTakenForARepeat) {
  tbplatform::VirtualClockScope lClock(ClockMode::VirtualAuto);
  VidletSettings lSettings;
  lSettings.mAddress = TestAddress(32);
  lSettings.mListenSetIP = false;
  WriteAnswerLosingUnit lUnit(lSettings);
  tbhardware::VidletEchoPeer lEcho;
  lUnit.GetSerialBridge().SetPeer(1, &lEcho);
  ASSERT_EQ(lUnit.Connect(0u), 0u);
  TbConfig lConfig;
  FillConfig(lConfig, lSettings.mAddress, 1000, 2);
  TbDevice lDevice;
  Clock::SetAutoGrace(500 * kMillisecond);
  const ULONG lConnected = lDevice.Connect(lConfig, 0);
  Clock::SetAutoGrace(10 * kMillisecond);
  ASSERT_EQ(lConnected, 0u) << ErrorText(lDevice);
  ASSERT_EQ(lDevice.ResetAnswerQueue(1), 0u);

  lUnit.mLoseWriteAnswers = true;
  EXPECT_EQ(lDevice.SendCommand(1, "ABC", 3, 0), TB_RESULT_TIMEOUT);
  lUnit.mLoseWriteAnswers = false;
  ASSERT_EQ(lDevice.SendCommand(1, "DEF", 3, 0), 0u) << ErrorText(lDevice);
  Bytes lEchoed;
  for (int lPolls = 0; lPolls < 100 && lEchoed.size() < 6; ++lPolls) {
    UCHAR lBuffer[16];
    UINT lSize = sizeof(lBuffer);
    if (lDevice.ReceiveAnswer(1, lBuffer, &lSize, 0, 0) == 0) lEchoed.insert(lEchoed.end(), lBuffer, lBuffer + lSize);
  }
  EXPECT_EQ(lEchoed, Text("ABCDEF")) << "the device took ABC once and DEF after it";
  lDevice.Disconnect();
  lUnit.GetSerialBridge().SetPeer(1, nullptr);
  lUnit.Disconnect();
}

// A device that receives and never answers: counts what it got on each port.
class SilentDevice {
 public:
  explicit SilentDevice(ULONG aAddress) {
    for (int i = 0; i < 2; ++i) {
      mSockets[i] = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
      sockaddr_in lAddress{};
      lAddress.sin_family = AF_INET;
      lAddress.sin_addr.s_addr = aAddress;
      lAddress.sin_port = htons(static_cast<USHORT>(TB_ENGINE_CMD_PORT + i));
      bind(mSockets[i], reinterpret_cast<sockaddr*>(&lAddress), sizeof(lAddress));
    }
  }
  ~SilentDevice() {
    for (int lSocket : mSockets) close(lSocket);
  }
  int Count(int aPort) {
    int lCount = 0;
    UCHAR lBuffer[2048];
    pollfd lPoll{mSockets[aPort], POLLIN, 0};
    while (poll(&lPoll, 1, 0) == 1) {
      recv(mSockets[aPort], lBuffer, sizeof(lBuffer), 0);
      ++lCount;
    }
    return lCount;
  }

 private:
  int mSockets[2] = {-1, -1};
};

TEST(DeviceRetries, SilentDeviceGetsEveryRetryAndTheTimeOutRunsOnTheVirtualClock) {
  tbplatform::VirtualClockScope lClock(ClockMode::VirtualAuto);
  const ULONG lAddress = TestAddress(31);
  SilentDevice lSilent(lAddress);
  TbConfig lConfig;
  FillConfig(lConfig, lAddress, 60000, 2);
  TbDevice lDevice;
  const tbplatform::Nanoseconds lStart = Clock::Now();
  EXPECT_EQ(lDevice.Connect(lConfig, 0), TB_RESULT_TIMEOUT);
  EXPECT_FALSE(lDevice.IsConnected());
  EXPECT_FALSE(lDevice.GetChangedStatus()) << "a failed connect changes nothing";
  // The interrupt subscription is the first request: one send and two retries.
  EXPECT_EQ(lSilent.Count(1), 3);
  EXPECT_GE(Clock::Now() - lStart, 3 * 60000 * kMillisecond);
  EXPECT_EQ(lDevice.WriteRegister(0, 0), TB_RESULT_NOT_CONNECTED);
}

// Connection values the dialogs refuse are refused at connect, with the field's name, before
// anything is sent; the smallest packet size they take streams whole from the device.
TEST_F(DeviceTest, ConnectRefusesWhatTheDialogsRefuseAndTheSmallestPacketSizeStreams) {
  ASSERT_EQ(mDevice.Disconnect(), 0u);
  struct Case {
    ULONG mPacketSize;
    ULONG mAnswerTimeout;
    const char* mField;
  } const kCases[] = {
      {0, 1000, "PacketSize"},     {1, 1000, "PacketSize"},     {9, 1000, "PacketSize"},
      {65535, 1000, "PacketSize"}, {100000, 1000, "PacketSize"}, {1440, 0, "AnswerTimeout"},
  };
  for (const Case& lCase : kCases) {
    SCOPED_TRACE(lCase.mPacketSize);
    mConfig.SetPacketSize(lCase.mPacketSize);
    mConfig.SetAnswerTimeout(lCase.mAnswerTimeout);
    EXPECT_EQ(mDevice.Connect(mConfig, 0), TB_RESULT_INVALID_ARGUMENT);
    EXPECT_NE(ErrorText(mDevice).find(lCase.mField), std::string::npos) << ErrorText(mDevice);
    EXPECT_FALSE(mDevice.IsConnected());
  }
  mConfig.SetPacketSize(32);
  mConfig.SetAnswerTimeout(1000);
  mConfig.SetFirstPacketTimeout(20000);
  mConfig.SetRequestTimeout(20000);
  Clock::SetAutoGrace(500 * kMillisecond);
  const ULONG lConnected = mDevice.Connect(mConfig, 0);
  Clock::SetAutoGrace(10 * kMillisecond);
  ASSERT_EQ(lConnected, 0u) << ErrorText(mDevice);
  ASSERT_EQ(mUnit->GetGrabber().SetImageSize(64, 16, 1), 0u);
  std::vector<UCHAR> lMemory(64 * 16);
  TbSimpleBuffer lBuffer(lMemory.data(), static_cast<ULONG>(lMemory.size()), 0);
  const TbChannel lChannel(0);
  ASSERT_EQ(mDevice.Grab(lChannel, lBuffer, TbBuffer::FLAG_NO_WAIT), 0u) << ErrorText(mDevice);
  ASSERT_EQ(mDevice.Trigger(lChannel, 1), 0u);
  ASSERT_EQ(lBuffer.GetResultEvent().WaitUntilSignaled(INFINITE), 0u);
  EXPECT_EQ(lBuffer.GetSharedMemory().GetSize(), 64u * 16);
  ULONG lBad = 0;
  EXPECT_TRUE(tbhardware::VidletImageGenerator::CheckFrame(lBuffer.GetData(), 64 * 16,
                                                           lBuffer.GetSharedMemory().GetImageID(), &lBad))
      << lBad;
}

TEST(DeviceConnect, RefusesWhatItCannotReach) {
  TbDevice lDevice;
  TbConfig lConfig;
  EXPECT_EQ(lDevice.Connect(lConfig, 0), TB_RESULT_NO_SELECTED_ITEM);
  lConfig.AddDevice();
  lConfig.SetAccessMode(TbConfig::MODE_TCP);
  EXPECT_EQ(lDevice.Connect(lConfig, 0), TB_RESULT_NOT_SUPPORTED);
  // The driver modes need their driver: without one the connect says so and leaves nothing.
  lConfig.SetAddress("[192.168.2.20]");
  for (ULONG lMode : {TbConfig::MODE_DRV, TbConfig::MODE_FILTER}) {
    lConfig.SetAccessMode(lMode);
    EXPECT_EQ(lDevice.Connect(lConfig, 0), TB_RESULT_DRIVER_ERROR) << lMode;
    EXPECT_EQ(ErrorText(lDevice), "Cannot connect to the driver") << lMode;
    EXPECT_FALSE(lDevice.IsConnected());
  }
  lConfig.SetAccessMode(TbConfig::MODE_UDP);
  for (const char* lAddress : {"", "[300.1.1.1]", "[10.0.0]"}) {
    lConfig.SetAddress(lAddress);
    EXPECT_EQ(lDevice.Connect(lConfig, 0), TB_RESULT_BAD_ADDRESS) << lAddress;
  }
  // Setting the address first needs a MAC address that reads.
  lConfig.SetAddress("[127.0.0.1]");
  lConfig.SetMACAddress("00.11.22.33.44.55");
  EXPECT_EQ(lDevice.Connect(lConfig, TbDevice::FLAG_SET_IP_ON_CONNECT), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(lDevice.Disconnect(), TB_RESULT_NOT_CONNECTED);
}

}  // namespace
