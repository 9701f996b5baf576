// The ZilpeX MXR-330/330Q at 8N1, 9600 baud: a bank of 256 8-bit registers reached by frames of
// four bytes that begin with 0xA5. A write 0xA5, register, 0x5A, data stores the byte and is
// not answered; a read 0xA5, register, 0x55, 0x55 is answered with the register's byte. A frame
// of any other form is ignored (the camera answers nothing).
//
// From the camera's description: register map (the bits the control registers carry):
//   0x00  bit 7 horizontal window, 6 long integration, 5 shutter, 4 vertical window,
//         3 vertical binning, 2 mirror image, 1 two taps, 0 strobe
//   0x01  bit 7 10-bit output, 6..5 test pattern, 4 gamma, 3 noise correction,
//         2 horizontal binning, 1 CC1 trigger, 0 external trigger
//   0x02, 0x04, 0x06, 0x08  trigger duration, window top and bottom lines, shutter time select
//   0x0A/0x0B  long integration time (bits 0..9) and pre-exposure (bits 10..15), low byte first
//   0x0C, 0x0E, 0x0F  strobe position, horizontal window left and right
//   0x10..0x17, 0x20..0x27  channel 1 and 2 operation, control, clamp, gain (pairs, low first)
//   0xFF  boot control
// Every register holds what it was last given, 0 at power-on; the description names no
// refusal. The answer delay is 5 ms by default.
#pragma once

#include <array>

#include "VidletSerialPeer.h"

namespace tbhardware {

class VidletZilpexMXR330Model : public VidletFramedPeer {
 public:
  static constexpr const char* NAME = "ZilpeX MXR-330";
  static constexpr const char* LINE = "8N1-9600";

  VidletZilpexMXR330Model();

  UCHAR Register(UCHAR aRegister) const;
  // A value the camera holds.
  void Preset(UCHAR aRegister, UCHAR aValue);
  int CountWrites() const;
  void SetAnswerDelay(ULONG aDelayMs);

 protected:
  void OnFrame(const VidletBytes& aFrame, VidletReply& aReply) override;
  VidletBytes RefusalOf(const VidletBytes& aFrame) const override;

 private:
  std::array<UCHAR, 256> mRegisters{};
  int mWrites = 0;
  ULONG mDelayMs = 5;
};

}  // namespace tbhardware
