// The Volmo Kelvane as a camera model: a two-tap Camera Link area camera of 1024 pixels by at
// most 48 lines on an external sync, set through the Volmo ASCII commands
// (VidletVolmoAsciiCamera.h). Its command list beside the common commands:
//
// | command         | dump key                        | meaning                                  | range         | power-on |
// |-----------------|---------------------------------|------------------------------------------|---------------|----------|
// | sg <tap> <dB>   | "Analog Gain (dB)"              | analog gain per tap, the dump lists 4    | -10.0 to 10.0 | 0.00     |
// | sao <tap> <v>   | "Analog Offset"                 | analog offset per tap, the dump lists 4  | 0 to 1023     | 100      |
// | svm <m>         | "Video Mode"                    | "normal" (0) or "test pattern" (1)       | 0 to 1        | 0        |
// | sdm <m>         | "Data Mode"                     | bit 0 ten bits, bit 1 dual processor     | 0 to 3        | 0        |
// | sfs <lines>     | "Frame Size"                    | lines a frame: 20, 24, 28, 32 or 48      | 20 to 48      | 48       |
// | sft <pre> <post>| "FVAL PRE & POST Trigger"       | FVAL pre- and post-trigger               | 0 to 2 each   | 0 0      |
// | slt <pre> <post>| "LVAL PRE & POST Trigger"       | LVAL pre- and post-trigger               | 0 to 12 each  | 0 0      |
// | ssm <m>         | "Smear Mode"                    | 0 CCD dump, 1 image dump                 | 0 to 1        | 0        |
// | spe <e>         | "PRIN Active Edge (Int. Start)" | "FALLING EDGE" (0) or "RISING EDGE" (1)  | 0 to 1        | 0        |
// | sse <e>         | "SYNC Active Edge"              | "FALLING EDGE" (0) or "RISING EDGE" (1)  | 0 to 1        | 1        |
//
// From the camera's description: the commands and dump keys follow its command list; the
// ranges are those the description gives through the PC side (gain -10 to 10 dB, the trigger
// ranges); a pair takes one range for both its values, the wider. The per-tap commands take
// taps 1 to 4, as the dump shows four.
#pragma once

#include "VidletVolmoAsciiCamera.h"

namespace tbhardware {

class VidletVolmoKelvaneModel : public VidletVolmoAsciiCamera {
 public:
  static constexpr const char* NAME = "Volmo Kelvane";

  VidletVolmoKelvaneModel();
};

}  // namespace tbhardware
