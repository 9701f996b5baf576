// The JAI CV-M2 as a camera model: a Camera Link area camera of up to 1708 x 1216 pixels with
// one or two taps, set through JAI ASCII commands. The command set, with ranges and power-on
// values:
//
// | mnemonic    | meaning                                                   | range          | power-on |
// |-------------|-----------------------------------------------------------|----------------|----------|
// | EB          | echo back: 0 off, 1 on                                    | 0 to 1         | 1        |
// | OS          | output: 0 one tap, 1 two taps                             | 0 to 1         | 0        |
// | BA          | bit allocation: 0 ten bits, 1 eight bits                  | 0 to 1         | 1        |
// | SC          | scan: 0 full, 1 1/2, 2 1/4, 3 1/8, 4 programmable partial | 0 to 4         | 0        |
// | PS, PC      | programmable partial scan start line and line count       | 1 to 1151, 50 to 1200 | 1, 50 |
// | TR          | trigger: 0 free run, 1 edge pre-select, 2 restart continuous, 3 pulse width, 4 burst EPS, 5 PIV | 0 to 5 | 0 |
// | SM          | shutter mode: 0 normal, 1 programmable exposure           | 0 to 1         | 0        |
// | SH          | shutter speed: 0 off, 1 1/60 ... 9 1/14000                | 0 to 9         | 0        |
// | PE          | programmable exposure in lines                            | 0 to 1216      | 1216     |
// | BSH1..BSH5  | EPS burst shutter times in lines                          | 1 to 1216      | 100      |
// | LS          | LVAL-synchronous accumulation: 0 on, 1 off                | 0 to 1         | 0        |
// | TI          | trigger input: 0 Camera Link CC1, 1 12-pin Hirose         | 0 to 1         | 0        |
// | TP          | trigger polarity: 0 active low, 1 active high             | 0 to 1         | 0        |
// | SG          | sensor gate control                                       | 0 to 1         | 0        |
// | GS          | gamma: 0 off (1.0), 1 on (0.45)                           | 0 to 1         | 0        |
// | BL, BLF     | black level master and fine                               | 0 to 1023, -512 to 511 | 32, 0 |
// | GA, GAF     | gain level master and R fine                              | 0 to 4095, -2048 to 2047 | 0, 0 |
// | KN          | knee: 0 off, 1 on                                         | 0 to 1         | 0        |
// | KL, KLF     | knee point master and R fine level                        | 0 to 1023, -512 to 511 | 512, 0 |
// | RP          | rear potentiometer gain: 0 off, 1 on                      | 0 to 1         | 0        |
// | AU          | auto dual adjust                                          | 0 to 2         | 0        |
//
// From the camera's description: the command set and its ranges follow its enumerations table and
// its setters table ("accepted").
#pragma once

#include "VidletJAIAsciiCamera.h"

namespace tbhardware {

class VidletJAICVM2Model : public VidletJAIAsciiCamera {
 public:
  static constexpr const char* NAME = "JAI CV-M2";

  VidletJAICVM2Model();
};

}  // namespace tbhardware
