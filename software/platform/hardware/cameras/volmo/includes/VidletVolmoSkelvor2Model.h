// The Volmo Skelvor 2 as a camera model: a two-tap Camera Link line-scan camera of up to 8192
// pixels a line, set through the Volmo ASCII commands (VidletVolmoAsciiCamera.h). Its command
// list beside the common commands, with ranges and power-on values:
//
// | command          | dump key           | meaning                                      | range          | power-on |
// |------------------|--------------------|----------------------------------------------|----------------|----------|
// | sg <tap> <dB>    | "Analog Gain (dB)" | analog gain per tap, one decimal             | -10.0 to 10.0  | 0.0      |
// | ssg <tap> <v>    | "Digital Gain"     | digital gain per tap                         | 0 to 511       | 128      |
// | sao <tap> <v>    | "Analog Offset"    | analog offset per tap                        | 0 to 1023      | 64       |
// | sdm <m>          | "Data Mode"        | 0 eight bits, 1 ten bits                     | 0 to 1         | 0        |
// | svm <m>          | "Video Mode"       | 0 video, 1 video with pixel correction, 2 test pattern | 0 to 2 | 1   |
// | sem <m>          | "Exposure Mode"    | exposure modes 1 to 7                        | 1 to 7         | 2        |
// | ssf <lps>        | "SYNC Frequency"   | line rate in lines per second                | 306 to 12461   | 5000     |
// | set <µs>         | "Exposure Time"    | exposure time, microseconds with thousandths | 2.0 to 3264.0  | 100.000  |
//
// The model does not tie the exposure time to the line period; the camera's description gives
// no rule for it, so it keeps what it is told within its range.
#pragma once

#include "VidletVolmoAsciiCamera.h"

namespace tbhardware {

class VidletVolmoSkelvor2Model : public VidletVolmoAsciiCamera {
 public:
  static constexpr const char* NAME = "Volmo Skelvor 2";

  VidletVolmoSkelvor2Model();
};

}  // namespace tbhardware
