// The Cohu 7800 series: 8-bit grey or Bayer pixels on one tap; the object keeps both window
// offsets. Exposure in sixteen steps from 2 to 33333 µs.
#pragma once

#include "TbCohuCamera.h"

class TbCohu7800 : public TbCohuCamera {
 public:
  explicit TbCohu7800(TbGrabber* aGrabber, MakeProtocol aMake = &TbCohuCamera::NewProtocol);
  static TbCameraLimits Limits();

  virtual ULONG SetOffsetX(USHORT aValue) { return SetOffsetXOf(aValue); }
  virtual ULONG GetOffsetX(USHORT& aValue) const {
    aValue = mOffsetX;
    return 0;
  }
};
