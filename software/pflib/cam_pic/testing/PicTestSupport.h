// A PIC camera library against its camera model on the device double, on the virtual clock.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VidletDeviceDouble.h"
#include "Win32Clock.h"
#include "pfcam.h"
#include "pfserial.h"

template <class Camera>
class PicLibraryTest : public ::testing::Test {
 protected:
  PicLibraryTest() {
    tbplatform::Clock::SetAutoGrace(20 * tbplatform::kMicrosecond);
    SetParity(2);
  }
  ~PicLibraryTest() override {
    if (mHandle != nullptr) pfCloseCamera(mHandle);
    tbplatform::Clock::SetAutoGrace(10 * tbplatform::kMillisecond);
  }
  intptr_t Port() { return reinterpret_cast<intptr_t>(static_cast<TbDevice*>(&mDevice)); }
  // Opens the camera; the handle is closed at the end of the test.
  int Open() { return pfOpenCamera(Port(), &mHandle); }
  // The commands the camera heard since the last call, each without its '\r', the empty lines
  // of the prompt looks left out.
  std::vector<std::string> TakeCommands() {
    std::vector<std::string> lCommands;
    for (const std::string& lText : mCamera.GetFrameTexts(1)) {
      if (!lText.empty() && lText != std::string(1, static_cast<char>(Camera::PROBE))) lCommands.push_back(lText);
    }
    mCamera.ClearReceived();
    return lCommands;
  }
  PfValue FloatValue(float aValue) {
    PfValue lValue{};
    lValue.mValue.mFloat = aValue;
    lValue.mType = PF_TYPE_FLOAT;
    return lValue;
  }
  PfValue IntValue(int aValue) {
    PfValue lValue{};
    lValue.mValue.mInt = aValue;
    lValue.mType = PF_TYPE_ANY;
    return lValue;
  }

  tbplatform::VirtualClockScope mClock{tbplatform::ClockMode::VirtualAuto};
  Camera mCamera;
  tbhardware::VidletDeviceDouble mDevice{mCamera};
  PfHandle mHandle = nullptr;
};
