// A Photonfocus MV-D1024 camera at 8N1, 9600 baud (the even-parity cameras at 8E1): 64
// byte-wide registers reached with single bytes, every byte of a write acknowledged on its own.
//
// - A byte below 0x40 reads register (byte & 0x3F): the camera answers its value.
// - A write is three bytes: 0x40 | register, 0x80 | low nibble, 0xC0 | high nibble; each is
//   answered 0x06 (taken), 0x15 (out of order, or a write the camera refuses) or 0x18 (look at
//   the link status, register 5: bit 0 serial error, bit 1 a register that does not exist;
//   writing 1 to a bit clears it). Registers 34 to 46 do not exist.
// - Register 4 reads the status (bit 0 reset running, bit 1 EEPROM busy); writing 0 while
//   register 14 has its hold bit set resets the camera to the settings saved in its EEPROM.
// - The EEPROM (256 to 4096 bytes; byte 0 its size code, the description header in its last 32
//   bytes, a factory copy of bytes 0-511 at 512) is reached through registers 0-3: address in
//   1 and the low 3 bits of 2, 0x10 reads into register 0, 0x08 writes register 0, 6 and 0
//   enable and disable writes; writing register 3 runs the command. Writes while disabled are
//   refused. With the hold bit set the commands reach the stored-table memory instead.
// - Register 47 selects which of banks 0-4 registers 48-63 show. Registers 8 and 9 take a DAC
//   command word (bits 13-15 command 1, 10-12 DAC, 0-9 level). With the hold bit set, register
//   6 is the table control instead of the mode (bit 0 the data port, bits 1-2 the active
//   table); with its data port on, register 8 is the data port of the active working table, at
//   the address in registers 9 (low) and 10 (high).
// - Register 1 takes the EEPROM address but reads as 0x46, whatever address an EEPROM access
//   left there: the one-byte probe 0x01 finds an MV-D1024 by that answer every time it asks.
//
// Registered as "Photonfocus MV-D1024" and under the names of the cameras built on it: the
// MV-D1024-28, -80 and -160 and the Volmo QX41, QX47 and QX49, each also with even parity; the
// -28 and the QX41 have one tap, the others two.
//
// Faults beside the frame faults (dropped bytes, NAK): a camera whose every write byte is
// answered with one byte (0x18 forever), an EEPROM stuck busy, EEPROM writes that fail.
#pragma once

#include <array>
#include <vector>

#include "VidletSerialPeer.h"

namespace tbhardware {

class VidletMVD1024Camera : public VidletFramedPeer {
 public:
  static constexpr const char* NAME = "Photonfocus MV-D1024";
  static constexpr const char* LINE = "8N1-9600";
  static constexpr const char* LINE_EVEN = "8E1-9600";
  static constexpr UCHAR ACK = 0x06;
  static constexpr UCHAR NAK = 0x15;
  static constexpr UCHAR ATTENTION = 0x18;
  static constexpr UCHAR PROBE_ANSWER = 0x46;
  static constexpr ULONG REGISTER_COUNT = 64;
  static constexpr ULONG BANK_COUNT = 5;
  static constexpr ULONG TABLE_COUNT = 4;
  static constexpr ULONG HEADER_SIZE = 32;

  // A camera with an EEPROM of aEepromSize bytes (256, 512, 1024, 2048 or 4096): a checked
  // header of a 1024 x 1024 sensor, 40 MHz, aTaps taps (1 or 2), 8 bits, four tables of 1024
  // entries; its line at even parity when aEvenParity.
  explicit VidletMVD1024Camera(ULONG aEepromSize = 2048, UCHAR aTaps = 1, bool aEvenParity = false);

  UCHAR GetRegister(ULONG aRegister) const;
  void SetRegister(ULONG aRegister, UCHAR aValue);
  UCHAR GetBankRegister(ULONG aBank, ULONG aRegister) const;
  void SetBankRegister(ULONG aBank, ULONG aRegister, UCHAR aValue);
  UCHAR GetEeprom(ULONG aAddress) const;
  void SetEeprom(ULONG aAddress, UCHAR aValue);
  ULONG GetEepromSize() const;
  bool IsEepromWritable() const;
  // Bytes 0-29 of the header; the check word over them goes to 30 when aChecked.
  void SetHeader(const std::vector<UCHAR>& aBytes, bool aChecked = true);
  static std::vector<UCHAR> DefaultHeader(UCHAR aTaps = 1);
  // The level a DAC was last set to (10 bits), the active table, the working and stored tables.
  ULONG GetActiveTable() const;
  USHORT GetDacLevel(ULONG aDac) const;
  std::vector<UCHAR> GetTable(ULONG aTable) const;
  UCHAR GetStoredTableByte(ULONG aAddress) const;
  ULONG CountResets() const;

  // Every byte of a write is answered with aAnswer and not taken (-1: the protocol's answers).
  void SetWriteAnswer(int aAnswer);
  void SetEepromStuckBusy(bool aStuck);
  // EEPROM writes at aFrom or above are refused (-1: none).
  void FailEepromWritesFrom(int aFrom);

 protected:
  void OnFrame(const VidletBytes& aFrame, VidletReply& aReply) override;
  VidletBytes RefusalOf(const VidletBytes& aFrame) const override;

 private:
  static bool Exists(ULONG aRegister);
  bool TableDataPort() const;
  bool Holding() const;
  std::vector<UCHAR>& ActiveTable();
  UCHAR Read(ULONG aRegister) const;
  // False when the camera refuses the write.
  bool Write(ULONG aRegister, UCHAR aValue);
  bool RunEepromCommand();
  void PowerOn();

  std::array<UCHAR, REGISTER_COUNT> mRegisters{};
  std::array<std::array<UCHAR, 16>, BANK_COUNT> mBanks{};
  std::vector<UCHAR> mEeprom;
  std::vector<UCHAR> mStoredTables;
  std::array<std::vector<UCHAR>, TABLE_COUNT> mTables;
  std::array<USHORT, 8> mDacs{};
  UCHAR mTableControl = 0;
  bool mEepromWritable = false;
  int mWriting = -1;  // the register of a write begun
  int mStage = 0;     // nibbles of it taken
  UCHAR mLow = 0;
  int mWriteAnswer = -1;
  bool mStuckBusy = false;
  int mFailWritesFrom = -1;
  ULONG mResets = 0;
};

}  // namespace tbhardware
