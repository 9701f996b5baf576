// The Cohu 7700 series: 10-bit grey or Bayer pixels on one tap; its camera windows lines only,
// so the object keeps the vertical offset. Exposure in eleven steps from 39 to 16800 µs.
#pragma once

#include "TbCohuCamera.h"

class TbCohu7700 : public TbCohuCamera {
 public:
  explicit TbCohu7700(TbGrabber* aGrabber, MakeProtocol aMake = &TbCohuCamera::NewProtocol);
  static TbCameraLimits Limits();
};
