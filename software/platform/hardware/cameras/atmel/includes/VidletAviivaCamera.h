// An Atmel Aviiva line-scan camera speaking its one-letter commands at 8N1, 9600 baud
// (VidletAtmelTextCamera): "G=120\r" sets and is answered ">OK\r". Its report is more than 80
// bytes long.
//
// The models are "Atmel Aviiva M2" and "Atmel Aviiva C2" (the C2 also has the colour mode
// "Y="), registered by name.
//
// From the camera's description: the report's settings follow its report items table ("item"),
// the commands its setters.
#pragma once

#include "VidletAtmelTextCamera.h"

namespace tbhardware {

class VidletAviivaCamera : public VidletAtmelTextCamera {
 public:
  static constexpr const char* LINE = "8N1-9600";
  static constexpr const char* AVIIVA_M2 = "Atmel Aviiva M2";
  static constexpr const char* AVIIVA_C2 = "Atmel Aviiva C2";

  explicit VidletAviivaCamera(bool aColour);

  using VidletAtmelTextCamera::Preset;
  using VidletAtmelTextCamera::Value;
  long Value(char aLetter) const { return Value(std::string(1, aLetter)); }
  void Preset(char aLetter, long aValue) { Preset(std::string(1, aLetter), aValue); }
};

}  // namespace tbhardware
