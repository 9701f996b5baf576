// What the Volmo Brantel 2 and Skelvor 2 line-scan cameras share beside TbVolmoCamera: the
// external pixel reset (the camera's PRIN input) with its parameter "external_pixel_reset" and
// the camera's own XML element holding it; the exposure in whole µs and thousandths; the
// parameter dump's reading of the exposure modes, line rate and exposure; and the update's
// video and data mode, exposure mode and line rate commands. Each camera adds its gains and
// offsets, the pixel type it reads and the exposure it sends.
#pragma once

#include "TbVolmoCamera.h"

extern const TbString sKeyExternalPixelReset;

class TbVolmoLineScanCamera : public TbVolmoCamera {
 public:
  // aElement names the camera's XML element, aDisplayName the camera in its messages.
  TbVolmoLineScanCamera(TbGrabber* aGrabber, const TbCameraLimits& aLimits, const char* aElement,
                        const char* aDisplayName);

  virtual ULONG SetExternalPixelReset(bool aValue);
  virtual ULONG GetExternalPixelReset(bool& aValue) const;
  ULONG SetParameter(const TbString& aName, bool aValue) override;
  ULONG GetParameter(const TbString& aName, bool& aValue) const override;
  using TbVolmoCamera::GetParameter;
  using TbVolmoCamera::SetParameter;

 protected:
  static constexpr ULONG MODE_FREE_RUN_PROGRAMMABLE = 2;
  static constexpr ULONG MODE_EXTERNAL_PROGRAMMABLE = 6;
  static constexpr USHORT VIDEO_TEST_PATTERN = 2;

  ULONG InternalSave(TbXMLDocument& aDocument) const override;
  ULONG InternalLoad(TbXMLDocument& aDocument) override;

  void ApplyExposure(double aMicroseconds);
  // The camera's parameter dump ("gcp"), read on its own line.
  ULONG ReadDump(TbString& aDump);
  // The exposure mode, line rate and exposure time of the dump; a key it lacks keeps its
  // setting, a value that does not scan gives InvalidResponse.
  ULONG ReadExposureModes(const TbString& aDump);
  ULONG InvalidResponse() const;
  // The update's first commands, after the answers waiting are dropped: the video mode (its
  // value in aVideoMode) and the data mode.
  ULONG SendModes(USHORT& aVideoMode) const;
  // The exposure mode and, free running with a programmed exposure, the line rate; aCameraMode
  // and aLineRate give what was sent.
  ULONG SendCameraMode(ULONG& aCameraMode, double& aLineRate) const;

  bool mExternalPixelReset;

 private:
  TbString mElement;
  const char* mDisplayName;
};
