// The JAI CV-A33CL as a camera model: a Camera Link area camera of 656 by 493 pixels with one
// 8- or 10-bit tap, set through JAI ASCII commands. Its command set, with ranges and the
// values after power-on:
//
// | mnemonic | meaning                                              | range    | power-on |
// |----------|------------------------------------------------------|----------|----------|
// | BA       | bit allocation: 0 ten bits, 1 eight bits             | 0 to 1   | 1        |
// | GA       | gain                                                 | 1 to 11  | 1        |
// | BL       | black level                                          | 0 to 31  | 16       |
// | WS       | window scan: 0 whole sensor, 1 the window below      | 0 to 1   | 0        |
// | WX, WY   | window offset                                        | 0 to 657, 0 to 490 | 0 |
// | WW, WH   | window width and height                              | 4 to 656, 3 to 493 | 656, 493 |
// | TR       | trigger mode: 0 free run, 1 edge pre-select, 2 pulse width, 3 auto trigger | 0 to 3 | 0 |
// | AT       | auto trigger value                                   | 3 to 493 | 493      |
// | TI       | trigger input: 0 Camera Link CC1, 1 Hirose connector | 0 to 1   | 0        |
// | TP       | trigger polarity: 0 active low, 1 active high        | 0 to 1   | 1        |
// | SM       | shutter mode: 0 normal, 1 programmable exposure      | 0 to 1   | 0        |
// | SH       | shutter speed: 0 off, 1 1/250 ... 7 1/20000          | 0 to 7   | 0        |
// | PE       | programmable exposure in lines of 16.8 µs            | 1 to 493 | 493      |
// | CB       | calibrate the sensor (action, "CB=0")                | 0        |          |
// | MD, VN, ID | model name, firmware version, serial number (queries) |       |          |
//
// The camera's description gives this camera only through the PC side: its members table (with
// the limits) and its enumerations table (the values the commands carry). It names no range of
// the camera's own, so the ranges above are those limits; a fault in them cannot show here.
#pragma once

#include "VidletJAIAsciiCamera.h"

namespace tbhardware {

class VidletJAICVA33CLModel : public VidletJAIAsciiCamera {
 public:
  static constexpr const char* NAME = "JAI CV-A33CL";

  VidletJAICVA33CLModel();
};

}  // namespace tbhardware
