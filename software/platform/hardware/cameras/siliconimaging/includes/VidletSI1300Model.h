// The SI-1300 and SI-3300: 16-bit sensor registers, two hex digits of number and four of
// value, each command answered with the prompt.
//
// | register | meaning                                            | SI-1300 range | SI-3300 range |
// |----------|----------------------------------------------------|---------------|---------------|
// | 01       | first row of the window (even)                     | 0 to 0x3ff    | 0 to 0x5ff    |
// | 02       | first column of the window (even)                  | 0 to 0x4ff    | 0 to 0x7ff    |
// | 03       | rows of the window − 1 (odd, 3 at least)           | 3 to 0x3ff    | 3 to 0x5ff    |
// | 04       | columns of the window − 1 (odd)                    | 1 to 0x4ff    | 1 to 0x7ff    |
// | 09       | shutter width in rows                              | 0 to 0xffff   | same          |
// | 1E       | read mode 1: bits 2-5 binning 4 and 8, bit 8 snapshot | SI-1300 only |             |
// | 20       | read mode 2: bits 3-4 binning 2                    | SI-1300 only  |               |
// | 22, 23   | row and column binning: 0, 0x11 (2), 0x22 (3)      |               | SI-3300 only  |
// | 2B to 2E | green 1, blue, red, green 2 gain codes             | 8 to 103      | same          |
//
// A start or size the sensor cannot take (an odd start, an even size, a value past its rows or
// columns) is refused and changes nothing.
#pragma once

#include "VidletSiliconImagingCamera.h"

namespace tbhardware {

class VidletSI1300Model : public VidletSiliconImagingCamera {
 public:
  static constexpr const char* NAME_SI1300 = "Silicon Imaging SI-1300";
  static constexpr const char* NAME_SI3300 = "Silicon Imaging SI-3300";
  explicit VidletSI1300Model(bool aIsSI3300 = false);

 protected:
  bool TakeWrite(const std::string& aDigits) override;

 private:
  std::map<unsigned, unsigned> mMinima;
};

}  // namespace tbhardware
