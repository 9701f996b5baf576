// A Silicon Imaging camera model on the device double's camera port: what the camera classes
// see of a TbDevice, on the virtual clock with a short grace so the protocols' waits cost next
// to nothing while bytes still take their time on the wire.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Mfc.h"
#include "MfcDriver.h"
#include "TbDevice.h"
#include "TbErrorInfo.h"
#include "TbGrabber.h"
#include "TbResultCodes.h"
#include "VidletDeviceDouble.h"
#include "Win32Clock.h"

using Commands = std::vector<std::string>;

inline std::string ErrorText(const TbErrorInterface& aObject) {
  TbErrorInfo lInfo;
  aObject.GetErrorInfo(&lInfo);
  return lInfo.mMessage;
}

// A grabber that takes offsets up to aMaximum only, so a camera's base update that shifts the
// offsets past it fails.
class TbNarrowGrabber : public TbGrabber {
 public:
  TbNarrowGrabber(TbDevice& aDevice, LONGLONG aMaximum) : TbGrabber(aDevice, false, 0) {
    SetParameterRange(TB_GRABBER_OFFSET_X, LONGLONG{0}, aMaximum);
  }
};

template <class Model>
class SiliconImagingTest : public ::testing::Test {
 protected:
  void SetUp() override { tbplatform::Clock::SetAutoGrace(20 * tbplatform::kMicrosecond); }
  void TearDown() override {
    TbUi::Reset();
    tbplatform::Clock::SetAutoGrace(10 * tbplatform::kMillisecond);
  }

  tbplatform::VirtualClockScope mClock{tbplatform::ClockMode::VirtualAuto};
  Model mPeer;  // the camera
  tbhardware::VidletDeviceDouble mDevice{mPeer};
  TbGrabber mGrabber{mDevice, false, 0};
};
