// The SI-1920 (monochrome and colour alike): 16-bit sensor registers, two hex digits of number
// and four of value, each command echoed and ended by a blank line; "b" runs the fixed-pattern
// noise calibration.
//
// | register | meaning                                                  | range       |
// |----------|----------------------------------------------------------|-------------|
// | 70       | gamma: 0x00c0 on, 0x0040 off                             | 0 to 0xff   |
// | 71       | FPN correction: 0x00c0 on, 0x0020 off                    | 0 to 0xff   |
// | fe, 88   | deviant pixel correction (0x84, 0x85) and its level      | 0 to 0xff   |
// | eb       | PGA gain                                                 | 240 to 246  |
// | b8, b0   | digital gain, coarse and fine                            | 0 to 15, 0 to 1023 |
// | f4       | colour (0x32) or monochrome (0x30) processing            | 0 to 0xff   |
// | ec, 6c   | colour gains, two nibbles each (green 1 + 16 × blue, red + 16 × green 2) | 0 to 0xff |
// | bc, 3e, 3c, be | black level                                        | 0 to 511    |
// | 73       | digital black                                            | 0 to 255    |
// | d8, d9   | first and last column block of 16 (even)                 | 0 to 0x78   |
// | da, db   | first and last row block of 9                            | 0 to 0x79   |
// | 80       | exposure start line                                      | 0 to 1079   |
// | a0, cb   | horizontal and vertical blank                            | 1 to 1023, 2 to 255 |
#pragma once

#include "VidletSiliconImagingCamera.h"

namespace tbhardware {

class VidletSI1920Model : public VidletSiliconImagingCamera {
 public:
  static constexpr const char* NAME = "Silicon Imaging SI-1920";
  VidletSI1920Model();

 protected:
  bool TakeWrite(const std::string& aDigits) override;
};

}  // namespace tbhardware
