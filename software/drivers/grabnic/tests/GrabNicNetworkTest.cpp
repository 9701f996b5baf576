// A started GrabNic adapter on the in-process wire, with a peer port standing in for hosts and
// devices: ARP and echo answers, port-unreachable errors, connections shared by handles, the
// road of command answers, interrupts and image data to a connection, the BOOTP server and
// the multicast receive filter.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <iterator>

#include "Controller.h"
#include "FastStats.h"
#include "GrabNicPeerFixture.h"
#include "ImageStreamGenerator.h"
#include "SyncContext.h"
#include "TbEthernetSegment.h"
#include "TbNic8254xRegisters.h"
#include "TbResultCodes.h"
#include "WireFrames.h"

namespace {

using namespace nic8254x;
using GrabNicNetworkTest = GrabNicPeerFixture;

// Send returns with the adapter's work finished, so the reply is collected without a wait. Take()
// hands over the frames gathered so far and empties the list, which is why the second half can
// expect nothing although a reply came before.
TEST_F(GrabNicNetworkTest, ArpRequestsForTheHostAddressAreAnsweredAndOthersAreNot) {
  Send(ArpRequest(kHostMac, kHostIp, kAdapterIp));
  std::vector<Frame> lFrames = mPeer.Take();
  ASSERT_EQ(lFrames.size(), 1u);
  ARP lReply(Ethernet(lFrames[0].data(), static_cast<ULONG>(lFrames[0].size()), true));
  ASSERT_TRUE(lReply.IsValid());
  EXPECT_EQ(lReply.GetARPOperation(), ARP_REPLY);
  EXPECT_EQ(lReply.GetEthSrcAddress(), GrabNicDeviceRig::AdapterMac());
  EXPECT_EQ(lReply.GetEthDstAddress(), kHostMac);
  EXPECT_EQ(lReply.GetARPSrcAddress(), kAdapterIp);
  EXPECT_TRUE(lReply.CmpARPDstAddress(kHostIp));

  Send(ArpRequest(kHostMac, kHostIp, IP::IPAddress{{192, 168, 2, 99}}));
  EXPECT_TRUE(mPeer.Take().empty());
}

TEST_F(GrabNicNetworkTest, EchoRequestsOfAnySizeAreReflectedButNotThoseWithOptionsOrAnotherCode) {
  // The sizes cover an empty payload, odd lengths and a nearly full frame. With 8 bytes of ICMP
  // header, 1, 37 and 1471 give messages of 9, 45 and 1479 bytes, whose last byte has no partner
  // in the 16-bit checksum. The largest makes an IP packet of 20 + 1479 = 1499 bytes, one below
  // the Ethernet limit of 1500.
  for (ULONG lSize : {0u, 1u, 37u, 1471u}) {
    Send(EchoRequest(kHostMac, GrabNicDeviceRig::AdapterMac(), kHostIp, kAdapterIp, lSize));
    std::vector<Frame> lFrames = mPeer.Take();
    ASSERT_EQ(lFrames.size(), 1u) << lSize;
    ICMP lReply(IP(Ethernet(lFrames[0].data(), static_cast<ULONG>(lFrames[0].size()), true)));
    ASSERT_TRUE(lReply.IsValid()) << lSize;
    EXPECT_EQ(lReply.GetICMPType(), ICMP_ECHO_REPLY);
    EXPECT_EQ(lReply.GetIPSrcAddress(), kAdapterIp);
    EXPECT_EQ(lReply.GetIPDstAddress(), kHostIp);
    EXPECT_EQ(lReply.GetIPDataSize(), ICMP_HEADER_SIZE + lSize);
    // A message summed together with its own correct checksum field gives 0, so the expected
    // checksum need not be worked out here.
    EXPECT_EQ(TbInternetChecksum(lReply.GetIPData(), lReply.GetIPDataSize()), 0) << lSize;
    const UCHAR* lData = lReply.GetIPData();
    // Bytes 4 and 5 of an echo message hold the identifier, by which a host matches replies to its
    // requests; it has to come back unchanged.
    EXPECT_EQ(TbGetBE16(lData + 4), 0x4242);
    // The expected bytes wrap at 256: index 84 holds 253 and index 85 holds 0. ASSERT stops at the
    // first wrong byte instead of printing up to 1471 failures.
    for (ULONG i = 0; i < lSize; ++i) ASSERT_EQ(lData[ICMP_HEADER_SIZE + i], static_cast<UCHAR>(i * 3 + 1));
  }
  // Both requests go out before the one Take(), so a reply to either of them fails the test.
  Send(EchoRequest(kHostMac, GrabNicDeviceRig::AdapterMac(), kHostIp, kAdapterIp, 8, 0, 1));
  Send(EchoRequest(kHostMac, GrabNicDeviceRig::AdapterMac(), kHostIp, kAdapterIp, 8, 1));
  EXPECT_TRUE(mPeer.Take().empty());
}

// The same datagram is sent before and after port 9 is opened, so the open port alone explains the
// different outcome. The broadcast must stay unanswered because an ICMP error to a broadcast would
// make every host on the segment reply at once.
TEST_F(GrabNicNetworkTest, ADatagramNobodyTakesDrawsPortUnreachableUnlessBroadcast) {
  Frame lDatagram = UdpFrame(kHostMac, GrabNicDeviceRig::AdapterMac(), kHostIp, kAdapterIp, 4000, 9, {1, 2, 3});
  Send(lDatagram);
  std::vector<Frame> lFrames = mPeer.Take();
  ASSERT_EQ(lFrames.size(), 1u);
  ICMP lError(IP(Ethernet(lFrames[0].data(), static_cast<ULONG>(lFrames[0].size()), true)));
  ASSERT_TRUE(lError.IsValid());
  EXPECT_EQ(lError.GetICMPType(), ICMP_DESTINATION_UNREACHABLE);
  EXPECT_EQ(lError.GetICMPCode(), ICMP_PORT_UNREACHABLE);
  EXPECT_EQ(lError.GetIPDstAddress(), kHostIp);
  EXPECT_EQ(lError.GetEthSrcAddress(), GrabNicDeviceRig::AdapterMac());

  Send(UdpFrame(kHostMac, Ethernet::BROADCAST, kHostIp, IP::BROADCAST_IP, 4000, 9, {1, 2, 3}));
  EXPECT_TRUE(mPeer.Take().empty());

  // An opened port takes it instead.
  ASSERT_EQ(Device().GetUdpManager().Open(77, 9), TB_STATUS_SUCCESS);
  // This is the frame that drew the error above; now it has to end in the port's queue with
  // nothing sent back.
  Send(lDatagram);
  EXPECT_TRUE(mPeer.Take().empty());
  UCHAR lIn[256];
  ULONG lLength = sizeof(lIn);
  USHORT lSourcePort = 0;
  // 77 identifies the opener and 9 the port. The receive needs both, while Close below releases
  // what 77 opened.
  ASSERT_EQ(Device().GetUdpManager().ReceiveFrom(77, 9, lIn, &lLength, nullptr, &lSourcePort), TB_STATUS_SUCCESS);
  EXPECT_EQ(lSourcePort, 4000);
  Device().GetUdpManager().Close(77);
}

TEST_F(GrabNicNetworkTest, TwoAnyDeviceHandlesShareAndTheFifthSharerIsRefused) {
  IoctlConnectInput lAny = GrabNicDeviceRig::ConnectRecord(IOCTL_CONNECT_ETH_ANY, IOCTL_CONNECT_IP_UNKNOWN);
  // Starts at 7, which neither outcome gives, so the 0 expected below proves that the first
  // connect wrote the value.
  ULONG lShared = 7;
  OpenConnected(lAny, &lShared);
  EXPECT_EQ(lShared, 0u);
  ContextPtr lContext = Device().GetContextList().GetContext(0);
  ASSERT_TRUE(lContext);
  EXPECT_TRUE(lContext->IsPointToPoint());
  EXPECT_EQ(lContext->GetDeviceIPAddress(), (IP::IPAddress{{192, 168, 2, 16}}));  // the first pool address
  // With the handle that made the connection, these three bring it to four handles, the most it
  // accepts; the next one is refused.
  for (int i = 0; i < 3; ++i) {
    OpenConnected(lAny, &lShared);
    EXPECT_EQ(lShared, 1u);
  }
  EXPECT_EQ(Device().GetContextList().GetCount(), 1u);  // the sharers' own contexts are gone
  HANDLE lFifth = mRig.Open();
  EXPECT_EQ(mRig.Connect(lFifth, lAny, &lShared), TB_STATUS_NO_MORE_CONTEXT);
  EXPECT_EQ(Device().GetContextList().GetCount(), 2u);  // the fifth keeps its own, unconnected
  EXPECT_FALSE(Device().GetContextList().GetContext(1)->IsConnected());
}

TEST_F(GrabNicNetworkTest, ConnectRefusesWhatNamesNoDeviceAndSharingWhenItIsOff) {
  HANDLE lHandle = mRig.Open();
  // A record that gives neither an Ethernet nor an IP address leaves nothing to find a device by.
  EXPECT_EQ(mRig.Connect(lHandle, GrabNicDeviceRig::ConnectRecord(IOCTL_CONNECT_ETH_UNKNOWN, IOCTL_CONNECT_IP_UNKNOWN)),
            TB_STATUS_INVALID_ARGUMENT);
  // Here 3 stands in the place of the Ethernet mode and is refused as well.
  EXPECT_EQ(mRig.Connect(lHandle, GrabNicDeviceRig::ConnectRecord(3, IOCTL_CONNECT_IP_UNKNOWN)),
            TB_STATUS_INVALID_ARGUMENT);
  IoctlConnectInput lShort{};
  DWORD lBytes = 0;
  // DeviceIoControl itself only tells success from failure; the driver's status comes through
  // GetLastError and must be read before another call can replace it.
  EXPECT_FALSE(DeviceIoControl(lHandle, IOCTL_CONNECT, &lShort, 13, nullptr, 0, &lBytes, nullptr));
  EXPECT_EQ(GetLastError(), TB_STATUS_INVALID_ARGUMENT);

  // A reconnect must name the same device.
  IoctlConnectInput lGiven =
      GrabNicDeviceRig::ConnectRecord(IOCTL_CONNECT_ETH_GIVEN, IOCTL_CONNECT_IP_GIVEN, kDeviceMac, kDeviceIp);
  // Refused connects must not spoil the handle: the one turned down three times above connects
  // here, and repeating the same record is accepted too.
  EXPECT_EQ(mRig.Connect(lHandle, lGiven), TB_STATUS_SUCCESS);
  EXPECT_EQ(mRig.Connect(lHandle, lGiven), TB_STATUS_SUCCESS);
  IoctlConnectInput lOther = lGiven;
  // Only the last byte of the IP address changes while the Ethernet address stays, so a match on
  // the Ethernet address alone must not be enough.
  lOther.mIPAddress[3] = 21;
  EXPECT_EQ(mRig.Connect(lHandle, lOther), TB_STATUS_INVALID_ARGUMENT);
  // The pair was recorded: the device is given this address by BOOTP.
  EXPECT_EQ(Device().GetNameServer().GetAddressFromPhyAddress(kDeviceMac), kDeviceIp);
}

// Two adapters count in the driver's one block per unit, each found by its name in shared
// memory: the device's events, every step of the work queue, the channel lists' operations and
// the receivers' steps all move with the images each adapter receives.
TEST_F(GrabNicNetworkTest, TwoAdaptersCountInTheDriversOneBlockPerUnit) {
  const IoctlConnectInput lGiven =
      GrabNicDeviceRig::ConnectRecord(IOCTL_CONNECT_ETH_GIVEN, IOCTL_CONNECT_IP_GIVEN, kDeviceMac, kDeviceIp);
  OpenConnected(lGiven);  // the first adapter's handle, while it is the only one
  constexpr std::array<UCHAR, 6> kSecondMac = {0x00, 0x0A, 0x1B, 0x00, 0x00, 0x02};
  // Declared before lSecond, which keeps the raw pointer: locals are destroyed in reverse order,
  // so the rig goes first and never outlives its port.
  std::unique_ptr<TbEthernetSegment::Port> lSecondPort = mSegment.CreatePort();
  GrabNicDeviceRig lSecond(lSecondPort.get(), kSecondMac, &mRig);
  lSecond.Start();
  Settle();
  Ethernet::EthAddress lSecondMac;
  std::memcpy(lSecondMac.mBytes, kSecondMac.data(), 6);
  // A row names one unit's block. mCount has to be the unit's real number of counters, since it is
  // passed to ForUnit and later compared with what the block reports.
  struct Block {
    const char* mName;
    ULONG mCount;
    ULONG mCounter;  // one that every received image moves
  };
  const Block kBlocks[] = {
      {"GrabNicDevice", GrabNicDevice::STAT_DEVICE_COUNTERS, GrabNicDevice::STAT_UDP},
      {"Controller", Controller::STAT_COUNTERS, Controller::STAT_RUN},
      {"ChannelList", ChannelList::STAT_COUNTERS, ChannelList::STAT_PUSH_WITH_FLAG},
      {"DataReceiver", DataReceiver::STATISTICS_COUNTERS, DataReceiver::STAT_PACKET},
      {"DataReceiverRequest", DataReceiverRequest::STAT_COUNTER_COUNT, DataReceiverRequest::STAT_COPY_PACKET},
  };
  std::vector<ULONG> lBefore;
  // The blocks may already hold counts from earlier work, so the test keeps these values and
  // compares increases instead of totals.
  for (const Block& lBlock : kBlocks) lBefore.push_back(FastStats::ForUnit(lBlock.mName, lBlock.mCount).Get(lBlock.mCounter));
  // The addresses are compared, not the contents: both adapters must return the very same object,
  // as two separate blocks could hold equal counts by chance.
  EXPECT_EQ(&Device().GetDeviceStatistics(), &lSecond.mDevice->GetDeviceStatistics());

  HANDLE lSecondHandle = lSecond.Open();
  ASSERT_EQ(lSecond.Connect(lSecondHandle, lGiven), TB_STATUS_SUCCESS);
  GrabNicDevice* lDevices[2] = {&Device(), lSecond.mDevice};
  const Ethernet::EthAddress lMacs[2] = {GrabNicDeviceRig::AdapterMac(), lSecondMac};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    // Both adapters are connected to the same device address, yet each has its own context list,
    // so the lookup gives a different connection on each pass.
    ContextPtr lContext = lDevices[i]->GetContextList().FindContext(kDeviceMac);
    ASSERT_TRUE(lContext);
    ImageStreamGenerator lImage(3000, 1000, 21 + i);
    std::vector<UCHAR> lBuffer(4096);
    DriverSharedMemory lStatus{};
    TestIrp lRead;
    ASSERT_EQ(lContext->GetChannels().PushRequest(0, &lStatus, lBuffer.data(), 4096, &lRead.mIrp, false),
              ChannelList::RESULT_DONE);
    // Both adapters sit on one segment and get the same IP address and port here; the destination
    // Ethernet address alone decides which of them takes the image.
    for (const auto& lPacket : lImage.mPackets) Send(UdpFrame(kDeviceMac, lMacs[i], kDeviceIp, kAdapterIp, 20202, 7, lPacket));
    ASSERT_TRUE(lRead.mDone);
    EXPECT_EQ(lRead.mStatus, TB_STATUS_SUCCESS);
  }
  for (size_t k = 0; k < std::size(kBlocks); ++k) {
    SCOPED_TRACE(kBlocks[k].mName);
    const FastStats& lStats = FastStats::ForUnit(kBlocks[k].mName, kBlocks[k].mCount);
    EXPECT_EQ(lStats.GetCounterCount(), kBlocks[k].mCount);
    // Shared memory named after the unit, not a private copy after a collision.
    EXPECT_NE(lStats.GetMemory().GetSharedName().find(kBlocks[k].mName), std::string::npos);
    EXPECT_STREQ(reinterpret_cast<const char*>(lStats.GetBlock()), FastStats::TAG);
    // The unit name, cut to 16 characters ("DataReceiverRequ" has no terminator).
    const char* lName = reinterpret_cast<const char*>(lStats.GetBlock() + FastStats::TAG_SIZE);
    // strnlen stops after NAME_SIZE characters, so the 19 letters of DataReceiverRequest compare
    // as their first 16, while a shorter name ends at its terminator.
    EXPECT_EQ(std::string(lName, strnlen(lName, FastStats::NAME_SIZE)),
              std::string(kBlocks[k].mName).substr(0, FastStats::NAME_SIZE));
    // Row 2 is ChannelList, whose counter moves once per pushed request: one per adapter makes 2.
    // The other counters move with packets: 3000 bytes in pieces of 1000 are 3 per image, so two
    // images make 6. Further traffic may add to this, hence the lower bound.
    EXPECT_GE(lStats.Get(kBlocks[k].mCounter) - lBefore[k], k == 2 ? 2u : 6u);
  }
  const FastStats& lDevice = Device().GetDeviceStatistics();
  EXPECT_GT(lDevice.Get(GrabNicDevice::STAT_ISR), 0u);
  EXPECT_GT(lDevice.Get(GrabNicDevice::STAT_COMPLETE_REQUEST), 0u);
  EXPECT_GT(lDevice.Get(GrabNicDevice::STAT_COMPLETED_BY_RESULT), 0u);  // result 0
}

TEST_F(GrabNicNetworkTest, WithoutDeviceSharingASecondHandleIsRefused) {
  // The parameters are taken from the registry when the device starts, so the value is changed
  // between a stop and a start; set on a running device it would have no effect on this test.
  mRig.Pnp(IRP_MN_STOP_DEVICE);
  TestRegistry::Set(GrabNicDeviceRig::AdapterMac(), "DeviceSharing", ULONG{0});
  ASSERT_EQ(mRig.Pnp(IRP_MN_START_DEVICE), STATUS_SUCCESS);
  IoctlConnectInput lAny = GrabNicDeviceRig::ConnectRecord(IOCTL_CONNECT_ETH_ANY, IOCTL_CONNECT_IP_UNKNOWN);
  OpenConnected(lAny);
  HANDLE lSecond = mRig.Open();
  // The status differs from the one a fifth sharer gets: here sharing itself is off, there the
  // connection is full.
  EXPECT_EQ(mRig.Connect(lSecond, lAny), TB_STATUS_ALREADY_IN_USE);
}

// The destination port picks the road: 2 leads to the answer FIFO, 6 to the interrupt FIFO, and
// from 7 on to the image channels, so that port 7 is channel 0 and port 9 is channel 2.
TEST_F(GrabNicNetworkTest, AnswersInterruptsAndImageDataReachTheDevicesConnection) {
  IoctlConnectInput lGiven =
      GrabNicDeviceRig::ConnectRecord(IOCTL_CONNECT_ETH_GIVEN, IOCTL_CONNECT_IP_GIVEN, kDeviceMac, kDeviceIp);
  OpenConnected(lGiven);
  ULONG lShared = 0;
  OpenConnected(lGiven, &lShared);
  ASSERT_EQ(lShared, 1u);
  // The file objects recorded here are the keys for reading interrupts below, so both must exist
  // before the loop relies on them.
  ASSERT_EQ(gCreated.size(), 2u);
  ContextPtr lContext = DeviceContext();
  ASSERT_TRUE(lContext);

  // A command answer.
  Send(UdpFrame(kDeviceMac, GrabNicDeviceRig::AdapterMac(), kDeviceIp, kAdapterIp, 20200, 2, {0xA1, 0xA2, 0xA3}));
  UCHAR lOut[64];
  ULONG lLength = sizeof(lOut);
  // lLength goes in as the room in lOut, 64, and comes back as the length of the answer, 3.
  ASSERT_EQ(lContext->GetAnswerFifo().Pop(lOut, &lLength), TB_STATUS_SUCCESS);
  EXPECT_EQ(lLength, 3u);
  EXPECT_EQ(lOut[2], 0xA3);

  // An interrupt reaches both handles.
  Send(UdpFrame(kDeviceMac, GrabNicDeviceRig::AdapterMac(), kDeviceIp, kAdapterIp, 20201, 6, {9, 8, 7, 6}));
  for (FILE_OBJECT* lFile : gCreated) {
    // The room has to be set again before each pop: the answer above left lLength at 3, too little
    // for the 4 bytes of an interrupt. Popping for one file object must leave the other's copy in
    // place.
    lLength = sizeof(lOut);
    ASSERT_EQ(lContext->IrqFifoPop(lFile, lOut, &lLength), TB_STATUS_SUCCESS);
    EXPECT_EQ(lLength, 4u);
  }

  // Image data on channel 0 (port 7) completes a pending receive; late copies of the finished
  // image do not start the next request.
  ImageStreamGenerator lImage(3000, 1000, 11), lNext(3000, 1000, 12);
  // A pushed request writes into its buffer and status block when packets arrive, long after
  // PushRequest has returned, so these must live until the request is done. Separate ones keep the
  // second image from overwriting what was checked for the first.
  std::vector<UCHAR> lBuffer(4096), lSecondBuffer(4096);
  DriverSharedMemory lStatus{}, lSecondStatus{};
  TestIrp lFirst, lSecond;
  ASSERT_EQ(lContext->GetChannels().PushRequest(0, &lStatus, lBuffer.data(), 4096, &lFirst.mIrp, false),
            ChannelList::RESULT_DONE);
  for (const auto& lPacket : lImage.mPackets)
    Send(UdpFrame(kDeviceMac, GrabNicDeviceRig::AdapterMac(), kDeviceIp, kAdapterIp, 20202, 7, lPacket));
  ASSERT_TRUE(lFirst.mDone);
  EXPECT_EQ(lFirst.mStatus, TB_STATUS_SUCCESS);
  // The buffer holds 4096 bytes, so 3000 shows that the image's length is reported and not the
  // room offered.
  EXPECT_EQ(lFirst.mBytes, 3000u);
  EXPECT_GE(Device().GetReceiverStatistics().Get(DataReceiver::STAT_PACKET), 3u);  // counted in the driver's block
  EXPECT_TRUE(std::equal(lImage.mImage.begin(), lImage.mImage.end(), lBuffer.begin()));

  ASSERT_EQ(lContext->GetChannels().PushRequest(0, &lSecondStatus, lSecondBuffer.data(), 4096, &lSecond.mIrp, false),
            ChannelList::RESULT_DONE);
  // The late copy comes while lSecond is already waiting. Were it taken as the start of an image,
  // the request would be claimed by image 11 and the ID check below would fail.
  Send(UdpFrame(kDeviceMac, GrabNicDeviceRig::AdapterMac(), kDeviceIp, kAdapterIp, 20202, 7, lImage.Resent(2)));
  for (const auto& lPacket : lNext.mPackets)
    Send(UdpFrame(kDeviceMac, GrabNicDeviceRig::AdapterMac(), kDeviceIp, kAdapterIp, 20202, 7, lPacket));
  ASSERT_TRUE(lSecond.mDone);
  EXPECT_EQ(lSecond.mStatus, TB_STATUS_SUCCESS);
  EXPECT_EQ(lSecondStatus.mImageID, ImageStreamGenerator::ImageIdOf(12));
  EXPECT_TRUE(std::equal(lNext.mImage.begin(), lNext.mImage.end(), lSecondBuffer.begin()));

  // A channel nobody reads: port 9 (channel 2) draws an error.
  Send(UdpFrame(kDeviceMac, GrabNicDeviceRig::AdapterMac(), kDeviceIp, kAdapterIp, 20202, 9, lNext.mPackets[0]));
  // This is the first Take() in the test body, so a single frame also shows that the answers,
  // interrupts and image packets sent before drew no error.
  std::vector<Frame> lFrames = mPeer.Take();
  ASSERT_EQ(lFrames.size(), 1u);
  ICMP lError(IP(Ethernet(lFrames[0].data(), static_cast<ULONG>(lFrames[0].size()), true)));
  EXPECT_EQ(lError.GetICMPType(), ICMP_DESTINATION_UNREACHABLE);
}

TEST_F(GrabNicNetworkTest, ClosingTheLastHandleEndsThePendingReceives) {
  IoctlConnectInput lGiven =
      GrabNicDeviceRig::ConnectRecord(IOCTL_CONNECT_ETH_GIVEN, IOCTL_CONNECT_IP_GIVEN, kDeviceMac, kDeviceIp);
  HANDLE lHandle = OpenConnected(lGiven);
  std::vector<UCHAR> lBuffer(4096);
  DriverSharedMemory lStatus{};
  TestIrp lPending;
  // Nothing is ever sent to channel 1, so closing the handle is the only event here that can
  // complete this request.
  ASSERT_EQ(DeviceContext()->GetChannels().PushRequest(1, &lStatus, lBuffer.data(), 4096, &lPending.mIrp, false),
            ChannelList::RESULT_DONE);
  mRig.CloseHandleOf(lHandle);
  // Checked straight after the close: the request must be completed before the close returns, as
  // its buffer belongs to the caller.
  EXPECT_TRUE(lPending.mDone);
  EXPECT_EQ(lPending.mStatus, TB_STATUS_ABORTED);
  EXPECT_EQ(Device().GetContextList().GetCount(), 0u);
}

TEST_F(GrabNicNetworkTest, TheConnectedDevicesBootpRequestIsAnsweredAndResetsOncePerSecond) {
  IoctlConnectInput lGiven =
      GrabNicDeviceRig::ConnectRecord(IOCTL_CONNECT_ETH_GIVEN, IOCTL_CONNECT_IP_UNKNOWN, kDeviceMac);
  OpenConnected(lGiven);
  ContextPtr lContext = DeviceContext();
  ASSERT_TRUE(lContext);
  // Cleared by hand so that the flag found set after the request can only come from the BOOTP
  // server's handling of it.
  lContext->SetDeviceReset(false);
  std::vector<UCHAR> lBuffer(4096);
  DriverSharedMemory lStatus{};
  TestIrp lPending, lLater;
  ASSERT_EQ(lContext->GetChannels().PushRequest(0, &lStatus, lBuffer.data(), 4096, &lPending.mIrp, false),
            ChannelList::RESULT_DONE);

  Send(BootpRequest(kDeviceMac));
  // 68 is the BOOTP client port; the filter leaves other traffic of the adapter out of the count.
  std::vector<Frame> lAnswers = Udp(mPeer.Take(), 68);
  ASSERT_EQ(lAnswers.size(), 1u);
  Bootp lAnswer(UDP(IP(Ethernet(lAnswers[0].data(), static_cast<ULONG>(lAnswers[0].size()), true))));
  ASSERT_TRUE(lAnswer.IsValid());
  EXPECT_EQ(lAnswer.GetBootpOpcode(), BOOTREPLY);
  EXPECT_EQ(lAnswer.GetBootpYourIpAddr(), (IP::IPAddress{{192, 168, 2, 16}}));
  EXPECT_TRUE(lAnswer.CmpBootpClientHwAddr(kDeviceMac));
  EXPECT_TRUE(lContext->IsDeviceReset());
  // A device that asks for its address has just restarted and will not finish an image it was
  // sending, so the waiting receive is aborted instead of left hanging.
  EXPECT_TRUE(lPending.mDone);
  EXPECT_EQ(lPending.mStatus, TB_STATUS_ABORTED);

  // The device repeats its request at once: answered the same, no second restart.
  lContext->SetDeviceReset(false);
  // lBuffer and lStatus can be used again because lPending has completed and no longer writes to
  // them.
  ASSERT_EQ(lContext->GetChannels().PushRequest(0, &lStatus, lBuffer.data(), 4096, &lLater.mIrp, false),
            ChannelList::RESULT_DONE);
  tbplatform::Clock::Advance(500 * tbplatform::kMillisecond);
  Send(BootpRequest(kDeviceMac));
  lAnswers = Udp(mPeer.Take(), 68);
  ASSERT_EQ(lAnswers.size(), 1u);
  EXPECT_EQ(Bootp(UDP(IP(Ethernet(lAnswers[0].data(), static_cast<ULONG>(lAnswers[0].size()), true))))
                .GetBootpYourIpAddr(),
            (IP::IPAddress{{192, 168, 2, 16}}));
  EXPECT_FALSE(lContext->IsDeviceReset());
  EXPECT_FALSE(lLater.mDone);

  // This makes 1000 ms since the first request but only 500 ms since the repeat. The restart is
  // counted again, so the second runs from the last request that caused a reset, and exactly one
  // second is enough.
  tbplatform::Clock::Advance(500 * tbplatform::kMillisecond);
  Send(BootpRequest(kDeviceMac));
  EXPECT_TRUE(lContext->IsDeviceReset());
  EXPECT_TRUE(lLater.mDone);
}

// A connection without an Ethernet address takes it from the first suitable BOOTP request. Were a
// PC on the same network accepted, the connection would be bound to the PC and the real device
// would be turned away afterwards.
TEST_F(GrabNicNetworkTest, AConnectionWaitingForAnyDeviceBindsOnlyADevicesBootpRequest) {
  OpenConnected(GrabNicDeviceRig::ConnectRecord(IOCTL_CONNECT_ETH_ANY, IOCTL_CONNECT_IP_UNKNOWN));
  ContextPtr lContext = Device().GetContextList().GetContext(0);
  const Ethernet::EthAddress lPc{{0x02, 0x11, 0x22, 0x33, 0x44, 0x55}};
  Send(BootpRequest(lPc, 1));  // a PC's DHCP discover
  EXPECT_TRUE(Udp(mPeer.Take(), 68).empty());
  EXPECT_FALSE(lContext->IsEthAddressKnown());
  // The counter tells a request that was seen and refused from one that got lost on the way, which
  // an empty answer list alone could not.
  EXPECT_EQ(Device().GetBootpRefused(), 1u);

  Send(BootpRequest(kDeviceMac));
  std::vector<Frame> lAnswers = Udp(mPeer.Take(), 68);
  ASSERT_EQ(lAnswers.size(), 1u);
  EXPECT_EQ(Bootp(UDP(IP(Ethernet(lAnswers[0].data(), static_cast<ULONG>(lAnswers[0].size()), true))))
                .GetBootpYourIpAddr(),
            (IP::IPAddress{{192, 168, 2, 16}}));
  // The connection was opened without an Ethernet address, so this value can only have been
  // learned from the request.
  EXPECT_EQ(lContext->GetDeviceEthAddress(), kDeviceMac);
  EXPECT_EQ(Device().GetNameServer().GetAddressFromPhyAddress(kDeviceMac), (IP::IPAddress{{192, 168, 2, 16}}));

  // Now bound: another device's request is not this connection's.
  Send(BootpRequest(Ethernet::EthAddress{{0x00, 0x0A, 0x1B, 0x00, 0x00, 0x77}}));
  EXPECT_TRUE(Udp(mPeer.Take(), 68).empty());
}

TEST_F(GrabNicNetworkTest, TheAddressAConnectTakesFromThePoolIsNotHandedOutAgain) {
  OpenConnected(GrabNicDeviceRig::ConnectRecord(IOCTL_CONNECT_ETH_ANY, IOCTL_CONNECT_IP_UNKNOWN));
  OpenConnected(GrabNicDeviceRig::ConnectRecord(IOCTL_CONNECT_ETH_GIVEN, IOCTL_CONNECT_IP_UNKNOWN, kDeviceMac));
  ContextPtr lAny = Device().GetContextList().GetContext(0);
  ContextPtr lNamed = DeviceContext();
  ASSERT_TRUE(lNamed);
  EXPECT_EQ(lAny->GetDeviceIPAddress(), (IP::IPAddress{{192, 168, 2, 16}}));
  // The named connection was opened with its IP address unknown; this call settles it. The pool
  // must skip 16, held by the other connection, and give 17.
  ASSERT_EQ(Device().VerifyDeviceEthernetAddress(*lNamed.Get()), TB_STATUS_SUCCESS);
  EXPECT_EQ(lNamed->GetDeviceIPAddress(), (IP::IPAddress{{192, 168, 2, 17}}));
}

TEST_F(GrabNicNetworkTest, TheMulticastFilterHoldsTheAllHostsGroupWhileAnyGroupIsJoined) {
  std::vector<HANDLE> lHandles;
  // Fifteen is one more than the filter can hold. Of its 16 address entries, entry 0 is the
  // adapter's own and entry 1 the all-hosts group, which leaves 2 to 15 for fourteen groups.
  for (USHORT i = 0; i < 15; ++i) {
    Ethernet::EthAddress lMac = kDeviceMac;
    // Device addresses ending in 0x60 to 0x6E keep the handles from sharing one connection, so
    // each brings its own group.
    lMac.mBytes[5] = static_cast<UCHAR>(0x60 + i);
    lHandles.push_back(OpenConnected(GrabNicDeviceRig::ConnectRecord(
        IOCTL_CONNECT_ETH_GIVEN, IOCTL_CONNECT_IP_UNKNOWN, lMac, {}, static_cast<USHORT>(0x0201 + i))));
  }
  // Each connection sends its two membership reports on its first read.
  for (ULONG i = 0; i < 15; ++i) Device().SendPendingMembershipReports(*Device().GetContextList().GetContext(i).Get());
  Settle();
  std::vector<Frame> lReports = mPeer.Take();
  EXPECT_EQ(lReports.size(), 28u);  // fourteen groups had a slot, the fifteenth none
  // Reports carry the router-alert option: the IGMP message sits 24 bytes into the packet.
  const Frame& lReport = lReports[0];
  // 46 bytes are 14 of Ethernet header, 24 of IP header with the option and 8 of IGMP message. The
  // type is therefore at 14 + 24 = 38 and the group address four bytes later, at 42.
  ASSERT_GE(lReport.size(), 46u);
  EXPECT_EQ(lReport[38], IGMP_MEMBERSHIP_REPORT);
  EXPECT_EQ(Frame(lReport.begin() + 42, lReport.begin() + 46), (Frame{224, 64, 1, 2}));
  EXPECT_EQ(Frame(lReport.begin(), lReport.begin() + 6), (Frame{0x01, 0x00, 0x5E, 0x40, 0x01, 0x02}));

  // Entries are 8 bytes apart and hold the address low byte first: 01-00-5E-00-00-01 puts
  // 0x005E0001 in the low register and 0x0100 in the high one, where the top bit marks the entry
  // valid.
  EXPECT_EQ(mRig.mNic.PeekRegister(RAL0 + 8), 0x005E0001u);
  EXPECT_EQ(mRig.mNic.PeekRegister(RAH0 + 8), 0x80000100u);
  EXPECT_EQ(mRig.mNic.PeekRegister(RAL0 + 16), 0x405E0001u);
  EXPECT_EQ(mRig.mNic.PeekRegister(RAH0 + 16), 0x80000201u);
  // Entry 15, the last, belongs to the fourteenth connection: 0x0201 + 13 = 0x020E.
  EXPECT_EQ(mRig.mNic.PeekRegister(RAH0 + 8 * 15), 0x80000000u | 0x020Eu);
  EXPECT_EQ(Device().GetContextList().GetContext(14)->GetMulticastRegistration(), MulticastFilter::NO_SLOT);

  // A router's query: one report for every connection with a group.
  Send(IgmpQuery(kHostMac, kHostIp));
  EXPECT_EQ(mPeer.Take().size(), 15u);  // the one without a slot still reports
  EXPECT_EQ(Device().GetContextList().GetContext(0)->GetMulticastResendCount(), 1u);

  // Groups go with their connections; the all-hosts slot with the last of them.
  for (std::size_t i = 1; i < lHandles.size(); ++i) mRig.CloseHandleOf(lHandles[i]);
  EXPECT_EQ(mRig.mNic.PeekRegister(RAH0 + 16), 0x80000201u);
  EXPECT_EQ(mRig.mNic.PeekRegister(RAH0 + 24), 0u);
  EXPECT_EQ(mRig.mNic.PeekRegister(RAH0 + 8), 0x80000100u);
  std::vector<Frame> lLeaves = mPeer.Take();
  // Connections 1 to 13 leave their groups; number 14 never had a slot and sends nothing.
  EXPECT_EQ(lLeaves.size(), 13u);  // leaves of the connections that held a slot
  mRig.CloseHandleOf(lHandles[0]);
  EXPECT_EQ(mRig.mNic.PeekRegister(RAH0 + 16), 0u);
  EXPECT_EQ(mRig.mNic.PeekRegister(RAH0 + 8), 0u);
  EXPECT_TRUE(Device().IsSlotInUse(0) == false && !Device().IsSlotInUse(1));
}

TEST_F(GrabNicNetworkTest, WithTheBootpClientTheHostAddressIsTheOneAServerGives) {
  mRig.Pnp(IRP_MN_STOP_DEVICE);
  TestRegistry::Set(GrabNicDeviceRig::AdapterMac(), "DhcpClientEnabled", ULONG{1});
  ASSERT_EQ(mRig.Pnp(IRP_MN_START_DEVICE), STATUS_SUCCESS);
  IP::IPAddress lHost;
  // With the client on, the adapter has no address from the start until a server's answer arrives,
  // so the ARP request and the connect below must both fail to find one.
  EXPECT_FALSE(Device().GetHostAddress(lHost));
  Send(ArpRequest(kHostMac, kHostIp, kAdapterIp));
  EXPECT_TRUE(mPeer.Take().empty());  // no address yet: nothing to answer for
  HANDLE lHandle = mRig.Open();
  EXPECT_EQ(mRig.Connect(lHandle, GrabNicDeviceRig::ConnectRecord(IOCTL_CONNECT_ETH_UNKNOWN, IOCTL_CONNECT_IP_UNKNOWN)),
            TB_STATUS_INVALID_ARGUMENT);

  // The client's first request goes out a second after the start; a server answers it.
  tbplatform::Clock::Advance(1 * tbplatform::kSecond);
  Settle();
  // 67 is the BOOTP server port, to which the client sends its requests.
  std::vector<Frame> lRequests = Udp(mPeer.Take(), 67);
  ASSERT_EQ(lRequests.size(), 1u);
  Bootp lRequest(UDP(IP(Ethernet(lRequests[0].data(), static_cast<ULONG>(lRequests[0].size()), true))));
  ASSERT_TRUE(lRequest.IsValid());
  Frame lReply(400);
  Bootp lAnswer(lReply.data(), static_cast<ULONG>(lReply.size()));
  const IP::IPAddress lGiven{{10, 9, 8, 50}};
  // The answer is built from the captured request because a BOOTP client accepts only a reply that
  // carries the transaction ID it sent.
  lAnswer.Init(kHostMac, IP::IPAddress{{10, 9, 8, 1}}, lGiven, lRequest);
  ASSERT_TRUE(lAnswer.IsValid());
  // The frame was built in place in a 400-byte buffer and is cut to its true size before it goes
  // on the wire.
  lReply.resize(lAnswer.GetSize());
  Send(lReply);
  ASSERT_TRUE(Device().GetHostAddress(lHost));
  EXPECT_EQ(lHost, lGiven);
  // The ARP side keeps its own copy of the address and must be told of the new one, or the adapter
  // would not answer for it.
  EXPECT_EQ(Device().GetArpManager().GetParametersInUse().mOwnIp, lGiven);
  Send(ArpRequest(kHostMac, IP::IPAddress{{10, 9, 8, 7}}, lGiven));
  std::vector<Frame> lFrames = mPeer.Take();
  ASSERT_EQ(lFrames.size(), 1u);
  ARP lArp(Ethernet(lFrames[0].data(), static_cast<ULONG>(lFrames[0].size()), true));
  EXPECT_EQ(lArp.GetARPSrcAddress(), lGiven);
}

TEST_F(GrabNicNetworkTest, AStoppedDevicesBootpClientSendsNothing) {
  mRig.Pnp(IRP_MN_STOP_DEVICE);
  TestRegistry::Set(GrabNicDeviceRig::AdapterMac(), "DhcpClientEnabled", ULONG{1});
  ASSERT_EQ(mRig.Pnp(IRP_MN_START_DEVICE), STATUS_SUCCESS);
  tbplatform::Clock::Advance(1 * tbplatform::kSecond);
  Settle();
  EXPECT_EQ(Udp(mPeer.Take(), 67).size(), 1u);
  // Taken before the stop, so that a request made during or after it shows up as a difference.
  ULONG lSent = Device().GetRequestsSent();
  mRig.Pnp(IRP_MN_STOP_DEVICE);
  // Twelve seconds pass in three steps with a Settle after each, which gives a timer that arms
  // itself again the chance to fire more than once.
  for (int i = 0; i < 3; ++i) {
    tbplatform::Clock::Advance(4 * tbplatform::kSecond);
    Settle();
  }
  EXPECT_EQ(Device().GetRequestsSent(), lSent);  // nothing even queued on the stopped ring
  EXPECT_TRUE(mPeer.Take().empty());
}

// Holds the DPC thread until released, so a test can act between an interrupt and its work.
class DpcBlocker {
 public:
  // Returns only when Routine is running, so from then on later DPCs wait. The predicate also
  // covers the case in which Routine sets mHeld before this wait begins.
  DpcBlocker() {
    KeInitializeDpc(&mDpc, Routine, this);
    KeInsertQueueDpc(&mDpc, nullptr, nullptr);
    std::unique_lock<std::mutex> lHold(mLock);
    mChanged.wait(lHold, [this] { return mHeld; });
  }
  // Must be called before the object goes out of scope: Routine uses its members until it ends,
  // and without the call the DPC thread would stay held.
  void Release() {
    std::lock_guard<std::mutex> lHold(mLock);
    mReleased = true;
    mChanged.notify_all();
  }

 private:
  // Waiting on mChanged gives up mLock, which lets the constructor see mHeld and lets Release set
  // mReleased. The one condition variable serves both directions, so each side waits on its own
  // flag.
  static void Routine(PKDPC, PVOID aContext, PVOID, PVOID) {
    auto* lSelf = static_cast<DpcBlocker*>(aContext);
    std::unique_lock<std::mutex> lHold(lSelf->mLock);
    lSelf->mHeld = true;
    lSelf->mChanged.notify_all();
    lSelf->mChanged.wait(lHold, [lSelf] { return lSelf->mReleased; });
  }
  KDPC mDpc;
  std::mutex mLock;
  std::condition_variable mChanged;
  bool mHeld = false;
  bool mReleased = false;
};

TEST_F(GrabNicNetworkTest, AFrameThatArrivesBeforeTransmitWorkIsNotLeftInTheRing) {
  // A transmit-queue-empty interrupt; its work waits behind another DPC. Meanwhile an echo
  // request arrives with the interrupts off: its cause is read by the transmit pass.
  DpcBlocker lBlocker;
  // Writing to ICS makes the card raise the interrupt by software, without a real transmit.
  mRig.mNic.WriteRegister(ICS, GrabNicDevice::CAUSE_TXQE);
  // The peer sends directly here, as the adapter's work cannot finish before Release(). The frame
  // has to be in the ring before that call.
  mPeer.Send(EchoRequest(kHostMac, GrabNicDeviceRig::AdapterMac(), kHostIp, kAdapterIp, 16));
  lBlocker.Release();
  Settle();
  std::vector<Frame> lFrames = mPeer.Take();
  // Reading the cause register clears it, so a transmit pass that saw the receive cause and
  // ignored it would leave the frame in the ring until some later interrupt.
  ASSERT_EQ(lFrames.size(), 1u);
  ICMP lReply(IP(Ethernet(lFrames[0].data(), static_cast<ULONG>(lFrames[0].size()), true)));
  EXPECT_EQ(lReply.GetICMPType(), ICMP_ECHO_REPLY);
}

}  // namespace
