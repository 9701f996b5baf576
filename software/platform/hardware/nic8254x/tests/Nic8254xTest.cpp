/*
 * Drives the controller model through its register window, as a driver would, and checks the
 * results in registers, statistics, descriptors and buffers. The fixture puts the controller on
 * one port of a simulated segment and a recording peer on another, so frames sent by the peer
 * exercise receive and transmitted frames land in the peer's list. Rings live in the same
 * simulated physical memory that the controller reaches by DMA. Checks follow each call directly,
 * so they rely on frames being delivered on the calling thread. The interrupt batching test
 * replaces the segment port with one whose batch end it controls.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <vector>

#include "KPhysicalMemory.h"
#include "TbEthernetSegment.h"
#include "TbNic8254x.h"

using namespace nic8254x;

namespace {

const std::array<UCHAR, 6> kMac = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};

// Serves both directions, because receive and transmit descriptors both keep the buffer address in
// bytes 0 to 7 and the length in bytes 8 and 9. It holds plain pointers into the memory object and
// frees nothing, so it must not be used after that object is gone.
struct Ring {
  Ring(KPhysicalMemory& aMemory, ULONG aCount, ULONG aBufferSize) : mCount(aCount) {
    mDescriptors = static_cast<std::uint8_t*>(aMemory.Allocate(aCount * 16, mPhysical));
    for (ULONG i = 0; i < aCount; ++i) {
      PHYSICAL_ADDRESS lBuffer;
      mBuffers.push_back(static_cast<std::uint8_t*>(aMemory.Allocate(aBufferSize, lBuffer)));
      SetAddress(i, lBuffer);
    }
  }
  // Stores the address low byte first whatever the host's byte order: 0x12345 becomes 45 23 01
  // followed by zeros.
  void SetAddress(ULONG aIndex, PHYSICAL_ADDRESS aAddress) {
    for (int b = 0; b < 8; ++b)
      mDescriptors[aIndex * 16 + b] = static_cast<std::uint8_t>(aAddress >> (8 * b));
  }
  std::uint8_t* Descriptor(ULONG aIndex) { return mDescriptors + aIndex * 16; }
  USHORT Length(ULONG aIndex) {
    return static_cast<USHORT>(Descriptor(aIndex)[8] | (Descriptor(aIndex)[9] << 8));
  }
  ULONG mCount;
  PHYSICAL_ADDRESS mPhysical = 0;
  std::uint8_t* mDescriptors;
  std::vector<std::uint8_t*> mBuffers;
};

// Bytes from 6 on carry aMark, except the type field at 12 and 13, so tests can identify a frame
// by byte 15. aLength must be at least 14, or the type bytes would be written past the end.
std::vector<std::uint8_t> FrameTo(const std::uint8_t* aDestination, std::size_t aLength = 64,
                                  std::uint8_t aMark = 0x77) {
  std::vector<std::uint8_t> lFrame(aLength, aMark);
  std::memcpy(lFrame.data(), aDestination, 6);
  lFrame[12] = 0x08;
  lFrame[13] = 0x00;
  return lFrame;
}

class Nic8254xTest : public testing::Test {
 protected:
  void SetUp() override {
    mPeer = mSegment.CreatePort();
    mPeer->SetReceiver([this](const std::uint8_t* aFrame, std::size_t aLength) {
      mHeard.emplace_back(aFrame, aFrame + aLength);
    });
    mNic.AttachPort(mAdapterPort.get());
    // The link stays down until SLU is set, even with the port plugged in.
    mNic.WriteRegister(CTRL, CTRL_SLU | CTRL_FD);
  }
  // Enables the receiver last, so no frame can meet a half-programmed ring. RDLEN is in bytes, and
  // the tail at count - 1 gives the controller all descriptors but one.
  void EnableReceive(Ring& aRing, ULONG aRctl) {
    mNic.WriteRegister(RDBAL, static_cast<ULONG>(aRing.mPhysical));
    mNic.WriteRegister(RDBAH, static_cast<ULONG>(aRing.mPhysical >> 32));
    mNic.WriteRegister(RDLEN, aRing.mCount * 16);
    mNic.WriteRegister(RDH, 0);
    mNic.WriteRegister(RDT, aRing.mCount - 1);
    mNic.WriteRegister(RCTL, aRctl);
  }
  void Send(const std::vector<std::uint8_t>& aFrame) {
    mPeer->Transmit(aFrame.data(), aFrame.size());
  }

  // Declaration order matters: the ports are created from the segment, and the controller keeps a
  // reference to the memory. Destruction runs in reverse, so the controller goes first, while its
  // port and memory still exist.
  KPhysicalMemory mMemory;
  TbEthernetSegment mSegment;
  std::unique_ptr<TbEthernetSegment::Port> mAdapterPort = mSegment.CreatePort();
  std::unique_ptr<TbEthernetSegment::Port> mPeer;
  std::vector<std::vector<std::uint8_t>> mHeard;
  TbNic8254x mNic{mMemory, 0x100E, kMac};
};

}  // namespace

TEST_F(Nic8254xTest, ResetReloadsTheStationAddressAndReadingIcrClearsIt) {
  // Zeroing the slot first proves that the reset below really reloads it.
  mNic.WriteRegister(RAL0, 0);
  mNic.WriteRegister(RAH0, 0);
  mNic.WriteRegister(ICS, ICR_RXT0 | ICR_TXQE);
  EXPECT_EQ(mNic.ReadRegister(ICR), ICR_RXT0 | ICR_TXQE);
  EXPECT_EQ(mNic.ReadRegister(ICR), 0u);
  mNic.WriteRegister(CTRL, CTRL_RST | CTRL_SLU);
  // Bytes 02 11 22 33 read as a little-endian register; the next one holds 44 55 plus the valid
  // bit.
  EXPECT_EQ(mNic.ReadRegister(RAL0), 0x33221102u);
  EXPECT_EQ(mNic.ReadRegister(RAH0), 0x80005544u);
  EXPECT_EQ(mNic.ReadRegister(CTRL), CTRL_SLU);  // RST clears itself
  mNic.WriteRegister(EERD, (2u << 8) | EERD_START);
  EXPECT_EQ(mNic.ReadRegister(EERD) >> 16, 0x5544u);
  std::uint8_t lConfig[4];
  mNic.ReadConfig(0, lConfig, 4);
  EXPECT_EQ(lConfig[2] | (lConfig[3] << 8), 0x100E);
}

TEST_F(Nic8254xTest, LinkFollowsSetLinkUpAndTheWire) {
  EXPECT_TRUE(mNic.ReadRegister(STATUS) & STATUS_LU);
  mAdapterPort->SetLinkUp(false);
  EXPECT_FALSE(mNic.ReadRegister(STATUS) & STATUS_LU);
  mAdapterPort->SetLinkUp(true);
  // The wire is up again here, so only the cleared SLU can bring the link down.
  mNic.WriteRegister(CTRL, 0);
  EXPECT_FALSE(mNic.ReadRegister(STATUS) & STATUS_LU);
}

TEST_F(Nic8254xTest, TheLineFiresWhenAnEnabledCauseIsPending) {
  int lAsserts = 0;
  mNic.ConnectInterruptLine([&] { ++lAsserts; });
  mNic.WriteRegister(ICS, ICR_RXT0);
  EXPECT_EQ(lAsserts, 0);  // masked
  // Unmasking a cause that is already pending must assert the line by itself; otherwise an
  // interrupt raised while masked would be lost.
  mNic.WriteRegister(IMS, ICR_RXT0 | ICR_TXQE);
  EXPECT_EQ(lAsserts, 1);
  EXPECT_EQ(mNic.ReadRegister(IMS), ICR_RXT0 | ICR_TXQE);
  mNic.WriteRegister(ICS, ICR_TXQE);
  EXPECT_EQ(lAsserts, 1);  // already active
  // Clearing the causes drops the line, which allows a later assertion. TXQE is then masked and
  // stays silent, while RXT0 is still enabled and gives the second one.
  mNic.ReadRegister(ICR);
  mNic.WriteRegister(IMC, ICR_TXQE);
  mNic.WriteRegister(ICS, ICR_TXQE);
  EXPECT_EQ(lAsserts, 1);
  mNic.WriteRegister(ICS, ICR_RXT0);
  EXPECT_EQ(lAsserts, 2);
}

TEST_F(Nic8254xTest, MdicReachesThePhyAtAddressOneOnly) {
  mNic.WriteRegister(MDIC, MDIC_OP_READ | (4u << 16) | (1u << 21));
  ULONG lResult = mNic.ReadRegister(MDIC);
  EXPECT_TRUE(lResult & MDIC_READY);
  EXPECT_FALSE(lResult & MDIC_ERROR);
  EXPECT_EQ(lResult & 0xFFFF, 0x01E1u);
  mNic.WriteRegister(MDIC, MDIC_OP_WRITE | 0x0061 | (4u << 16) | (1u << 21));
  EXPECT_EQ(mNic.PhyRegister(4), 0x0061);
  // 0x1340 is 0x1140 plus bit 9, the negotiation restart, which clears itself and so is missing
  // from the value read back.
  mNic.WriteRegister(MDIC, MDIC_OP_WRITE | 0x1340 | (0u << 16) | (1u << 21));
  EXPECT_EQ(mNic.Statistics().mAutoNegotiations, 1u);
  EXPECT_EQ(mNic.PhyRegister(0), 0x1140);
  // No PHY answers at address 2, so the operation ends with the error bit.
  mNic.WriteRegister(MDIC, MDIC_OP_READ | (2u << 21));
  EXPECT_TRUE(mNic.ReadRegister(MDIC) & MDIC_ERROR);
  mNic.SetMdicBusyReads(2);
  mNic.WriteRegister(MDIC, MDIC_OP_READ | (1u << 21));
  EXPECT_FALSE(mNic.ReadRegister(MDIC) & MDIC_READY);
  EXPECT_FALSE(mNic.ReadRegister(MDIC) & MDIC_READY);
  EXPECT_TRUE(mNic.ReadRegister(MDIC) & MDIC_READY);
}

TEST_F(Nic8254xTest, ReceiveFilterKeepsOwnBroadcastAndChosenMulticast) {
  Ring lRing(mMemory, 16, 2048);
  EnableReceive(lRing, RCTL_EN | RCTL_SECRC);  // no BAM yet
  const std::uint8_t kBroadcast[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  // Differs from the station address in the last byte only, so a filter comparing fewer than six
  // bytes would let it through.
  const std::uint8_t kOther[6] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x56};
  const std::uint8_t kGroup[6] = {0x01, 0x00, 0x5E, 0x40, 0x02, 0x03};
  const std::uint8_t kHashed[6] = {0x01, 0x00, 0x5E, 0x00, 0x00, 0x09};
  Send(FrameTo(kBroadcast));
  Send(FrameTo(kOther));
  Send(FrameTo(kGroup));
  EXPECT_EQ(mNic.Statistics().mReceived, 0u);
  EXPECT_EQ(mNic.Statistics().mFiltered, 3u);

  mNic.WriteRegister(RCTL, RCTL_EN | RCTL_SECRC | RCTL_BAM);
  // Slot 1 lies 8 bytes after slot 0. The group address 01 00 5E 40 02 03 splits into 0x405E0001
  // and 0x0302.
  mNic.WriteRegister(RAL0 + 8, 0x405E0001);
  mNic.WriteRegister(RAH0 + 8, RAH_AV | 0x0302);
  // The hash uses the last 12 bits of the address: 0x00 >> 4 | 0x09 << 4 gives 0x90, so bit 16 of
  // MTA register 4 is set.
  ULONG lHash = ((kHashed[4] >> 4) | (kHashed[5] << 4)) & 0xFFF;
  mNic.WriteRegister(MTA + 4 * (lHash >> 5), 1u << (lHash & 31));
  Send(FrameTo(kBroadcast, 64, 1));
  Send(FrameTo(kMac.data(), 20, 2));  // short: padded to 60
  Send(FrameTo(kGroup, 64, 3));
  Send(FrameTo(kHashed, 64, 4));
  Send(FrameTo(kOther, 64, 5));
  ASSERT_EQ(mNic.Statistics().mReceived, 4u);
  for (ULONG i = 0; i < 4; ++i) {
    EXPECT_EQ(lRing.Descriptor(i)[12], RXD_STAT_DD | RXD_STAT_EOP) << i;
    // Marks 1 to 4 in buffers 0 to 3 show that the accepted frames arrived in order and that the
    // one marked 5 took no descriptor.
    EXPECT_EQ(lRing.mBuffers[i][15], i + 1) << i;
  }
  EXPECT_EQ(lRing.Length(1), 60);
  EXPECT_EQ(lRing.mBuffers[1][59], 0);
  EXPECT_EQ(mNic.ReadRegister(RDH), 4u);
  EXPECT_TRUE(mNic.ReadRegister(ICR) & ICR_RXT0);
}

TEST_F(Nic8254xTest, FramesWaitInThePacketBufferUntilDescriptorsReturn) {
  Ring lRing(mMemory, 4, 2048);
  EnableReceive(lRing, RCTL_EN | RCTL_BAM);  // CRC kept: 4 more bytes per frame
  mNic.WriteRegister(PBA, 1);                // a 1 KB packet buffer
  for (std::uint8_t i = 0; i < 12; ++i) Send(FrameTo(kMac.data(), 100, i));
  // Three descriptors free (one stays between RDT and RDH), then 1024 / 104 frames waiting.
  EXPECT_EQ(mNic.Statistics().mReceived, 3u);
  EXPECT_EQ(lRing.Length(0), 104);
  // Each frame takes 104 bytes with its CRC, so 9 fill 936 of 1024 and a tenth would need 1040.
  // With the 3 in the ring that accounts for all 12.
  EXPECT_EQ(mNic.PacketBufferFrames(), 9u);
  EXPECT_EQ(mNic.Statistics().mMissed, 0u);
  Send(FrameTo(kMac.data(), 100, 12));
  EXPECT_EQ(mNic.Statistics().mMissed, 1u);
  EXPECT_EQ(mNic.ReadRegister(MPC), 1u);
  EXPECT_EQ(mNic.ReadRegister(MPC), 0u);  // clear on read
  mNic.WriteRegister(RDT, 1);             // two descriptors handed back
  EXPECT_EQ(mNic.Statistics().mReceived, 5u);
  // The head stood at 3, so tail 1 frees descriptors 3 and 0; the waiting frames 3 and 4 go there
  // in order, across the ring's wrap.
  EXPECT_EQ(lRing.mBuffers[3][15], 3);
  EXPECT_EQ(lRing.mBuffers[0][15], 4);
}

TEST_F(Nic8254xTest, FrameLongerThanOneBufferSpansDescriptors) {
  Ring lRing(mMemory, 8, 2048);
  EnableReceive(lRing, RCTL_EN | RCTL_SECRC | RCTL_LPE);
  Send(FrameTo(kMac.data(), 5000));
  EXPECT_EQ(lRing.Descriptor(0)[12], RXD_STAT_DD);
  EXPECT_EQ(lRing.Descriptor(2)[12], RXD_STAT_DD | RXD_STAT_EOP);
  // 5000 bytes fill two buffers of 2048 and leave 904; the length is per descriptor, not per
  // frame.
  EXPECT_EQ(lRing.Length(2), 5000 - 4096);
  mNic.WriteRegister(RCTL, RCTL_EN | RCTL_SECRC);
  Send(FrameTo(kMac.data(), 1600));
  EXPECT_EQ(mNic.Statistics().mOversize, 1u);
}

TEST_F(Nic8254xTest, TransmitGathersDescriptorsPadsAndWritesBackDone) {
  Ring lRing(mMemory, 8, 2048);
  mNic.WriteRegister(TDBAL, static_cast<ULONG>(lRing.mPhysical));
  mNic.WriteRegister(TDBAH, static_cast<ULONG>(lRing.mPhysical >> 32));
  mNic.WriteRegister(TDLEN, 8 * 16);
  mNic.WriteRegister(TCTL, TCTL_EN | TCTL_PSP);
  auto lFrame = FrameTo(kMac.data(), 30, 0x42);
  std::memcpy(lRing.mBuffers[0], lFrame.data(), 20);
  std::memcpy(lRing.mBuffers[1], lFrame.data() + 20, 10);
  auto lSet = [&](ULONG aIndex, USHORT aLength, UCHAR aCommand) {
    lRing.Descriptor(aIndex)[8] = static_cast<std::uint8_t>(aLength);
    lRing.Descriptor(aIndex)[9] = static_cast<std::uint8_t>(aLength >> 8);
    lRing.Descriptor(aIndex)[11] = aCommand;
    lRing.Descriptor(aIndex)[12] = 0;
  };
  // Only the second descriptor has EOP, so the first two form one 30-byte frame, which PSP pads to
  // 60.
  lSet(0, 20, TXD_CMD_IFCS | TXD_CMD_RS);
  lSet(1, 10, TXD_CMD_IFCS | TXD_CMD_RS | TXD_CMD_EOP);
  lSet(2, 14, TXD_CMD_RS | TXD_CMD_EOP);
  lRing.SetAddress(2, 0x8);  // outside memory: dropped, still completed
  // The tail is exclusive: 3 hands over descriptors 0 to 2. The bad one still gets DD, so a driver
  // waiting on it can reclaim the descriptor.
  mNic.WriteRegister(TDT, 3);
  ASSERT_EQ(mHeard.size(), 1u);
  EXPECT_EQ(mHeard[0].size(), 60u);
  EXPECT_TRUE(std::equal(lFrame.begin(), lFrame.end(), mHeard[0].begin()));
  EXPECT_EQ(lRing.Descriptor(0)[12], TXD_STAT_DD);
  EXPECT_EQ(lRing.Descriptor(2)[12], TXD_STAT_DD);
  EXPECT_EQ(mNic.ReadRegister(TDH), 3u);
  EXPECT_EQ(mNic.Statistics().mDmaErrors, 1u);
  EXPECT_EQ(mNic.ReadRegister(ICR) & (ICR_TXQE | ICR_TXDW), ICR_TXQE | ICR_TXDW);
  EXPECT_EQ(mNic.ReadRegister(GPTC), 1u);
}

namespace {

// A port that hands frames over in batches, as the AF_PACKET port does.
class BatchingPort : public TbWirePort {
 public:
  bool Transmit(const std::uint8_t*, std::size_t) override { return true; }
  bool IsLinkUp() const override { return true; }
  void SetReceiver(Receiver aReceiver) override { mReceiver = std::move(aReceiver); }
  bool DeliversBatches() const override { return true; }
  void SetBatchEnd(BatchEnd aBatchEnd) override { mBatchEnd = std::move(aBatchEnd); }
  // Delivers aCount frames, running aDuring after each; the batch end unless aEnd is false.
  void Deliver(const std::vector<std::uint8_t>& aFrame, unsigned aCount, const std::function<void()>& aDuring = {},
               bool aEnd = true) {
    for (unsigned i = 0; i < aCount; ++i) {
      mReceiver(aFrame.data(), aFrame.size());
      if (aDuring) aDuring();
    }
    // Leaving out the end lets a test look at the line while a batch is still open.
    if (aEnd && mBatchEnd) mBatchEnd();
  }
  Receiver mReceiver;
  BatchEnd mBatchEnd;
};

}  // namespace

TEST_F(Nic8254xTest, OnABatchingPortTheLineWaitsForTheBatchEndButNotWhenTheRingRunsShort) {
  BatchingPort lPort;
  mNic.AttachPort(&lPort);
  // Large enough that the longest case, 48 frames, leaves 207 of 255 descriptors free, well above
  // the half-ring threshold, so only the batch rules decide those cases.
  Ring lRing(mMemory, 256, 2048);
  EnableReceive(lRing, RCTL_EN | RCTL_BAM | RCTL_SECRC);  // RXDMT0 below half the ring
  int lAsserts = 0;
  mNic.ConnectInterruptLine([&] { ++lAsserts; });
  mNic.WriteRegister(IMS, ICR_RXT0 | ICR_RXDMT0);
  const auto lFrame = FrameTo(kMac.data());
  struct Case {
    unsigned mFrames;
    int mAsserts;  // during the batch, then after its end
    // A running total, not an extra count: 1 and 1 means that the end added nothing.
    int mAfterEnd;
  };
  // Each case reads the causes after the batch, as the driver's pass does.
  for (const Case& lCase : {Case{1, 0, 1}, Case{TbNic8254x::BATCH_FRAMES - 1, 0, 1},
                            Case{TbNic8254x::BATCH_FRAMES, 1, 1}, Case{3 * TbNic8254x::BATCH_FRAMES, 1, 1}}) {
    lAsserts = 0;
    lPort.Deliver(lFrame, lCase.mFrames, {}, false);
    EXPECT_EQ(lAsserts, lCase.mAsserts) << lCase.mFrames;
    lPort.mBatchEnd();
    EXPECT_EQ(lAsserts, lCase.mAfterEnd) << lCase.mFrames;
    mNic.ReadRegister(ICR);
    // Sets the tail one behind the head, modulo 256: head 1 gives tail 0, leaving 255 free.
    mNic.WriteRegister(RDT, (mNic.ReadRegister(RDH) + 255) % 256);  // every descriptor back
  }
  // Causes the driver read during the batch (a pass already running) assert nothing at its end.
  lAsserts = 0;
  // Each read clears the cause just latched, so nothing is pending when the batch ends and the
  // held line is dropped.
  lPort.Deliver(lFrame, 2, [&] { mNic.ReadRegister(ICR); });
  EXPECT_EQ(lAsserts, 0);
  // A ring running short asserts at once: the driver must return descriptors.
  mNic.WriteRegister(RDT, (mNic.ReadRegister(RDH) + 255) % 256);
  lAsserts = 0;
  lPort.Deliver(lFrame, 130, {}, false);  // past half of 255 free
  EXPECT_EQ(lAsserts, 1);
  // Unplugged with a held line: the line goes then; the segment's port raises frame by frame.
  mNic.ReadRegister(ICR);
  mNic.WriteRegister(RDT, (mNic.ReadRegister(RDH) + 255) % 256);
  lAsserts = 0;
  lPort.Deliver(lFrame, 1, {}, false);
  EXPECT_EQ(lAsserts, 0);
  // Changing ports must release the hold, since the old port's batch end can no longer do it and
  // the pending cause would never be signalled.
  mNic.AttachPort(mAdapterPort.get());
  EXPECT_EQ(lAsserts, 1);
  // The old port must not keep a callback into a controller that has left it.
  EXPECT_FALSE(lPort.mReceiver);
  mNic.ReadRegister(ICR);
  Send(lFrame);
  EXPECT_EQ(lAsserts, 2);
}
