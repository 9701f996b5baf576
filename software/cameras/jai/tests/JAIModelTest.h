// A JAI camera model on the device double's camera port, on the virtual clock with a short
// grace so the protocols' waits cost next to nothing while bytes keep their wire time; and a
// configuration document for the XML round trips.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "Mfc.h"
#include "MfcDriver.h"
#include "TbDevice.h"
#include "TbErrorInfo.h"
#include "TbGrabber.h"
#include "TbResultCodes.h"
#include "TbXMLDocument.h"
#include "VidletDeviceDouble.h"
#include "Win32Clock.h"

inline std::string ErrorOf(const TbErrorInterface& aObject) {
  TbErrorInfo lInfo;
  aObject.GetErrorInfo(&lInfo);
  return lInfo.mMessage;
}

template <typename Model>
class JAIModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tbplatform::Clock::SetAutoGrace(20 * tbplatform::kMicrosecond);
    ASSERT_EQ(mDocument.CreateDocument("Capture_Bench", 1, 0), 0u);
  }
  void TearDown() override {
    TbUi::Reset();
    tbplatform::Clock::SetAutoGrace(10 * tbplatform::kMillisecond);
  }

  // The range message a page shows for a number outside its validation.
  static bool SawRangeMessage(const std::string& aText) {
    bool lSeen = false;
    for (const TbPrompt& lPrompt : TbUi::TakePrompts()) lSeen = lSeen || lPrompt.mText == aText;
    return lSeen;
  }

  tbplatform::VirtualClockScope mClock{tbplatform::ClockMode::VirtualAuto};
  Model mPeer;  // the camera
  tbhardware::VidletDeviceDouble mDevice{mPeer};
  TbGrabber mGrabber{mDevice, false, 0};
  TbXMLDocument mDocument{TbString((::testing::TempDir() + "jai-model-" + std::to_string(getpid()) + ".xml").c_str())};
};
