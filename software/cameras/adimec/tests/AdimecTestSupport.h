// An Adimec camera model behind the device double.
#pragma once

#include <string>

#include "CameraTestSupport.h"
#include "VidletAdimecCamera.h"

class AdimecCameraTest : public CameraModelTest<tbhardware::VidletAdimecCamera> {
 protected:
  explicit AdimecCameraTest(bool a2000m = false) : CameraModelTest(a2000m) {}
};
