// The SI-6600: 12-bit sensor registers, one hex digit of number and three of value, each
// command echoed and ended by a blank line. It has no register 4.
//
// | register | meaning                                                  | range        | power-on |
// |----------|----------------------------------------------------------|--------------|----------|
// | 0        | mode: 4 + 1 non-destructive read, + 2 its mode, + 0x400 DAC dark output | 0 to 0x7ff | 0x004 |
// | 1        | columns / 2                                              | 2 to 0x457   | 0x457    |
// | 2        | rows                                                     | 1 to 0xbc6   | 0xbc5    |
// | 3        | integration in rows                                      | 0 to 0xbc5   | 0xb93    |
// | 5, 6     | first column, first row, in blocks of 24                 | 0 to 0x62, 0 to 0x89 | 0 |
// | 7        | binning: (columns − 1) × 4 OR (rows − 1) × 32             | 0 to 0x1ff   | 0        |
// | 8        | gain 0 to 15, + 0x10 unity gain                          | 0 to 0x1f    | 0x003    |
// | 9        | black level                                              | 0 to 0xff    | 0x080    |
// | a, b     | column balance, DAC dark                                 | 0 to 0xff    | 0x080    |
// | c        | output: 0x200 gamma correction, 0x400 bit inversion      | 0 to 0x600   | 0        |
#pragma once

#include "VidletSiliconImagingCamera.h"

namespace tbhardware {

class VidletSI6600Model : public VidletSiliconImagingCamera {
 public:
  static constexpr const char* NAME = "Silicon Imaging SI-6600";
  VidletSI6600Model();
};

}  // namespace tbhardware
