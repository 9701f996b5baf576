// An Indigo camera's module: the device stand-in at module 12 or 13 with the camera's inputs
// in block 0, and a grabber connected to it over loopback, on the virtual clock. The inputs
// change on the device as a camera plugged in or taken away changes them.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "MfcDriver.h"
#include "TbConfig.h"
#include "TbErrorInfo.h"
#include "TbGrabber.h"
#include "TbGrabberExtension.h"
#include "TbIndigoCamera.h"
#include "VidletSettings.h"
#include "VidletUnit.h"
#include "Win32Clock.h"

using Inputs = std::vector<std::pair<UCHAR, LONG>>;

class TbIndigoCameraProbe : public TbIndigoCamera {
 public:
  using TbIndigoCamera::AddPropertyPage;
  using TbIndigoCamera::TbIndigoCamera;
};

class IndigoTest : public ::testing::Test {
 protected:
  // Every read of the camera's inputs goes through the device stand-in's threads and loopback
  // sockets: a quiet time of microseconds let a busy machine's late answer move the clock a
  // whole answer time-out on, past the page's next tick. No wait here runs out, so the longer
  // quiet time costs nothing.
  IndigoTest() { tbplatform::Clock::SetAutoGrace(30 * tbplatform::kMillisecond); }
  void TearDown() override {
    TbUi::Reset();
    Disconnect();
    tbplatform::Clock::SetAutoGrace(10 * tbplatform::kMillisecond);
  }

  // A device at aModule whose block 0 carries aInputs, and the grabber on it; false when the
  // grabber could not connect.
  bool Connect(UCHAR aModule, const Inputs& aInputs) {
    Disconnect();
    tbhardware::VidletSettings lSettings;
    const ULONG lPid = static_cast<ULONG>(getpid());
    lSettings.mAddress = 127u | ((lPid & 0xFF) << 8) | (((lPid >> 8) & 0xFF) << 16) | (72u << 24);
    lSettings.mListenSetIP = false;
    lSettings.mModuleID = aModule;
    mUnit = std::make_unique<tbhardware::VidletUnit>(lSettings);
    for (const auto& [lInput, lValue] : aInputs) mUnit->GetGpio().SetCameraInput(lInput, lValue);
    if (mUnit->Connect(0u) != 0) return false;
    TbConfig lConfig;
    lConfig.AddDevice();
    lConfig.SetAddress(("[" + tbhardware::FormatIPv4(lSettings.mAddress) + "]").c_str());
    lConfig.SetAccessMode(TbConfig::MODE_UDP);
    lConfig.SetAnswerTimeout(1000);
    lConfig.SetCommandRetryCount(3);
    mGrabber = std::make_unique<TbGrabber>(true, 0);
    return mGrabber->Connect(lConfig, 0) == 0;
  }
  void Disconnect() {
    if (mGrabber != nullptr) mGrabber->Disconnect();
    mGrabber.reset();
    if (mUnit != nullptr) mUnit->Disconnect();
    mUnit.reset();
  }
  void SetInput(UCHAR aInput, LONG aValue) { mUnit->GetGpio().SetCameraInput(aInput, aValue); }

  static std::string ErrorText(const TbErrorInterface& aObject) {
    TbErrorInfo lInfo;
    aObject.GetErrorInfo(&lInfo);
    return lInfo.mMessage;
  }

  tbplatform::VirtualClockScope mClock{tbplatform::ClockMode::VirtualAuto};
  std::unique_ptr<tbhardware::VidletUnit> mUnit;
  std::unique_ptr<TbGrabber> mGrabber;
};
