// A camera model on the device double's port 1 and a grabber on that device, on the virtual
// clock: what a camera class sees of a Vidlet with its camera. Shared by the unit tests of the
// makers that came together (Basler, Adimec, Atmel).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Mfc.h"
#include "MfcDriver.h"
#include "TbErrorInfo.h"
#include "TbGrabber.h"
#include "VidletDeviceDouble.h"
#include "Win32Clock.h"

inline std::string ErrorText(const TbErrorInterface& aObject) {
  TbErrorInfo lInfo;
  aObject.GetErrorInfo(&lInfo);
  return lInfo.mMessage;
}

template <class TModel>
class CameraModelTest : public ::testing::Test {
 protected:
  template <class... TArguments>
  explicit CameraModelTest(TArguments&&... aArguments) : mCamera(std::forward<TArguments>(aArguments)...) {
    tbplatform::Clock::SetAutoGrace(20 * tbplatform::kMicrosecond);
  }
  void TearDown() override {
    TbUi::Reset();
    tbplatform::Clock::SetAutoGrace(10 * tbplatform::kMillisecond);
  }
  // The text commands the camera heard since the last call, without their carriage returns.
  std::vector<std::string> TakeCommands() {
    std::vector<std::string> lCommands = mCamera.GetFrameTexts(1);
    mCamera.ClearReceived();
    return lCommands;
  }

  tbplatform::VirtualClockScope mClock{tbplatform::ClockMode::VirtualAuto};
  TModel mCamera;
  tbhardware::VidletDeviceDouble mDevice{mCamera};
  TbGrabber mGrabber{mDevice, false, 0};
};
