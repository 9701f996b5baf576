// Image blocks through the driver: packets straight from the caller's buffer, the completion
// block filled as they go, sends in flight together, resends from a block still being filled,
// and the destination of each send its own. Time moves only when a test moves it, so no send
// runs out of time while a test holds its data back.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <type_traits>
#include <map>
#include <thread>

#include "CommandPacket.h"
#include "EngineDriverRig.h"
#include "TbDriverRecords.h"
#include "TbEngineSharedMemory.h"
#include "TbResultEvent.h"
#include "TbStreamRecords.h"
#include "Win32Memory.h"

namespace {

// Memory whose address the driver's 32-bit fields reach, with a pattern of its own.
class ImageBuffer {
 public:
  ImageBuffer(ULONG aSize, UCHAR aSeed) : mSize(aSize) {
    mBytes = static_cast<UCHAR*>(VirtualAlloc(nullptr, aSize, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    for (ULONG i = 0; i < aSize; ++i) mBytes[i] = static_cast<UCHAR>(i * 7 + aSeed + (i >> 8));
  }
  ~ImageBuffer() { VirtualFree(mBytes, 0, MEM_RELEASE); }
  ImageBuffer(const ImageBuffer&) = delete;
  ImageBuffer& operator=(const ImageBuffer&) = delete;
  std::vector<UCHAR> Bytes() const { return {mBytes, mBytes + mSize}; }
  UCHAR* mBytes;
  ULONG mSize;
};

// The block as the driver has published it so far, field by field.
EngineSendStatus Status(TbEngineSharedMemory& aShared) {
  auto* lBlock = static_cast<EngineSendStatus*>(aShared.GetInternal());
  auto Load = [](auto& aField) {
    return std::atomic_ref<std::remove_reference_t<decltype(aField)>>(aField).load(std::memory_order_acquire);
  };
  EngineSendStatus lStatus{};
  lStatus.mResult = Load(lBlock->mResult);
  lStatus.mImageID = Load(lBlock->mImageID);
  lStatus.mPacketsSent = Load(lBlock->mPacketsSent);
  lStatus.mPacketCount = Load(lBlock->mPacketCount);
  lStatus.mState = Load(lBlock->mState);
  lStatus.mConcurrentSize = Load(lBlock->mConcurrentSize);
  lStatus.mResendRequests = Load(lBlock->mResendRequests);
  lStatus.mResendOverflows = Load(lBlock->mResendOverflows);
  return lStatus;
}

// The image bytes of a block's packets, by packet ID, the trailer and padding left out.
std::vector<UCHAR> Reassemble(const std::vector<Datagram>& aPackets, ULONG aImageSize,
                              ULONG aPacketSize) {
  std::vector<UCHAR> lImage(aImageSize);
  for (const Datagram& lPacket : aPackets) {
    const ULONG lId = TbGetLE16(&lPacket.mPayload[2]);
    const ULONG lOffset = lId * aPacketSize;
    if (lOffset >= aImageSize) continue;
    const ULONG lCount = std::min(aPacketSize, aImageSize - lOffset);
    std::copy_n(lPacket.mPayload.begin() + HDR_DATA_SIZE, lCount, lImage.begin() + lOffset);
  }
  return lImage;
}

class EngineDriverSendTest : public EngineDriverFixture {
 protected:
  void SetUp() override {
    EngineDriverFixture::SetUp();
    ASSERT_EQ(mEngine->Connect(0u), 0u);
    mEngine->WriteRegister(TbEngine::REGISTER_PACKET_SIZE, kPacketSize);
    HoldTime();
  }

  // The send's result once the driver completed it; time moves in small steps meanwhile (the
  // last packet's linger), never faster than real time, so a driver thread that a busy machine
  // keeps waiting does not see its time run out.
  static ULONG Completion(TbResultEvent& aEvent) {
    ULONG lResult = TB_RESULT_TIMEOUT;
    const auto lDone = [&] {
      lResult = aEvent.WaitUntilSignaled(0);
      return lResult != TB_RESULT_TIMEOUT;
    };
    for (int i = 0; i < 30000; ++i) {
      if (tbplatform::Clock::PollUntil(lDone, tbplatform::kMillisecond)) return lResult;
      tbplatform::Clock::Advance(tbplatform::kMillisecond);
    }
    return TB_RESULT_TIMEOUT;
  }

  static constexpr ULONG kPacketSize = 1024;
  const ULONG mHost = EngineAddress(kHostIp);
};

// 5000 bytes in packets of 1024: five packets, the last with 904 image bytes and the trailer.
TEST_F(EngineDriverSendTest, ABlockStillBeingFilledGoesOutAsFarAsItIsReadyAndServesResends) {
  ImageBuffer lImage(5000, 1);
  TbEngineSharedMemory lShared;
  lShared.SetConcurrentSize(4096);
  TbResultEvent lDone(false, false);
  mEngine->SetBlockID(40);
  ASSERT_EQ(mEngine->SendData(lImage.mBytes, lImage.mSize, mHost, 6000, &lDone, &lShared, true), 0u);
  std::vector<Datagram> lPackets = mHosts.Wait(6000, 4);
  ASSERT_EQ(lPackets.size(), 4u);
  for (ULONG k = 0; k < 4; ++k) {
    const Datagram& lPacket = lPackets[k];
    EXPECT_EQ(lPacket.mSourcePort, TB_ENGINE_DATA_PORT);
    EXPECT_EQ(TbGetLE16(&lPacket.mPayload[2]), k);
    EXPECT_EQ(TbGetLE32(&lPacket.mPayload[6]), 40u);  // the block ID
    EXPECT_EQ(lPacket.mPayload.size(), HDR_DATA_SIZE + kPacketSize);
  }
  EngineSendStatus lStatus = Status(lShared);
  EXPECT_EQ(lStatus.mPacketCount, 5);
  EXPECT_EQ(lStatus.mResult, TB_RESULT_INTERNAL_ERROR);  // still running
  EXPECT_EQ(lStatus.mConcurrentSize, 4096u);
  EXPECT_FALSE(lDone.IsSignaled());

  // A resend of a packet already out is served while the rest waits for its data.
  UCHAR lResend[RESEND_REQUEST_SIZE];
  TbWriteResendRequest(lResend, {1, 1, 40, kPacketSize * 1 + 40});
  mHosts.Send(0, 6000, TB_ENGINE_DATA_PORT, {lResend, lResend + sizeof(lResend)});
  std::vector<Datagram> lResent = mHosts.Wait(6000, 1);
  ASSERT_EQ(lResent.size(), 1u);
  EXPECT_EQ(TbGetLE16(&lResent[0].mPayload[2]), 1);
  EXPECT_NE(lResent[0].mPayload[1] & FLAG_DATA_RESENT, 0);
  std::vector<UCHAR> lAgain = lPackets[1].mPayload;
  lAgain[1] |= FLAG_DATA_RESENT;
  EXPECT_EQ(lResent[0].mPayload, lAgain);
  // The first pass had ended before the resend was served.
  EXPECT_EQ(Status(lShared).mPacketsSent, 4);
  EXPECT_EQ(Status(lShared).mResendRequests, 1u);

  lShared.SetConcurrentSize(5000);
  std::vector<Datagram> lLast = WaitMovingTime(6000, 1);
  ASSERT_EQ(lLast.size(), 1u);
  EXPECT_EQ(TbGetLE16(&lLast[0].mPayload[2]), 4);
  EXPECT_NE(lLast[0].mPayload[1] & FLAG_DATA_LAST, 0);
  EXPECT_EQ(TbGetLE16(&lLast[0].mPayload[4]), 904 + IMAGE_TRAILER_SIZE);  // the padding not counted
  EXPECT_EQ(Completion(lDone), 0u);
  lStatus = Status(lShared);
  EXPECT_EQ(lStatus.mResult, 0u);
  EXPECT_EQ(lStatus.mPacketsSent, 5);
  lPackets.push_back(lLast[0]);
  EXPECT_EQ(Reassemble(lPackets, lImage.mSize, kPacketSize), lImage.Bytes());
}

// Three sends from three threads at once, each to its own host and port, each with its own
// block: every block arrives whole where its send said.
TEST_F(EngineDriverSendTest, ThreeSendsInFlightEachGoWhereTheirCallerSaid) {
  struct Send {
    ULONG mAddress;
    USHORT mPort;
    ULONG mSize;
  } kSends[] = {{EngineAddress(kHostIp), 6001, 9000}, {EngineAddress(kOtherIp), 6002, 3000},
                {EngineAddress(kHostIp), 6003, 2048}};
  // Both hosts are known first: senders resolving one new host at once wait out the ARP
  // retry but the first, and held time never brings it.
  ASSERT_EQ(Ask(0, TB_ENGINE_CMD_PORT, Command(4, 1, 1, 4, 8)).size(), 1u);
  ASSERT_EQ(Ask(1, TB_ENGINE_CMD_PORT, Command(4, 1, 2, 4, 8)).size(), 1u);
  std::vector<std::unique_ptr<ImageBuffer>> lImages;
  std::vector<std::unique_ptr<TbEngineSharedMemory>> lShared;
  std::vector<std::unique_ptr<TbResultEvent>> lEvents;
  for (int i = 0; i < 3; ++i) {
    lImages.push_back(std::make_unique<ImageBuffer>(kSends[i].mSize, static_cast<UCHAR>(i * 50)));
    lShared.push_back(std::make_unique<TbEngineSharedMemory>());
    lEvents.push_back(std::make_unique<TbResultEvent>(false, false));
  }
  std::vector<std::thread> lThreads;
  ULONG lResults[3] = {99, 99, 99};
  for (int i = 0; i < 3; ++i) {
    lThreads.emplace_back([&, i] {
      lResults[i] = mEngine->SendData(lImages[i]->mBytes, kSends[i].mSize, kSends[i].mAddress, kSends[i].mPort,
                                      lEvents[i].get(), lShared[i].get(), false);
    });
  }
  for (std::thread& lThread : lThreads) lThread.join();
  std::map<ULONG, int> lBlocks;
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(lResults[i], 0u) << i;
    ASSERT_EQ(Completion(*lEvents[i]), 0u) << i;
    const EngineSendStatus lStatus = Status(*lShared[i]);
    EXPECT_EQ(lStatus.mResult, 0u) << i;
    std::vector<Datagram> lPackets = mHosts.Take(kSends[i].mPort);
    ASSERT_EQ(lPackets.size(), lStatus.mPacketCount) << i;
    for (const Datagram& lPacket : lPackets) {
      EXPECT_EQ(EngineAddress(lPacket.mDestination), kSends[i].mAddress) << i;
      ++lBlocks[TbGetLE32(&lPacket.mPayload[6])];
    }
    EXPECT_EQ(Reassemble(lPackets, kSends[i].mSize, kPacketSize), lImages[i]->Bytes()) << i;
  }
  EXPECT_EQ(lBlocks.size(), 3u);  // every send its own block ID
}

// The engine's own block serves one send at a time; a send of its own memory is not held up.
TEST_F(EngineDriverSendTest, ASecondSendWithoutSharedMemoryIsRefusedWhileTheFirstIsInFlight) {
  ImageBuffer lImage(4096, 3);
  TbResultEvent lFirst(false, false), lSecond(false, false), lOwn(false, false);
  // Concurrent with nothing ready: it stays in flight until its time runs out.
  ASSERT_EQ(mEngine->SendData(lImage.mBytes, lImage.mSize, mHost, 6000, &lFirst, nullptr, true), 0u);
  EXPECT_EQ(mEngine->SendData(lImage.mBytes, lImage.mSize, mHost, 6000, &lSecond, nullptr, false),
            TB_RESULT_STATE_ERROR);
  EXPECT_EQ(lSecond.WaitUntilSignaled(0), TB_RESULT_STATE_ERROR);
  TbEngineSharedMemory lShared;
  ASSERT_EQ(mEngine->SendData(lImage.mBytes, lImage.mSize, mHost, 6001, &lOwn, &lShared, false), 0u);
  EXPECT_EQ(Completion(lOwn), 0u);
  EXPECT_EQ(mHosts.Take(6001).size(), 5u);
  // Once the first has ended (its 5 s ran out), the engine's block takes the next send.
  EXPECT_EQ(Completion(lFirst), TB_RESULT_DRIVER_ERROR);
  EXPECT_TRUE(mHosts.Take(6000).empty());
  lSecond.Reset();
  ASSERT_EQ(mEngine->SendData(lImage.mBytes, lImage.mSize, mHost, 6000, &lSecond, nullptr, false), 0u);
  EXPECT_EQ(Completion(lSecond), 0u);
  EXPECT_EQ(mHosts.Take(6000).size(), 5u);
  // Without an event the send waits for its own end.
  EXPECT_EQ(mEngine->SendData(lImage.mBytes, lImage.mSize, mHost, 6002, nullptr, nullptr, false), 0u);
  EXPECT_EQ(mHosts.Take(6002).size(), 5u);
}

// A group's block goes to the group's address and Ethernet address, on the group's own port;
// the kit's receiver connected to that group takes it as its first channel's image.
TEST_F(EngineDriverSendTest, AMulticastBlockGoesToTheGroupsPortWhereTheGroupsReceiverTakesIt) {
  mEngine->WriteConfig(TbEngine::CONFIG_MULTICAST_GROUP, static_cast<USHORT>(0x0201));
  ImageBuffer lImage(3000, 5);
  TbEngineSharedMemory lShared;
  TbResultEvent lDone(false, false);
  ASSERT_EQ(mEngine->SendData(lImage.mBytes, lImage.mSize, EngineAddress(kHostIp), 5000, &lDone, &lShared, false),
            0u);
  EXPECT_EQ(Completion(lDone), 0u);
  std::vector<Datagram> lPackets = mHosts.Take(513);
  ASSERT_EQ(lPackets.size(), 3u);
  EXPECT_TRUE(mHosts.Take(5000).empty());  // never the port given for a single host
  const IP::IPAddress kGroup{{224, 64, 1, 2}};
  const Ethernet::EthAddress kGroupMac{{0x01, 0x00, 0x5E, 0x40, 0x01, 0x02}};
  EXPECT_EQ(lPackets[0].mDestination, kGroup);
  EXPECT_EQ(lPackets[0].mDestinationMac, kGroupMac);
  EXPECT_EQ(Reassemble(lPackets, lImage.mSize, kPacketSize), lImage.Bytes());

  // The same datagrams, as another device of the group sends them, reach a handle connected to
  // that device and group.
  HANDLE lReceiver = OpenConnected(
      GrabNicDeviceRig::ConnectRecord(IOCTL_CONNECT_ETH_GIVEN, IOCTL_CONNECT_IP_GIVEN, kOtherMac, kOtherIp, 0x0201));
  ASSERT_TRUE(DeviceIoControl(lReceiver, IOCTL_RESET_ACK, nullptr, 0, nullptr, 0, nullptr, nullptr));
  IoctlReadDataInput lRead{};
  std::vector<UCHAR> lBuffer(DRIVER_SHARED_MEMORY_SIZE + lImage.mSize);
  OVERLAPPED lOverlapped{};
  DWORD lBytes = 0;
  if (!DeviceIoControl(lReceiver, IOCTL_READ_DATA, &lRead, sizeof(lRead), lBuffer.data(),
                       static_cast<DWORD>(lBuffer.size()), &lBytes, &lOverlapped)) {
    ASSERT_EQ(GetLastError(), static_cast<DWORD>(ERROR_IO_PENDING));
  }
  for (const Datagram& lPacket : lPackets) {
    mPeer.Send(UdpFrame(kOtherMac, kGroupMac, kOtherIp, kGroup, lPacket.mSourcePort, lPacket.mDestinationPort,
                        lPacket.mPayload));
  }
  ASSERT_TRUE(GetOverlappedResult(lReceiver, &lOverlapped, &lBytes, TRUE)) << GetLastError();
  EXPECT_TRUE(std::equal(lImage.mBytes, lImage.mBytes + lImage.mSize, lBuffer.begin() + DRIVER_SHARED_MEMORY_SIZE));
}

// Buffers the driver's 32-bit fields cannot name are refused before the driver sees them.
TEST_F(EngineDriverSendTest, ABufferBeyondTheDriversReachIsRefused) {
  std::vector<UCHAR> lHigh(4096);
  TbResultEvent lDone(false, false);
  TbEngineSharedMemory lShared;
  if (reinterpret_cast<std::uintptr_t>(lHigh.data()) + lHigh.size() <= 0xFFFFFFFFull) GTEST_SKIP();
  EXPECT_EQ(mEngine->SendData(lHigh.data(), 4096, mHost, 6000, &lDone, &lShared, false), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(lDone.WaitUntilSignaled(0), TB_RESULT_INVALID_ARGUMENT);
}

}  // namespace
