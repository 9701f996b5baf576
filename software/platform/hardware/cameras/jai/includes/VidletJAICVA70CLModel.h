// The JAI CV-A10CL (monochrome) and CV-A70CL (Bayer colour) as camera models: Camera Link area
// cameras of 782 by 582 pixels with one 8- or 10-bit tap, set through JAI ASCII commands. The
// command set, with ranges and power-on values (HB and VB on the CV-A10CL only):
//
// | mnemonic | meaning                                                | range       | power-on |
// |----------|--------------------------------------------------------|-------------|----------|
// | BA       | bit allocation: 0 ten bits, 1 eight bits               | 0 to 1      | 1        |
// | GA       | manual gain                                            | -50 to 150  | 0        |
// | AG       | AGC reference                                          | 1 to 1023   | 380      |
// | BL       | black level                                            | 0 to 255    | 32       |
// | HB, VB   | horizontal and vertical binning, less one              | 0 to 3      | 0        |
// | SL       | smearless: 0 off, 1 on                                 | 0 to 1      | 0        |
// | TI       | trigger input: 0 Camera Link CC1, 1 Hirose connector   | 0 to 1      | 0        |
// | TP       | trigger polarity: 0 active low, 1 active high          | 0 to 1      | 1        |
// | TR       | trigger: 0 free run, 1 ExSync programmable, 2 level-controlled, 3 sensor gate, 10 restart-continuous | 0 to 10 | 0 |
// | SC       | scan: 0 full, 1 1/2, 2 1/4, 3 1/8 partial              | 0 to 3      | 0        |
// | GS       | gamma: 0 off (1), 1 on (0.45)                          | 0 to 1      | 0        |
// | AS       | gain mode: 0 manual, 1 AGC                             | 0 to 1      | 0        |
// | SM       | shutter mode: 0 normal, 1 programmable, 2 auto         | 0 to 2      | 0        |
// | SH       | shutter speed: 0 off, 1 1/100 ... 14 1/300000          | 0 to 14     | 0        |
// | PE       | programmable exposure                                  | 0 to 628    | 100      |
//
// TR values 4 to 9 are refused.
//
// From the camera's description: the command set and its ranges follow its enumerations table and
// its trigger mapping table (the camera's answer to TR).
#pragma once

#include "VidletJAIAsciiCamera.h"

namespace tbhardware {

class VidletJAICVA70CLModel : public VidletJAIAsciiCamera {
 public:
  static constexpr const char* NAME = "JAI CV-A70CL";

  VidletJAICVA70CLModel() : VidletJAICVA70CLModel(false) {}

 protected:
  explicit VidletJAICVA70CLModel(bool aMonochrome);
  void OnFrame(const VidletBytes& aFrame, VidletReply& aReply) override;
};

class VidletJAICVA10CLModel : public VidletJAICVA70CLModel {
 public:
  static constexpr const char* NAME = "JAI CV-A10CL";

  VidletJAICVA10CLModel() : VidletJAICVA70CLModel(true) {}
};

}  // namespace tbhardware
