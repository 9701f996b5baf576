// A Basler camera model on the device double's port 1, a grabber on that device, on the
// virtual clock: what the Basler classes see of a Vidlet with its camera.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "Mfc.h"
#include "MfcDriver.h"
#include "TbErrorInfo.h"
#include "TbGrabber.h"
#include "VidletBaslerCamera.h"
#include "VidletDeviceDouble.h"
#include "Win32Clock.h"

inline std::string ErrorText(const TbErrorInterface& aObject) {
  TbErrorInfo lInfo;
  aObject.GetErrorInfo(&lInfo);
  return lInfo.mMessage;
}

class BaslerCameraTest : public ::testing::Test {
 protected:
  explicit BaslerCameraTest(bool aA202K = true) : mCamera(aA202K) {
    tbplatform::Clock::SetAutoGrace(20 * tbplatform::kMicrosecond);
    mDevice.SetConnected(true);
  }
  void TearDown() override {
    TbUi::Reset();
    tbplatform::Clock::SetAutoGrace(10 * tbplatform::kMillisecond);
  }

  tbplatform::VirtualClockScope mClock{tbplatform::ClockMode::VirtualAuto};
  tbhardware::VidletBaslerCamera mCamera;
  tbhardware::VidletDeviceDouble mDevice{mCamera};
  TbGrabber mGrabber{mDevice, false, 0};
};
