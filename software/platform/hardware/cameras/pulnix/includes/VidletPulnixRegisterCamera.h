// The Pulnix TMC-6700CL and TMC-1000-CL as a camera model: 64 byte registers in each of four
// RAM banks, reached at 8N1, 9600 baud through a binary protocol without acknowledgements.
//
// | frame                                | meaning                                   | answer        |
// |--------------------------------------|-------------------------------------------|---------------|
// | 0xA8 + b                             | bank b + 1 becomes the camera's active one | none          |
// | register | 0x40, value, 0xA8 | b     | writes the register in bank b + 1         | none          |
// | register, 0xA8 | b                   | reads the register of bank b + 1          | its one byte  |
//
// Register numbers are 0x00 to 0x3F. The camera keeps bit 1 of register 0x06 and bit 7 of
// register 0x07 at 0 whatever is written. Every bank powers on with the factory settings (VCA
// gain 80, ADC offset 230, the colour matrix "Preset 1", gamma and external white balance on).
// Tests preset registers per bank, also to values the PC side never writes.
//
// From the camera's description: the registers follow its register map.
#pragma once

#include <array>

#include "VidletSerialPeer.h"

namespace tbhardware {

class VidletPulnixRegisterCamera : public VidletFramedPeer {
 public:
  static constexpr const char* NAME_TMC6700 = "Pulnix TMC-6700CL";
  static constexpr const char* NAME_TMC1000 = "Pulnix TMC-1000-CL";
  static constexpr const char* LINE = "8N1-9600";
  static constexpr int BANKS = 4;
  static constexpr int REGISTERS = 64;

  VidletPulnixRegisterCamera();

  // aBank 1 to 4.
  UCHAR Register(int aBank, UCHAR aRegister) const;
  void Preset(int aBank, UCHAR aRegister, UCHAR aValue);
  int GetActiveBank() const;
  // How many register writes the camera took.
  ULONG CountWrites() const;

  // The time the camera takes before it answers (default 3 ms).
  void SetAnswerDelay(ULONG aDelayMs);

 protected:
  void OnFrame(const VidletBytes& aFrame, VidletReply& aReply) override;
  VidletBytes RefusalOf(const VidletBytes& aFrame) const override;

 private:
  std::array<std::array<UCHAR, REGISTERS>, BANKS> mBanks;
  int mActiveBank = 1;
  ULONG mWrites = 0;
  ULONG mDelayMs = 3;
};

}  // namespace tbhardware
