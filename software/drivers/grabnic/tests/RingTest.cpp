/*
 * Checks the receive and transmit rings against the simulated controller, both by its registers
 * and by the frames that cross the wire. A test builds a rig on the adapter port; Send puts frames
 * in from the peer, Drain takes out what the ring accepts, and mHeard collects what the adapter
 * transmits. Writing 0 to TCTL stops the controller from completing descriptors, which is how the
 * tests get a full or stuck ring. Transmit packets are allocated and cleaned at dispatch level, as
 * the worker in StackHarness does.
 */
#include <gtest/gtest.h>

#include <string>

#include "GrabNicTestRig.h"
#include "KernelIrql.h"
#include "TbDriverStatus.h"
#include "TbEthernetSegment.h"
#include "Win32Clock.h"
#include "Win32Trace.h"

using namespace nic8254x;

namespace {

const std::array<UCHAR, 6> kMac = {0x00, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E};

// aLength counts the 14 byte header and must be at least that. The bytes after the header all hold
// aMark, so tests read lFrame[20] to tell which frame they got.
std::vector<UCHAR> FrameTo(const UCHAR* aDestination, std::size_t aLength, UCHAR aMark) {
  std::vector<UCHAR> lFrame(aLength, aMark);
  std::memcpy(lFrame.data(), aDestination, 6);
  const UCHAR kSource[6] = {0x02, 0, 0, 0, 0, 9};
  std::memcpy(lFrame.data() + 6, kSource, 6);
  lFrame[12] = 0x08;
  lFrame[13] = 0x00;
  return lFrame;
}

class RingTest : public testing::Test {
 protected:
  void SetUp() override {
    mPeer->SetReceiver([this](const std::uint8_t* aFrame, std::size_t aLength) {
      mHeard.emplace_back(aFrame, aFrame + aLength);
    });
  }
  // The rig keeps a bare pointer to the port and detaches in its destructor, so it must go before
  // the fixture's ports do; a local in the test body does.
  std::unique_ptr<GrabNicTestRig> Rig(const RingParameters& aParameters = RingParameters()) {
    return std::make_unique<GrabNicTestRig>(mAdapterPort.get(), kMac, aParameters);
  }
  void Send(const std::vector<UCHAR>& aFrame) { mPeer->Transmit(aFrame.data(), aFrame.size()); }

  TbEthernetSegment mSegment;
  std::unique_ptr<TbEthernetSegment::Port> mAdapterPort = mSegment.CreatePort();
  std::unique_ptr<TbEthernetSegment::Port> mPeer = mSegment.CreatePort();
  std::vector<std::vector<std::uint8_t>> mHeard;
};

// Stands for the caller's lock on its memory: 1 while a queued packet uses the memory, 0 once it
// is let go, and below 0 if it were released twice.
class LockCounter : public ILockable {
 public:
  void Lock() override { ++mHeld; }
  void Unlock() override { --mHeld; }
  int mHeld = 0;
};

}  // namespace

TEST_F(RingTest, DefaultsProgramTheRingRegisters) {
  auto lRig = Rig();
  ASSERT_EQ(lRig->mAllocated, TB_STATUS_SUCCESS);
  // The value is the base 0x04408022 of the next test plus the 8192 byte size code (RCTL_BSEX and
  // 2 << 16) plus 0x200, which the default interrupt threshold adds.
  EXPECT_EQ(lRig->mNic.PeekRegister(RCTL), 0x06428222u);
  // 4096 bytes are 256 descriptors of 16 bytes, so the tail of 255 below is the last index. In the
  // same way a TDLEN of 0x40000 is 16384 descriptors.
  EXPECT_EQ(lRig->mNic.PeekRegister(RDLEN), 4096u);
  EXPECT_EQ(lRig->mNic.PeekRegister(RDT), 255u);
  EXPECT_EQ(lRig->mNic.PeekRegister(RXDCTL), 0x01011010u);
  EXPECT_EQ(lRig->mNic.PeekRegister(TDLEN), 0x40000u);
  EXPECT_EQ(lRig->mNic.PeekRegister(MTA + 0x1FC), 0u);
  PHYSICAL_ADDRESS lTx = lRig->mRing.GetTxRing().GetDescVectorAddrP();
  EXPECT_EQ(lRig->mNic.PeekRegister(TDBAL), static_cast<ULONG>(lTx));
  // The 12 bytes come on top of the 8192 the controller may fill, because frames start 12 bytes
  // into the buffer.
  EXPECT_EQ(lRig->mRing.GetRxBuffer(0)->Size(), 8192u + 12);
}

TEST_F(RingTest, ReceiveBufferSizeSelectsTheControllerBufferCode) {
  // A requested size is rounded up to the next one the controller knows, so 257 gives 512. Without
  // RCTL_BSEX the size is 2048 shifted right by the code; with it that is 16 times as much, so
  // code 3 means 256 or 4096.
  struct Case {
    ULONG mSize, mBits, mController;
  } kCases[] = {
      {256, 3u << 16, 256},
      {257, 2u << 16, 512},
      {1024, 1u << 16, 1024},
      {1025, 0, 2048},
      {2049, RCTL_BSEX | (3u << 16), 4096},
      {8192, RCTL_BSEX | (2u << 16), 8192},
      {8193, RCTL_BSEX | (1u << 16), 16384},
      {16384, RCTL_BSEX | (1u << 16), 16384},
  };
  for (const Case& lCase : kCases) {
    // Null pointers will do, since only LoadParameters and the getters are called and no memory or
    // register is needed.
    GrabNicRing lRing(nullptr, nullptr, nullptr);
    RingParameters lParameters;
    lParameters.mRxBufferSize = lCase.mSize;
    // A threshold of 0 keeps its bits out of the control value, so the base is the same for each
    // row.
    lParameters.mIntThreshold = 0;
    EXPECT_TRUE(lRing.LoadParameters(lParameters));
    EXPECT_EQ(lRing.GetReceiveControl(), 0x04408022u | lCase.mBits) << lCase.mSize;
    EXPECT_EQ(lRing.GetControllerBufferSize(), lCase.mController) << lCase.mSize;
  }
  GrabNicRing lRing(nullptr, nullptr, nullptr);
  RingParameters lParameters;
  lParameters.mRxBufferQty = 5000;
  lParameters.mIntThreshold = 3;
  // False tells that values were changed, yet the parameters stay usable: 5000 becomes 1024 and 3
  // becomes 2.
  EXPECT_FALSE(lRing.LoadParameters(lParameters));
  EXPECT_EQ(lRing.GetParameters().mRxBufferQty, 1024u);
  EXPECT_EQ(lRing.GetParameters().mIntThreshold, 2u);
  EXPECT_EQ(lRing.GetParameters().mRxBufferSize, 8192u);  // the others still read
}

TEST_F(RingTest, ReceivedFramesStartTwelveBytesInAndTheRingWraps) {
  RingParameters lParameters;
  lParameters.mRxBufferQty = 16;
  lParameters.mRxBufferSize = 2048;
  auto lRig = Rig(lParameters);
  std::vector<UCHAR> lSeen;
  // Ten frames a round fit the 16 descriptors, and 50 frames in all pass the end three times.
  // After the first round the index is 10 and RDT 9; after the second they are 4 and 3.
  for (int lRound = 0; lRound < 5; ++lRound) {
    for (int i = 0; i < 10; ++i)
      Send(FrameTo(kMac.data(), 100 + i, static_cast<UCHAR>(lRound * 10 + i)));
    for (const auto& lFrame : lRig->Drain()) {
      // Mark and length are tied together: frame 37 is 107 bytes long, so a length taken from the
      // wrong descriptor shows up.
      EXPECT_EQ(lFrame.size(), 100u + lFrame[20] % 10);
      lSeen.push_back(lFrame[20]);
    }
    // RDT names the descriptor just returned: one stays between controller and driver.
    EXPECT_EQ(lRig->mNic.PeekRegister(RDT), (lRig->mRing.GetRxIndex() + 15u) % 16);
  }
  ASSERT_EQ(lSeen.size(), 50u);
  for (UCHAR i = 0; i < 50; ++i) EXPECT_EQ(lSeen[i], i);
  EXPECT_EQ(lRig->mNic.Statistics().mMissed, 0u);
}

TEST_F(RingTest, BadStatusIsDroppedWithItsTraceAndTheIndexAdvances) {
  std::vector<std::string> lTrace;
  // The sink refers to the local lTrace, so the previous one is put back before the test returns.
  auto lPrevious =
      tbplatform::SetTraceSink([&](const std::string& aText) { lTrace.push_back(aText); });
  RingParameters lParameters;
  lParameters.mRxBufferQty = 16;
  lParameters.mRxBufferSize = 2048;
  auto lRig = Rig(lParameters);
  Send(FrameTo(kMac.data(), 100, 1));
  Send(FrameTo(kMac.data(), 100, 2));
  // The controller flagged a VLAN tag on the first frame: masked status 0x0B.
  auto* lDescriptors =
      static_cast<UCHAR*>(lRig->mMemory.Translate(lRig->mNic.PeekRegister(RDBAL), 16));
  // Byte 12 of a receive descriptor is its status. The model has already stored the frame, so this
  // changes what the driver will read in descriptor 0.
  lDescriptors[12] = RXD_STAT_DD | RXD_STAT_EOP | RXD_STAT_VP;
  // Null means either an empty ring or a dropped frame; the moved index and the error count tell
  // them apart, and Drain relies on the count.
  EXPECT_EQ(lRig->mRing.LockRxBuffer(), nullptr);
  EXPECT_EQ(lRig->mRing.GetRxIndex(), 1);
  ASSERT_EQ(lTrace.size(), 1u);
  EXPECT_EQ(lTrace[0], "GrabNicRing::LockRxBuffer - Packet error\n");
  auto lFrames = lRig->Drain();
  ASSERT_EQ(lFrames.size(), 1u);
  EXPECT_EQ(lFrames[0][20], 2);
  tbplatform::SetTraceSink(lPrevious);
}

TEST_F(RingTest, TheTailOfAFrameThatSpannedBuffersIsNotTakenForAFrame) {
  tbplatform::TraceSink lQuiet = [](const std::string&) {};
  auto lPrevious = tbplatform::SetTraceSink(lQuiet);
  RingParameters lParameters;
  lParameters.mRxBufferQty = 16;
  lParameters.mRxBufferSize = 1024;
  auto lRig = Rig(lParameters);
  // The pieces are 1024, 1024 and 952 bytes. The last one carries the end-of-packet mark, so
  // judged alone it would pass for a frame of 952 bytes; each piece must count as an error
  // instead.
  Send(FrameTo(kMac.data(), 3000, 1));  // three descriptors
  Send(FrameTo(kMac.data(), 200, 2));
  auto lFrames = lRig->Drain();
  ASSERT_EQ(lFrames.size(), 1u);
  EXPECT_EQ(lFrames[0][20], 2);
  EXPECT_EQ(lRig->mRing.GetRxErrors(), 3u);
  tbplatform::SetTraceSink(lPrevious);
}

TEST_F(RingTest, Dma64KProtectSetsAsideBuffersThatCrossABoundary) {
  RingParameters lParameters;
  lParameters.mDma64KProtect = true;
  // Buffers of 8204 bytes laid end to end would have the eighth finish at 65632, past the 64 KB
  // line at 65536, so 64 of them give the protection something to do.
  lParameters.mRxBufferQty = 64;
  auto lRig = Rig(lParameters);
  ASSERT_EQ(lRig->mAllocated, TB_STATUS_SUCCESS);
  EXPECT_GT(lRig->mRing.GetSetAsideBuffers(), 0u);
  for (ULONG i = 0; i < 64; ++i) {
    const KCommonBuffer* lBuffer = lRig->mRing.GetRxBuffer(i);
    PHYSICAL_ADDRESS lStart = lBuffer->LogicalAddress();
    // The end used here is one past the last byte, so even a buffer that stops exactly on a
    // boundary would not be accepted.
    EXPECT_EQ(lStart >> 16, (lStart + lBuffer->Size()) >> 16) << i;
  }
  // Receive ring, buffers, transmit ring: nothing set aside stays allocated.
  EXPECT_EQ(lRig->mMemory.RegionCount(), 1u + 64 + 1);
}

TEST_F(RingTest, AllocationFailureReportsNotEnoughMemory) {
  GrabNicTestRig lRig(mAdapterPort.get(), kMac);
  lRig.mMemory.SetAllocationLimit(10);
  EXPECT_EQ(lRig.mRing.AllocMemory(), TB_STATUS_NOT_ENOUGH_MEMORY);
  // A failed AllocMemory may leave part of the memory allocated. FreeMemory must cope with that
  // and leave a ring that can be allocated again once the limit is lifted.
  lRig.mRing.FreeMemory();
  lRig.mMemory.SetAllocationLimit(-1);
  EXPECT_EQ(lRig.mRing.AllocMemory(), TB_STATUS_SUCCESS);
}

TEST_F(RingTest, TransmitThroughThePacketEngineAndReclaim) {
  auto lRig = Rig();
  const UCHAR kPeer[6] = {0x02, 0, 0, 0, 0, 9};
  for (UCHAR i = 0; i < 5; ++i) {
    EXPECT_EQ(lRig->Send(FrameTo(kPeer, 40, i)), TB_STATUS_SUCCESS);
  }
  // Checked without a wait: the frames have to be on the wire by the time Send returns.
  ASSERT_EQ(mHeard.size(), 5u);
  EXPECT_EQ(mHeard[0].size(), 60u);  // padded by the controller (TCTL.PSP)
  EXPECT_EQ(mHeard[4][20], 4);
  TxRing& lTx = lRig->mRing.GetTxRing();
  EXPECT_EQ(lTx.GetUsedDescriptors(), 1u);  // each new buffer reclaimed the ones before
  {
    tbkernel::DispatchLevelScope lDispatch;
    lTx.Clean();
  }
  EXPECT_EQ(lTx.GetUsedDescriptors(), 0u);
  // A buffer given back with length 0 sends nothing.
  void* lUnused = lRig->mRing.LockTxBuffer(false);
  ASSERT_NE(lUnused, nullptr);
  // The buffer must be released even when there is nothing to send, because a successful
  // LockTxBuffer leaves the caller at dispatch level until then.
  EXPECT_EQ(lRig->mRing.ReleaseTxBuffer(lUnused, 0, false), TB_STATUS_SUCCESS);
  EXPECT_EQ(mHeard.size(), 5u);
  EXPECT_EQ(lTx.GetUsedDescriptors(), 0u);
  // The packets are recycled, not allocated again.
  std::size_t lRegions = lRig->mMemory.RegionCount();
  EXPECT_EQ(lRig->Send(FrameTo(kPeer, 40, 9)), TB_STATUS_SUCCESS);
  EXPECT_EQ(lRig->mMemory.RegionCount(), lRegions);
}

TEST_F(RingTest, LinkDownGivesNoBufferAndHoldsNoLock) {
  auto lRig = Rig();
  mAdapterPort->SetLinkUp(false);
  EXPECT_EQ(lRig->mRing.LockTxBuffer(false), nullptr);
  // A caller that gets null returns without a release, so the failed call has to restore the level
  // itself.
  EXPECT_EQ(KeGetCurrentIrql(), PASSIVE_LEVEL);
  mAdapterPort->SetLinkUp(true);
  void* lBuffer = lRig->mRing.LockTxBuffer(false);
  ASSERT_NE(lBuffer, nullptr);
  EXPECT_EQ(KeGetCurrentIrql(), DISPATCH_LEVEL);
  lRig->mRing.ReleaseTxBuffer(lBuffer, 60, false);
  EXPECT_EQ(KeGetCurrentIrql(), PASSIVE_LEVEL);
}

TEST_F(RingTest, AFullRingRefusesAndTheSenderIsTold) {
  auto lRig = Rig();
  lRig->mWindow.WriteUlong(TCTL, 0);  // the controller stops taking descriptors
  TxRing& lTx = lRig->mRing.GetTxRing();
  lTx.Lock();
  // One of the 16384 descriptors stays free, since equal head and tail must mean empty and not
  // full. That makes 16383 the most in use.
  for (ULONG i = 0; i < 16382; ++i) ASSERT_TRUE(lTx.AddDescriptor(0x1000, 60, true));
  EXPECT_TRUE(lTx.AddDescriptor(0x1000, 60, true));  // 16383 in use
  EXPECT_FALSE(lTx.AddDescriptor(0x1000, 60, true));
  // Takes back the newest descriptor, which leaves room for exactly one frame.
  lTx.RewardTail(1);
  EXPECT_EQ(lTx.GetUsedDescriptors(), 16382u);
  const UCHAR kPeer[6] = {0x02, 0, 0, 0, 0, 9};
  EXPECT_EQ(lRig->Send(FrameTo(kPeer, 60, 1)), TB_STATUS_SUCCESS);  // the last free one
  // A full ring is reported with the same status as a missing link; the dropped frame count is
  // what tells them apart.
  EXPECT_EQ(lRig->Send(FrameTo(kPeer, 60, 2)), TB_STATUS_LINK_DOWN);
  EXPECT_EQ(lTx.GetDroppedFrames(), 1u);
  EXPECT_EQ(lTx.GetUsedDescriptors(), 16383u);
  EXPECT_EQ(KeGetCurrentIrql(), PASSIVE_LEVEL);
}

TEST_F(RingTest, GatherSendPlacesCallerBytesAtTheInsertPosition) {
  auto lRig = Rig();
  alignas(4096) static UCHAR lUser[3 * 4096];
  // 251 does not divide 4096, so bytes a page apart differ by 80 (modulo 251) and a piece taken
  // from the wrong page is noticed.
  for (std::size_t i = 0; i < sizeof(lUser); ++i) lUser[i] = static_cast<UCHAR>(i % 251);
  KMemory lMemory(lUser, sizeof(lUser));
  LockCounter lLock;
  TxRing& lTx = lRig->mRing.GetTxRing();
  TxPacket* lPacket;
  {
    tbkernel::DispatchLevelScope lDispatch;
    lPacket = lTx.AllocateTxPacket();
  }
  ASSERT_NE(lPacket, nullptr);
  const UCHAR kPeer[6] = {0x02, 0, 0, 0, 0, 9};
  auto lHeader = FrameTo(kPeer, 52, 0xAB);
  std::memcpy(lPacket->GetBufferVirtualAddress(), lHeader.data(), 52);
  std::memset(lPacket->GetBufferVirtualAddress() + 52, 0xCD, 8);  // a trailer
  lPacket->SetBufferSize(60);
  // 6000 caller bytes from offset 4000: they cross two page ends.
  lPacket->SetExternalBuffer(52, &lMemory, 4000, 6000, &lLock);
  // The caller's bytes 4000 to 10000 split at the page ends into 96, 4096 and 1808. The packet's
  // own 52 bytes go before them and the 8 byte trailer after, which makes five descriptors and
  // 6060 bytes.
  EXPECT_EQ(lPacket->Send(false), TxPacket::QUEUED);
  // The lock stays held after the frame has gone out, as the memory counts as in use until Clean
  // reclaims the descriptors.
  EXPECT_EQ(lLock.mHeld, 1);
  ASSERT_EQ(mHeard.size(), 1u);
  const auto& lFrame = mHeard[0];
  ASSERT_EQ(lFrame.size(), 6060u);
  EXPECT_TRUE(std::equal(lHeader.begin(), lHeader.end(), lFrame.begin()));
  EXPECT_TRUE(std::equal(lUser + 4000, lUser + 10000, lFrame.begin() + 52));
  EXPECT_EQ(lFrame[6052], 0xCD);
  EXPECT_EQ(lTx.GetUsedDescriptors(), 5u);  // own, three pieces, trailer
  {
    tbkernel::DispatchLevelScope lDispatch;
    lTx.Clean();
  }
  EXPECT_EQ(lLock.mHeld, 0);
  EXPECT_EQ(lRig->mAdapter.OutstandingMapRegisterBases(), 0u);
}

TEST_F(RingTest, AGatherSendThatDoesNotFitLeavesTheRingAsItWas) {
  auto lRig = Rig();
  lRig->mWindow.WriteUlong(TCTL, 0);
  TxRing& lTx = lRig->mRing.GetTxRing();
  lTx.Lock();
  for (ULONG i = 0; i < 16380; ++i) ASSERT_TRUE(lTx.AddDescriptor(0x1000, 60, true));
  lTx.Unlock();  // three free; the packet needs four
  USHORT lHead = lTx.GetHead(), lTail = lTx.GetTail();
  alignas(4096) static UCHAR lUser[2 * 4096];
  KMemory lMemory(lUser, sizeof(lUser));
  LockCounter lLock;
  TxPacket* lPacket;
  {
    tbkernel::DispatchLevelScope lDispatch;
    lPacket = lTx.AllocateTxPacket();
  }
  lPacket->SetBufferSize(60);
  // Four descriptors are needed: 52 bytes of header, two pages of caller memory and the 8 bytes
  // left after the insert position.
  lPacket->SetExternalBuffer(52, &lMemory, 0, sizeof(lUser), &lLock);
  lPacket->Send(false);
  // All or nothing: a tail moved for only some of the pieces would hand the controller part of a
  // frame. The lock, the map registers and the DMA channel must be given back too.
  EXPECT_EQ(lTx.GetHead(), lHead);
  EXPECT_EQ(lTx.GetTail(), lTail);
  EXPECT_EQ(lLock.mHeld, 0);
  EXPECT_EQ(lTx.GetDroppedFrames(), 1u);
  EXPECT_EQ(lRig->mAdapter.OutstandingMapRegisterBases(), 0u);
  EXPECT_FALSE(lRig->mAdapter.ChannelHeld());
}

TEST_F(RingTest, ASenderThatKeepsItsPacketGetsItBackUnsent) {
  auto lRig = Rig();
  lRig->mWindow.WriteUlong(TCTL, 0);
  TxRing& lTx = lRig->mRing.GetTxRing();
  lTx.Lock();
  for (ULONG i = 0; i < 16383; ++i) ASSERT_TRUE(lTx.AddDescriptor(0x1000, 60, true));
  lTx.Unlock();
  TxPacket* lPacket;
  {
    tbkernel::DispatchLevelScope lDispatch;
    lPacket = lTx.AllocateTxPacket();
  }
  lPacket->SetBufferSize(60);
  // With true the packet stays with the caller when the ring is full, so the test has to release
  // it; with false it counts as a dropped frame.
  EXPECT_EQ(lPacket->Send(true), TxPacket::NOT_SENT_KEPT);
  EXPECT_EQ(lTx.GetDroppedFrames(), 0u);  // the sender still holds it and may try again
  lTx.ReleaseTxPacket(lPacket);
}

TEST_F(RingTest, PacketsStillInFlightAreAbortedWithTheRing) {
  // The memory and the lock are declared outside the block so that they outlive the rig, whose
  // destruction still unlocks them.
  alignas(4096) static UCHAR lUser[4096];
  KMemory lMemory(lUser, sizeof(lUser));
  LockCounter lLock;
  {
    auto lRig = Rig();
    lRig->mWindow.WriteUlong(TCTL, 0);  // nothing completes
    const UCHAR kPeer[6] = {0x02, 0, 0, 0, 0, 9};
    for (UCHAR i = 0; i < 3; ++i) EXPECT_EQ(lRig->Send(FrameTo(kPeer, 60, i)), TB_STATUS_SUCCESS);
    TxPacket* lPacket;
    {
      tbkernel::DispatchLevelScope lDispatch;
      lPacket = lRig->mRing.GetTxRing().AllocateTxPacket();
    }
    lPacket->SetBufferSize(14);
    lPacket->SetExternalBuffer(14, &lMemory, 0, 1000, &lLock);
    EXPECT_EQ(lPacket->Send(false), TxPacket::QUEUED);
    EXPECT_EQ(lLock.mHeld, 1);
    // Three sends use one descriptor each and the last packet two: 14 bytes of header and 1000
    // bytes within one page. The insert position is the end of the buffer, so there is no trailer.
    EXPECT_EQ(lRig->mRing.GetTxRing().GetUsedDescriptors(), 5u);
  }
  EXPECT_EQ(lLock.mHeld, 0);  // the caller's memory is let go; ASan checks nothing leaks
}
