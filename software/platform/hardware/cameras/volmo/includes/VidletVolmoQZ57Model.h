// The Volmo QZ57 as a camera model: a 12-bit LVDS area camera whose settings are byte
// registers reached at 8N1, 9600 baud through address and value bytes, without any
// acknowledgement.
//
// | frame                  | meaning                                      | answer        |
// |------------------------|----------------------------------------------|---------------|
// | 0x80                   | resets the camera: every register to power-on | none          |
// | address, value         | writes the register (addresses 0x81 to 0xBF) | none          |
// | address OR 0x40        | reads the register                           | its one byte  |
//
// | register     | meaning                                                            |
// |--------------|--------------------------------------------------------------------|
// | 0x82         | control: bits 0-1 binning code, bit 3 external sync, bit 6 gain 4x, bit 7 level-controlled exposure |
// | 0x88         | trigger: bit 7 is the serial trigger line                          |
// | 0x8A to 0x8C | exposure time in µs, 24 bits, least significant byte first        |
// | 0x8D to 0x8F | frame period in µs, 24 bits, least significant byte first         |
//
// From the camera's description: the registers and their bits follow its register map. The
// description gives no power-on values: the model powers on with every register 0 (free run,
// binning 1 x 1, gain 1x), and nothing else is answered. Tests preset registers, also to values
// the PC side never writes. The trigger line's pulses are kept as the time between its rise and
// its fall on the clock seam.
#pragma once

#include <array>
#include <vector>

#include "VidletSerialPeer.h"
#include "Win32Clock.h"

namespace tbhardware {

class VidletVolmoQZ57Model : public VidletFramedPeer {
 public:
  static constexpr const char* NAME = "Volmo QZ57";
  static constexpr const char* LINE = "8N1-9600";
  static constexpr UCHAR RESET = 0x80;
  static constexpr UCHAR CONTROL = 0x82;
  static constexpr UCHAR TRIGGER = 0x88;
  static constexpr UCHAR EXPOSURE = 0x8A;
  static constexpr UCHAR PERIOD = 0x8D;

  VidletVolmoQZ57Model();

  UCHAR Register(UCHAR aAddress) const;
  void Preset(UCHAR aAddress, UCHAR aValue);
  // The 24-bit value of three registers from aAddress, least significant first.
  ULONG Value24(UCHAR aAddress) const;
  ULONG CountResets() const;
  // The trigger pulses the camera saw, in ns of the clock seam.
  std::vector<tbplatform::Nanoseconds> GetTriggerPulses() const;
  // The time the camera takes before it answers (default 2 ms).
  void SetAnswerDelay(ULONG aDelayMs);

 protected:
  void OnFrame(const VidletBytes& aFrame, VidletReply& aReply) override;
  VidletBytes RefusalOf(const VidletBytes& aFrame) const override;

 private:
  std::array<UCHAR, 256> mRegisters{};
  ULONG mResets = 0;
  tbplatform::Nanoseconds mTriggerRise = -1;
  std::vector<tbplatform::Nanoseconds> mPulses;
  ULONG mDelayMs = 2;
};

}  // namespace tbhardware
