// The Brantel drives its camera through the device's GPIO outputs: against the device
// stand-in (the device double has no GPIO port), with a grabber on an LVDS module.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "CameraTestSupport.h"
#include "TbConfig.h"
#include "TbDevice.h"
#include "TbGrabber.h"
#include "TbResultCodes.h"
#include "TbVolmoBrantel.h"
#include "TbVolmoBrantelPage.h"
#include "VidletUnit.h"
#include "VidletVolmoSkelvor2Model.h"
#include "Win32Clock.h"

namespace {

using P = TbVolmoBrantelPage;

constexpr USHORT LINES = 0x0E;  // the pixel mode and the two gain bits

class TbBrantelProbe : public TbVolmoBrantel {
 public:
  using TbVolmoBrantel::InternalUpdate;
  using TbVolmoBrantel::TbVolmoBrantel;
};

USHORT Binning(const TbCameraInterface& aCamera) {
  USHORT lValue = 0;
  aCamera.GetBinningX(lValue);
  return lValue;
}

SHORT Gain(const TbCameraInterface& aCamera) {
  SHORT lValue = 0;
  aCamera.GetGain(TbVolmoBrantel::GAIN_CHANNEL, lValue);
  return lValue;
}

class BrantelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tbplatform::Clock::SetAutoGrace(20 * tbplatform::kMicrosecond);
    const ULONG lPid = static_cast<ULONG>(getpid());
    mSettings.mAddress = 127u | ((lPid & 0xFF) << 8) | (((lPid >> 8) & 0xFF) << 16) | (ULONG{61} << 24);
    mSettings.mListenSetIP = false;
    mSettings.mModuleID = 3;  // LVDS
    mSettings.mSubID = 0;
    mUnit = std::make_unique<tbhardware::VidletUnit>(mSettings);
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
    if (mUnit != nullptr) mUnit->Disconnect();
    TbUi::Reset();
    tbplatform::Clock::SetAutoGrace(10 * tbplatform::kMillisecond);
  }
  // The output lines as the camera finds them.
  void Drive(USHORT aOutputs) {
    ASSERT_EQ(mGrabber.GetDevice().WriteGPIO(aOutputs, static_cast<USHORT>(~aOutputs), false), 0u);
    ASSERT_EQ(Outputs(), aOutputs);
  }
  USHORT Outputs() const { return mUnit->GetGpio().GetOutputs(); }

  tbplatform::VirtualClockScope mClock{tbplatform::ClockMode::VirtualAuto};
  tbhardware::VidletSettings mSettings;
  std::unique_ptr<tbhardware::VidletUnit> mUnit;
  TbConfig mConfig;
  TbGrabber mGrabber{true, 0};
};

// The lines read at construction give the binning and the gain.
TEST_F(BrantelTest, ConstructorReadsTheLines) {
  struct Case {
    USHORT mOutputs;
    USHORT mBinning;
    SHORT mGain;
  };
  for (const Case& lCase : {Case{0x0A, 1, 1}, Case{0x00, 2, 3}, Case{0x04, 2, 0}, Case{0xFFFF, 1, 2}}) {
    Drive(lCase.mOutputs);
    TbVolmoBrantel lCamera(&mGrabber);
    EXPECT_EQ(lCamera.GetErrorInfo(nullptr), 0u) << ErrorText(lCamera);
    EXPECT_EQ(Binning(lCamera), lCase.mBinning) << lCase.mOutputs;
    EXPECT_EQ(Gain(lCamera), lCase.mGain) << lCase.mOutputs;
    ULONG lMode = 0;
    lCamera.GetSynchronizationMode(lMode);
    EXPECT_EQ(lMode, 2u);
  }
}

// The update's set and clear masks: from all lines high and from all low, only the three
// camera lines move.
TEST_F(BrantelTest, UpdateDrivesTheLines) {
  struct Case {
    USHORT mBinning;
    LONG mGain;
    USHORT mSet;
    USHORT mClear;
  };
  for (const Case& lCase : {Case{2, 0, 0x04, 0x0A}, Case{1, 2, 0x0E, 0x00}, Case{1, 1, 0x0A, 0x04},
                            Case{2, 3, 0x00, 0x0E}}) {
    for (const USHORT lStart : {USHORT{0x0000}, USHORT{0xFFFF}}) {
      Drive(lStart);
      TbVolmoBrantel lCamera(&mGrabber);
      lCamera.SetBinningX(lCase.mBinning);
      lCamera.SetGain(TbVolmoBrantel::GAIN_CHANNEL, lCase.mGain);
      ASSERT_EQ(lCamera.LocalUpdate(false), 0u) << ErrorText(lCamera);
      EXPECT_EQ(Outputs(), static_cast<USHORT>((lStart | lCase.mSet) & ~lCase.mClear))
          << lCase.mBinning << " " << lCase.mGain << " from " << lStart;
    }
  }
}

// What is read from the lines is written back unchanged, for each of the eight states.
TEST_F(BrantelTest, ReadAndWriteAreInverse) {
  for (USHORT lState = 0; lState < 8; ++lState) {
    const USHORT lOutputs = static_cast<USHORT>(0x30 | (lState << 1));
    Drive(lOutputs);
    TbBrantelProbe lCamera(&mGrabber);
    Drive(static_cast<USHORT>(lOutputs ^ LINES));
    ASSERT_EQ(lCamera.InternalUpdate(false), 0u) << ErrorText(lCamera);
    EXPECT_EQ(Outputs(), lOutputs) << lState;
  }
}

// The page shows the gain, refuses 4, and drives the lines on OK.
TEST_F(BrantelTest, PageChecksAndApplies) {
  Drive(0x0A);
  TbVolmoBrantel lCamera(&mGrabber);
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    EXPECT_EQ(aSheet.PageTitles(), (std::vector<std::string>{"Camera", "Volmo Brantel"}));
    ASSERT_TRUE(aSheet.SelectPage(1));
    EXPECT_EQ(aSheet.Page().Text(P::IDC_GAIN), "1");
    ASSERT_TRUE(aSheet.Page().Type(P::IDC_GAIN, "4"));
    aSheet.Ok();
    EXPECT_TRUE(aSheet.IsOpen());
    ASSERT_TRUE(aSheet.Page().Type(P::IDC_GAIN, "2"));
    aSheet.Ok();
    EXPECT_TRUE(aSheet.HasEnded());
  });
  EXPECT_EQ(lCamera.ShowDialog(nullptr), 0u);
  EXPECT_EQ(Gain(lCamera), 2);
  EXPECT_EQ(Outputs(), 0x0E);
}

// On the device double: a device without the GPIO port, and a multicast slave, which never
// touches the device.
class BrantelDoubleTest : public CameraModelTest<tbhardware::VidletVolmoSkelvor2Model> {};

TEST_F(BrantelDoubleTest, DeviceWithoutTheGpioPort) {
  TbBrantelProbe lCamera(&mGrabber);
  EXPECT_EQ(lCamera.GetErrorInfo(nullptr), TB_RESULT_NOT_SUPPORTED);
  EXPECT_EQ(lCamera.LocalUpdate(false), TB_RESULT_NOT_SUPPORTED);
  EXPECT_EQ(lCamera.InternalUpdate(false), TB_RESULT_NOT_SUPPORTED);
  EXPECT_EQ(ErrorText(lCamera), "Could not send settings to camera");
}

TEST_F(BrantelDoubleTest, MulticastSlaveLeavesTheLines) {
  mDevice.SetMulticastSlave(true);
  TbVolmoBrantel lCamera(&mGrabber);
  EXPECT_EQ(lCamera.GetErrorInfo(nullptr), 0u) << ErrorText(lCamera);
  EXPECT_EQ(lCamera.LocalUpdate(false), 0u);
}

}  // namespace
