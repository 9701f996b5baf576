// The LD3500 model behind the device double, on the virtual clock, and the camera's protected
// hooks opened for the tests.
#pragma once

#include <string>
#include <vector>

#include "CameraTestSupport.h"
#include "TbPerkinElmerLD3500.h"
#include "VidletPerkinElmerLD3500Camera.h"
#include "VidletSerialFaults.h"

using Commands = std::vector<std::string>;
using tbhardware::VidletSerialFault;

class TbPerkinElmerLD3500Probe : public TbPerkinElmerLD3500 {
 public:
  using TbPerkinElmerLD3500::AddPropertyPage;
  using TbPerkinElmerLD3500::TbPerkinElmerLD3500;
};

class PerkinElmerTest : public CameraModelTest<tbhardware::VidletPerkinElmerLD3500Model> {};

inline SHORT GainOf(const TbCameraInterface& aCamera) {
  SHORT lValue = 99;
  aCamera.GetGain(1, lValue);
  return lValue;
}

inline SHORT OffsetOf(const TbCameraInterface& aCamera) {
  SHORT lValue = 99;
  aCamera.GetOffset(1, lValue);
  return lValue;
}

inline ULONG ModeOf(const TbCameraInterface& aCamera) {
  ULONG lMode = 99;
  aCamera.GetSynchronizationMode(lMode);
  return lMode;
}
