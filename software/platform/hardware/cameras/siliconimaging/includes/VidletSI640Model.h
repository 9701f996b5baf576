// The SI-640 (monochrome and colour alike): 16-bit sensor registers, two hex digits of number
// and four of value, each command echoed and ended by a blank line.
//
// | register | meaning                                           | range       | power-on |
// |----------|---------------------------------------------------|-------------|----------|
// | 01, 03   | first row, last row + 1                           | 1 to 481    | 1, 481   |
// | 02, 04   | first column, last column + 1 (8 black columns first) | 1 to 649 | 9, 649  |
// | 05       | extra clock cycles per row                        | 0 to 255    | 0        |
// | 06       | extra rows per frame                              | 1 to 255    | 1        |
// | 07       | snapshot: 4 single frames on a trigger            | 0 to 0xff   | 0        |
// | 08       | frames of long exposure                           | 0 to 255    | 0        |
// | 09       | exposure in rows                                  | 2 to 502    | 479      |
// | 0a       | sensor reset control                              | 0 to 0xff   | 0        |
// | 15       | ADC bias: 0x0a normal, 0x0c turbo                 | 0 to 0xff   | 0x0a     |
// | 17       | black level                                       | 0 to 15     | 6        |
// | 2b to 2e | blue, green 1, green 2, red gain                  | 1 to 18     | 3        |
// | 35       | global gain: 1 for 1x, 0 for 2x                   | 0 to 1      | 1        |
#pragma once

#include "VidletSiliconImagingCamera.h"

namespace tbhardware {

class VidletSI640Model : public VidletSiliconImagingCamera {
 public:
  static constexpr const char* NAME = "Silicon Imaging SI-640";
  VidletSI640Model();

 protected:
  bool TakeWrite(const std::string& aDigits) override;
};

}  // namespace tbhardware
