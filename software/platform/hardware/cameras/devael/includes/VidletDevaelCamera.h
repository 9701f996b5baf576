// The Devael MV10 at 8N1, 9600 baud: 8-bit registers 0 to 29, every byte it hears echoed. A
// write is 'W', the register, the value (each byte echoed); a read is 'R', the register (each
// echoed), then the register's value as one more byte. Writing 0 into register 0 resets the
// camera to its power-on values; registers 1 (model code) and 4 (hardware revision) are read
// only. A read of a register the camera does not have is answered with '?' (0x3F); a byte that
// begins neither command is echoed and otherwise ignored.
//
// From the camera's description: register map
//   0 reset; 1 model code (10 monochrome, 26 colour); 4 hardware revision (1 .. 6);
//   5 gain bits 9-8, 6 gain bits 7-0; 16/17 shutter time, 18/19 light time (high byte first);
//   20 .. 23 trigger time (most significant first); 24 configuration (bit 6 shutter, 5 light,
//   3-2 generator pattern); 25 trigger configuration (D0 .. D6); 26/27 region width,
//   28/29 region height (read).
// The echo and the value come 2 ms after the byte that asks for them by default.
#pragma once

#include <array>

#include "VidletSerialPeer.h"

namespace tbhardware {

class VidletDevaelMV10Model : public VidletFramedPeer {
 public:
  static constexpr const char* NAME = "Devael MV10";
  static constexpr const char* LINE = "8N1-9600";
  static constexpr UCHAR REGISTERS = 30;

  VidletDevaelMV10Model();

  UCHAR Register(UCHAR aRegister) const;
  // A value the camera holds (the read-only ones too).
  void Preset(UCHAR aRegister, UCHAR aValue);
  int CountResets() const;
  void SetAnswerDelay(ULONG aDelayMs);

 protected:
  void OnFrame(const VidletBytes& aFrame, VidletReply& aReply) override;
  VidletBytes RefusalOf(const VidletBytes& aFrame) const override;

 private:
  enum class State { Idle, WriteRegister, WriteValue, ReadRegister };
  void PowerOn();

  std::array<UCHAR, REGISTERS> mRegisters{};
  State mState = State::Idle;
  UCHAR mRegister = 0;
  int mResets = 0;
  ULONG mDelayMs = 2;
};

}  // namespace tbhardware
