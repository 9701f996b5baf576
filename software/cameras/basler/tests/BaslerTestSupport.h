// A Basler camera model behind the device double.
#pragma once

#include "CameraTestSupport.h"
#include "VidletBaslerCamera.h"

class BaslerCameraTest : public CameraModelTest<tbhardware::VidletBaslerCamera> {
 protected:
  explicit BaslerCameraTest(bool aA202K = true) : CameraModelTest(aA202K) {}
  explicit BaslerCameraTest(tbhardware::VidletBaslerCamera::Kind aKind, USHORT aWidth = 1024)
      : CameraModelTest(aKind, aWidth) {}
};
