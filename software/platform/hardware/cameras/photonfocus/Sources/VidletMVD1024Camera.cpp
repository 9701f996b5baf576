/*
 * Models a camera driven by single-byte frames whose top two bits choose the action: read a
 * register, select one for writing, give the low four bits, or give the high four bits and finish.
 * OnFrame keeps the progress of a write in mWriting and mStage and passes finished work to Read
 * and Write. Some registers act when written: they run EEPROM commands, reset the camera, set DAC
 * levels or fill lookup tables. The HOLD bit of register 14 changes what several of them mean. The
 * public accessors take mLock; the internal helpers expect their caller to deal with it.
 */
#include "VidletMVD1024Camera.h"

#include "VidletCameraRegistry.h"
#include "VidletPhotonfocusHeader.h"

namespace tbhardware {

namespace {

const VidletCameraRegistration sRegistration(VidletMVD1024Camera::NAME, [] {
  return std::make_unique<VidletMVD1024Camera>();
});

// The cameras built on the MV-D1024, by the names their plug-ins register them under.
struct Variant {
  const char* mName;
  UCHAR mTaps;
  bool mEvenParity;
};
constexpr Variant VARIANTS[] = {
    {"Photon Focus MV-D1024-28", 1, false},  {"Photon Focus MV-D1024-28 (Even Parity)", 1, true},
    {"Photon Focus MV-D1024-80", 2, false},  {"Photon Focus MV-D1024-80 (Even Parity)", 2, true},
    {"Photon Focus MV-D1024-160", 2, false}, {"Photon Focus MV-D1024-160 (Even Parity)", 2, true},
    {"Volmo QX41", 1, false},                {"Volmo QX41 - Even Parity", 1, true},
    {"Volmo QX47", 2, false},                {"Volmo QX47 - Even Parity", 2, true},
    {"Volmo QX49", 2, false},                {"Volmo QX49 - Even Parity", 2, true},
};
// The value is unused; initialising it runs the loop once, before the registry is asked for these
// names. The variants differ in name, taps and parity and share one class.
const bool sVariants = [] {
  for (const Variant& lVariant : VARIANTS) {
    VidletCameraRegistry::Add(lVariant.mName, [lVariant] {
      return std::make_unique<VidletMVD1024Camera>(2048, lVariant.mTaps, lVariant.mEvenParity);
    });
  }
  return true;
}();

constexpr ULONG REPLY_MS = 1;
// 65536 entries cover every address the two registers can form, so table accesses need no range
// test.
constexpr ULONG TABLE_MEMORY = 1 << 16;   // registers 9 and 10 address 16 bits
constexpr ULONG STORED_MEMORY = 1 << 11;  // the EEPROM commands address 11 bits
// Register r lies at 53 + r - 12, so register 33 is at address 74.
constexpr ULONG SAVED_REGISTERS = 53;     // EEPROM address of register 12
// Each bank takes 16 bytes, so bank 1 starts at 109.
constexpr ULONG BANK_BASE = 93;
constexpr UCHAR HOLD = 0x01;

// The default stands for 2048 bytes, the size the constructor uses in place of any it does not
// support.
UCHAR SizeCodeOf(ULONG aSize) {
  switch (aSize) {
    case 256: return 3;
    case 512: return 4;
    case 1024: return 5;
    case 4096: return 134;
    default: return 6;
  }
}

}  // namespace

// The order matters: the saved registers, DAC words and header go into the EEPROM first, then the
// lower half is copied, and PowerOn comes last because it loads the live registers from there.
VidletMVD1024Camera::VidletMVD1024Camera(ULONG aEepromSize, UCHAR aTaps, bool aEvenParity)
    : VidletFramedPeer(VidletLengthFramer::Fixed(1)),
      mEeprom(aEepromSize == 256 || aEepromSize == 512 || aEepromSize == 1024 || aEepromSize == 4096 ? aEepromSize : 2048, 0),
      mStoredTables(STORED_MEMORY, 0) {
  SetCameraLine(VidletLineOf(aEvenParity ? LINE_EVEN : LINE));
  for (auto& lTable : mTables) lTable.assign(TABLE_MEMORY, 0);
  mEeprom[0] = SizeCodeOf(static_cast<ULONG>(mEeprom.size()));
  // Saved registers 12-33: no flags, exposure 1000 ticks, frame 40000 ticks, the whole sensor,
  // line pause 8, address preload on.
  const UCHAR kSaved[] = {0x00, 0x20, 0x00, 0xE8, 0x03, 0x00, 0x00, 0x00, 0x00, 0x40, 0x9C,
                          0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x03, 0xFF, 0x03, 0x08, 0x00};
  for (ULONG lAt = 0; lAt < sizeof kSaved; ++lAt) mEeprom[SAVED_REGISTERS + lAt] = kSaved[lAt];
  for (ULONG lDac = 0; lDac < 8; ++lDac) {
    // Bits 13 to 15 hold 1, bits 10 to 12 the DAC number and the low ten bits the level, here 512.
    // DAC 3 gives 0x2E00, stored low byte first at addresses 33 and 34. Write decodes the same
    // layout.
    const USHORT lWord = static_cast<USHORT>(0x2000 | (lDac << 10) | 0x200);
    mEeprom[21 + 4 * lDac] = static_cast<UCHAR>(lWord);
    mEeprom[22 + 4 * lDac] = static_cast<UCHAR>(lWord >> 8);
  }
  SetHeader(DefaultHeader(aTaps));
  // Repeats the first 512 bytes from address 512 on. An EEPROM of 256 or 512 bytes has no room and
  // gets no copy; with 1024 bytes the copy stops where the header starts.
  for (ULONG lAt = 0; lAt < 512 && 512 + lAt < mEeprom.size() - HEADER_SIZE; ++lAt) mEeprom[512 + lAt] = mEeprom[lAt];
  PowerOn();
}

std::vector<UCHAR> VidletMVD1024Camera::DefaultHeader(UCHAR aTaps) {
  std::vector<UCHAR> lHeader = {0x10, 0x00, 0x00, 0x04, 0x00, 0x04, 0x40, 0x1f, 0x10, 0x18, 0x0C, 0x00, 0x4a, 0x00, 0x00};
  // Sensor and camera taps in the high nibbles of bytes 8 and 9, the camera's 8 bits low.
  lHeader[8] = static_cast<UCHAR>((aTaps & 0x0F) << 4);
  // Two taps give 0x20 in byte 8 and 0x28 in byte 9.
  lHeader[9] = static_cast<UCHAR>(((aTaps & 0x0F) << 4) | 0x08);
  lHeader.resize(30, 0);
  lHeader[24] = 27;  // type code
  lHeader[26] = 0x39;  // serial 12345
  lHeader[27] = 0x30;
  return lHeader;
}

// Loads the live state from the EEPROM. The lookup tables, DAC levels and the EEPROM's write
// permission are not touched, so they survive a reset.
void VidletMVD1024Camera::PowerOn() {
  mRegisters.fill(0);
  mRegisters[6] = mEeprom[1];
  mRegisters[7] = mEeprom[2];
  for (ULONG lRegister = 12; lRegister <= 33; ++lRegister) mRegisters[lRegister] = mEeprom[SAVED_REGISTERS + lRegister - 12];
  // Cleared after the saved value was loaded, so the camera starts without HOLD whatever the
  // EEPROM contains.
  mRegisters[14] = 0;
  mTableControl = 0;
  for (ULONG lBank = 0; lBank < BANK_COUNT; ++lBank) {
    for (ULONG lAt = 0; lAt < 16; ++lAt) mBanks[lBank][lAt] = mEeprom[BANK_BASE + 16 * lBank + lAt];
  }
  mWriting = -1;
}

// Registers 34 to 46 do not exist for writing. Read makes no such test.
bool VidletMVD1024Camera::Exists(ULONG aRegister) { return aRegister <= 33 || (aRegister >= 47 && aRegister < REGISTER_COUNT); }

// Register 8 reaches the table only with both HOLD and bit 0 of the table control set.
bool VidletMVD1024Camera::TableDataPort() const { return (mRegisters[14] & HOLD) != 0 && (mTableControl & 0x01) != 0; }

bool VidletMVD1024Camera::Holding() const { return (mRegisters[14] & HOLD) != 0; }

// Bits 1 and 2 choose the table: a control value of 0x05 selects table 2 and also opens the port.
std::vector<UCHAR>& VidletMVD1024Camera::ActiveTable() { return mTables[(mTableControl >> 1) & 3]; }

// Handles the registers whose answer is not their stored byte; the rest come straight from
// mRegisters.
UCHAR VidletMVD1024Camera::Read(ULONG aRegister) const {
  if (aRegister == 1) return PROBE_ANSWER;
  if (aRegister == 4) return mStuckBusy ? 0x02 : 0x00;
  if (aRegister == 6 && Holding()) return mTableControl;
  if (aRegister == 8 && TableDataPort()) return mTables[(mTableControl >> 1) & 3][mRegisters[9] | (mRegisters[10] << 8)];
  // From 48 up the registers are a window onto the bank chosen by register 47. A bank number out
  // of range reads as 0.
  if (aRegister >= 48 && aRegister < REGISTER_COUNT) return mRegisters[47] < BANK_COUNT ? mBanks[mRegisters[47]][aRegister - 48] : 0;
  return mRegisters[aRegister];
}

bool VidletMVD1024Camera::RunEepromCommand() {
  const UCHAR lCommand = mRegisters[2];
  // Eleven bits: register 1 gives the low eight and the command's low three bits the rest. Command
  // 0x12 with 0x34 in register 1 reads address 0x234.
  const ULONG lAddress = mRegisters[1] | ((lCommand & 7u) << 8);
  // HOLD sends the same commands to the stored tables instead of the EEPROM. Both share one write
  // permission.
  std::vector<UCHAR>& lMemory = (mRegisters[14] & HOLD) != 0 ? mStoredTables : mEeprom;
  if ((lCommand & 0x10) != 0) {
    // Reading is tested before writing, so a command with both bits set reads. An address past the
    // end gives 0xFF.
    mRegisters[0] = lAddress < lMemory.size() ? lMemory[lAddress] : 0xFF;
  } else if ((lCommand & 0x08) != 0) {
    // False reaches the sender as NAK. Writing needs command 6 beforehand, and a negative
    // mFailWritesFrom turns the forced failure off.
    if (!mEepromWritable || lAddress >= lMemory.size() || (mFailWritesFrom >= 0 && lAddress >= static_cast<ULONG>(mFailWritesFrom))) {
      return false;
    }
    lMemory[lAddress] = mRegisters[0];
  } else if (lCommand == 6) {
    mEepromWritable = true;
  } else if (lCommand == 0) {
    mEepromWritable = false;
  }
  return true;
}

bool VidletMVD1024Camera::Write(ULONG aRegister, UCHAR aValue) {
  switch (aRegister) {
    // Any value starts the command, so data, address and command must already be in registers 0, 1
    // and 2.
    case 3:
      mRegisters[3] = aValue;
      return RunEepromCommand();
    case 4:
      // Resets only with HOLD set and a value of 0; other writes are acknowledged without effect.
      // PowerOn clears HOLD, so a further reset needs it set again.
      if ((mRegisters[14] & HOLD) != 0 && aValue == 0) {
        PowerOn();
        ++mResets;
      }
      return true;
    case 5:
      // A 1 bit clears its flag and a 0 bit keeps it: writing 0x02 removes the mark OnFrame sets
      // for a missing register.
      mRegisters[5] = static_cast<UCHAR>(mRegisters[5] & ~aValue);
      return true;
    case 6:
      (Holding() ? mTableControl : mRegisters[6]) = aValue;
      return true;
    case 8:
      mRegisters[8] = aValue;
      // The address in registers 9 and 10 must be set first; it does not advance by itself.
      if (TableDataPort()) ActiveTable()[mRegisters[9] | (mRegisters[10] << 8)] = aValue;
      return true;
    case 9: {
      mRegisters[9] = aValue;
      const USHORT lWord = static_cast<USHORT>(mRegisters[8] | (aValue << 8));
      // The DAC changes when the high byte arrives, so register 8 must be written first: 0x00 and
      // then 0x2E set DAC 3 to 512. With the table port open, register 9 is an address and leaves
      // the DACs alone.
      if (!TableDataPort() && (lWord >> 13) == 1) mDacs[(lWord >> 10) & 7] = lWord & 0x3FF;
      return true;
    }
    default:
      if (aRegister >= 48) {
        // A write to a bank out of range is dropped but still acknowledged.
        if (mRegisters[47] < BANK_COUNT) mBanks[mRegisters[47]][aRegister - 48] = aValue;
      } else {
        mRegisters[aRegister] = aValue;
      }
      return true;
  }
}

// Writing 0xA5 to register 12 takes three frames: 0x4C selects it, 0x85 brings the low half and
// 0xCA the high half. Each frame gets one answer byte.
void VidletMVD1024Camera::OnFrame(const VidletBytes& aFrame, VidletReply& aReply) {
  const UCHAR lByte = aFrame[0];
  const ULONG lRegister = lByte & 0x3F;
  const auto lAnswer = [&](UCHAR aAnswer) { aReply.push_back({VidletBytes{aAnswer}, REPLY_MS}); };
  const int lKind = lByte >> 6;
  if (lKind == 0) {
    // A read in the middle of a write abandons it.
    mWriting = -1;
    lAnswer(Read(lRegister));
    return;
  }
  // A forced answer comes before any write handling, so nothing is stored while it is set; reads
  // still work as usual. A negative value turns it off.
  if (mWriteAnswer >= 0) {
    lAnswer(static_cast<UCHAR>(mWriteAnswer));
    return;
  }
  if (lKind == 1) {
    if (!Exists(lRegister)) {
      mRegisters[5] |= 0x02;
      mWriting = -1;
      lAnswer(ATTENTION);
      return;
    }
    mWriting = static_cast<int>(lRegister);
    mStage = 1;
    lAnswer(ACK);
    return;
  }
  if (lKind == 2) {
    // A low half out of turn is refused without dropping the selection, so after a repeated one
    // the high half can still finish the write with the first low half.
    if (mWriting < 0 || mStage != 1) {
      lAnswer(NAK);
      return;
    }
    mLow = lByte & 0x0F;
    mStage = 2;
    lAnswer(ACK);
    return;
  }
  if (mWriting < 0 || mStage != 2) {
    lAnswer(NAK);
    return;
  }
  const ULONG lTarget = static_cast<ULONG>(mWriting);
  // Cleared before the write runs, so each write needs its own select, even after a NAK.
  mWriting = -1;
  lAnswer(Write(lTarget, static_cast<UCHAR>(mLow | ((lByte & 0x0F) << 4))) ? ACK : NAK);
}

VidletBytes VidletMVD1024Camera::RefusalOf(const VidletBytes&) const { return VidletBytes{NAK}; }

UCHAR VidletMVD1024Camera::GetRegister(ULONG aRegister) const {
  std::lock_guard<std::mutex> lGuard(mLock);
  // Goes through Read, so it gives what the line would: register 6 under HOLD is the table
  // control.
  return aRegister < REGISTER_COUNT ? Read(aRegister) : 0;
}

// Stores the byte without the actions of Write, so setting register 3 runs no command. Use
// SetBankRegister from 48 up, since Read takes those from the banks.
void VidletMVD1024Camera::SetRegister(ULONG aRegister, UCHAR aValue) {
  std::lock_guard<std::mutex> lGuard(mLock);
  if (aRegister < REGISTER_COUNT) mRegisters[aRegister] = aValue;
}

UCHAR VidletMVD1024Camera::GetBankRegister(ULONG aBank, ULONG aRegister) const {
  std::lock_guard<std::mutex> lGuard(mLock);
  return aBank < BANK_COUNT && aRegister >= 48 && aRegister < REGISTER_COUNT ? mBanks[aBank][aRegister - 48] : 0;
}

void VidletMVD1024Camera::SetBankRegister(ULONG aBank, ULONG aRegister, UCHAR aValue) {
  std::lock_guard<std::mutex> lGuard(mLock);
  if (aBank < BANK_COUNT && aRegister >= 48 && aRegister < REGISTER_COUNT) mBanks[aBank][aRegister - 48] = aValue;
}

UCHAR VidletMVD1024Camera::GetEeprom(ULONG aAddress) const {
  std::lock_guard<std::mutex> lGuard(mLock);
  return aAddress < mEeprom.size() ? mEeprom[aAddress] : 0;
}

// Ignores the write permission. Live registers and banks keep their values until the next PowerOn.
void VidletMVD1024Camera::SetEeprom(ULONG aAddress, UCHAR aValue) {
  std::lock_guard<std::mutex> lGuard(mLock);
  if (aAddress < mEeprom.size()) mEeprom[aAddress] = aValue;
}

ULONG VidletMVD1024Camera::GetEepromSize() const {
  std::lock_guard<std::mutex> lGuard(mLock);
  return static_cast<ULONG>(mEeprom.size());
}

bool VidletMVD1024Camera::IsEepromWritable() const {
  std::lock_guard<std::mutex> lGuard(mLock);
  return mEepromWritable;
}

// The header fills the end of the EEPROM whatever its size. Short input is padded with 0; with
// aChecked false the old check bytes stay and may not match.
void VidletMVD1024Camera::SetHeader(const std::vector<UCHAR>& aBytes, bool aChecked) {
  std::lock_guard<std::mutex> lGuard(mLock);
  UCHAR* lHeader = mEeprom.data() + mEeprom.size() - HEADER_SIZE;
  for (ULONG lAt = 0; lAt < 30; ++lAt) lHeader[lAt] = lAt < aBytes.size() ? aBytes[lAt] : 0;
  if (aChecked) {
    const USHORT lCheck = VidletPhotonfocusCheckWord(lHeader, 30);
    lHeader[30] = static_cast<UCHAR>(lCheck);
    lHeader[31] = static_cast<UCHAR>(lCheck >> 8);
  }
}

USHORT VidletMVD1024Camera::GetDacLevel(ULONG aDac) const {
  std::lock_guard<std::mutex> lGuard(mLock);
  return aDac < mDacs.size() ? mDacs[aDac] : 0;
}

ULONG VidletMVD1024Camera::GetActiveTable() const {
  std::lock_guard<std::mutex> lGuard(mLock);
  return (mTableControl >> 1) & 3;
}

// Returns a copy made under the lock, so later writes do not change it; an unknown table gives an
// empty vector.
std::vector<UCHAR> VidletMVD1024Camera::GetTable(ULONG aTable) const {
  std::lock_guard<std::mutex> lGuard(mLock);
  return aTable < TABLE_COUNT ? mTables[aTable] : std::vector<UCHAR>{};
}

UCHAR VidletMVD1024Camera::GetStoredTableByte(ULONG aAddress) const {
  std::lock_guard<std::mutex> lGuard(mLock);
  return aAddress < mStoredTables.size() ? mStoredTables[aAddress] : 0;
}

ULONG VidletMVD1024Camera::CountResets() const {
  std::lock_guard<std::mutex> lGuard(mLock);
  return mResets;
}

void VidletMVD1024Camera::SetWriteAnswer(int aAnswer) {
  std::lock_guard<std::mutex> lGuard(mLock);
  mWriteAnswer = aAnswer;
}

// While set, register 4 reads 0x02 instead of 0; EEPROM commands still run.
void VidletMVD1024Camera::SetEepromStuckBusy(bool aStuck) {
  std::lock_guard<std::mutex> lGuard(mLock);
  mStuckBusy = aStuck;
}

// Applies to writes at this address and above, in the stored tables as well as the EEPROM.
void VidletMVD1024Camera::FailEepromWritesFrom(int aFrom) {
  std::lock_guard<std::mutex> lGuard(mLock);
  mFailWritesFrom = aFrom;
}

}  // namespace tbhardware
