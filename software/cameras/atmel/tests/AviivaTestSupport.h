// An Aviiva camera model on the device double's port 1 and a grabber on that device, on the
// virtual clock.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Mfc.h"
#include "MfcDriver.h"
#include "TbErrorInfo.h"
#include "TbGrabber.h"
#include "VidletAviivaCamera.h"
#include "VidletDeviceDouble.h"
#include "Win32Clock.h"

inline std::string ErrorText(const TbErrorInterface& aObject) {
  TbErrorInfo lInfo;
  aObject.GetErrorInfo(&lInfo);
  return lInfo.mMessage;
}

class AviivaCameraTest : public ::testing::Test {
 protected:
  explicit AviivaCameraTest(bool aColour = false) : mCamera(aColour) {
    tbplatform::Clock::SetAutoGrace(20 * tbplatform::kMicrosecond);
  }
  void TearDown() override {
    TbUi::Reset();
    tbplatform::Clock::SetAutoGrace(10 * tbplatform::kMillisecond);
  }
  // The commands the camera heard since the last call, without their carriage returns.
  std::vector<std::string> TakeCommands() {
    std::vector<std::string> lCommands = mCamera.GetFrameTexts(1);
    mCamera.ClearReceived();
    return lCommands;
  }

  tbplatform::VirtualClockScope mClock{tbplatform::ClockMode::VirtualAuto};
  tbhardware::VidletAviivaCamera mCamera;
  tbhardware::VidletDeviceDouble mDevice{mCamera};
  TbGrabber mGrabber{mDevice, false, 0};
};
