// The Volmo QZ52 as a camera model: a two-tap Camera Link area camera (a left and a right half)
// of 1600 x 1200 or 1920 x 1080 pixels, set through the Volmo ASCII commands
// (VidletVolmoAsciiCamera.h). Its command list beside the common commands:
//
// | command            | dump key               | meaning                                   | range          | power-on |
// |--------------------|------------------------|-------------------------------------------|----------------|----------|
// | sg <side> <dB>     | "Analog Gain (dB)"     | analog gain, 1 left, 2 right              | -10.0 to 10.0  | 0.00     |
// | sao <side> <v>     | "Analog Offset"        | analog offset, 1 left, 2 right            | 0 to 1023      | 100      |
// | sdm <m>            | "Data Mode"            | 1 eight bits, 0 ten bits                  | 0 to 1         | 0        |
// | sbm <x> <y>        | "Binning Mode"         | binning, shown "<x>x<y>"                  | 1, 2 or 4 each | 1x1      |
// | sem <m>            | "Exposure Mode"        | exposure modes 1 to 7                     | 1 to 7         | 2        |
// | ssf <fps>          | "Frame Rate Settings"  | frame rate                                | 1 to 30        | 24       |
// | set <µs>           | "Exposure Time"        | exposure time, with thousandths           | 41 to 1000000  | 21000.000|
// | svm <m>            | "Video Mode"           | test pattern (bits 0-1), flip (bits 2-3)  | 0 to 15        | 0        |
//
// The dump also shows "Firmware Design Rev.: <text>" (SetFirmware), by default a recent
// revision "2.10 Design Phase 1.80".
//
// From the camera's description: the commands and keys follow its command list; its ranges
// come through the PC side's limits and page, which the model takes.
#pragma once

#include <string>

#include "VidletVolmoAsciiCamera.h"

namespace tbhardware {

class VidletVolmoQZ52Model : public VidletVolmoAsciiCamera {
 public:
  static constexpr const char* NAME = "Volmo QZ52";

  VidletVolmoQZ52Model();

  void SetFirmware(const std::string& aText);

 protected:
  std::string ExtraLines() const override;

 private:
  std::string mFirmware = "2.10 Design Phase 1.80";
};

}  // namespace tbhardware
