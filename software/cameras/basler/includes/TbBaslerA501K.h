// The Basler A501K: a two-tap area-scan camera, monochrome or Bayer, talking through a
// TbBaslerCam. Its gain is one byte ("ADCRef Gain", 0 .. 255), its offset a signed value kept
// in two one-byte registers (0x84 the magnitude of a negative offset, 0x86 a positive one), and
// the frame rate has a ceiling that falls with the image height. No page and no XML element
// of its own.
#pragma once

#include "TbBaslerSerialCamera.h"


class TbBaslerA501K : public TbBaslerSerialCamera {
 public:
  TbBaslerA501K(TbGrabber* aGrabber, const TbCameraLimits& aLimits);
  ~TbBaslerA501K() override;


  ULONG LocalUpdate(bool aFlag) const override;

  static TbCameraLimits Limits();
  // The highest frame rate at a size Y: 10^8 / ((h + 1) x 1320).
  static double FrameRateCeiling(USHORT aSizeY);
  // Timer 2 (µs) for a frame rate and exposure, within 35 .. 0xFFFFFF.
  static ULONG Timer2Of(double aFrameRate, ULONG aExposure);

 protected:
  ULONG InternalUpdate(bool aFlag) const override;

 private:
  void ReadCamera();

};
