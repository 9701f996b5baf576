// The CV-A33CL camera model on the device double's camera port: what the camera classes see
// of a TbDevice, on the virtual clock with a short grace so the protocol's waits cost next to
// nothing while bytes still take their time on the wire.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Mfc.h"
#include "MfcDriver.h"
#include "TbCVA33CLPage.h"
#include "TbDevice.h"
#include "TbErrorInfo.h"
#include "TbGrabber.h"
#include "TbJAICVA33CL.h"
#include "TbParameterAccess.h"
#include "TbParameterRepositoryPage.h"
#include "TbResultCodes.h"
#include "VidletDeviceDouble.h"
#include "VidletJAICVA33CLModel.h"
#include "Win32Clock.h"

inline std::string ErrorText(const TbErrorInterface& aObject) {
  TbErrorInfo lInfo;
  aObject.GetErrorInfo(&lInfo);
  return lInfo.mMessage;
}

// A camera whose settings differ from the model's power-on values in every query of the
// CV-A33CL's constructor.
inline void PresetCamera(tbhardware::VidletJAICVA33CLModel& aCamera) {
  const std::pair<const char*, int> lValues[] = {
      {"BA", 1}, {"GA", 5}, {"BL", 10}, {"WS", 1}, {"WX", 8}, {"WY", 4}, {"WW", 655}, {"WH", 400}, {"TR", 1},
      {"AT", 100}, {"TI", 1}, {"TP", 0}, {"SM", 0}, {"SH", 2}, {"PE", 100}};
  for (const auto& lValue : lValues) aCamera.Preset(lValue.first, lValue.second);
}

class JAICameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tbplatform::Clock::SetAutoGrace(20 * tbplatform::kMicrosecond);
    PresetCamera(mPeer);
  }
  void TearDown() override {
    TbUi::Reset();
    tbplatform::Clock::SetAutoGrace(10 * tbplatform::kMillisecond);
  }

  tbplatform::VirtualClockScope mClock{tbplatform::ClockMode::VirtualAuto};
  tbhardware::VidletJAICVA33CLModel mPeer;  // the camera
  tbhardware::VidletDeviceDouble mDevice{mPeer};
  TbGrabber mGrabber{mDevice, false, 0};
};
