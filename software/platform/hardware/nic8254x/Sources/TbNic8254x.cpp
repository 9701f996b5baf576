/*
 * Models an Intel 8254x gigabit Ethernet controller at register level, between a driver's register
 * accesses and a wire port. A frame from the wire passes the address filter into the packet buffer
 * and is copied from there into the driver's receive ring, as soon as enough descriptors are free.
 * A write to the transmit tail gathers frames from the transmit ring and hands them to the port.
 * One mutex, mLock, guards the controller state, and methods ending in Locked expect it held.
 * Frames are transmitted and the interrupt callback is run with it released, so both may call back
 * into the controller.
 */
#include "TbNic8254x.h"

#include <algorithm>
#include <atomic>
#include <cstring>

using namespace nic8254x;

namespace {

constexpr std::size_t kMinimumFrame = 60;     // without the frame check sequence
constexpr std::size_t kStandardFrame = 1522;  // largest frame without RCTL.LPE (VLAN tag, FCS)
constexpr std::size_t kLongFrame = 16128;

// Table-driven CRC-32 in the reflected form that Ethernet uses for its frame check sequence. The
// table is built once, on the first call. The nine ASCII digits "123456789" give 0xCBF43926.
std::uint32_t EthernetCrc(const std::uint8_t* aBytes, std::size_t aLength) {
  static const auto sTable = [] {
    std::array<std::uint32_t, 256> lTable{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t lValue = i;
      for (int k = 0; k < 8; ++k) lValue = (lValue & 1) ? 0xEDB88320u ^ (lValue >> 1) : lValue >> 1;
      lTable[i] = lValue;
    }
    return lTable;
  }();
  std::uint32_t lCrc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < aLength; ++i) lCrc = sTable[(lCrc ^ aBytes[i]) & 0xFF] ^ (lCrc >> 8);
  return ~lCrc;
}

// Builds the value byte by byte, so neither the alignment of the descriptor nor the host's byte
// order matters.
std::uint64_t GetLe64(const std::uint8_t* aAt) {
  std::uint64_t lValue = 0;
  for (int i = 7; i >= 0; --i) lValue = (lValue << 8) | aAt[i];
  return lValue;
}

USHORT GetLe16(const std::uint8_t* aAt) { return static_cast<USHORT>(aAt[0] | (aAt[1] << 8)); }

void PutLe16(std::uint8_t* aAt, USHORT aValue) {
  aAt[0] = static_cast<std::uint8_t>(aValue);
  aAt[1] = static_cast<std::uint8_t>(aValue >> 8);
}

// The status byte is the one the driver polls: written last, with release order, so the
// driver that sees DD also sees the length and the frame.
void PublishStatus(std::uint8_t* aDescriptor, std::uint8_t aStatus) {
  // Offset 12 holds the status byte in receive and transmit descriptors alike, so both rings
  // publish through this function.
  std::atomic_ref<std::uint8_t>(aDescriptor[12]).store(aStatus, std::memory_order_release);
}

constexpr std::array<USHORT, 32> kPhyDefaults = {
    0x1140,          // 0 control: auto-negotiation on, full duplex
    0x796D,          // 1 status: link, auto-negotiation complete
    0x0141, 0x0C50,  // 2, 3 identifier
    0x01E1,          // 4 advertisement: 10/100 half and full
    0x45E1,          // 5 link partner ability
    0x000F, 0x2001, 0x0000,
    0x0300,  // 9 1000BASE-T control: half and full advertised
    0x3C00,  // 10 1000BASE-T status
};

}  // namespace

TbNic8254x::TbNic8254x(KPhysicalMemory& aMemory, USHORT aDeviceId, const std::array<UCHAR, 6>& aMac)
    : mMemory(aMemory), mRegisters(WINDOW_SIZE / 4, 0) {
  // Configuration space: vendor Intel, the device ID, class network/Ethernet, BAR 0 memory.
  mConfig[0] = 0x86;
  mConfig[1] = 0x80;
  mConfig[2] = static_cast<UCHAR>(aDeviceId);
  mConfig[3] = static_cast<UCHAR>(aDeviceId >> 8);
  mConfig[0x0B] = 0x02;
  mConfig[0x3D] = 1;  // interrupt pin A
  for (int i = 0; i < 3; ++i) {
    // Each EEPROM word holds two address bytes, the first in the low half: an address that begins
    // 02:56 gives word 0 the value 0x5602.
    mEeprom[i] = static_cast<USHORT>(aMac[2 * i] | (aMac[2 * i + 1] << 8));
  }
  // The last word is chosen so that words 0 to 0x3F add up to 0xBABA modulo 65536, the checksum
  // drivers test before they use the EEPROM.
  USHORT lSum = 0;
  for (int i = 0; i < 0x3F; ++i) lSum = static_cast<USHORT>(lSum + mEeprom[i]);
  mEeprom[0x3F] = static_cast<USHORT>(0xBABA - lSum);
  // The reset copies the station address out of the EEPROM, so the words above must be filled in
  // first.
  std::lock_guard<std::mutex> lHold(mLock);
  ResetLocked();
  ResetPhyLocked();
}

// Detaching clears the callbacks that the port holds, which capture this object.
TbNic8254x::~TbNic8254x() { AttachPort(nullptr); }

// Swaps the port in steps, calling the port only with mLock released because its callbacks take
// that lock. The old port is silenced before the new one is set up. The batch mode and the
// batch-end callback are in place before the receiver, since frames may arrive as soon as the
// receiver is set, and a line held for them needs a batch end to release it. A null aPort just
// detaches.
void TbNic8254x::AttachPort(TbWirePort* aPort) {
  TbWirePort* lOld;
  {
    std::lock_guard<std::mutex> lHold(mLock);
    lOld = mPort;
    mPort = nullptr;
  }
  if (lOld != nullptr) {
    lOld->SetReceiver({});
    lOld->SetBatchEnd({});
  }
  // A line held for a batch of the old port goes now.
  EndBatch();
  const bool lBatched = aPort != nullptr && aPort->DeliversBatches();
  {
    std::lock_guard<std::mutex> lHold(mLock);
    mBatched = lBatched;
  }
  if (aPort != nullptr) {
    if (lBatched) aPort->SetBatchEnd([this] { EndBatch(); });
    aPort->SetReceiver(
        [this](const std::uint8_t* aFrame, std::size_t aLength) { ReceiveFrame(aFrame, aLength); });
  }
  std::lock_guard<std::mutex> lHold(mLock);
  mPort = aPort;
}

// Offsets past the end of the configuration space read as 0xFF, as an unclaimed PCI read does.
void TbNic8254x::ReadConfig(ULONG aOffset, void* aBuffer, ULONG aLength) {
  std::lock_guard<std::mutex> lHold(mLock);
  for (ULONG i = 0; i < aLength; ++i) {
    static_cast<UCHAR*>(aBuffer)[i] = aOffset + i < mConfig.size() ? mConfig[aOffset + i] : 0xFF;
  }
}

// Only bytes 4 to 7 (command and status) and those from 0x0C on can change. Writes to other
// offsets are dropped byte by byte, so an access that spans both kinds takes effect in part.
void TbNic8254x::WriteConfig(ULONG aOffset, const void* aBuffer, ULONG aLength) {
  std::lock_guard<std::mutex> lHold(mLock);
  for (ULONG i = 0; i < aLength; ++i) {
    ULONG lAt = aOffset + i;
    // Identification and class bytes are read-only.
    if (lAt < mConfig.size() && (lAt >= 0x0C || (lAt >= 4 && lAt < 8))) {
      mConfig[lAt] = static_cast<const UCHAR*>(aBuffer)[i];
    }
  }
}

// The callback sits behind a shared pointer so that RaiseLine can keep its own reference while
// another thread replaces it. An empty function disconnects the line, yet a call already under way
// may still be running the old callback when this returns.
void TbNic8254x::ConnectInterruptLine(std::function<void()> aAssert) {
  auto lLine = aAssert ? std::make_shared<std::function<void()>>(std::move(aAssert)) : nullptr;
  std::lock_guard<std::mutex> lHold(mLineLock);
  mLine = std::move(lLine);
}

// Returns registers, interrupt mask, packet buffer and half-built transmit frame to their power-on
// state. The PHY, the EEPROM and the statistics keep their contents.
void TbNic8254x::ResetLocked() {
  std::fill(mRegisters.begin(), mRegisters.end(), 0);
  mIms = 0;
  mLineActive = false;
  mPacketBuffer.clear();
  mPacketBufferBytes = 0;
  mTxFrame.clear();
  mTxFrameBad = false;
  mRegisters[PBA / 4] = 48;  // the 8254x default split: 48 KB receive
  mRegisters[TIPG / 4] = 0x0060200A;
  // The station address comes back from the EEPROM, valid.
  mRegisters[RAL0 / 4] = static_cast<ULONG>(mEeprom[0]) | (static_cast<ULONG>(mEeprom[1]) << 16);
  mRegisters[RAH0 / 4] = static_cast<ULONG>(mEeprom[2]) | RAH_AV;
  // Ready from the start, so a driver that polls before its first PHY access does not wait.
  mRegisters[MDIC / 4] = MDIC_READY;
}

void TbNic8254x::ResetPhyLocked() {
  mPhy.fill(0);
  std::copy(kPhyDefaults.begin(), kPhyDefaults.end(), mPhy.begin());
}

// The port is asked with mLock held, so its IsLinkUp must not call back into a method that takes
// this lock.
bool TbNic8254x::LinkUpLocked() const {
  return (mRegisters[CTRL / 4] & CTRL_SLU) != 0 && mPort != nullptr && mPort->IsLinkUp();
}

// Turns the level "a cause is pending and unmasked" into an edge: true only when the line goes
// from inactive to active. Run it after each change of ICR or mIms. A second frame that arrives
// before the driver has read ICR therefore gives false. On true, the caller has to raise the line
// once mLock is released.
bool TbNic8254x::UpdateLineLocked() {
  bool lActive = (mRegisters[ICR / 4] & mIms) != 0;
  bool lRaise = lActive && !mLineActive;
  mLineActive = lActive;
  if (lRaise) ++mStatistics.mInterrupts;
  return lRaise;
}

// Called for every frame taken from a batching port, since it also counts them. An edge starts the
// hold and is itself frame 1; the line is let go with frame number BATCH_FRAMES, or sooner when
// descriptors run low or the packet buffer overflows, because the driver must then act at once.
// Otherwise EndBatch releases it.
bool TbNic8254x::HoldLineLocked(bool aRaise) {
  if (aRaise) {
    mLineHeld = true;
    mHeldFrames = 0;
  }
  if (!mLineHeld) return false;
  ++mHeldFrames;
  const bool lShort = (mRegisters[ICR / 4] & (ICR_RXDMT0 | ICR_RXO)) != 0;
  if (!lShort && mHeldFrames < BATCH_FRAMES) return false;
  return ReleaseLineLocked();
}

bool TbNic8254x::ReleaseLineLocked() {
  if (!mLineHeld) return false;
  // Cleared before the test, so one held edge leads to at most one assertion.
  mLineHeld = false;
  // The driver may have read the causes meanwhile (a pass already running): nothing to assert.
  return mLineActive && (mRegisters[ICR / 4] & mIms) != 0;
}

void TbNic8254x::EndBatch() {
  bool lRaise;
  {
    std::lock_guard<std::mutex> lHold(mLock);
    lRaise = ReleaseLineLocked();
  }
  if (lRaise) RaiseLine();
}

// Copies the pointer under mLineLock and calls it with no lock held, so the handler is free to
// read and write registers or to reconnect the line.
void TbNic8254x::RaiseLine() {
  std::shared_ptr<std::function<void()>> lLine;
  {
    std::lock_guard<std::mutex> lHold(mLineLock);
    lLine = mLine;
  }
  if (lLine) (*lLine)();
}

// Some reads have side effects: ICR and the statistics counters clear, STATUS notices link
// changes, and MDIC counts down its busy time. PeekRegister looks without them. An offset outside
// the window or not a multiple of four reads as 0.
ULONG TbNic8254x::ReadRegister(ULONG aOffset) {
  if (aOffset >= WINDOW_SIZE || (aOffset & 3) != 0) return 0;
  std::unique_lock<std::mutex> lHold(mLock);
  ULONG& lRegister = mRegisters[aOffset / 4];
  switch (aOffset) {
    case ICR: {
      ULONG lCauses = lRegister;
      lRegister = 0;
      // With the causes gone the line falls, so the next unmasked cause makes a new edge. The
      // result can be ignored because no cause is left to raise.
      UpdateLineLocked();
      return lCauses;
    }
    case IMS:
      return mIms;
    case STATUS: {
      // The link is sampled here, so a change of link posts its LSC cause when STATUS is next
      // read, not at the moment it happens.
      bool lUp = LinkUpLocked();
      ULONG lStatus = lRegister & ~(STATUS_FD | STATUS_LU);
      if (lUp) lStatus |= STATUS_LU | STATUS_SPEED_1000;
      if (mRegisters[CTRL / 4] & CTRL_FD) lStatus |= STATUS_FD;
      bool lRaise = false;
      if (lUp != mLinkWasUp) {
        mLinkWasUp = lUp;
        mRegisters[ICR / 4] |= ICR_LSC;
        lRaise = UpdateLineLocked();
      }
      // The handler may read registers, which would deadlock if mLock were still held.
      lHold.unlock();
      if (lRaise) RaiseLine();
      return lStatus;
    }
    case MDIC:
      // Each MDIC write reloads this counter. With a setting of 2, two reads come back without the
      // ready bit and the third has it.
      if (mMdicBusyLeft > 0) {
        --mMdicBusyLeft;
        return lRegister & ~MDIC_READY;
      }
      return lRegister;
    case MPC:
    case GPRC:
    case GPTC: {
      ULONG lCount = lRegister;
      lRegister = 0;
      return lCount;
    }
    default:
      return lRegister;
  }
}

// Applies the write under mLock, then sends frames and raises the interrupt after releasing it.
// Misaligned offsets and those outside the window are ignored.
void TbNic8254x::WriteRegister(ULONG aOffset, ULONG aValue) {
  if (aOffset >= WINDOW_SIZE || (aOffset & 3) != 0) return;
  std::vector<std::vector<std::uint8_t>> lOut;
  bool lRaise = false;
  TbWirePort* lPort = nullptr;
  {
    std::lock_guard<std::mutex> lHold(mLock);
    ULONG& lRegister = mRegisters[aOffset / 4];
    switch (aOffset) {
      case CTRL:
        // The reset has to come before the store below, since it zeroes CTRL too. The reset bits
        // are masked out of the stored value and so read back as already finished.
        if (aValue & CTRL_RST) ResetLocked();
        if (aValue & CTRL_PHY_RST) ResetPhyLocked();
        mRegisters[CTRL / 4] = aValue & ~(CTRL_RST | CTRL_PHY_RST);
        break;
      case STATUS:
        break;  // read-only
      case ICR:
        // Writing ones clears those causes; zeros leave the others pending.
        lRegister &= ~aValue;
        break;
      case ICS:
        mRegisters[ICR / 4] |= aValue;
        break;
      case IMS:
        mIms |= aValue;
        break;
      case IMC:
        mIms &= ~aValue;
        break;
      case MDIC:
        MdicLocked(aValue);
        break;
      case EERD:
        // The read completes at once. The word address is taken from bits 15 to 8 and the data
        // returned in bits 31 to 16, with 0xFFFF for an address past the EEPROM.
        if (aValue & EERD_START) {
          ULONG lAddress = (aValue >> 8) & 0xFF;
          USHORT lData = lAddress < mEeprom.size() ? mEeprom[lAddress] : 0xFFFF;
          lRegister = (static_cast<ULONG>(lData) << 16) | (lAddress << 8) | EERD_DONE;
        }
        break;
      case RDT:
      case RCTL:
        lRegister = aValue;
        // New descriptors or a newly enabled receiver may let frames out that were waiting in the
        // packet buffer.
        DrainReceiveLocked();
        break;
      case TDT:
        lRegister = aValue;
        TransmitLocked(lOut);
        lPort = mPort;
        break;
      default:
        lRegister = aValue;
        break;
    }
    // One update covers the whole switch, so unmasking a cause that is already pending raises the
    // line as well.
    lRaise = UpdateLineLocked();
  }
  for (const auto& lFrame : lOut) {
    // The port is only detached through AttachPort, which the owner does not race with
    // its own register writes.
    bool lSent = lPort != nullptr && lPort->Transmit(lFrame.data(), lFrame.size());
    std::lock_guard<std::mutex> lHold(mLock);
    if (lSent) {
      ++mStatistics.mTransmitted;
      ++mRegisters[GPTC / 4];
    } else {
      ++mStatistics.mTransmitDropped;
    }
  }
  if (lRaise) RaiseLine();
}

// Performs a PHY access in full during the write. Bits 15 to 0 carry data, 20 to 16 the register,
// 25 to 21 the PHY address and 27 to 26 the operation. The PHY answers at address 1 only; another
// address or operation sets the error bit. Reading register 2 after a PHY reset returns 0x0141 in
// the low half.
void TbNic8254x::MdicLocked(ULONG aValue) {
  ULONG lRegister = (aValue >> 16) & 0x1F;
  ULONG lPhyAddress = (aValue >> 21) & 0x1F;
  ULONG lOperation = aValue & (3u << 26);
  ULONG lResult = aValue & ~(MDIC_READY | MDIC_ERROR);
  if (lPhyAddress != 1 || (lOperation != MDIC_OP_READ && lOperation != MDIC_OP_WRITE)) {
    lResult |= MDIC_ERROR;
  } else if (lOperation == MDIC_OP_READ) {
    lResult = (lResult & 0xFFFF0000u) | mPhy[lRegister];
  } else {
    USHORT lData = static_cast<USHORT>(aValue);
    // Reset takes precedence over the other control bits written with it, and it clears itself
    // because the defaults replace register 0.
    if (lRegister == 0 && (lData & 0x8000)) {
      ResetPhyLocked();
    } else if (lRegister == 0 && (lData & 0x0200)) {
      ++mStatistics.mAutoNegotiations;
      mPhy[0] = static_cast<USHORT>(lData & ~0x0200);  // restart bit clears itself
    } else if (lRegister != 1) {                       // the status register is read-only
      mPhy[lRegister] = lData;
    }
  }
  mRegisters[MDIC / 4] = lResult | MDIC_READY;
  mMdicBusyLeft = mMdicBusyReads;
}

// Decides whether the address filter lets a frame in. It reads the six bytes of the destination
// address, which the length check in ReceiveFrame guarantees.
bool TbNic8254x::AcceptLocked(const std::uint8_t* aFrame) const {
  ULONG lRctl = mRegisters[RCTL / 4];
  static const std::uint8_t kBroadcast[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  if (std::memcmp(aFrame, kBroadcast, 6) == 0) return (lRctl & RCTL_BAM) != 0;
  bool lMulticast = (aFrame[0] & 1) != 0;
  if (lMulticast && (lRctl & RCTL_MPE)) return true;
  if (!lMulticast && (lRctl & RCTL_UPE)) return true;
  for (ULONG n = 0; n < RECEIVE_ADDRESSES; ++n) {
    ULONG lLow = mRegisters[(RAL0 + 8 * n) / 4];
    ULONG lHigh = mRegisters[(RAH0 + 8 * n) / 4];
    // An entry without its valid bit must not match, or the zeroed entries after a reset would
    // accept the address 00:00:00:00:00:00.
    if ((lHigh & RAH_AV) == 0) continue;
    std::uint8_t lAddress[6] = {
        static_cast<std::uint8_t>(lLow),       static_cast<std::uint8_t>(lLow >> 8),
        static_cast<std::uint8_t>(lLow >> 16), static_cast<std::uint8_t>(lLow >> 24),
        static_cast<std::uint8_t>(lHigh),      static_cast<std::uint8_t>(lHigh >> 8)};
    if (std::memcmp(aFrame, lAddress, 6) == 0) return true;
  }
  if (lMulticast) {
    // Multicast offset 0 (RCTL.MO = 00): bits 47..36 of the address pick one of 4096 bits.
    ULONG lHash = ((aFrame[4] >> 4) | (static_cast<ULONG>(aFrame[5]) << 4)) & 0xFFF;
    // For 01:00:5E:00:00:FB the hash is 0xFB0, which selects bit 16 of table word 125. Addresses
    // that share these 12 bits pass together, so the filter is not exact.
    return (mRegisters[(MTA / 4) + (lHash >> 5)] >> (lHash & 31)) & 1;
  }
  return false;
}

// Entry point for frames from the wire, which come without a check sequence. Anything shorter than
// the 14-byte Ethernet header is ignored and not counted.
void TbNic8254x::ReceiveFrame(const std::uint8_t* aFrame, std::size_t aLength) {
  if (aFrame == nullptr || aLength < 14) return;
  bool lRaise;
  {
    std::lock_guard<std::mutex> lHold(mLock);
    ULONG lRctl = mRegisters[RCTL / 4];
    if ((lRctl & RCTL_EN) == 0 || (mRegisters[CTRL / 4] & CTRL_SLU) == 0) {
      ++mStatistics.mMissed;
      return;
    }
    if (!AcceptLocked(aFrame)) {
      ++mStatistics.mFiltered;
      return;
    }
    std::size_t lPadded = std::max(aLength, kMinimumFrame);
    std::size_t lLimit = (lRctl & RCTL_LPE) ? kLongFrame : kStandardFrame;
    // The limit includes the 4-byte check sequence: without RCTL.LPE, 1518 bytes still pass and
    // 1519 are oversize.
    if (lPadded + 4 > lLimit) {
      ++mStatistics.mOversize;
      return;
    }
    // PBA gives the receive share in KB. The default of 48 makes 49152 bytes, room for 768 minimum
    // frames at 64 bytes each.
    std::size_t lCapacity = static_cast<std::size_t>(mRegisters[PBA / 4] & 0xFFFF) * 1024;
    if (mPacketBufferBytes + lPadded + 4 > lCapacity) {
      ++mStatistics.mMissed;
      ++mRegisters[MPC / 4];
      mRegisters[ICR / 4] |= ICR_RXO;
    } else {
      // Short frames arrive padded to the minimum, as a real medium delivers them.
      std::vector<std::uint8_t> lFrame(aFrame, aFrame + aLength);
      lFrame.resize(lPadded, 0);
      // The check sequence is charged whether or not it is stored later. DrainReceiveLocked gives
      // back the same amount, and the two must stay in step.
      mPacketBufferBytes += lPadded + 4;
      mPacketBuffer.push_back(std::move(lFrame));
      DrainReceiveLocked();
    }
    lRaise = UpdateLineLocked();
    if (mBatched) lRaise = HoldLineLocked(lRaise);
  }
  if (lRaise) RaiseLine();
}

// RCTL bits 17 to 16 choose the size and BSEX switches to the larger table: code 1 means 1024
// bytes without it and 16384 with it.
ULONG TbNic8254x::ReceiveBufferSizeLocked() const {
  ULONG lRctl = mRegisters[RCTL / 4];
  ULONG lCode = (lRctl >> 16) & 3;
  static constexpr ULONG kPlain[4] = {2048, 1024, 512, 256};
  static constexpr ULONG kExtended[4] = {2048, 16384, 8192, 4096};  // code 0 is reserved with BSEX
  return (lRctl & RCTL_BSEX) ? kExtended[lCode] : kPlain[lCode];
}

// Moves waiting frames into the ring in order of arrival, until the buffer is empty or the oldest
// frame finds too few descriptors. It runs whenever either side may have changed: on a new frame,
// a new tail or a write to RCTL.
void TbNic8254x::DrainReceiveLocked() {
  ULONG lRctl = mRegisters[RCTL / 4];
  ULONG lCount = mRegisters[RDLEN / 4] / DESCRIPTOR_SIZE;
  if ((lRctl & RCTL_EN) == 0 || lCount == 0) return;
  PHYSICAL_ADDRESS lBase = (static_cast<PHYSICAL_ADDRESS>(mRegisters[RDBAH / 4]) << 32) |
                           (mRegisters[RDBAL / 4] & ~0xFu);
  ULONG lBufferSize = ReceiveBufferSizeLocked();
  bool lStripCrc = (lRctl & RCTL_SECRC) != 0;
  while (!mPacketBuffer.empty()) {
    ULONG lHead = mRegisters[RDH / 4] % lCount;
    ULONG lTail = mRegisters[RDT / 4] % lCount;
    // Descriptors from head up to, but not including, tail belong to the controller. With 8
    // descriptors, head 6 and tail 2 this gives 4: numbers 6, 7, 0 and 1. Equal values mean none,
    // so at most 7 of the 8 can be free.
    ULONG lFree = (lTail + lCount - lHead) % lCount;
    std::vector<std::uint8_t>& lFrame = mPacketBuffer.front();
    std::size_t lPayload = lFrame.size();
    if (!lStripCrc) {
      std::uint32_t lCrc = EthernetCrc(lFrame.data(), lFrame.size());
      for (int i = 0; i < 4; ++i) lFrame.push_back(static_cast<std::uint8_t>(lCrc >> (8 * i)));
    }
    std::size_t lLength = lFrame.size();
    // Rounded up: 3000 bytes in 2048-byte buffers take 2 descriptors.
    ULONG lNeeded = static_cast<ULONG>((lLength + lBufferSize - 1) / lBufferSize);
    if (lFree < lNeeded) {
      // Takes the check sequence off again, or the next attempt would append a second one.
      if (!lStripCrc) lFrame.resize(lPayload);
      return;  // the frame waits in the packet buffer for descriptors
    }
    std::size_t lDone = 0;
    for (ULONG k = 0; k < lNeeded; ++k) {
      ULONG lIndex = (lHead + k) % lCount;
      std::uint8_t* lDescriptor =
          mMemory.Translate(lBase + lIndex * DESCRIPTOR_SIZE, DESCRIPTOR_SIZE);
      std::size_t lPiece = std::min<std::size_t>(lBufferSize, lLength - lDone);
      if (lDescriptor == nullptr) {
        ++mStatistics.mDmaErrors;
        break;
      }
      if (!mMemory.Write(GetLe64(lDescriptor), lFrame.data() + lDone, lPiece)) {
        ++mStatistics.mDmaErrors;
      }
      PutLe16(lDescriptor + 8, static_cast<USHORT>(lPiece));
      PutLe16(lDescriptor + 10, 0);
      lDescriptor[13] = 0;
      PutLe16(lDescriptor + 14, 0);
      bool lLast = k + 1 == lNeeded;
      // Only the last piece carries EOP. A 3000-byte frame shows as 2048 bytes with DD, then 952
      // bytes with DD and EOP.
      PublishStatus(lDescriptor, lLast ? (RXD_STAT_DD | RXD_STAT_EOP) : RXD_STAT_DD);
      lDone += lPiece;
    }
    mRegisters[RDH / 4] = (lHead + lNeeded) % lCount;
    mPacketBufferBytes -= std::min(mPacketBufferBytes, lPayload + 4);
    ++mStatistics.mReceived;
    ++mRegisters[GPRC / 4];
    ULONG& lCauses = mRegisters[ICR / 4];
    lCauses |= ICR_RXT0;
    ULONG lSmall = mRegisters[RSRPD / 4] & 0xFFF;
    if (lSmall != 0 && lPayload < lSmall) lCauses |= ICR_SRPD;
    ULONG lThresholdShift = ((lRctl >> 8) & 3) + 1;  // 1/2, 1/4, 1/8 of the ring
    // With 256 descriptors and code 0, the cause is set once fewer than 128 are left. It also ends
    // a held interrupt in HoldLineLocked.
    if (lFree - lNeeded < (lCount >> lThresholdShift)) lCauses |= ICR_RXDMT0;
    mPacketBuffer.pop_front();
  }
}

// Walks the ring from head to tail and appends finished frames to aOut for the caller to send. The
// frame under construction is kept in mTxFrame between calls, so its descriptors may be spread
// over several tail writes.
void TbNic8254x::TransmitLocked(std::vector<std::vector<std::uint8_t>>& aOut) {
  ULONG lCount = mRegisters[TDLEN / 4] / DESCRIPTOR_SIZE;
  if ((mRegisters[TCTL / 4] & TCTL_EN) == 0 || lCount == 0) return;
  PHYSICAL_ADDRESS lBase = (static_cast<PHYSICAL_ADDRESS>(mRegisters[TDBAH / 4]) << 32) |
                           (mRegisters[TDBAL / 4] & ~0xFu);
  bool lWroteBack = false;
  // Reduced to the ring size so that the advancing head is sure to meet it and the loop ends.
  ULONG lTail = mRegisters[TDT / 4] % lCount;
  while (mRegisters[TDH / 4] % lCount != lTail) {
    ULONG lHead = mRegisters[TDH / 4] % lCount;
    std::uint8_t* lDescriptor = mMemory.Translate(lBase + lHead * DESCRIPTOR_SIZE, DESCRIPTOR_SIZE);
    if (lDescriptor == nullptr) {
      ++mStatistics.mDmaErrors;
      break;  // a ring outside memory: the controller stops
    }
    USHORT lLength = GetLe16(lDescriptor + 8);
    UCHAR lCommand = lDescriptor[11];
    const std::uint8_t* lData = mMemory.Translate(GetLe64(lDescriptor), lLength);
    if (lData == nullptr && lLength > 0) {
      ++mStatistics.mDmaErrors;
      // The frame is spoiled, but its remaining descriptors are still consumed up to EOP, where it
      // is dropped whole.
      mTxFrameBad = true;
    } else if (mTxFrame.size() + lLength <= kLongFrame) {
      mTxFrame.insert(mTxFrame.end(), lData, lData + lLength);
    } else {
      mTxFrameBad = true;
    }
    if (lCommand & TXD_CMD_RS) {
      // The data has been copied by now, so the driver may reuse the buffer as soon as it sees DD.
      PublishStatus(lDescriptor, TXD_STAT_DD);
      lWroteBack = true;
    }
    if (lCommand & TXD_CMD_EOP) {
      // Pads before the length test below: a 42-byte ARP frame goes out as 60 bytes.
      if ((mRegisters[TCTL / 4] & TCTL_PSP) && mTxFrame.size() < kMinimumFrame) {
        mTxFrame.resize(kMinimumFrame, 0);
      }
      if (mTxFrameBad || mTxFrame.size() < 14 || !LinkUpLocked()) {
        ++mStatistics.mTransmitDropped;
      } else {
        aOut.push_back(std::move(mTxFrame));
      }
      // Needed after the move as well, since a moved-from vector has no specified contents.
      mTxFrame.clear();
      mTxFrameBad = false;
    }
    mRegisters[TDH / 4] = (lHead + 1) % lCount;
  }
  ULONG& lCauses = mRegisters[ICR / 4];
  if (lWroteBack) lCauses |= ICR_TXDW;
  // Not set when the loop stopped early at a descriptor outside memory.
  if (mRegisters[TDH / 4] % lCount == lTail) lCauses |= ICR_TXQE;
}

// Reads a register without the side effects of ReadRegister, so the observed state stays as it
// was.
ULONG TbNic8254x::PeekRegister(ULONG aOffset) const {
  if (aOffset >= WINDOW_SIZE || (aOffset & 3) != 0) return 0;
  std::lock_guard<std::mutex> lHold(mLock);
  return aOffset == IMS ? mIms : mRegisters[aOffset / 4];
}

USHORT TbNic8254x::PhyRegister(ULONG aRegister) const {
  std::lock_guard<std::mutex> lHold(mLock);
  return mPhy[aRegister & 0x1F];
}

// Bypasses the MDIC rules, so it can change the status register, which a driver cannot write.
void TbNic8254x::SetPhyRegister(ULONG aRegister, USHORT aValue) {
  std::lock_guard<std::mutex> lHold(mLock);
  mPhy[aRegister & 0x1F] = aValue;
}

// Takes effect with the next MDIC write; an access already counting down keeps its old count.
void TbNic8254x::SetMdicBusyReads(ULONG aReads) {
  std::lock_guard<std::mutex> lHold(mLock);
  mMdicBusyReads = aReads;
}

TbNic8254xStatistics TbNic8254x::Statistics() const {
  std::lock_guard<std::mutex> lHold(mLock);
  return mStatistics;
}

// Counts frames still waiting for receive descriptors.
std::size_t TbNic8254x::PacketBufferFrames() const {
  std::lock_guard<std::mutex> lHold(mLock);
  return mPacketBuffer.size();
}
