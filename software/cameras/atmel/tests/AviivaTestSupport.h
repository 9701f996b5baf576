// An Aviiva camera model behind the device double.
#pragma once

#include "CameraTestSupport.h"
#include "VidletAviivaCamera.h"

class AviivaCameraTest : public CameraModelTest<tbhardware::VidletAviivaCamera> {
 protected:
  explicit AviivaCameraTest(bool aColour = false) : CameraModelTest(aColour) {}
};
