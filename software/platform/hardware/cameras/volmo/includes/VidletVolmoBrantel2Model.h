// The Volmo Brantel 2 as a camera model: a one-tap Camera Link line-scan camera of up to 8192
// pixels a line, set through the Volmo ASCII commands (VidletVolmoAsciiCamera.h). Its command
// list beside the common commands, with ranges and power-on values:
//
// | command          | dump key           | meaning                                      | range          | power-on |
// |------------------|--------------------|----------------------------------------------|----------------|----------|
// | sg 1 <dB>        | "Analog Gain (dB)" | analog gain, one decimal                     | -10.0 to 10.0  | 0.0      |
// | ssg 1 <v>        | "Digital Gain"     | digital gain                                 | 0 to 511       | 128      |
// | sao 1 <v>        | "Analog Offset"    | analog offset                                | 0 to 1023      | 64       |
// | sdm <m>          | "Data Mode"        | 0 eight bits, 1 ten bits                     | 0 to 1         | 0        |
// | svm <m>          | "Video Mode"       | 0 video, 1 video with pixel correction, 2 test pattern | 0 to 2 | 1   |
// | sem <m>          | "Exposure Mode"    | exposure modes 1 to 7                        | 1 to 7         | 2        |
// | ssf <lps>        | "SYNC Frequency"   | line rate in lines per second                | 306 to 65000   | 5000     |
// | set <µs>         | "Exposure Time"    | exposure time, microseconds with thousandths | 2.0 to 3264.0  | 100.000  |
//
// From the camera's description: the settings are those of its command list; it gives the
// ranges only through the PC side's limits and page (gain -10.0 to 10.0 dB as the Skelvor 2's,
// line rate 306 to 65000, exposure 2 to 3264 µs), which the model takes. The per-tap commands
// take tap 1 only.
#pragma once

#include "VidletVolmoAsciiCamera.h"

namespace tbhardware {

class VidletVolmoBrantel2Model : public VidletVolmoAsciiCamera {
 public:
  static constexpr const char* NAME = "Volmo Brantel 2";

  VidletVolmoBrantel2Model();
};

}  // namespace tbhardware
