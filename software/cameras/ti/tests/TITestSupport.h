// The TI-MC285SPD model behind the device double, on the virtual clock, and the camera's
// protected hooks opened for the tests.
#pragma once

#include <string>
#include <vector>

#include "CameraTestSupport.h"
#include "TbTIMP285.h"
#include "VidletSerialFaults.h"
#include "VidletTIMC285Camera.h"

using Commands = std::vector<std::string>;
using tbhardware::VidletSerialFault;

class TbTIMP285Probe : public TbTIMP285 {
 public:
  using TbTIMP285::AddPropertyPage;
  using TbTIMP285::TbTIMP285;
};

class TITest : public CameraModelTest<tbhardware::VidletTIMC285Model> {
 protected:
  // The lines the camera heard since the last call, without their line ends.
  Commands TakeLines() {
    Commands lLines = mCamera.GetFrameTexts(2);
    mCamera.ClearReceived();
    return lLines;
  }
  void PresetAll(long aSh, long aGa, long aAv, long aBn, long aFa, long aVi, long aSs) {
    const std::pair<const char*, long> lValues[] = {{"sh", aSh}, {"ga", aGa}, {"av", aAv}, {"bn", aBn},
                                                    {"fa", aFa}, {"vi", aVi}, {"ss", aSs}};
    for (const auto& [lName, lValue] : lValues) mCamera.Preset(lName, lValue);
  }
};

inline USHORT ByName(const TbTIMP285& aCamera, const char* aName) {
  USHORT lValue = 999;
  EXPECT_EQ(aCamera.GetParameter(TbString(aName), lValue), 0u) << aName;
  return lValue;
}

inline USHORT GainOf(const TbTIMP285& aCamera) {
  USHORT lValue = 999;
  aCamera.GetGain(1, lValue);
  return lValue;
}

inline ULONG ModeOf(const TbTIMP285& aCamera) {
  ULONG lMode = 99;
  aCamera.GetSynchronizationMode(lMode);
  return lMode;
}
