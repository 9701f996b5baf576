// Several PCs on one device: one master sets transmission mode 1, the stream and its resends
// go to the group, the slaves only receive. Multicast on loopback: the device's data socket
// sends through the interface of its address, the members join on 127.0.0.1.
#include <gtest/gtest.h>
#include <unistd.h>

#include "CommandPacket.h"
#include "TbDeviceProtocol.h"
#include "TbEngineProtocol.h"
#include "TbStreamRecords.h"
#include "UdpPeer.h"
#include "VidletImageGenerator.h"
#include "VidletUnit.h"
#include "VidletUnitOptions.h"

using namespace tbhardware;

namespace {

using Bytes = std::vector<UCHAR>;

ULONG TestAddress(UCHAR aLast) {
  ULONG lPid = static_cast<ULONG>(getpid());
  return 127u | ((lPid & 0xFF) << 8) | (((lPid >> 8) & 0xFF) << 16) |
         (static_cast<ULONG>(aLast) << 24);
}

// A group of this process's own (its port G stays clear of the system's ports): tests side
// by side never hear each other's streams.
USHORT TestGroup() { return static_cast<USHORT>(0x8000 | (getpid() & 0x3FFF)); }

// A member of the group: a socket on port G that joined the group on loopback.
class GroupMember {
 public:
  explicit GroupMember(USHORT aGroup) {
    mSocket = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    int lOn = 1;
    setsockopt(mSocket, SOL_SOCKET, SO_REUSEADDR, &lOn, sizeof(lOn));
    sockaddr_in lLocal = {};
    lLocal.sin_family = AF_INET;
    lLocal.sin_port = htons(aGroup);
    lLocal.sin_addr.s_addr = VidletMulticast::GroupAddress(aGroup);
    bind(mSocket, reinterpret_cast<sockaddr*>(&lLocal), sizeof(lLocal));
    ip_mreq lJoin = {};
    lJoin.imr_multiaddr.s_addr = VidletMulticast::GroupAddress(aGroup);
    lJoin.imr_interface.s_addr = htonl(INADDR_LOOPBACK);
    mJoined = setsockopt(mSocket, IPPROTO_IP, IP_ADD_MEMBERSHIP, &lJoin, sizeof(lJoin)) == 0;
  }
  ~GroupMember() { close(mSocket); }
  bool IsJoined() const { return mJoined; }

  // The next data packet's header, and whether it carries the test pattern of a whole
  // 1024-byte image.
  bool Receive(Hdr_Data& aHeader, bool& aWhole) {
    pollfd lPoll = {mSocket, POLLIN, 0};
    if (poll(&lPoll, 1, kFailureBoundMs) != 1) return false;
    UCHAR lBuffer[2048];
    const ssize_t lSize = recv(mSocket, lBuffer, sizeof(lBuffer), 0);
    if (lSize < 0 || !TbReadDataHeader(lBuffer, static_cast<ULONG>(lSize), aHeader)) return false;
    aWhole = lSize == static_cast<ssize_t>(HDR_DATA_SIZE + 1024 + IMAGE_TRAILER_SIZE) &&
             VidletImageGenerator::CheckFrame(lBuffer + HDR_DATA_SIZE, 1024, aHeader.mBlockID, nullptr);
    return true;
  }

 private:
  int mSocket = -1;
  bool mJoined = false;
};

Bytes Take(ULONG aMode, USHORT aGroup, USHORT aDataPort) {
  Bytes lPayload(8);
  TbPutLE32(&lPayload[0], aMode);
  TbPutLE16(&lPayload[4], aGroup);
  TbPutLE16(&lPayload[6], aDataPort);
  return Command(TB_CMD_ACTION, 1, 1, 8, TB_ACTION_TAKE_MASTER, lPayload);
}

Bytes Trigger(ULONG aWord) {
  Bytes lWord(4);
  TbPutLE32(lWord.data(), aWord);
  return Command(TB_CMD_ACTION, 1, 5, 4, 0x1C, lWord);
}

class VidletMulticastTest : public ::testing::Test {
 protected:
  VidletMulticastTest() {
    mSettings.mAddress = TestAddress(40);
    mSettings.mListenSetIP = false;
    mUnit = std::make_unique<VidletUnit>(mSettings);
    mOptions.mWidth = 32;
    mOptions.mHeight = 32;
    mOptions.mGroup = TestGroup();
    mPeripherals = std::make_unique<VidletUnitPeripherals>(*mUnit, mOptions);
  }
  void SetUp() override {
    ASSERT_EQ(mPeripherals->GetResult(), 0u);
    ASSERT_EQ(mUnit->Connect(0u), 0u);
  }

  // One request from aPeer to the command port and its answer.
  UdpAnswer Ask(UdpPeer& aPeer, const Bytes& aRequest) {
    UdpAnswer lAnswer;
    EXPECT_TRUE(aPeer.Send(aRequest, mSettings.mAddress, TB_ENGINE_CMD_PORT));
    EXPECT_TRUE(aPeer.Receive(lAnswer));
    return lAnswer;
  }
  static ULONG Result(const UdpAnswer& aAnswer) {
    return aAnswer.mData.size() >= 14 ? TbGetLE32(&aAnswer.mData[10]) : 0xFFFFFFFF;
  }
  ULONG TakeAsMaster(UdpPeer& aCommand, UdpPeer& aData) {
    return Result(Ask(aCommand, Take(1, 0, aData.GetPort())));
  }

  VidletSettings mSettings;
  VidletUnitOptions mOptions;
  std::unique_ptr<VidletUnit> mUnit;
  std::unique_ptr<VidletUnitPeripherals> mPeripherals;
};

// The master's trigger sends each image once, to the group: every member gets it whole, the
// master's own data socket gets nothing. A resend asked by one member reaches them all.
TEST_F(VidletMulticastTest, TheMastersStreamAndResendsReachEveryMember) {
  GroupMember lFirst(TestGroup()), lSecond(TestGroup());
  ASSERT_TRUE(lFirst.IsJoined() && lSecond.IsJoined());
  UdpPeer lCommand, lData;
  ASSERT_EQ(TakeAsMaster(lCommand, lData), 0u);
  ASSERT_TRUE(lData.Send(Trigger(3), mSettings.mAddress, TB_ENGINE_DATA_PORT));
  for (GroupMember* lMember : {&lFirst, &lSecond}) {
    for (ULONG i = 0; i < 3; ++i) {
      Hdr_Data lHeader{};
      bool lWhole = false;
      ASSERT_TRUE(lMember->Receive(lHeader, lWhole)) << "image " << i;
      EXPECT_TRUE(lWhole);
      EXPECT_EQ(lHeader.mBlockID, i);
    }
  }
  UCHAR lRequest[RESEND_REQUEST_SIZE];
  TbWriteResendRequest(lRequest, ResendRequest{1, 0, 1, 1});
  UdpPeer lAsker;
  ASSERT_TRUE(lAsker.Send(Bytes(lRequest, lRequest + sizeof(lRequest)), mSettings.mAddress,
                          TB_ENGINE_DATA_PORT));
  for (GroupMember* lMember : {&lFirst, &lSecond}) {
    Hdr_Data lHeader{};
    bool lWhole = false;
    ASSERT_TRUE(lMember->Receive(lHeader, lWhole));
    EXPECT_NE(lHeader.mFlags & FLAG_DATA_RESENT, 0);
    EXPECT_EQ(lHeader.mBlockID, 1u);
    EXPECT_TRUE(lWhole);
  }
  EXPECT_EQ(mUnit->GetImageSender().GetCounters().mPackets, 4u);
}

// One master at a time: a second one is refused with 28 and the first keeps the device; a
// slave's trigger and stop change nothing, and its write to a stream register is refused with
// 28 while its other writes act. Once the master lets go, another PC may take the device.
TEST_F(VidletMulticastTest, SlavesOnlyReceive) {
  GroupMember lMember(TestGroup());
  ASSERT_TRUE(lMember.IsJoined());
  UdpPeer lCommand, lData, lSlaveCommand, lSlaveData;
  ASSERT_EQ(TakeAsMaster(lCommand, lData), 0u);
  EXPECT_EQ(TakeAsMaster(lSlaveCommand, lSlaveData), VidletMulticast::RESULT_HAS_MASTER);
  EXPECT_EQ(Result(Ask(lSlaveCommand, Command(TB_CMD_ACTION, 1, 2, 0, TB_ACTION_RELEASE_MASTER))),
            VidletMulticast::RESULT_HAS_MASTER);

  // The slave's write of the packet size and of the image size: refused, nothing changes.
  for (ULONG lRegister : {ULONG{8}, ULONG{12}, ULONG{0x40}}) {
    ULONG lBefore = 0, lAfter = 0;
    mUnit->ReadRegister(lRegister, &lBefore);
    const UdpAnswer lAnswer =
        Ask(lSlaveCommand, Command(TB_CMD_REGISTER_WRITE, 1, 3, 4, lRegister, {0x20, 0x02, 0, 0}));
    EXPECT_EQ(lAnswer.mData.size(), 14u) << lRegister;
    EXPECT_EQ(Result(lAnswer), VidletMulticast::RESULT_HAS_MASTER) << lRegister;
    mUnit->ReadRegister(lRegister, &lAfter);
    EXPECT_EQ(lAfter, lBefore) << lRegister;
  }
  // Another register is the slave's to write.
  EXPECT_EQ(Ask(lSlaveCommand, Command(TB_CMD_REGISTER_WRITE, 1, 4, 4, 0x200, {7, 0, 0, 0})).mData.size(),
            10u);

  ASSERT_TRUE(lData.Send(Trigger(TB_TRIGGER_CONTINUOUS), mSettings.mAddress, TB_ENGINE_DATA_PORT));
  Hdr_Data lHeader{};
  bool lWhole = false;
  ASSERT_TRUE(lMember.Receive(lHeader, lWhole));
  // The slave's stop, then a resend request from the same socket: the device has taken the
  // stop once the resent packet arrives, and the stream goes on after it.
  ASSERT_TRUE(lSlaveData.Send(Trigger(0), mSettings.mAddress, TB_ENGINE_DATA_PORT));
  UCHAR lRequest[RESEND_REQUEST_SIZE];
  TbWriteResendRequest(lRequest, ResendRequest{1, 0, lHeader.mBlockID, lHeader.mBlockID});
  ASSERT_TRUE(lSlaveData.Send(Bytes(lRequest, lRequest + sizeof(lRequest)), mSettings.mAddress,
                              TB_ENGINE_DATA_PORT));
  bool lResent = false;
  while (!lResent && lMember.Receive(lHeader, lWhole)) lResent = (lHeader.mFlags & FLAG_DATA_RESENT) != 0;
  ASSERT_TRUE(lResent);
  const ULONG lAfterStop = lHeader.mBlockID;
  ULONG lFresh = 0;
  while (lFresh < 3 && lMember.Receive(lHeader, lWhole)) {
    if ((lHeader.mFlags & FLAG_DATA_RESENT) == 0 && lHeader.mBlockID > lAfterStop) ++lFresh;
  }
  EXPECT_EQ(lFresh, 3u) << "the slave's stop ended the master's stream";
  ASSERT_TRUE(lData.Send(Trigger(0), mSettings.mAddress, TB_ENGINE_DATA_PORT));

  EXPECT_EQ(Result(Ask(lCommand, Command(TB_CMD_ACTION, 1, 6, 0, TB_ACTION_RELEASE_MASTER))), 0u);
  EXPECT_EQ(TakeAsMaster(lSlaveCommand, lSlaveData), 0u);
}

// Mode 1 needs a group: with word 6 at 0 and none in the request, the take is refused with 18
// and the device stays free; a mode beyond 4 likewise. Modes 2 to 4 stream as unicast.
TEST_F(VidletMulticastTest, ModeOneNeedsAGroup) {
  mUnit->WriteConfig(TbEngine::CONFIG_MULTICAST_GROUP, USHORT{0});
  UdpPeer lCommand, lData;
  EXPECT_EQ(Result(Ask(lCommand, Take(1, 0, lData.GetPort()))), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(Result(Ask(lCommand, Take(5, TestGroup(), lData.GetPort()))), TB_RESULT_INVALID_ARGUMENT);
  UdpPeer lOther, lOtherData;
  ASSERT_EQ(Result(Ask(lOther, Take(3, 0, lOtherData.GetPort()))), 0u);
  ASSERT_TRUE(lOtherData.Send(Trigger(1), mSettings.mAddress, TB_ENGINE_DATA_PORT));
  UdpAnswer lPacket;
  ASSERT_TRUE(lOtherData.Receive(lPacket));
  EXPECT_EQ(lPacket.mData.size(), HDR_DATA_SIZE + 1024 + IMAGE_TRAILER_SIZE);
  // A group in the request becomes word 6.
  EXPECT_EQ(Result(Ask(lOther, Take(1, 0x0201, lOtherData.GetPort()))), 0u);
  EXPECT_EQ(mUnit->GetMulticastGroup(), 0x0201);
}

}  // namespace
