// The Volmo Skelvor ZR 4x as a camera model: a four-tap TDI line-scan camera of up to 2048
// pixels a line, set through the Volmo ASCII commands (VidletVolmoAsciiCamera.h). Its command
// list beside the common commands:
//
// | command         | dump key              | meaning                                       | values             | power-on |
// |-----------------|-----------------------|-----------------------------------------------|--------------------|----------|
// | sdm <m>         | "Data Mode"           | 1 ten bits on four taps, 2 eight bits, 3 ten bits on two | 1 to 3  | 2        |
// | stg <n>         | "Stage Selection"     | TDI stages                                    | 16, 24, 32, 48, 64 | 64       |
// | sbh <h>, sbv <v>| "Binning Factor(H,V)" | horizontal and vertical binning, "<h>       <v>" | 1 to 2 each     | 1, 1     |
// | sem <m>         | "Exposure Mode"       | 3 external sync, 7 free-running               | 3, 7               | 7        |
// | ssf <lps>       | "SYNC Frequency"      | line rate                                     | 1000 to 51540      | 8000     |
// | sg <tap> <dB>   | "Analog Gain (dB)"    | analog gain per tap                           | -10.0 to 10.0      | 0.0      |
// | ssg <tap> <v>   | "System Gain"         | digital gain per tap                          | 0 to 511           | 256      |
// | sao <tap> <v>   | "Analog Offset"       | analog offset per tap                         | 0 to 1023          | 100      |
// | sdo <tap> <v>   | "Digital Offset"      | digital offset per tap                        | 0 to 511           | 0        |
// | svm <m>         | "Video Mode"          | 0 video, 1 test pattern, shown "video" or "test pattern" | 0 to 1  | 0        |
#pragma once

#include "VidletVolmoAsciiCamera.h"

namespace tbhardware {

class VidletVolmoSkelvorZR4xModel : public VidletVolmoAsciiCamera {
 public:
  static constexpr const char* NAME = "Volmo Skelvor ZR 4x";

  VidletVolmoSkelvorZR4xModel();

 protected:
  std::string ExtraLines() const override;
};

}  // namespace tbhardware
