// The Pulnix camera models on the device double's camera port: what the camera classes see of
// a TbDevice, on the virtual clock with a short grace so the protocols' waits cost next to
// nothing while bytes still take their time on the wire.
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

inline std::string ErrorText(const TbErrorInterface& aObject) {
  TbErrorInfo lInfo;
  aObject.GetErrorInfo(&lInfo);
  return lInfo.mMessage;
}

inline std::string Text(const std::vector<UCHAR>& aBytes) { return std::string(aBytes.begin(), aBytes.end()); }

// The messages shown since the last call.
inline std::vector<std::string> TakeMessages() {
  std::vector<std::string> lTexts;
  for (const TbPrompt& lPrompt : TbUi::TakePrompts()) {
    if (lPrompt.mKind == TbPromptKind::MessageBox) lTexts.push_back(lPrompt.mText);
  }
  return lTexts;
}

template <typename Camera>
class PulnixCameraTest : public ::testing::Test {
 protected:
  void SetUp() override { tbplatform::Clock::SetAutoGrace(20 * tbplatform::kMicrosecond); }
  void TearDown() override {
    TbUi::Reset();
    tbplatform::Clock::SetAutoGrace(10 * tbplatform::kMillisecond);
  }

  tbplatform::VirtualClockScope mClock{tbplatform::ClockMode::VirtualAuto};
  Camera mPeer;  // the camera
  tbhardware::VidletDeviceDouble mDevice{mPeer};
  TbGrabber mGrabber{mDevice, false, 0};
};
