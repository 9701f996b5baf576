// A Photonfocus MV1300 camera: a controller relaying the sensor's byte-wide registers 0x00-0x7F
// (device 0x30 on its bus) and keeping a block of registers of its own, on the ASCII command
// protocol of VidletPicCamera.
//
// - "G 030 rr" reads sensor register rr ("0x%02X"); "P 030 rr vv" writes it. Other devices,
//   registers above 0x7F or values above 0xFF are refused.
// - "S rr vv" writes controller block byte rr (0x00-0x7F, the library's registers 0x80-0xFF).
// - "E aa" reads and "W aa vv" writes a byte of the 256-byte EEPROM (size code 3, the
//   description header in its last 32 bytes).
// - "R" restores the power-on registers and prints "00/00", "sensor reset", "00/00" and the
//   first 16 bytes of the controller block as "=>" and hexadecimal digit pairs.
// - Power-on: the whole 1280 x 1024 window (registers 0x08-0x0F), no decimation, no line
//   extension, camera-timed exposure; the controller block at 8-bit ADC resolution.
#pragma once

#include <array>
#include <vector>

#include "VidletPicCamera.h"

namespace tbhardware {

class VidletMV1300Camera : public VidletPicCamera {
 public:
  static constexpr const char* NAME = "Photonfocus MV1300";
  static constexpr ULONG DEVICE = 0x30;
  static constexpr ULONG EEPROM_SIZE = 256;
  static constexpr ULONG HEADER_SIZE = 32;

  VidletMV1300Camera();

  UCHAR GetRegister(ULONG aRegister) const;
  void SetRegister(ULONG aRegister, UCHAR aValue);
  // Byte n of the controller block (the library's register 0x80 + n).
  UCHAR GetControl(ULONG aIndex) const;
  void SetControl(ULONG aIndex, UCHAR aValue);
  UCHAR GetEeprom(ULONG aAddress) const;
  void SetEeprom(ULONG aAddress, UCHAR aValue);
  // Bytes 0-29 of the header; the check word over them goes to 30 when aChecked.
  void SetHeader(const std::vector<UCHAR>& aBytes, bool aChecked = true);
  // A 1280 x 1024 sensor at 40 MHz, one tap, 10 bits.
  static std::vector<UCHAR> DefaultHeader();

 protected:
  bool ReadValue(char aCommand, const std::vector<ULONG>& aOperands, ULONG& aValue) override;
  bool Execute(char aCommand, const std::vector<ULONG>& aOperands) override;
  std::string ValueLine(ULONG aValue) const override;
  std::string ResetOutput() override;

 private:
  void PowerOn();

  std::array<UCHAR, 0x80> mRegisters{};
  std::array<UCHAR, 0x80> mControl{};
  std::array<UCHAR, EEPROM_SIZE> mEeprom{};
};

}  // namespace tbhardware
