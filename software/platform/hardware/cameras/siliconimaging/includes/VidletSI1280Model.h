// The SI1280 (colour and monochrome alike): eleven 12-bit registers, one hex digit of number
// and three of value, answering each command with the prompt.
//
// | register | meaning                                             | power-on |
// |----------|-----------------------------------------------------|----------|
// | 0        | mode: shutter time base, dual slope and knee point  | 0x005    |
// | 1        | columns / 2 + 4                                     | 0x284    |
// | 2        | rows of the frame                                   | 0x404    |
// | 3        | rows of the frame not exposed (free run), time base units + 4 (triggered) | 0x200 |
// | 4        | first column / 2                                    | 0        |
// | 5, 6     | first row                                           | 0        |
// | 7        | binning: 0x000 off, 0x024 colour, 0x06c monochrome  | 0        |
// | 8        | gain code                                           | 0x041    |
// | 9        | black level                                         | 0x037    |
// | a        | fine black level, 0 to 0x7f                         | 0x032    |
#pragma once

#include "VidletSiliconImagingCamera.h"

namespace tbhardware {

class VidletSI1280Model : public VidletSiliconImagingCamera {
 public:
  static constexpr const char* NAME = "Silicon Imaging SI1280";
  VidletSI1280Model();
};

}  // namespace tbhardware
