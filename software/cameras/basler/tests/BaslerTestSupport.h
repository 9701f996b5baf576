// A Basler camera model behind the device double. The Basler command object configures its
// port only on a connected device, so the double says it is connected.
#pragma once

#include "CameraTestSupport.h"
#include "VidletBaslerCamera.h"

class BaslerCameraTest : public CameraModelTest<tbhardware::VidletBaslerCamera> {
 protected:
  explicit BaslerCameraTest(bool aA202K = true) : CameraModelTest(aA202K) { mDevice.SetConnected(true); }
};
