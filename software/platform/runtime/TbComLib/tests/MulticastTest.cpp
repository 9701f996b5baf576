// Several PCs on one device over loopback: a master sets the device to multicast, the slaves
// receive the group's stream through the driver library's receive path, and what the device
// refuses (a second master, a slave's stream write) reaches the PC as a clear error.
#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "LoopbackAddress.h"
#include "TbBuffer.h"
#include "TbDevice.h"
#include "TbParameterAccess.h"
#include "TbEngineGrabber.h"
#include "VidletImageGenerator.h"
#include "VidletUnit.h"

namespace {

using tbhardware::VidletImageGenerator;
using tbhardware::VidletSettings;
using tbhardware::VidletUnit;

std::string ErrorText(const TbErrorInterface& aObject) {
  TbErrorInfo lInfo;
  aObject.GetErrorInfo(&lInfo);
  return lInfo.mMessage;
}

constexpr ULONG kFrameSize = 64 * 1024;
constexpr ULONG kImages = 40;

// A group of this process's own, so tests side by side never hear each other's streams.
USHORT TestGroup() { return static_cast<USHORT>(0x8000 | (getpid() & 0x3FFF)); }

std::string GroupText(USHORT aGroup) {
  return "[224.64." + std::to_string(aGroup & 0xFF) + "." + std::to_string(aGroup >> 8) + "]";
}

class MulticastTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mSettings.mAddress = TestAddress(61);
    mSettings.mListenSetIP = false;
    mUnit = std::make_unique<VidletUnit>(mSettings);
    ASSERT_EQ(mUnit->Connect(0u), 0u);
    ASSERT_EQ(mUnit->GetGrabber().SetImageSize(256, 256, 1), 0u);
    mUnit->GetImageSender().SetBandwidth(40000000);
    mUnit->WriteConfig(TbEngine::CONFIG_MULTICAST_GROUP, TestGroup());
  }

  // An entry for the device in MODE_UDP with transmission mode, master flag and group text.
  TbConfig& Entry(ULONG aAddress, ULONG aMode, bool aMaster, const std::string& aGroup,
                  ULONG aPacketSize = 1440) {
    mEntries.push_back(std::make_unique<TbConfig>());
    TbConfig& lConfig = *mEntries.back();
    lConfig.AddDevice();
    lConfig.SetAddress(Bracketed(aAddress).c_str());
    lConfig.SetAccessMode(TbConfig::MODE_UDP);
    lConfig.SetPacketSize(aPacketSize);
    lConfig.SetParameter(ULONG{TbConfig::ID_TRANSMISSION_MODE}, aMode, false);
    lConfig.SetParameter(ULONG{TbConfig::ID_MULTICAST_MASTER}, ULONG{aMaster ? 1u : 0u}, false);
    lConfig.SetParameter(ULONG{TbConfig::ID_MULTICAST_ADDRESS}, TbString(aGroup.c_str()), false);
    return lConfig;
  }

  // Each of aReceivers gets kImages images whole, triggered by aMaster; the pipeline keeps four
  // receives queued on each.
  void ReceiveEveryImage(TbDevice& aMaster, const std::vector<TbDevice*>& aReceivers) {
    struct Receiver {
      TbDevice* mDevice;
      std::vector<std::vector<UCHAR>> mMemory;
      std::vector<std::unique_ptr<TbSimpleBuffer>> mBuffers;
      ULONG mLastBlock = 0;
    };
    std::vector<Receiver> lReceivers;
    for (TbDevice* lDevice : aReceivers) {
      Receiver& lReceiver = lReceivers.emplace_back();
      lReceiver.mDevice = lDevice;
      lReceiver.mMemory.assign(4, std::vector<UCHAR>(kFrameSize));
      for (ULONG i = 0; i < lReceiver.mMemory.size(); ++i) {
        lReceiver.mBuffers.push_back(std::make_unique<TbSimpleBuffer>(lReceiver.mMemory[i].data(), kFrameSize, i));
        ASSERT_EQ(lDevice->Grab(mChannel, *lReceiver.mBuffers[i], TbBuffer::FLAG_NO_WAIT), 0u) << ErrorText(*lDevice);
      }
    }
    ASSERT_EQ(aMaster.Trigger(mChannel, TbEngineGrabber::TRIGGER_CONTINUOUS), 0u) << ErrorText(aMaster);
    for (ULONG i = 0; i < kImages; ++i) {
      for (ULONG r = 0; r < lReceivers.size(); ++r) {
        Receiver& lReceiver = lReceivers[r];
        TbSimpleBuffer& lBuffer = *lReceiver.mBuffers[i % lReceiver.mBuffers.size()];
        ASSERT_EQ(lBuffer.GetResultEvent().WaitUntilSignaled(INFINITE), 0u) << "receiver " << r << " image " << i;
        const ULONG lBlock = lBuffer.GetSharedMemory().GetImageID();
        EXPECT_TRUE(VidletImageGenerator::CheckFrame(lReceiver.mMemory[i % lReceiver.mMemory.size()].data(),
                                                     kFrameSize, lBlock, nullptr))
            << "receiver " << r << " image " << i;
        if (i > 0) {
          EXPECT_GT(lBlock, lReceiver.mLastBlock) << "receiver " << r;
        }
        lReceiver.mLastBlock = lBlock;
        if (i + lReceiver.mBuffers.size() < kImages) {
          ASSERT_EQ(lReceiver.mDevice->Grab(mChannel, lBuffer, TbBuffer::FLAG_NO_WAIT), 0u)
              << ErrorText(*lReceiver.mDevice);
        }
      }
    }
    ASSERT_EQ(aMaster.Trigger(mChannel, 0), 0u);
  }

  VidletSettings mSettings;
  std::unique_ptr<VidletUnit> mUnit;
  std::vector<std::unique_ptr<TbConfig>> mEntries;
  TbChannel mChannel{0};
};

// A master that receives: its channel is on port G and joins the group the device sends to.
TEST_F(MulticastTest, AReceivingMasterGetsEveryImageFromTheGroup) {
  TbDevice lMaster;
  ASSERT_EQ(lMaster.Connect(Entry(mSettings.mAddress, 1, true, GroupText(TestGroup())), 0), 0u)
      << ErrorText(lMaster);
  // The device holds mode 1: it sends to the group only.
  ULONG lAddress = 0;
  USHORT lPort = 0;
  ASSERT_TRUE(mUnit->GetMulticast().GetGroupTarget(0, lAddress, lPort));
  EXPECT_EQ(lPort, TestGroup());
  ReceiveEveryImage(lMaster, {&lMaster});
  EXPECT_EQ(lMaster.Disconnect(), 0u);
}

// A master that takes no data controls and triggers; a slave with an empty group text takes
// the device's group and packet size (its own entry's is not written) and gets every image.
TEST_F(MulticastTest, ASlaveReceivesTheNoDataMastersStream) {
  TbDevice lMaster, lSlave;
  ASSERT_EQ(lMaster.Connect(Entry(mSettings.mAddress, 1, true, ""), TbDevice::FLAG_MULTICAST_NO_DATA), 0u)
      << ErrorText(lMaster);
  ASSERT_EQ(lSlave.Connect(Entry(mSettings.mAddress, 1, false, "", 4000), 0), 0u) << ErrorText(lSlave);
  ULONG lPacketSize = 0;
  mUnit->ReadRegister(TbEngine::REGISTER_PACKET_SIZE, &lPacketSize);
  EXPECT_EQ(lPacketSize, 1440u);
  EXPECT_EQ(TbGetParameterValue(lSlave, TbDevice::ID_PACKET_SIZE), 1440u);
  ReceiveEveryImage(lMaster, {&lSlave});
}

// A receiving master and a receiving slave on one host: both channels are on port G, and each
// gets every image. The slave's start and stop leave the device alone: from the shared port
// the device could not tell them from the master's.
TEST_F(MulticastTest, AMasterAndASlaveOnOneHostBothReceive) {
  TbDevice lMaster, lSlave;
  ASSERT_EQ(lMaster.Connect(Entry(mSettings.mAddress, 1, true, GroupText(TestGroup())), 0), 0u)
      << ErrorText(lMaster);
  ASSERT_EQ(lSlave.Connect(Entry(mSettings.mAddress, 1, false, ""), 0), 0u) << ErrorText(lSlave);
  ReceiveEveryImage(lMaster, {&lMaster, &lSlave});
  EXPECT_EQ(lSlave.Trigger(mChannel, TbEngineGrabber::TRIGGER_CONTINUOUS), 0u) << ErrorText(lSlave);
  // Two round trips of the master's: the device's one thread has taken whatever reached it.
  ULONG lValue = 0;
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(lMaster.ReadRegisters(TbEngine::REGISTER_PACKET_SIZE, &lValue, 1), 0u);
  }
  EXPECT_EQ(mUnit->GetGrabber().GetTriggerWord(), 0u);
  EXPECT_EQ(lSlave.Disconnect(), 0u);
  // The master goes on receiving once the slave has left its membership and port.
  ReceiveEveryImage(lMaster, {&lMaster});
  EXPECT_EQ(lMaster.Disconnect(), 0u);
}

// What is refused connects nothing, and the master that holds the device goes on.
TEST_F(MulticastTest, RefusedConnectsAndWritesLeaveTheMasterAlone) {
  TbDevice lMaster;
  ASSERT_EQ(lMaster.Connect(Entry(mSettings.mAddress, 1, true, GroupText(TestGroup())),
                            TbDevice::FLAG_MULTICAST_NO_DATA),
            0u)
      << ErrorText(lMaster);
  const struct {
    const char* mName;
    bool mMaster;
    const char* mGroup;
    const char* mError;
  } kCases[] = {
      {"second master", true, "", "The device already has a master"},
      {"not four numbers", false, "[224.64.1]", "Invalid multicasting address"},
      {"a number beyond 255", false, "[224.64.1.256]", "Invalid multicasting address"},
      {"no brackets", true, "224.64.1.2", "Invalid multicasting address"},
      {"text after the brackets", true, "[224.64.1.2]x", "Invalid multicasting address"},
  };
  for (const auto& lCase : kCases) {
    TbDevice lOther;
    EXPECT_NE(lOther.Connect(Entry(mSettings.mAddress, 1, lCase.mMaster, lCase.mGroup), 0), 0u) << lCase.mName;
    EXPECT_EQ(ErrorText(lOther), lCase.mError) << lCase.mName;
    EXPECT_FALSE(lOther.IsConnected()) << lCase.mName;
  }
  // A slave may read and write what does not shape the stream, but not the packet size.
  TbDevice lSlave;
  ASSERT_EQ(lSlave.Connect(Entry(mSettings.mAddress, 1, false, ""), 0), 0u) << ErrorText(lSlave);
  EXPECT_EQ(lSlave.WriteRegister(TbEngine::REGISTER_PACKET_SIZE, 4000), TB_RESULT_STATE_ERROR);
  EXPECT_EQ(ErrorText(lSlave), "The device has a master: only it changes the stream");
  EXPECT_EQ(lSlave.WriteRegister(0x200, 7), 0u);
  ULONG lPacketSize = 0;
  EXPECT_EQ(lMaster.ReadRegisters(TbEngine::REGISTER_PACKET_SIZE, &lPacketSize, 1), 0u);
  EXPECT_EQ(lPacketSize, 1440u);
  // The master may; once it has gone, another PC may be the master.
  EXPECT_EQ(lMaster.WriteRegister(TbEngine::REGISTER_PACKET_SIZE, 1440), 0u);
  EXPECT_EQ(lMaster.Disconnect(), 0u);
  TbDevice lNext;
  EXPECT_EQ(lNext.Connect(Entry(mSettings.mAddress, 1, true, ""), TbDevice::FLAG_MULTICAST_NO_DATA), 0u)
      << ErrorText(lNext);
}

// Mode 1 with neither a group in the entry nor one on the device is refused.
TEST_F(MulticastTest, MulticastWithoutAGroupIsRefused) {
  mUnit->WriteConfig(TbEngine::CONFIG_MULTICAST_GROUP, USHORT{0});
  for (bool lMaster : {true, false}) {
    TbDevice lDevice;
    EXPECT_EQ(lDevice.Connect(Entry(mSettings.mAddress, 1, lMaster, ""), 0), TB_RESULT_INVALID_ARGUMENT);
    EXPECT_EQ(ErrorText(lDevice), "Multicast needs a group: the entry names none and the device has none");
    EXPECT_FALSE(lDevice.IsConnected());
  }
  // Unicast does not look at the group text.
  TbDevice lUnicast;
  EXPECT_EQ(lUnicast.Connect(Entry(mSettings.mAddress, 0, true, "junk"), 0), 0u) << ErrorText(lUnicast);
}

}  // namespace
