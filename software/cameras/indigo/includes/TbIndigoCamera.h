// The Indigo Systems cameras on the LVDS modules 12 and 13. They have no serial control: the
// camera objects describe them (limits, pixel types, image size, signal settings) and tell
// which kind of camera is on each of the module's channels from the inputs that the grabber's
// extension 0 reports (7 a camera is there, 11, 12 and 13 its kind). The generic model takes
// any camera; the Omega and the Phoenix check at construction that theirs is attached. Each
// adds the status page 107.
#pragma once

#include "TbCameraLVDS.h"
#include "TbChannel.h"

class TbIndigoCamera : public TbCameraLVDS {
 public:
  enum CameraType {
    CAMERA_TYPE_UNKNOWN = 0,
    CAMERA_TYPE_PARALLEL = 1,
    CAMERA_TYPE_SERIAL_SINGLE = 2,
    CAMERA_TYPE_SERIAL_DUAL = 3,
  };

  TbIndigoCamera(TbGrabber* aGrabber, const TbCameraLimits& aLimits);
  ~TbIndigoCamera() override;

  // Read afresh at every call, so a camera attached or taken away is seen at the next one.
  CameraType GetCameraType(const TbChannel& aChannel) const;
  CameraType GetCameraType() const;

  // The limits of the generic model.
  static TbCameraLimits GenericLimits();

 protected:
  ULONG AddPropertyPage(void* aSheet) override;
  // Records "Invalid camera detected." (26) unless channel 0 holds aRequired.
  void RequireCameraType(CameraType aRequired);
};

class TbIndigoOmega : public TbIndigoCamera {
 public:
  explicit TbIndigoOmega(TbGrabber* aGrabber);
  ~TbIndigoOmega() override;
};

class TbIndigoPhoenix : public TbIndigoCamera {
 public:
  explicit TbIndigoPhoenix(TbGrabber* aGrabber);
  ~TbIndigoPhoenix() override;
};
