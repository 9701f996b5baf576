// The Atmel Aviiva SC2 colour line-scan camera at 8N1, 9600 baud (VidletAtmelTextCamera): six
// gains (G, A, B, J, K, L), the 3 x 3 colour matrix (CRR .. CBB, -512 .. 511), the digital gain
// R and offsets O, P, Q, the clock H (0 .. 6), the output format S (0 .. 3), the colour-space
// correction N and the synchronisation M (1 .. 4). Its report lists the gains first; a test may
// set another order (SetReportOrder), such as the matrix first.
//
// Registered as "Atmel Aviiva SC2".
//
// From the camera's description: the report's settings follow its report items table ("item"),
// the commands its setters.
#pragma once

#include "VidletAtmelTextCamera.h"

namespace tbhardware {

class VidletAviivaSC2Camera : public VidletAtmelTextCamera {
 public:
  static constexpr const char* LINE = "8N1-9600";
  static constexpr const char* NAME = "Atmel Aviiva SC2";

  VidletAviivaSC2Camera();
};

}  // namespace tbhardware
