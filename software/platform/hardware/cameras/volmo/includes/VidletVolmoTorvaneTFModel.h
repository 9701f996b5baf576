// The Volmo Torvane TF as a camera model: a Camera Link area camera of 1024 by 1024 pixels,
// the QX46 with one or two taps, the QX43 with one, set through the Volmo ASCII commands
// (VidletVolmoAsciiCamera.h). Its command list beside the common commands:
//
// | command        | dump key               | meaning                                        | values          | power-on |
// |----------------|------------------------|------------------------------------------------|-----------------|----------|
// | gm <g>         | "Gain Mode"            | analog gain 0, 1, 2, shown as 1, 2, 4 (x1, x2, x4) | 0 to 2      | 0        |
// | ssg <tap> <v>  | "Tap 1 Gain", "Tap 2 Gain" | digital gain per tap (tap 2 on the QX46)   | 0 to 4095       | 1024     |
// | sos <o>        | "Output Configuration" | QX46: 0 one tap, 1 two taps, shown as 1 or 2   | 0 to 1          | 1        |
// | oms <bits>     | "Data Mode"            | 8, 10 or 12 bits                               | 8, 10, 12       | 8        |
// | sbm <x> <y>    | "Binning Mode"         | binning, shown "<x>x<y>"                       | 1, 2, 4, 8 each | 1 1      |
// | sem <m>        | "Exposure Mode"        | exposure modes                                 | 2, 3, 4, 6, 7   | 2        |
// | sec <e>        | "Exposure Control"     | shown "enabled" or "disabled"                  | 0 to 1          | 0        |
// | set <µs>       | "Exposure Time"        | exposure time                                  | 16 to 1000000   | 21000.0  |
// | ssf <fps>      | "SYNC Frequency"       | frame rate, whole frames a second (QX43 up to 161, QX46 232) | 1 to 232 | 24 |
// | svm <p>        | "Video Mode"           | 0 video, 1 to 14 test patterns                 | 0 to 14         | 0        |
#pragma once

#include "VidletVolmoAsciiCamera.h"

namespace tbhardware {

class VidletVolmoTorvaneTFModel : public VidletVolmoAsciiCamera {
 public:
  static constexpr const char* NAME = "Volmo Torvane TF";

  // The QX46 (two taps) by default; false gives the QX43.
  explicit VidletVolmoTorvaneTFModel(bool aTwoTaps = true);
};

}  // namespace tbhardware
