#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Card.h"
#include "KPhysicalMemory.h"
#include "TbEthernetSegment.h"
#include "TbNic8254x.h"
#include "Win32Clock.h"

using namespace nic8254x;

namespace {

const std::array<UCHAR, 6> kMac = {0x00, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E};

struct Bench {
  explicit Bench(USHORT aDeviceId) : mNic(mMemory, aDeviceId, kMac), mWindow(&mNic), mCard(&mNic) {
    mNic.AttachPort(mPort.get());
    mCard.InitRegisters(&mWindow);
  }
  KPhysicalMemory mMemory;
  TbEthernetSegment mSegment;
  std::unique_ptr<TbEthernetSegment::Port> mPort = mSegment.CreatePort();
  TbNic8254x mNic;
  KMemoryRange mWindow;
  Card mCard;
};

}  // namespace

TEST(Card, ChipTableLookups) {
  struct Case {
    USHORT mId;
    ULONG mFamily;
    bool mSmall;
    bool mSecond;
    const char* mPart;
  } kCases[] = {
      {0x109A, 9, true, false, "82573 L"},   {0x1010, 5, false, true, "82546 EB"},
      {0x100E, 1, false, false, "82540 EM"}, {0x1075, 6, true, false, "82547 GI"},
      {0x108C, 8, true, false, "82572 E"},   {0x1234, Card::FAMILY_UNKNOWN, true, false, nullptr},
  };
  for (const Case& lCase : kCases) {
    Bench lBench(lCase.mId);
    EXPECT_EQ(lBench.mCard.Init0(), 0);
    EXPECT_EQ(lBench.mCard.GetFamily(), lCase.mFamily) << std::hex << lCase.mId;
    EXPECT_EQ(lBench.mCard.IsSmallPacketBuffer(), lCase.mSmall) << std::hex << lCase.mId;
    EXPECT_EQ(lBench.mCard.GetSecondFlag(), lCase.mSecond) << std::hex << lCase.mId;
    if (lCase.mPart != nullptr) {
      ASSERT_NE(lBench.mCard.GetChip(), nullptr);
      EXPECT_EQ(std::string(lBench.mCard.GetChip()->mDescription),
                std::string("Intel PRO/1000 Grabber Adapter (") + lCase.mPart + ")");
    } else {
      EXPECT_EQ(lBench.mCard.GetChip(), nullptr);
    }
  }
  EXPECT_EQ(Card::sChipTable[29].mDeviceId, 0x108Au);
  EXPECT_EQ(Card::sChipTable[30].mDeviceId, 0x105Eu);
  EXPECT_EQ(Card::sChipTable[38].mDeviceId, 0x109Au);
}

TEST(Card, Init1SplitsThePacketBufferPerChipAndFifoMode) {
  tbplatform::VirtualClockScope lVirtual(tbplatform::ClockMode::Virtual);
  struct Case {
    USHORT mId;
    ULONG mMode;
    ULONG mPba, mFcrtl, mFcrth;
  } kCases[] = {
      {0x109A, 2, 10, 0x80000FA0, 8000},  {0x109A, 1, 20, 0x80001F40, 16000},
      {0x109A, 0, 30, 0x80002EE0, 24000}, {0x1010, 2, 16, 0x80001800, 12800},
      {0x1010, 1, 32, 0x80003000, 25600}, {0x1010, 0, 48, 0x80004000, 38912},
      {0x1234, 0, 30, 0x80002EE0, 24000}, {0x1010, 7, 48, 0x80004000, 38912},
  };
  for (const Case& lCase : kCases) {
    Bench lBench(lCase.mId);
    lBench.mCard.Init0();
    lBench.mNic.WriteRegister(RAH0, 0x5544);  // AV lost: Init1 sets it again
    auto lStart = tbplatform::Clock::Now();
    lBench.mCard.Init1(0, lCase.mMode);
    EXPECT_GE(tbplatform::Clock::Now() - lStart, 10 * tbplatform::kMillisecond);
    EXPECT_EQ(lBench.mNic.PeekRegister(PBA), lCase.mPba)
        << std::hex << lCase.mId << " " << lCase.mMode;
    EXPECT_EQ(lBench.mNic.PeekRegister(FCRTL), lCase.mFcrtl);
    EXPECT_EQ(lBench.mNic.PeekRegister(FCRTH), lCase.mFcrth);
    EXPECT_EQ(lBench.mNic.PeekRegister(CTRL), 0x18000061u);
    EXPECT_EQ(lBench.mCard.GetControl(), 0x18000061u);
    EXPECT_EQ(lBench.mNic.PeekRegister(FCAL), 0x00C28001u);
    EXPECT_EQ(lBench.mNic.PeekRegister(FCAH), 0x00000100u);
    EXPECT_EQ(lBench.mNic.PeekRegister(FCT), 0x00008808u);
    EXPECT_EQ(lBench.mNic.PeekRegister(FCTTV), 0x0000FFFFu);
    EXPECT_EQ(lBench.mNic.PeekRegister(TIPG), 0x0060200Au);
    EXPECT_EQ(lBench.mNic.PeekRegister(RAH0), 0x80004E3Du);
    EXPECT_TRUE(lBench.mCard.IsLinkPresent());
  }
}

TEST(Card, InterPacketDelaySplitsBetweenAitAndIpgt) {
  struct Case {
    ULONG mNanoseconds, mAit, mTipg;
  } kCases[] = {
      {0, 0, 0x0060200A},           {79, 0, 0x0060200A},          {80, 0, 0x0060200A},
      {800, 90, 0x0060200A},        {524360, 65535, 0x0060200A},  {524368, 0xFFFF, 0x0060200B},
      {532456, 0xFFFF, 0x006023FE}, {532464, 0xFFFF, 0x006023FF}, {0xFFFFFFFF, 0xFFFF, 0x006023FF},
  };
  Bench lBench(0x100E);
  for (const Case& lCase : kCases) {
    lBench.mCard.SetInterPacketDelay(lCase.mNanoseconds);
    EXPECT_EQ(lBench.mNic.PeekRegister(AIT), lCase.mAit) << lCase.mNanoseconds;
    EXPECT_EQ(lBench.mNic.PeekRegister(TIPG), lCase.mTipg) << lCase.mNanoseconds;
  }
}

TEST(Card, EthernetAddressDecodesLowByteFirstAndSetsAddressValid) {
  Bench lBench(0x100E);
  lBench.mNic.WriteRegister(RAL0, 0x44332211);
  lBench.mNic.WriteRegister(RAH0, 0x00006655);
  UCHAR lAddress[6];
  lBench.mCard.GetEthernetAddress(lAddress);
  const UCHAR kExpected[6] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
  EXPECT_EQ(std::memcmp(lAddress, kExpected, 6), 0);
  EXPECT_EQ(lBench.mNic.PeekRegister(RAH0), 0x80006655u);
}

TEST(Card, SpeedMaximumShapesTheAdvertisement) {
  struct Case {
    UINT mMaximum;
    USHORT mAdvertisement, m1000;
    std::uint64_t mRestarts;
  } kCases[] = {
      {0, 0x01E1, 0x0300, 0}, {3, 0x01E1, 0x0300, 0}, {1, 0x0061, 0x0000, 1},
      {2, 0x01E1, 0x0000, 1}, {4, 0x01E1, 0x0300, 1},
  };
  for (const Case& lCase : kCases) {
    Bench lBench(0x100E);
    lBench.mCard.SetPhySpeedMax(lCase.mMaximum);
    EXPECT_EQ(lBench.mNic.PhyRegister(4), lCase.mAdvertisement) << lCase.mMaximum;
    EXPECT_EQ(lBench.mNic.PhyRegister(9), lCase.m1000) << lCase.mMaximum;
    EXPECT_EQ(lBench.mNic.Statistics().mAutoNegotiations, lCase.mRestarts) << lCase.mMaximum;
  }
}

TEST(Card, PhyAccessUnderTheInterruptLockAndItsTimeLimit) {
  Bench lBench(0x100E);
  int lServiced = 0;
  ASSERT_EQ(lBench.mCard.Connect(lBench.mNic,
                                 [&] {
                                   ++lServiced;
                                   lBench.mCard.DisableInterrupt();
                                   return true;
                                 }),
            STATUS_SUCCESS);
  EXPECT_EQ(lBench.mCard.ReadPhyRegister(2, Card::PHY_ADDRESS), 0x0141);
  EXPECT_FALSE(lBench.mCard.WritePhyRegister(4, 0x0021, Card::PHY_ADDRESS));
  EXPECT_EQ(lBench.mNic.PhyRegister(4), 0x0021);
  EXPECT_TRUE(lBench.mCard.WritePhyRegister(4, 0x0021, 2));  // no PHY there
  lBench.mNic.SetMdicBusyReads(3);
  EXPECT_EQ(lBench.mCard.ReadPhyRegister(2, Card::PHY_ADDRESS), 0x0141);
  lBench.mNic.SetMdicBusyReads(Card::MDIC_POLL_LIMIT);
  EXPECT_EQ(lBench.mCard.ReadPhyRegister(2, Card::PHY_ADDRESS), 0xFFFF);
  EXPECT_TRUE(lBench.mCard.WritePhyRegister(4, 0x01E1, Card::PHY_ADDRESS));
  EXPECT_EQ(lServiced, 0);
}

TEST(Card, InterruptMaskDisableEnableAndClean) {
  Bench lBench(0x100E);
  int lServiced = 0;
  lBench.mCard.Connect(lBench.mNic, [&] {
    ++lServiced;
    lBench.mCard.DisableInterrupt();
    return true;
  });
  lBench.mCard.SetInterruptMask(true);
  EXPECT_EQ(lBench.mCard.GetInterruptMask(), 0x10092u);
  EXPECT_EQ(lBench.mNic.PeekRegister(IMS), 0x10092u);
  lBench.mNic.WriteRegister(ICS, ICR_RXT0 | ICR_LSC);
  EXPECT_EQ(lServiced, 1);
  EXPECT_EQ(lBench.mNic.PeekRegister(IMS), 0u);
  lBench.mNic.WriteRegister(ICS, ICR_TXQE);
  EXPECT_EQ(lBench.mCard.DisableInterrupt(), ICR_TXQE);
  EXPECT_EQ(lBench.mCard.DisableInterrupt(), 0u);
  lBench.mCard.SetInterruptMask(false);
  EXPECT_EQ(lBench.mNic.PeekRegister(IMS), 0x92u);
  lBench.mCard.SetRxIntDelay(0x12345);
  EXPECT_EQ(lBench.mNic.PeekRegister(RDTR), 0x2345u);

  lBench.mNic.WriteRegister(CTRL, 0x18000061);
  lBench.mNic.WriteRegister(RAL0, 0);
  lBench.mCard.Clean();
  EXPECT_EQ(lBench.mCard.GetControl(), 0x04000000u);
  EXPECT_EQ(lBench.mNic.PeekRegister(RAL0), 0x2C1B0A00u);  // reloaded from the EEPROM
  EXPECT_FALSE(lBench.mCard.IsLinkPresent());              // SLU gone with the reset
}
