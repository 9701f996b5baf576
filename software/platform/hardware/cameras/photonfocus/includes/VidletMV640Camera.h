// A Photonfocus MV640 camera: a controller relaying the sensor's 16-bit registers 0x00-0x7F
// (device 0x5C on its bus) and keeping four registers of its own, with an EEPROM of 16-bit
// words, on the ASCII command protocol of VidletPicCamera.
//
// - "G 05C rr" reads sensor register rr ("0x%X"); "P 05C rr vvvv" writes it.
// - "S rr vv" writes controller register rr (0-3, the library's 0x80-0x83).
// - "E ww" reads and "W ww vvvv" writes EEPROM word ww (0x00-0x7F; byte address a is in word
//   a >> 1, the even address the high byte). Byte 0 is the size code 130 (256 bytes): word 0
//   holds 0x8200, which tells the dispatcher an MV640 of the newer kind. Words 0x40-0x43 hold
//   the controller registers the camera powers on with; the header is in words 0x70-0x7F.
// - "R" restores the power-on registers and prints them as "%x:%x" lines, then "ready".
// - Power-on: the whole 667 x 502 window (registers 1-4: 1, 1, 503, 667), no line pause, a
//   vertical blank of 10 rows, free running (register 7 = 5), exposure 0 frames and 100 rows;
//   controller register 0 with fast mode on.
#pragma once

#include <array>
#include <vector>

#include "VidletPicCamera.h"

namespace tbhardware {

class VidletMV640Camera : public VidletPicCamera {
 public:
  static constexpr const char* NAME = "Photonfocus MV640";
  static constexpr ULONG DEVICE = 0x5C;
  static constexpr ULONG EEPROM_WORDS = 0x80;
  static constexpr ULONG HEADER_SIZE = 32;

  VidletMV640Camera();

  USHORT GetRegister(ULONG aRegister) const;
  void SetRegister(ULONG aRegister, USHORT aValue);
  // Controller register 0x80 + aIndex (0-3).
  USHORT GetControl(ULONG aIndex) const;
  USHORT GetEepromWord(ULONG aWord) const;
  void SetEepromWord(ULONG aWord, USHORT aValue);
  // Bytes 0-29 of the header; the check word over them goes to 30 when aChecked.
  void SetHeader(const std::vector<UCHAR>& aBytes, bool aChecked = true);
  // A 640 x 480 sensor at 40 MHz, one tap, 10 bits.
  static std::vector<UCHAR> DefaultHeader();

 protected:
  bool ReadValue(char aCommand, const std::vector<ULONG>& aOperands, ULONG& aValue) override;
  bool Execute(char aCommand, const std::vector<ULONG>& aOperands) override;
  std::string ValueLine(ULONG aValue) const override;
  std::string ResetOutput() override;

 private:
  void PowerOn();
  void SetByte(ULONG aAddress, UCHAR aValue);

  std::array<USHORT, 0x80> mRegisters{};
  std::array<USHORT, 4> mControl{};
  std::array<USHORT, EEPROM_WORDS> mEeprom{};
};

}  // namespace tbhardware
