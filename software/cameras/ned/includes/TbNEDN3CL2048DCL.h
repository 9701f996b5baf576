// The NED N3CL2048DCL colour line-scan camera: one gain and one offset per colour, sent as six
// one-letter commands (r, g, b, q, o, p) each answered with a text holding "OK", and a reset
// "z". It keeps no settings beyond the standard camera parameters, so it has no XML element.
// The constructor resets the camera; the reset goes also on a multicast slave, whose
// constructor, update and page send nothing else.
#pragma once

#include "TbCameraLink.h"

class TbNEDN3CL2048DCLPage;

class TbNEDN3CL2048DCL : public TbCameraLink {
 public:
  // The channel of each colour in the gain and offset parameters.
  static constexpr USHORT sRedGain = 1;
  static constexpr USHORT sGreenGain = 2;
  static constexpr USHORT sBlueGain = 3;
  static constexpr USHORT sRedOffset = 1;
  static constexpr USHORT sGreenOffset = 2;
  static constexpr USHORT sBlueOffset = 3;

  explicit TbNEDN3CL2048DCL(TbGrabber* aGrabber);
  ~TbNEDN3CL2048DCL() override;

  ULONG LocalUpdate(bool aFlag) const override;
  ULONG ResetCamera() override;
  ULONG OnApply(void* aPropertyPage) override;

 protected:
  ULONG InternalUpdate(bool aFlag) const override;
  ULONG AddPropertyPage(void* aSheet) override;

 private:
  TbNEDN3CL2048DCLPage* mPage;
};
