// The Atmel Camelia M1 area camera (VidletAtmelTextCamera), answering ">OK\r": control mode T
// (0 .. 2), binning B (0 .. 2), gain G, offset O, test pattern M, shutter mode S and delay D,
// anti-blooming A, integration time I in ms and "F=0" at the end of an update; the colour form
// adds the three-shot colour mode C and the red, green and blue times J, K, L (ms).
//
// The Camera Link form runs at 8N1, 9600 baud, the LVDS (colour) form at 8N1, 19200 baud;
// registered as "Atmel Camelia M1 (CameraLink)" and "Atmel Camelia M1 (LVDS)".
//
// From the camera's description: the report's settings follow its report items table ("item"),
// the commands its setters.
#pragma once

#include "VidletAtmelTextCamera.h"

namespace tbhardware {

class VidletCameliaCamera : public VidletAtmelTextCamera {
 public:
  static constexpr const char* CAMERA_LINK_LINE = "8N1-9600";
  static constexpr const char* LVDS_LINE = "8N1-19200";
  static constexpr const char* CAMERA_LINK = "Atmel Camelia M1 (CameraLink)";
  static constexpr const char* LVDS = "Atmel Camelia M1 (LVDS)";

  // The LVDS (colour) form when aLVDS.
  explicit VidletCameliaCamera(bool aLVDS);
};

}  // namespace tbhardware
