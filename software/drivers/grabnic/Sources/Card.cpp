/*
 * Brings up an Intel 8254x network chip through its registers and runs its interrupts, flow
 * control, packet gap and PHY. Init0 has to come before Init1, because it chooses which packet
 * buffer table Init1 reads. Init1 resets the chip and programs it afresh, ending with the PHY. PHY
 * accesses go through MdiOperation, while mControl and mInterruptMask keep the register values for
 * later writes.
 */
#include "Card.h"

#include "KernelStall.h"
#include "TbNic8254xRegisters.h"

using namespace nic8254x;

namespace {

// Init1's reset word: FD, ASDE, SLU, RST, RFCE, TFCE and PHY_RST; the kept control word is
// the same without the two resets.
constexpr ULONG CONTROL_RESET = 0x9C000061;
constexpr ULONG CONTROL_RUN = 0x18000061;
constexpr ULONG CONTROL_IDLE = 0x04000000;  // RST alone
constexpr ULONG RESET_WAIT_US = 10000;

// In every row the low threshold, without bit 31, stays below the high one, and that below mPba
// taken in kilobytes: the first large row gives 12288 < 25600 < 32768. Keep this order when
// changing a row.
struct PacketBufferSplit {
  ULONG mPba;
  ULONG mFcrtl;
  ULONG mFcrth;
};

// Rows: FIFO mode 1, 2, any other; large and small packet buffers.
constexpr PacketBufferSplit kLargeSplits[3] = {
    {32, 0x80003000, 25600}, {16, 0x80001800, 12800}, {48, 0x80004000, 38912}};
constexpr PacketBufferSplit kSmallSplits[3] = {
    {20, 0x80001F40, 16000}, {10, 0x80000FA0, 8000}, {30, 0x80002EE0, 24000}};

// PHY registers and bits.
constexpr UCHAR PHY_CONTROL = 0;
constexpr UCHAR PHY_ADVERTISEMENT = 4;
constexpr UCHAR PHY_1000T_CONTROL = 9;
constexpr USHORT PHY_RESTART_AUTONEGOTIATION = 1u << 9;
constexpr USHORT ADVERTISE_100 = (1u << 7) | (1u << 8);
constexpr USHORT ADVERTISE_1000 = (1u << 8) | (1u << 9);

// Inter-packet gap: IPGT 10, IPGR1 8, IPGR2 6 and the bounds of the AIT/IPGT split.
constexpr ULONG TIPG_DEFAULT = 0x0060200A;
constexpr ULONG TIPG_FIXED = 0x00602000;
constexpr ULONG IPGT_DEFAULT = 10;
constexpr ULONG AIT_MAX = 0xFFFF;
constexpr ULONG AIT_SPLIT_END = IPGT_DEFAULT + AIT_MAX;  // 65545
constexpr ULONG IPGT_SPLIT_END = 66557;

}  // namespace

Card::Card(KPciFunction* aDevice) : mPci(aDevice) {}

// The defaults are set before the search, so a device ID not in the table leaves an unknown
// family, the small packet buffer and a null mChip; the result is 0 either way.
LONG Card::Init0() {
  USHORT lDeviceId = mPci.ReadUshort(2);
  mFamily = FAMILY_UNKNOWN;
  mSmallPacketBuffer = true;
  mSecondFlag = false;
  mChip = nullptr;
  for (const ChipRecord& lRecord : sChipTable) {
    if (lRecord.mDeviceId == lDeviceId) {
      mFamily = lRecord.mFamily;
      mSmallPacketBuffer = lRecord.mSmallPacketBuffer != 0;
      mSecondFlag = lRecord.mSecondFlag != 0;
      mChip = &lRecord;
      break;
    }
  }
  return 0;
}

void Card::Init1(UINT aSpeedMax, ULONG aFifoMode) {
  mControl = CONTROL_RESET;
  WriteRegister(CTRL, CONTROL_RESET);
  mControl = CONTROL_RUN;
  KeStallExecutionProcessor(RESET_WAIT_US);
  UCHAR lScratch[6];
  // Called for its side effect: it sets the address valid bit again after the reset. The bytes
  // themselves are dropped.
  GetEthernetAddress(lScratch);
  DisableInterrupt();
  WriteRegister(CTRL, mControl);
  SetInterPacketDelay(0);

  ULONG lRow = aFifoMode == 1 ? 0 : aFifoMode == 2 ? 1 : 2;
  const PacketBufferSplit& lSplit = mSmallPacketBuffer ? kSmallSplits[lRow] : kLargeSplits[lRow];
  WriteRegister(PBA, lSplit.mPba);
  WriteRegister(FCRTL, lSplit.mFcrtl);
  WriteRegister(FCRTH, lSplit.mFcrth);

  // Flow control to 01-80-C2-00-00-01, type 0x8808, the longest pause.
  WriteRegister(FCAL, 0x00C28001);
  // Address bytes go in low byte first, so 01 80 C2 00 became 0x00C28001 above and the remaining
  // 00 01 becomes 0x0100 here.
  WriteRegister(FCAH, 0x00000100);
  WriteRegister(FCT, 0x00008808);
  WriteRegister(FCTTV, 0x0000FFFF);
  SetPhySpeedMax(aSpeedMax);
}

// The first byte sits lowest in RAL0: for 00-11-22-33-44-55, RAL0 is 0x33221100 and the low half
// of RAH0 is 0x5544.
void Card::GetEthernetAddress(UCHAR* aAddress) {
  ULONG lLow = ReadRegister(RAL0);
  ULONG lHigh = ReadRegister(RAH0);
  for (int i = 0; i < 4; ++i) aAddress[i] = static_cast<UCHAR>(lLow >> (8 * i));
  aAddress[4] = static_cast<UCHAR>(lHigh);
  aAddress[5] = static_cast<UCHAR>(lHigh >> 8);
  WriteRegister(RAH0, lHigh | RAH_AV);
}

bool Card::IsLinkPresent() { return (ReadRegister(STATUS) & STATUS_LU) != 0; }

void Card::SetInterruptMask(bool aSmallPackets) {
  mInterruptMask = INTERRUPT_MASK | (aSmallPackets ? INTERRUPT_SMALL_PACKETS : 0);
  // IMS only adds causes, so everything is masked first; otherwise a cause missing from the new
  // mask would stay enabled.
  WriteRegister(IMC, 0xFFFFFFFF);
  EnableInterrupt();
}

// Reading ICR also clears the pending causes, so the caller has to act on the returned value or
// lose them.
ULONG Card::DisableInterrupt() {
  WriteRegister(IMC, mInterruptMask);
  return ReadRegister(ICR);
}

void Card::EnableInterrupt() {
  WriteRegister(IMS, mInterruptMask);
  ReadRegister(STATUS);  // flushes the posted write
}

void Card::SetRxIntDelay(ULONG aDelay) { WriteRegister(RDTR, aDelay & 0xFFFF); }

// One byte lasts 8 ns at 1 Gbit/s. 800 ns is 100 byte times: 90 go to AIT and 10 stay in IPGT.
// Below 10 byte times the default gap applies.
void Card::SetInterPacketDelay(ULONG aNanoseconds) {
  ULONG lByteTimes = aNanoseconds / 8;
  ULONG lAit;
  ULONG lTipg;
  if (lByteTimes < IPGT_DEFAULT) {
    lAit = 0;
    lTipg = TIPG_DEFAULT;
  } else if (lByteTimes <= AIT_SPLIT_END) {
    lAit = lByteTimes - IPGT_DEFAULT;
    lTipg = TIPG_DEFAULT;
  } else if (lByteTimes <= IPGT_SPLIT_END) {
    lAit = AIT_MAX;
    // With AIT full, IPGT takes the rest: for 66000 byte times, 66001 & 0x3FF is 465, and 65535 +
    // 465 is 66000. Longer delays end at 66558.
    lTipg = TIPG_FIXED | ((lByteTimes + 1) & 0x3FF);
  } else {
    lAit = AIT_MAX;
    lTipg = TIPG_FIXED | 0x3FF;
  }
  WriteRegister(AIT, lAit);
  WriteRegister(TIPG, lTipg);
}

void Card::SendXOn() {
  WriteRegister(FCTTV, 0);
  WriteRegister(FCTTV, 0xFFFF);
}

void Card::Clean() {
  mControl = CONTROL_IDLE;
  WriteRegister(CTRL, CONTROL_IDLE);
}

// MDIC carries both command and result, so the write and its polling form one step inside
// Synchronize. The result starts as an error, which is what callers get if the poll limit runs
// out.
ULONG Card::MdiOperation(ULONG aOperation) {
  ULONG lResult = MDIC_ERROR;
  Synchronize([&] {
    WriteRegister(MDIC, aOperation);
    for (ULONG i = 0; i < MDIC_POLL_LIMIT; ++i) {
      ULONG lValue = ReadRegister(MDIC);
      if (lValue & MDIC_READY) {
        lResult = lValue;
        return true;
      }
    }
    return false;  // never ready: reported as an MDI error
  });
  return lResult;
}

USHORT Card::ReadPhyRegister(UCHAR aRegister, UCHAR aPhyAddress) {
  ULONG lResult = MdiOperation(MDIC_OP_READ | (static_cast<ULONG>(aRegister & 0x1F) << 16) |
                               (static_cast<ULONG>(aPhyAddress & 0x1F) << 21));
  return (lResult & MDIC_READY) ? static_cast<USHORT>(lResult) : 0xFFFF;
}

bool Card::WritePhyRegister(UCHAR aRegister, USHORT aValue, UCHAR aPhyAddress) {
  ULONG lResult =
      MdiOperation(MDIC_OP_WRITE | aValue | (static_cast<ULONG>(aRegister & 0x1F) << 16) |
                   (static_cast<ULONG>(aPhyAddress & 0x1F) << 21));
  return (lResult & MDIC_ERROR) != 0;
}

void Card::ForceAutoDetect() {
  USHORT lControl = ReadPhyRegister(PHY_CONTROL, PHY_ADDRESS);
  WritePhyRegister(PHY_CONTROL, static_cast<USHORT>(lControl | PHY_RESTART_AUTONEGOTIATION),
                   PHY_ADDRESS);
}

// Lowers the speed by withdrawing advertised modes: 1 drops 100 and 1000 Mbit/s, 2 only 1000. The
// link partner learns of it through the restarted negotiation.
void Card::SetPhySpeedMax(UINT aMaximum) {
  USHORT l1000 = ReadPhyRegister(PHY_1000T_CONTROL, PHY_ADDRESS);
  switch (aMaximum) {
    case 0:
    case 3:
      return;  // auto-negotiation as it is
    case 1: {
      USHORT lAdvertised = ReadPhyRegister(PHY_ADVERTISEMENT, PHY_ADDRESS);
      WritePhyRegister(PHY_ADVERTISEMENT, static_cast<USHORT>(lAdvertised & ~ADVERTISE_100),
                       PHY_ADDRESS);
      WritePhyRegister(PHY_1000T_CONTROL, static_cast<USHORT>(l1000 & ~ADVERTISE_1000),
                       PHY_ADDRESS);
      break;
    }
    case 2:
      WritePhyRegister(PHY_1000T_CONTROL, static_cast<USHORT>(l1000 & ~ADVERTISE_1000),
                       PHY_ADDRESS);
      break;
    default:
      WritePhyRegister(PHY_1000T_CONTROL, l1000, PHY_ADDRESS);
      break;
  }
  ForceAutoDetect();
}
