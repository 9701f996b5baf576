// The medium-mode grabber's tests over two device stand-ins on loopback: the pair of devices,
// each carrying half of a 128 x 32 image side by side, the configuration that lists both, and
// one grab checked byte for byte against the whole pattern.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "TbChannel.h"
#include "TbConfig.h"
#include "TbDevice.h"
#include "TbErrorInfo.h"
#include "TbGrabberMedium.h"
#include "TbParameterAccess.h"
#include "TbResultCodes.h"
#include "TbResultEvent.h"
#include "SyncContext.h"
#include "TbStreamRecords.h"
#include "VidletImageGenerator.h"
#include "VidletImageSender.h"
#include "VidletUnit.h"

namespace tbmediumtest {

using tbhardware::VidletImageGenerator;

inline ULONG TestAddress(UCHAR aLast) {
  const ULONG lPid = static_cast<ULONG>(getpid());
  return 127u | ((lPid & 0xFF) << 8) | (((lPid >> 8) & 0xFF) << 16) | (static_cast<ULONG>(aLast) << 24);
}

inline std::string ErrorText(const TbErrorInterface& aObject) {
  TbErrorInfo lInfo;
  aObject.GetErrorInfo(&lInfo);
  return lInfo.mMessage;
}

inline LONGLONG Value(const TbParameterRepository& aRepository, ULONG aIdentifier) {
  LONGLONG lValue = 0;
  aRepository.GetParameter(aIdentifier, lValue);
  return lValue;
}

inline ULONG Register(tbhardware::VidletUnit& aUnit, ULONG aAddress) {
  ULONG lValue = 0;
  aUnit.ReadRegister(aAddress, &lValue);
  return lValue;
}

class MediumPairTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test starts as the drivers do when they load: every sync slot free, whatever an
    // earlier test in this process left behind.
    SyncGroup::ResetAll();
    for (int i = 0; i < 2; ++i) {
      tbhardware::VidletSettings lSettings;
      lSettings.mAddress = TestAddress(static_cast<UCHAR>(71 + i));
      lSettings.mListenSetIP = false;
      lSettings.mModuleID = 1;
      mUnits[i] = std::make_unique<tbhardware::VidletUnit>(lSettings);
      BeforeConnect(*mUnits[i], static_cast<UINT>(i));
      ASSERT_EQ(mUnits[i]->Connect(0u), 0u);
      // Each device carries half of a 128 x 32 image, side by side.
      ASSERT_EQ(mUnits[i]->GetGrabber().SetImageSize(64, 32, 1), 0u);
      AddEntry(mList, lSettings.mAddress);
      AddEntry(mSingle[i], lSettings.mAddress);
    }
    mList.GoFirst();
  }
  void TearDown() override {
    mGrabber.reset();
    for (auto& lUnit : mUnits) {
      if (lUnit != nullptr) lUnit->Disconnect();
    }
  }
  virtual void BeforeConnect(tbhardware::VidletUnit& aUnit, UINT aIndex) {
    (void)aUnit;
    (void)aIndex;
  }
  static void AddEntry(TbConfig& aConfig, ULONG aAddress) {
    aConfig.AddDevice();
    aConfig.SetAddress(("[" + tbhardware::FormatIPv4(aAddress) + "]").c_str());
    aConfig.SetAccessMode(TbConfig::MODE_UDP);
    aConfig.SetAnswerTimeout(1000);
    aConfig.SetCommandRetryCount(3);
    aConfig.SetRequestTimeout(2000);
    aConfig.SetFirstPacketTimeout(2000);
  }
  void Connect(ULONG aFlags = 0) {
    mGrabber = std::make_unique<TbGrabberMedium>();
    ASSERT_EQ(mGrabber->Connect(mList, aFlags), 0u) << ErrorText(*mGrabber);
  }
  // Sets the layout on the grabber and the devices and the whole image's geometry.
  void UseLayout(ULONG aMode, ULONG aSizeX, ULONG aSizeY) {
    ASSERT_EQ(mGrabber->SetParameter(TB_GRABBER_MEDIUM_MODE, LONGLONG{aMode}, false), 0u);
    ASSERT_EQ(mGrabber->SetParameter(TB_GRABBER_SIZE_X, aSizeX, false), 0u);
    ASSERT_EQ(mGrabber->SetParameter(TB_GRABBER_SIZE_Y, aSizeY, false), 0u);
    ASSERT_EQ(mGrabber->SaveConfig(), 0u) << ErrorText(*mGrabber);
    for (auto& lUnit : mUnits) lUnit->WriteRegister(VidletImageGenerator::REGISTER_MEDIUM_LAYOUT, aMode);
    // The frame the devices made before the change still goes out with the next trigger.
    const ULONG lSize = TbGetParameterValue(*mGrabber, TB_GRABBER_IMAGE_SIZE);
    std::vector<UCHAR> lImage(lSize);
    TbResultEvent lEvent(true, false);
    DriverSharedMemory lStatus{};
    ASSERT_EQ(mGrabber->Grab(mChannel, lImage.data(), lSize, &lEvent, &lStatus, 0, nullptr), 0u);
  }
  // One grab, checked against the whole pattern.
  void GrabWhole(ULONG aFlags = 0) {
    const ULONG lSize = TbGetParameterValue(*mGrabber, TB_GRABBER_IMAGE_SIZE);
    std::vector<UCHAR> lImage(lSize, 0xEE);
    TbResultEvent lEvent(true, false);
    DriverSharedMemory lStatus{};
    ULONG lResult = mGrabber->Grab(mChannel, lImage.data(), lSize, &lEvent, &lStatus, aFlags, nullptr);
    if ((aFlags & TbGrabber::FLAG_NO_WAIT) != 0 && lResult == 0) lResult = lEvent.WaitUntilSignaled(INFINITE);
    ASSERT_EQ(lResult, 0u) << ErrorText(*mGrabber);
    ULONG lFirstBad = 0;
    EXPECT_TRUE(VidletImageGenerator::CheckFrame(lImage.data(), lSize, lStatus.mImageID, &lFirstBad))
        << "first bad byte " << lFirstBad;
    EXPECT_EQ(lStatus.mResult, 0u);
    mLost += lStatus.mLostPacketCount;
  }

  std::unique_ptr<tbhardware::VidletUnit> mUnits[2];
  TbConfig mList;
  TbConfig mSingle[2];
  std::unique_ptr<TbGrabberMedium> mGrabber;
  TbChannel mChannel{0};
  ULONG mLost = 0;
};

}  // namespace tbmediumtest
