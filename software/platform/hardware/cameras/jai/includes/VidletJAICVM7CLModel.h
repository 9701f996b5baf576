// The JAI CV-M4+CL (monochrome) and CV-M7+CL (Bayer colour) as camera models: Camera Link area
// cameras of 1392 by 1040 pixels with one 10-bit tap, set through JAI ASCII commands. Both
// have the same command set, with ranges and power-on values:
//
// | mnemonic | meaning                                                      | range     | power-on |
// |----------|--------------------------------------------------------------|-----------|----------|
// | GA       | manual gain                                                  | 0 to 510  | 0        |
// | RP       | rear potentiometer gain: 0 off, 1 on                         | 0 to 1    | 0        |
// | SU       | black level (set-up)                                         | 0 to 255  | 32       |
// | BI       | vertical binning: 0 off, 1 on                                | 0 to 1    | 0        |
// | SL       | smearless: 0 off, 1 on                                       | 0 to 1    | 0        |
// | SO       | sync/EEN output: 0 off, 1 on                                 | 0 to 1    | 0        |
// | SE       | what the output carries: 0 sync, 1 EEN                       | 0 to 1    | 0        |
// | TI       | trigger input: 0 Hirose connector, 1 Camera Link CC1         | 0 to 1    | 1        |
// | TP       | trigger polarity: 0 active low, 1 active high                | 0 to 1    | 1        |
// | FP       | EEN/LEN/FEN polarity: 0 active low, 1 active high            | 0 to 1    | 1        |
// | TR       | trigger: 0 free run, 1 ExSync programmable, 2 level-controlled, 3 frame delay readout | 0 to 3 | 0 |
// | SC       | scan: 0 full, 1 1/2, 2 1/4, 3 1/8 partial                    | 0 to 3    | 0        |
// | SM       | shutter mode: 0 normal, 1 programmable exposure              | 0 to 1    | 0        |
// | SH       | shutter speed: 0 off, 1 1/50 ... 9 1/10000                   | 0 to 9    | 0        |
// | ML       | multiple shutter: 0 off, 1 on                                | 0 to 1    | 0        |
// | PE       | programmable exposure, (PE + 2.5) × 39.3 µs                  | 0 to 1052 | 500      |
//
// From the camera's description: the command set and its ranges follow its enumerations table and
// its setters table ("accepted").
#pragma once

#include "VidletJAIAsciiCamera.h"

namespace tbhardware {

class VidletJAICVM7CLModel : public VidletJAIAsciiCamera {
 public:
  static constexpr const char* NAME = "JAI CV-M7+CL";

  VidletJAICVM7CLModel();
};

class VidletJAICVM4CLModel : public VidletJAICVM7CLModel {
 public:
  static constexpr const char* NAME = "JAI CV-M4+CL";
};

}  // namespace tbhardware
