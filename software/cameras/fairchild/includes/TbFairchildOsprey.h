// The Fairchild Osprey, a two-tap monochrome TDI line-scan camera with four gain and offset
// channels, in a 2K and a 4K width. Its own settings are four named parameters ("TDI Stages",
// "LED Colour", "ExSync Mode", "Correction Mode"); the rest are the standard parameters, the
// gains and offsets of the camera's channels 0 to 3 being channels 1 to 4 (0x41..0x44,
// 0x61..0x64). Construction sends nothing; the update writes everything.
#pragma once

#include "TbCameraLimits.h"
#include "TbCameraLink.h"

class TbFairchildOsprey : public TbCameraLink {
 public:
  TbFairchildOsprey(TbGrabber& aGrabber, const TbCameraLimits& aLimits);
  ~TbFairchildOsprey() override;

  ULONG LocalUpdate(bool aFlag) const override;
  ULONG ResetCamera() override;

  // The limits of the 2K model; the 4K widens them.
  static TbCameraLimits Limits2K();
  static TbCameraLimits Limits4K();

 protected:
  ULONG InternalUpdate(bool aFlag) const override;
};
