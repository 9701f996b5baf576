// A video decoder module as the camera meets it: the device stand-in of that module with its
// decoder chip fitted (on the I2C bus, or behind the video controller), and a grabber
// connected to it.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "TbConfig.h"
#include "TbDevice.h"
#include "TbErrorInfo.h"
#include "TbGrabber.h"
#include "VidletSAADecoder.h"
#include "VidletTVP5145Chip.h"
#include "VidletUnit.h"
#include "Win32Clock.h"

class DecoderTest : public ::testing::Test {
 protected:
  static std::string ErrorText(const TbErrorInterface& aObject) {
    TbErrorInfo lInfo;
    aObject.GetErrorInfo(&lInfo);
    return lInfo.mMessage;
  }

  // aAddressByte keeps the test programs' devices apart. With aSAAChannels the module carries
  // that many SAA decoders (SAA 7115 on module 8, else SAA 7113) instead of the TVP5145.
  void Start(UCHAR aModule, bool aBehindController, UCHAR aAddressByte = 46, USHORT aSAAChannels = 0) {
    const ULONG lPid = static_cast<ULONG>(getpid());
    mSettings.mAddress = 127u | ((lPid & 0xFF) << 8) | (((lPid >> 8) & 0xFF) << 16) |
                         (static_cast<ULONG>(aAddressByte) << 24);
    mSettings.mListenSetIP = false;
    mSettings.mModuleID = aModule;
    mSettings.mSubID = 0;
    mUnit = std::make_unique<tbhardware::VidletUnit>(mSettings);
    if (aSAAChannels != 0) {
      mSAA = std::make_unique<tbhardware::VidletSAADecoder>(*mUnit, aModule == 8, aSAAChannels);
    } else {
      if (!aBehindController) mUnit->GetI2CBus().Attach(tbhardware::VidletTVP5145Chip::ADDRESS, &mChip);
      mUnit->GetDecoderPort().Fit(&mChip, aBehindController);
    }
    ASSERT_EQ(mUnit->Connect(0u), 0u);
    mConfig.AddDevice();
    mConfig.SetAddress(("[" + tbhardware::FormatIPv4(mSettings.mAddress) + "]").c_str());
    mConfig.SetAccessMode(TbConfig::MODE_UDP);
    mConfig.SetAnswerTimeout(1000);
    mConfig.SetCommandRetryCount(3);
    ASSERT_EQ(mGrabber.Connect(mConfig, 0), 0u) << ErrorText(mGrabber);
  }
  void TearDown() override {
    mGrabber.Disconnect();
    if (mUnit != nullptr) {
      mUnit->Disconnect();
      mSAA.reset();
      mUnit.reset();
    }
  }
  void SetMulticastSlave() {
    ASSERT_EQ(mGrabber.GetDevice().SetParameter(ULONG{TbDevice::ID_TRANSMISSION_MODE}, ULONG{1}, false), 0u);
    ASSERT_EQ(mGrabber.GetDevice().SetParameter(ULONG{TbDevice::ID_MULTICAST_MASTER}, false, false), 0u);
    ASSERT_TRUE(mGrabber.IsMulticastSlave());
  }
  ULONG DeviceRegister(ULONG aAddress) {
    ULONG lValue = 0;
    mUnit->ReadRegister(aAddress, &lValue);
    return lValue;
  }

  tbplatform::VirtualClockScope mClock{tbplatform::ClockMode::VirtualAuto};
  tbhardware::VidletTVP5145Chip mChip;
  tbhardware::VidletSettings mSettings;
  std::unique_ptr<tbhardware::VidletUnit> mUnit;
  std::unique_ptr<tbhardware::VidletSAADecoder> mSAA;
  TbConfig mConfig;
  TbGrabber mGrabber{true, 0};
};
