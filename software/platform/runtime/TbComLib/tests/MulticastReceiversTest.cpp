// Three PCs' receivers on one multicast device over a real network path: the device stand-in
// with group 0x0201 in a network namespace behind a veth pair, and at the PC's end a receiving
// master and a slave on the host's stack (MODE_UDP, both on port G) and a slave through the
// filter driver (MODE_FILTER). The filter's path alone loses frames of the group: its resend
// requests are answered to the group, so it heals while the others drop the copies. What is
// refused while the stream runs (a second master, bad group text, a slave's stream write)
// loses nobody an image. Needs root (CI runs as root); skipped otherwise. Every wait ends by
// the receivers' own time-outs.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "FilterBinding.h"
#include "NetworkNamespace.h"
#include "TbBuffer.h"
#include "TbDevice.h"
#include "TbEngineGrabber.h"
#include "TbPacketSocketPort.h"
#include "TbParameterAccess.h"
#include "VidletImageGenerator.h"
#include "VidletUnit.h"

namespace {

using tbhardware::VidletImageGenerator;
using tbhardware::VidletSettings;
using tbhardware::VidletUnit;

constexpr const char* kDeviceAddress = "192.168.2.20";
constexpr USHORT kGroup = 0x0201;  // 224.64.1.2, channel c on port 513 + c
constexpr ULONG kWidth = 256;
constexpr ULONG kHeight = 256;
constexpr ULONG kFrameSize = kWidth * kHeight;
constexpr ULONG kImages = 1000;
constexpr ULONG kLossPeriod = 53;  // every 53rd frame of the group is lost on the filter's path

std::string ErrorText(const TbErrorInterface& aObject) {
  TbErrorInfo lInfo;
  aObject.GetErrorInfo(&lInfo);
  return lInfo.mMessage;
}

// The filter's port onto the PC's end, losing every kLossPeriod-th frame sent to the group.
class LossyPort : public TbWirePort {
 public:
  explicit LossyPort(TbWirePort& aInner) : mInner(aInner) {}
  bool Transmit(const std::uint8_t* aFrame, std::size_t aLength) override { return mInner.Transmit(aFrame, aLength); }
  bool IsLinkUp() const override { return mInner.IsLinkUp(); }
  void SetReceiver(Receiver aReceiver) override {
    if (!aReceiver) {
      mInner.SetReceiver({});
      return;
    }
    mInner.SetReceiver([this, lReceiver = std::move(aReceiver)](const std::uint8_t* aFrame, std::size_t aLength) {
      // 01:00:5E:40:01:02 is the group's Ethernet address.
      static constexpr std::uint8_t kGroupMac[6] = {0x01, 0x00, 0x5E, 0x40, 0x01, 0x02};
      if (aLength >= 6 && std::memcmp(aFrame, kGroupMac, 6) == 0) {
        std::lock_guard<std::mutex> lGuard(mLock);
        if (++mGroupFrames % kLossPeriod == 0) {
          ++mLost;
          return;
        }
      }
      lReceiver(aFrame, aLength);
    });
  }
  bool DeliversBatches() const override { return mInner.DeliversBatches(); }
  void SetBatchEnd(BatchEnd aBatchEnd) override { mInner.SetBatchEnd(std::move(aBatchEnd)); }
  ULONG GetLost() {
    std::lock_guard<std::mutex> lGuard(mLock);
    return mLost;
  }

 private:
  TbWirePort& mInner;
  std::mutex mLock;
  ULONG mGroupFrames = 0;
  ULONG mLost = 0;
};

// One receiver: its device connection and four receives kept queued.
struct Receiver {
  explicit Receiver(const char* aName) : mName(aName) {}
  const char* mName;
  TbConfig mEntry;
  TbDevice mDevice;
  std::vector<std::vector<UCHAR>> mMemory{4, std::vector<UCHAR>(kFrameSize)};
  std::vector<std::unique_ptr<TbSimpleBuffer>> mBuffers;
  ULONG mNext = 0;  // the buffer the next image fills
  ULONG mLastBlock = 0;
  ULONGLONG mLost = 0;
  ULONG mBad = 0;
};

class MulticastReceiversTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!NetworkNamespacePair::CanCreate()) GTEST_SKIP() << "needs root to create network namespaces";
    ASSERT_TRUE(mPair.Create(std::string(kDeviceAddress) + "/24", "192.168.2.1/24"));
    ASSERT_TRUE(mPair.InDevice({"ip", "link", "set", mPair.DeviceLink(), "address", "02:56:c0:a8:02:14"}));
    mSettings.mAddress = NetworkNamespacePair::Address(kDeviceAddress);
    static constexpr UCHAR kMac[6] = {0x02, 0x56, 192, 168, 2, 20};
    std::memcpy(mSettings.mMAC, kMac, 6);
    mSettings.mHasMAC = true;
    mSettings.mListenSetIP = false;
    ULONG lConnected = 1;
    mPair.AsDevice([&] {
      mUnit = std::make_unique<VidletUnit>(mSettings);
      lConnected = mUnit->Connect(0u);
    });
    ASSERT_EQ(lConnected, 0u);
    ASSERT_EQ(mUnit->GetGrabber().SetImageSize(kWidth, kHeight, 1), 0u);
    mUnit->GetImageSender().SetBandwidth(40000000);
    mUnit->WriteConfig(TbEngine::CONFIG_MULTICAST_GROUP, kGroup);
    // The filter on the PC's end, behind the lossy port.
    Ethernet::EthAddress lLocalMac{};
    bool lOpened = false;
    mPair.AsPC([&] {
      lOpened = mPort.Open(mPair.PCLink()) && vidletfilter::Binding::ReadInterfaceMac(mPair.PCLink(), &lLocalMac);
    });
    ASSERT_TRUE(lOpened);
    ASSERT_EQ(mBinding.Bind(mLossy, {}), NDIS_STATUS_SUCCESS);
    mBinding.GetAdapter().GetDevice()->GetEngine().SetLocalMac(lLocalMac);
  }
  void TearDown() override {
    for (Receiver* lReceiver : {&mFilterSlave, &mSlave, &mMaster}) lReceiver->mDevice.Disconnect();
    mBinding.Unbind();
    mPort.Close();
    mUnit.reset();
  }

  static void FillEntry(TbConfig& aEntry, ULONG aMode, bool aMaster, const char* aGroup) {
    aEntry.AddDevice();
    aEntry.SetAddress((std::string("[") + kDeviceAddress + "]").c_str());
    aEntry.SetMACAddress("02-56-C0-A8-02-14");
    aEntry.SetAccessMode(aMode);
    aEntry.SetPacketSize(1440);
    aEntry.SetAnswerTimeout(1000);
    aEntry.SetFirstPacketTimeout(5000);
    aEntry.SetPacketTimeout(50);
    aEntry.SetRequestTimeout(20000);
    aEntry.SetParameter(ULONG{TbConfig::ID_TRANSMISSION_MODE}, ULONG{1}, false);
    aEntry.SetParameter(ULONG{TbConfig::ID_MULTICAST_MASTER}, ULONG{aMaster ? 1u : 0u}, false);
    aEntry.SetParameter(ULONG{TbConfig::ID_MULTICAST_ADDRESS}, TbString(aGroup), false);
  }

  // Connects in the PC's namespace and queues the receives there (a UDP channel's socket and
  // membership are made with its first receive).
  void Start(Receiver& aReceiver, ULONG aMode, bool aMaster, const char* aGroup) {
    FillEntry(aReceiver.mEntry, aMode, aMaster, aGroup);
    ULONG lConnected = 1;
    mPair.AsPC([&] {
      lConnected = aReceiver.mDevice.Connect(aReceiver.mEntry, 0);
      if (lConnected != 0) return;
      for (ULONG i = 0; i < aReceiver.mMemory.size(); ++i) {
        aReceiver.mBuffers.push_back(std::make_unique<TbSimpleBuffer>(aReceiver.mMemory[i].data(), kFrameSize, i));
        EXPECT_EQ(aReceiver.mDevice.Grab(mChannel, *aReceiver.mBuffers[i], TbBuffer::FLAG_NO_WAIT), 0u)
            << aReceiver.mName << ": " << ErrorText(aReceiver.mDevice);
      }
    });
    ASSERT_EQ(lConnected, 0u) << aReceiver.mName << ": " << ErrorText(aReceiver.mDevice);
  }

  // Image aImage of the stream: whole, the next block after the last one, and queued again.
  void Take(Receiver& aReceiver, ULONG aImage) {
    TbSimpleBuffer& lBuffer = *aReceiver.mBuffers[aReceiver.mNext];
    const std::vector<UCHAR>& lMemory = aReceiver.mMemory[aReceiver.mNext];
    aReceiver.mNext = (aReceiver.mNext + 1) % aReceiver.mBuffers.size();
    ASSERT_EQ(lBuffer.GetResultEvent().WaitUntilSignaled(INFINITE), 0u) << aReceiver.mName << " image " << aImage;
    TbSharedMemory& lStatus = lBuffer.GetSharedMemory();
    const ULONG lBlock = lStatus.GetImageID();
    if (aImage > 0) {
      EXPECT_EQ(lBlock, aReceiver.mLastBlock + 1) << aReceiver.mName << " image " << aImage;
    }
    aReceiver.mLastBlock = lBlock;
    if (lStatus.GetResult() != 0 || !VidletImageGenerator::CheckFrame(lMemory.data(), kFrameSize, lBlock, nullptr)) {
      ++aReceiver.mBad;
    }
    aReceiver.mLost += lStatus.GetLostPacketCount();
    if (aImage + aReceiver.mBuffers.size() < kImages) {
      ASSERT_EQ(aReceiver.mDevice.Grab(mChannel, lBuffer, TbBuffer::FLAG_NO_WAIT), 0u)
          << aReceiver.mName << ": " << ErrorText(aReceiver.mDevice);
    }
  }

  // The master sends images aFirst to aEnd - 1 one at a time, each once all three hold the
  // last: none can fall behind the stream, so each gets every image.
  void Stream(ULONG aFirst, ULONG aEnd) {
    for (ULONG lImage = aFirst; lImage < aEnd; ++lImage) {
      ASSERT_EQ(mMaster.mDevice.Trigger(mChannel, 1), 0u) << ErrorText(mMaster.mDevice);
      for (Receiver* lReceiver : {&mMaster, &mSlave, &mFilterSlave}) {
        Take(*lReceiver, lImage);
        if (HasFatalFailure()) return;
      }
    }
  }

  NetworkNamespacePair mPair;
  VidletSettings mSettings;
  std::unique_ptr<VidletUnit> mUnit;
  TbPacketSocketPort mPort;
  LossyPort mLossy{mPort};
  vidletfilter::Binding mBinding;
  TbChannel mChannel{0};
  Receiver mMaster{"UDP master"};
  Receiver mSlave{"UDP slave"};
  Receiver mFilterSlave{"filter slave"};
};

TEST_F(MulticastReceiversTest, EachReceiverGetsEveryImageAndOnlyTheLossyPathResends) {
  Start(mMaster, TbConfig::MODE_UDP, true, "[224.64.1.2]");
  if (HasFatalFailure()) return;
  Start(mSlave, TbConfig::MODE_UDP, false, "");
  if (HasFatalFailure()) return;
  Start(mFilterSlave, TbConfig::MODE_FILTER, false, "[224.64.1.2]");
  if (HasFatalFailure()) return;
  Stream(0, kImages / 2);
  if (HasFatalFailure()) return;

  // Refused while the stream runs: nothing connects, the device keeps its settings, and the
  // three go on with the next image.
  const struct {
    const char* mName;
    bool mMaster;
    const char* mGroup;
    const char* mError;
  } kRefused[] = {
      {"a second master", true, "", "The device already has a master"},
      {"bad group text", false, "[224.64.1]", "Invalid multicasting address"},
  };
  for (const auto& lCase : kRefused) {
    TbConfig lEntry;
    FillEntry(lEntry, TbConfig::MODE_UDP, lCase.mMaster, lCase.mGroup);
    TbDevice lOther;
    ULONG lResult = 0;
    mPair.AsPC([&] { lResult = lOther.Connect(lEntry, 0); });
    EXPECT_NE(lResult, 0u) << lCase.mName;
    EXPECT_EQ(ErrorText(lOther), lCase.mError) << lCase.mName;
    EXPECT_FALSE(lOther.IsConnected()) << lCase.mName;
  }
  EXPECT_EQ(mSlave.mDevice.WriteRegister(TbDevice::REGISTER_PACKET_SIZE, 4000), TB_RESULT_STATE_ERROR);
  EXPECT_EQ(ErrorText(mSlave.mDevice), "The device has a master: only it changes the stream");
  Stream(kImages / 2, kImages);
  if (HasFatalFailure()) return;

  for (Receiver* lReceiver : {&mMaster, &mSlave, &mFilterSlave}) {
    EXPECT_EQ(lReceiver->mBad, 0u) << lReceiver->mName;
  }
  EXPECT_GT(mLossy.GetLost(), 0u);
  EXPECT_GT(mFilterSlave.mLost, 0u) << "the filter slave's losses came by resends";
  EXPECT_EQ(mMaster.mLost, 0u);
  EXPECT_EQ(mSlave.mLost, 0u);
  EXPECT_EQ(mUnit->GetImageSender().GetCounters().mDropped, 0u);
}

// Mode 1 with neither a group in the entry nor one on the device connects nothing, and bad
// text is refused before anything is sent, in the driver mode as on the stack.
TEST_F(MulticastReceiversTest, TheFilterModeRefusesWhatTheStackRefuses) {
  mUnit->WriteConfig(TbEngine::CONFIG_MULTICAST_GROUP, USHORT{0});
  const struct {
    const char* mGroup;
    const char* mError;
  } kCases[] = {
      {"", "Multicast needs a group: the entry names none and the device has none"},
      {"[224.64.1.2", "Invalid multicasting address"},
  };
  for (const auto& lCase : kCases) {
    TbConfig lEntry;
    FillEntry(lEntry, TbConfig::MODE_FILTER, true, lCase.mGroup);
    TbDevice lDevice;
    ULONG lResult = 0;
    mPair.AsPC([&] { lResult = lDevice.Connect(lEntry, 0); });
    EXPECT_NE(lResult, 0u) << lCase.mGroup;
    EXPECT_EQ(ErrorText(lDevice), lCase.mError);
    EXPECT_FALSE(lDevice.IsConnected());
  }
}

}  // namespace
