// TbDevice through the drivers on a real network path: the device stand-in in a network
// namespace of its own behind a veth pair, the PC's end in another. MODE_DRV runs GrabNic on
// the PC's end through an AF_PACKET port, so commands, serial bytes, interrupts and images all
// cross the driver; MODE_FILTER binds the filter there, the PC's stack carries the commands
// and the filter the images. The device drops 1 % of its image packets, so every image is
// completed by resends. Needs root (CI runs as root); skipped otherwise. Time is real: the
// devices' and drivers' own time-outs bound every wait.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "FilterBinding.h"
#include "GrabNicHost.h"
#include "GrabNicLinkUp.h"
#include "KRegistryKey.h"
#include "NetworkNamespace.h"
#include "StackTraffic.h"
#include "TbBuffer.h"
#include "TbDevice.h"
#include "TbDriverControl.h"
#include "TbDriverRecords.h"
#include "TbEngineGrabber.h"
#include "TbMemoryManager.h"
#include "TbPacketSocketPort.h"
#include "TbParameterAccess.h"
#include "VidletImageGenerator.h"
#include "VidletSerialPeer.h"
#include "VidletUnit.h"
#include "Win32Clock.h"
#include "Win32DeviceIo.h"
#include "Win32DeviceNamespace.h"
#include "Win32Error.h"

namespace {

using tbhardware::VidletImageGenerator;
using tbhardware::VidletImpairments;
using tbhardware::VidletSettings;
using tbhardware::VidletUnit;
using Bytes = std::vector<UCHAR>;

constexpr ULONG kWidth = 512;
constexpr ULONG kHeight = 512;
constexpr ULONG kFrameSize = kWidth * kHeight;
constexpr ULONG kPipeline = 4;
constexpr int kBoundTries = 3000;  // 10 ms each: only keeps a broken path from hanging

std::string ErrorText(const TbErrorInterface& aObject) {
  TbErrorInfo lInfo;
  aObject.GetErrorInfo(&lInfo);
  return lInfo.mMessage;
}

Bytes Text(const char* aText) { return Bytes(aText, aText + std::strlen(aText)); }

template <class Condition>
bool Eventually(Condition aCondition) {
  for (int i = 0; i < kBoundTries && !aCondition(); ++i) {
    tbplatform::Clock::SleepFor(10 * tbplatform::kMillisecond);
  }
  return aCondition();
}

// What the link's interrupt thread hands the callback.
struct InterruptLog {
  std::mutex mLock;
  std::vector<ULONG> mStatus;
  std::vector<ULONG> Get() {
    std::lock_guard<std::mutex> lGuard(mLock);
    return mStatus;
  }
};

ULONG OnGpio(void* aContext, ULONG, ULONG, TbInterruptStatus aStatus) {
  auto* lLog = static_cast<InterruptLog*>(aContext);
  std::lock_guard<std::mutex> lGuard(lLog->mLock);
  lLog->mStatus.push_back(aStatus);
  return 0;
}

// The test's own registry file, so GrabNic starts with its defaults (host 192.168.2.1).
class ScratchRegistry {
 public:
  ScratchRegistry() : mPath(testing::TempDir() + "/comlib-drv-" + std::to_string(getpid()) + ".reg") {
    std::remove(mPath.c_str());
    tbkernel::SetRegistryLocation(mPath);
  }
  ~ScratchRegistry() {
    tbkernel::SetRegistryLocation("");
    std::remove(mPath.c_str());
  }

 private:
  std::string mPath;
};

class DriverModePath : public ::testing::Test {
 protected:
  static constexpr const char* kDeviceAddress = "192.168.2.20";
  static constexpr USHORT kGroup = 0x5102;  // 224.64.2.81, channel c on port 0x5102 + c
  static constexpr UCHAR kDeviceMac[6] = {0x02, 0x56, 192, 168, 2, 20};

  // The device stand-in in its namespace, sending 1 % fewer packets than it should.
  void StartDevice(const std::string& aPCAddress) {
    if (!NetworkNamespacePair::CanCreate()) GTEST_SKIP() << "needs root to create network namespaces";
    ASSERT_TRUE(mPair.Create(std::string(kDeviceAddress) + "/24", aPCAddress));
    // The stand-in answers with the MAC of its interface, as a device does.
    ASSERT_TRUE(mPair.InDevice({"ip", "link", "set", mPair.DeviceLink(), "address", "02:56:c0:a8:02:14"}));
    mSettings.mAddress = NetworkNamespacePair::Address(kDeviceAddress);
    std::memcpy(mSettings.mMAC, kDeviceMac, 6);
    mSettings.mHasMAC = true;
    mSettings.mListenSetIP = false;
    mSettings.mModuleID = 1;
    ULONG lConnected = 1;
    mPair.AsDevice([&] {
      mUnit = std::make_unique<VidletUnit>(mSettings);
      mUnit->GetSerialBridge().SetPeer(1, &mPeer);
      lConnected = mUnit->Connect(0u);
    });
    ASSERT_EQ(lConnected, 0u);
    ASSERT_EQ(mUnit->GetGrabber().SetImageSize(kWidth, kHeight, 1), 0u);
    mUnit->GetImageSender().SetBandwidth(40000000);
    mUnit->GetImageSender().SetImpairments(VidletImpairments{0.01, 0.0, 0.0, 9});
  }

  ULONG Connect(ULONG aMode) {
    FillEntry(mConfig, aMode);
    return mDevice.Connect(mConfig, 0);
  }

  static void FillEntry(TbConfig& aConfig, ULONG aMode) {
    aConfig.AddDevice();
    aConfig.SetAddress((std::string("[") + kDeviceAddress + "]").c_str());
    aConfig.SetMACAddress("02-56-C0-A8-02-14");
    aConfig.SetAccessMode(aMode);
    aConfig.SetPacketSize(1440);
    aConfig.SetAnswerTimeout(1000);
    aConfig.SetFirstPacketTimeout(5000);
    aConfig.SetPacketTimeout(50);
    aConfig.SetRequestTimeout(20000);
  }

  // The device multicasts to group kGroup, and mDevice connects again as its receiving master
  // in mode 1 with an entry that names no group (the identify answer's is taken).
  ULONG ConnectMulticastMaster(ULONG aMode) {
    mDevice.Disconnect();
    mUnit->WriteConfig(TbEngine::CONFIG_MULTICAST_GROUP, kGroup);
    FillEntry(mMulticastConfig, aMode);
    mMulticastConfig.SetParameter(ULONG{TbConfig::ID_TRANSMISSION_MODE}, ULONG{1}, false);
    mMulticastConfig.SetParameter(ULONG{TbConfig::ID_MULTICAST_MASTER}, ULONG{1}, false);
    return mDevice.Connect(mMulticastConfig, 0);
  }

  // The device sends channel 0 to the group's address and port.
  void ExpectTheStreamGoesToTheGroup() {
    ULONG lAddress = 0;
    USHORT lPort = 0;
    ASSERT_TRUE(mUnit->GetMulticast().GetGroupTarget(0, lAddress, lPort));
    EXPECT_EQ(lPort, kGroup);
    EXPECT_EQ(lAddress, NetworkNamespacePair::Address("224.64.2.81"));
  }

  // Images through 1 % loss, four receives queued, into the library's image memory (straight
  // into it through GrabNic) and into memory of the test's own. After the first 24 images it
  // goes on while aMore says so (at most kMaxFrames in all).
  void GrabThroughLoss(const std::function<bool()>& aMore = {}) {
    std::vector<std::unique_ptr<TbSimpleBuffer>>& lBuffers = mBuffers;
    for (ULONG i = 0; i < kPipeline; ++i) {
      void* lMemory = nullptr;
      if (i % 2 == 0) {
        ASSERT_EQ(mManager.AllocateBuffer(kFrameSize, &lMemory), 0u);
      } else {
        lMemory = mOwn[i / 2].data();
      }
      lBuffers.push_back(std::make_unique<TbSimpleBuffer>(lMemory, kFrameSize, i));
    }
    const TbChannel lChannel(0);
    for (auto& lBuffer : lBuffers) ASSERT_EQ(mDevice.Grab(lChannel, *lBuffer, TbBuffer::FLAG_NO_WAIT), 0u);
    ASSERT_EQ(mDevice.Trigger(lChannel, TbEngineGrabber::TRIGGER_CONTINUOUS), 0u) << ErrorText(mDevice);
    constexpr ULONG kFrames = 24;
    constexpr ULONG kMaxFrames = 2000;
    ULONGLONG lLost = 0;
    LONG lPrevious = -1;
    ULONG lQueued = kPipeline;
    for (ULONG lFrame = 0; lFrame < lQueued; ++lFrame) {
      TbSimpleBuffer& lBuffer = *lBuffers[lFrame % kPipeline];
      ASSERT_EQ(lBuffer.GetResultEvent().WaitUntilSignaled(INFINITE), 0u) << "frame " << lFrame;
      TbSharedMemory& lStatus = lBuffer.GetSharedMemory();
      ASSERT_EQ(lStatus.GetResult(), 0u) << "frame " << lFrame;
      ASSERT_EQ(lStatus.GetSize(), kFrameSize);
      const LONG lImage = static_cast<LONG>(lStatus.GetImageID());
      EXPECT_GT(lImage, lPrevious);
      lPrevious = lImage;
      ULONG lBad = 0;
      ASSERT_TRUE(VidletImageGenerator::CheckFrame(lBuffer.GetData(), kFrameSize, static_cast<ULONG>(lImage), &lBad))
          << "frame " << lFrame << " differs at " << lBad;
      lLost += lStatus.GetLostPacketCount();
      if (lQueued < kFrames || (lQueued == lFrame + kPipeline && lQueued < kMaxFrames && aMore && aMore())) {
        ASSERT_EQ(mDevice.Grab(lChannel, lBuffer, TbBuffer::FLAG_NO_WAIT), 0u);
        ++lQueued;
      }
    }
    ASSERT_EQ(mDevice.Trigger(lChannel, 0), 0u);
    EXPECT_GT(mUnit->GetImageSender().GetCounters().mDropped, 0u);
    EXPECT_GT(lLost, 0u);  // what was lost came by resends
    EXPECT_EQ(mDevice.Disconnect(), 0u);
  }

  // One grab of one triggered image, checked; its result (a refused grab's code at once).
  ULONG GrabOne(TbSimpleBuffer& aBuffer) {
    const TbChannel lChannel(0);
    const ULONG lQueued = mDevice.Grab(lChannel, aBuffer, TbBuffer::FLAG_NO_WAIT);
    if (lQueued != 0) return lQueued;
    EXPECT_EQ(mDevice.Trigger(lChannel, 1), 0u) << ErrorText(mDevice);
    const ULONG lResult = aBuffer.GetResultEvent().WaitUntilSignaled(INFINITE);
    ULONG lBad = 0;
    if (lResult == 0) {
      EXPECT_TRUE(VidletImageGenerator::CheckFrame(aBuffer.GetData(), kFrameSize,
                                                   aBuffer.GetSharedMemory().GetImageID(), &lBad))
          << "differs at " << lBad;
    }
    return lResult;
  }

  // The stream is started before any read of the channel (as a continuous acquisition starts
  // it): the device takes the trigger, and the reads made then take its images whole.
  void StreamBeforeTheFirstRead() {
    const TbChannel lChannel(0);
    ASSERT_EQ(mDevice.Trigger(lChannel, TbEngineGrabber::TRIGGER_CONTINUOUS), 0u) << ErrorText(mDevice);
    std::vector<UCHAR> lMemory(kFrameSize);
    TbSimpleBuffer lBuffer(lMemory.data(), kFrameSize, 0);
    for (int i = 0; i < 4; ++i) {
      ASSERT_EQ(mDevice.Grab(lChannel, lBuffer, TbBuffer::FLAG_NO_WAIT), 0u) << ErrorText(mDevice);
      ASSERT_EQ(lBuffer.GetResultEvent().WaitUntilSignaled(INFINITE), 0u) << "image " << i;
      ULONG lBad = 0;
      EXPECT_TRUE(VidletImageGenerator::CheckFrame(lBuffer.GetData(), kFrameSize,
                                                   lBuffer.GetSharedMemory().GetImageID(), &lBad))
          << "image " << i << " differs at " << lBad;
    }
    ASSERT_EQ(mDevice.Trigger(lChannel, 0), 0u);
  }

  // Triggered images, then the device restarts and counts its blocks from 0 again: the first
  // grab after the restart, or the next, completes, and every one after it.
  void GrabAcrossARestart() {
    std::vector<UCHAR> lMemory(kFrameSize);
    TbSimpleBuffer lBuffer(lMemory.data(), kFrameSize, 0);
    for (int i = 0; i < 8; ++i) ASSERT_EQ(GrabOne(lBuffer), 0u) << "before the restart, image " << i;
    mUnit.reset();
    ULONG lStarted = 1;
    mPair.AsDevice([&] {
      mUnit = std::make_unique<VidletUnit>(mSettings);
      mUnit->GetSerialBridge().SetPeer(1, &mPeer);
      lStarted = mUnit->Connect(0u);
    });
    ASSERT_EQ(lStarted, 0u);
    ASSERT_EQ(mUnit->GetGrabber().SetImageSize(kWidth, kHeight, 1), 0u);
    mUnit->GetImageSender().SetBandwidth(40000000);
    const ULONG lFirst = GrabOne(lBuffer);
    if (lFirst != 0) {
      ASSERT_EQ(GrabOne(lBuffer), 0u) << "the first grab after the restart gave " << lFirst;
    }
    for (int i = 0; i < 4; ++i) ASSERT_EQ(GrabOne(lBuffer), 0u) << "after the restart, image " << i;
    EXPECT_EQ(mDevice.Disconnect(), 0u);
  }

  // Commands, the serial port and a GPIO interrupt.
  void TalkToTheDevice() {
    UCHAR lMac[6] = {};
    ASSERT_EQ(mDevice.GetDeviceInfo(nullptr, nullptr, nullptr, nullptr, &lMac[0], &lMac[1], &lMac[2], &lMac[3],
                                    &lMac[4], &lMac[5]),
              0u);
    EXPECT_EQ(Bytes(lMac, lMac + 6), Bytes(kDeviceMac, kDeviceMac + 6));
    EXPECT_EQ(mDevice.GetChannelCount(), 2u);  // the device described itself
    ULONG lPacketSize = 0;
    ASSERT_EQ(mDevice.ReadRegisters(TbDevice::REGISTER_PACKET_SIZE, &lPacketSize, 1), 0u);
    EXPECT_EQ(lPacketSize & 0xFFFF, 1440u);

    ASSERT_EQ(mDevice.ConfigPort(1, "8N1-115200"), 0u);
    ASSERT_EQ(mDevice.ResetAnswerQueue(1), 0u);
    mPeer.Expect(Text("?V\r"), {{Text("V1.2\r"), 0}});
    ASSERT_EQ(mDevice.SendCommand(1, "?V\r", 3, 0), 0u);
    Bytes lAnswer;
    ASSERT_TRUE(Eventually([&] {
      UCHAR lBuffer[64];
      UINT lSize = sizeof(lBuffer);
      if (mDevice.ReceiveAnswer(1, lBuffer, &lSize, 0, 0) == 0) {
        lAnswer.insert(lAnswer.end(), lBuffer, lBuffer + lSize);
      }
      return lAnswer.size() >= 5;
    }));
    EXPECT_EQ(lAnswer, Text("V1.2\r"));

    InterruptLog lInterrupts;
    ASSERT_EQ(mDevice.RegisterCallback2(TbDevice::CB_ON_INTERRUPT_GPIO, OnGpio, &lInterrupts), 0u);
    ASSERT_EQ(mDevice.SetGPIOInterrupts(0x0004), 0u);
    mUnit->GetGpio().SetInputs(0x0004);  // input 2 rises
    ASSERT_TRUE(
        Eventually([&] { return mUnit->GetGpio().GetUnacknowledgedCount() == 0 && !lInterrupts.Get().empty(); }));
    ASSERT_EQ(mDevice.RegisterCallback2(TbDevice::CB_ON_INTERRUPT_GPIO, nullptr, nullptr), 0u);
    EXPECT_EQ(lInterrupts.Get(), (std::vector<ULONG>{0x02040000u}));  // acknowledged: sent once
  }

  void TearDown() override {
    mDevice.Disconnect();
    mUnit.reset();
  }

  ScratchRegistry mRegistry;
  NetworkNamespacePair mPair;
  VidletSettings mSettings;
  tbhardware::VidletScriptedPeer mPeer;
  std::unique_ptr<VidletUnit> mUnit;
  // The image memory outlives the device, whose receives write into it until it disconnects.
  TbSimpleMemoryManager mManager{kPipeline};
  std::vector<std::vector<UCHAR>> mOwn{kPipeline / 2, std::vector<UCHAR>(kFrameSize)};
  std::vector<std::unique_ptr<TbSimpleBuffer>> mBuffers;
  TbConfig mConfig;
  TbConfig mMulticastConfig;
  TbDevice mDevice;
};

// MODE_DRV: GrabNic owns the PC's end (its own stack at 192.168.2.1; the Linux stack there is
// in another subnet and stays out of the way).
class GrabNicModePath : public DriverModePath {
 protected:
  void SetUp() override {
    StartDevice("192.168.77.1/24");
    if (IsSkipped() || HasFatalFailure()) return;
    ULONG lStatus = 1;
    std::string lMessage;
    // The interface is the PC namespace's: its port and MAC are taken there (the system's
    // interface folder shows the first namespace's interfaces only).
    Ethernet::EthAddress lMac{};
    bool lOpened = false;
    mPair.AsPC([&] {
      lOpened = mPort.Open(mPair.PCLink()) && vidletfilter::Binding::ReadInterfaceMac(mPair.PCLink(), &lMac);
    });
    ASSERT_TRUE(lOpened);
    std::array<UCHAR, 6> lAdapterMac;
    std::memcpy(lAdapterMac.data(), lMac.mBytes, 6);
    lStatus = mHost.Attach(&mPort, lAdapterMac, lMessage);
    ASSERT_EQ(lStatus, TB_STATUS_SUCCESS) << lMessage;
    // The adapter's link comes up as the controller model sees the interface.
    ASSERT_TRUE(Eventually(GrabNicAdapterLinkUp));
    ASSERT_EQ(Connect(TbConfig::MODE_DRV), 0u) << ErrorText(mDevice);
  }
  void TearDown() override {
    DriverModePath::TearDown();
    mHost.Close();
    mPort.Close();
  }

  TbPacketSocketPort mPort;
  GrabNicHost mHost;
};

TEST_F(GrabNicModePath, CommandsSerialBytesAndInterruptsGoThroughTheDriver) { TalkToTheDevice(); }

TEST_F(GrabNicModePath, ImagesArriveWholeThroughOnePercentLoss) { GrabThroughLoss(); }

TEST_F(GrabNicModePath, GrabsRecoverAfterADeviceRestart) { GrabAcrossARestart(); }

TEST_F(GrabNicModePath, AStreamStartedBeforeTheFirstReadIsGrabbed) { StreamBeforeTheFirstRead(); }

// A multicast master through GrabNic: the driver's connection takes the group the identify
// answer names, its images and the resends of what the loss took arrive from the group.
TEST_F(GrabNicModePath, AMulticastMasterReceivesTheGroupThroughTheDriver) {
  ASSERT_EQ(ConnectMulticastMaster(TbConfig::MODE_DRV), 0u) << ErrorText(mDevice);
  ExpectTheStreamGoesToTheGroup();
  GrabThroughLoss();
}

// A multicast slave through GrabNic: another PC (a master that takes no data, here on the
// device's side of the pair) starts the stream, and GrabNic's connection takes the group's
// images and the resends of what the loss took, answered to the group.
TEST_F(GrabNicModePath, AMulticastSlaveReceivesTheMastersStreamThroughTheDriver) {
  mDevice.Disconnect();
  mUnit->WriteConfig(TbEngine::CONFIG_MULTICAST_GROUP, kGroup);
  TbConfig lMasterEntry;
  FillEntry(lMasterEntry, TbConfig::MODE_UDP);
  lMasterEntry.SetParameter(ULONG{TbConfig::ID_TRANSMISSION_MODE}, ULONG{1}, false);
  lMasterEntry.SetParameter(ULONG{TbConfig::ID_MULTICAST_MASTER}, ULONG{1}, false);
  TbDevice lMaster;
  ULONG lConnected = 1;
  mPair.AsDevice([&] { lConnected = lMaster.Connect(lMasterEntry, TbDevice::FLAG_MULTICAST_NO_DATA); });
  ASSERT_EQ(lConnected, 0u) << ErrorText(lMaster);
  FillEntry(mMulticastConfig, TbConfig::MODE_DRV);
  mMulticastConfig.SetParameter(ULONG{TbConfig::ID_TRANSMISSION_MODE}, ULONG{1}, false);
  mMulticastConfig.SetParameter(ULONG{TbConfig::ID_MULTICAST_MASTER}, ULONG{0}, false);
  ASSERT_EQ(mDevice.Connect(mMulticastConfig, 0), 0u) << ErrorText(mDevice);

  const TbChannel lChannel(0);
  std::vector<std::vector<UCHAR>> lMemory(kPipeline, std::vector<UCHAR>(kFrameSize));
  std::vector<std::unique_ptr<TbSimpleBuffer>> lBuffers;
  for (ULONG i = 0; i < kPipeline; ++i) {
    lBuffers.push_back(std::make_unique<TbSimpleBuffer>(lMemory[i].data(), kFrameSize, i));
    ASSERT_EQ(mDevice.Grab(lChannel, *lBuffers[i], TbBuffer::FLAG_NO_WAIT), 0u) << ErrorText(mDevice);
  }
  // The master's channel socket is made on the device's side.
  ULONG lTriggered = 1;
  mPair.AsDevice([&] { lTriggered = lMaster.Trigger(lChannel, TbEngineGrabber::TRIGGER_CONTINUOUS); });
  ASSERT_EQ(lTriggered, 0u) << ErrorText(lMaster);
  constexpr ULONG kFrames = 24;
  ULONGLONG lLost = 0;
  LONG lPrevious = -1;
  for (ULONG lFrame = 0; lFrame < kFrames; ++lFrame) {
    TbSimpleBuffer& lBuffer = *lBuffers[lFrame % kPipeline];
    ASSERT_EQ(lBuffer.GetResultEvent().WaitUntilSignaled(INFINITE), 0u) << "frame " << lFrame;
    const LONG lImage = static_cast<LONG>(lBuffer.GetSharedMemory().GetImageID());
    EXPECT_GT(lImage, lPrevious);
    lPrevious = lImage;
    ULONG lBad = 0;
    EXPECT_TRUE(VidletImageGenerator::CheckFrame(lBuffer.GetData(), kFrameSize, static_cast<ULONG>(lImage), &lBad))
        << "frame " << lFrame << " differs at " << lBad;
    lLost += lBuffer.GetSharedMemory().GetLostPacketCount();
    if (lFrame + kPipeline < kFrames) {
      ASSERT_EQ(mDevice.Grab(lChannel, lBuffer, TbBuffer::FLAG_NO_WAIT), 0u);
    }
  }
  ASSERT_EQ(lMaster.Trigger(lChannel, 0), 0u);
  EXPECT_GT(lLost, 0u);  // what was lost came by resends
  // The slave read the master's packet size, and writes nothing that shapes the stream.
  EXPECT_EQ(TbGetParameterValue(mDevice, TbDevice::ID_PACKET_SIZE), 1440u);
  EXPECT_EQ(mDevice.WriteRegister(TbDevice::REGISTER_PACKET_SIZE, 4000), TB_RESULT_STATE_ERROR);
  EXPECT_EQ(mDevice.Disconnect(), 0u);
  EXPECT_EQ(lMaster.Disconnect(), 0u);
}

// MODE_FILTER: the filter bound to the PC's end; the Linux stack there (192.168.2.1) carries
// the commands.
class FilterModePath : public DriverModePath {
 protected:
  void SetUp() override {
    StartDevice("192.168.2.1/24");
    if (IsSkipped() || HasFatalFailure()) return;
    Ethernet::EthAddress lLocalMac{};
    bool lOpened = false;
    mPair.AsPC([&] {
      lOpened = mPort.Open(mPair.PCLink()) && vidletfilter::Binding::ReadInterfaceMac(mPair.PCLink(), &lLocalMac);
    });
    ASSERT_TRUE(lOpened);
    ASSERT_EQ(mBinding.Bind(mPort, {}), NDIS_STATUS_SUCCESS);
    mBinding.GetAdapter().GetDevice()->GetEngine().SetLocalMac(lLocalMac);
    // The PC's sockets are made in its namespace; the device is then used from anywhere.
    ULONG lConnected = 1;
    mPair.AsPC([&] { lConnected = Connect(TbConfig::MODE_FILTER); });
    ASSERT_EQ(lConnected, 0u) << ErrorText(mDevice);
  }
  void TearDown() override {
    DriverModePath::TearDown();
    mBinding.Unbind();
    mPort.Close();
  }

  TbPacketSocketPort mPort;
  vidletfilter::Binding mBinding;
};

TEST_F(FilterModePath, CommandsSerialBytesAndInterruptsGoThroughTheStack) { TalkToTheDevice(); }

TEST_F(FilterModePath, ImagesArriveWholeThroughOnePercentLoss) { GrabThroughLoss(); }

TEST_F(FilterModePath, GrabsRecoverAfterADeviceRestart) { GrabAcrossARestart(); }

TEST_F(FilterModePath, AStreamStartedBeforeTheFirstReadIsGrabbed) { StreamBeforeTheFirstRead(); }

// A multicast master through the filter: the filter takes the group's images and the resends
// of what the loss took.
TEST_F(FilterModePath, AMulticastMasterReceivesTheGroupThroughTheFilter) {
  ULONG lConnected = 1;
  mPair.AsPC([&] { lConnected = ConnectMulticastMaster(TbConfig::MODE_FILTER); });
  ASSERT_EQ(lConnected, 0u) << ErrorText(mDevice);
  ExpectTheStreamGoesToTheGroup();
  GrabThroughLoss();
}

// The interface keeps the PC's own traffic while images are grabbed through it: the grab
// goes on as long as the ping and the transfer run, and none of their packets is lost or taken.
TEST_F(FilterModePath, PingAndTcpKeepWorkingThroughTheGrab) {
  StackTraffic lTraffic(mPair, kDeviceAddress);
  ASSERT_TRUE(lTraffic.StartPing());
  ASSERT_TRUE(lTraffic.StartTransfer());
  GrabThroughLoss([&] { return lTraffic.IsRunning(); });
  lTraffic.ExpectAllDelivered();
}

}  // namespace
