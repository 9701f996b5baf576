// The QZ57 against its register model on the device double, byte for byte and on the virtual
// clock: the control register read at construction, the cached update, the reset, the serial
// trigger and the page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CameraTestSupport.h"
#include "TbResultCodes.h"
#include "TbVolmoQZ57.h"
#include "TbVolmoQZ57Page.h"
#include "VidletSerialFaults.h"
#include "VidletVolmoQZ57Model.h"
#include "Win32Clock.h"

namespace {

using P = TbVolmoQZ57Page;
using tbhardware::VidletBytes;
using tbplatform::Clock;
using tbplatform::kMillisecond;

class TbQZ57Probe : public TbVolmoQZ57 {
 public:
  using TbVolmoQZ57::InternalUpdate;
  using TbVolmoQZ57::TbVolmoQZ57;
};

const VidletBytes UPDATE_TAIL = {0x8A, 0xDF, 0x8B, 0x0F, 0x8C, 0x00, 0x8D, 0x74, 0x8E, 0x8C, 0x8F, 0x05};

class QZ57Test : public CameraModelTest<tbhardware::VidletVolmoQZ57Model> {
 protected:
  VidletBytes TakeBytes() {
    const std::vector<UCHAR> lBytes = mCamera.GetReceived();
    mCamera.ClearReceived();
    return lBytes;
  }
  static ULONG Mode(const TbCameraInterface& aCamera) {
    ULONG lMode = 0;
    aCamera.GetSynchronizationMode(lMode);
    return lMode;
  }
  static std::pair<USHORT, USHORT> Binning(const TbCameraInterface& aCamera) {
    USHORT lX = 0;
    USHORT lY = 0;
    aCamera.GetBinningX(lX);
    aCamera.GetBinningY(lY);
    return {lX, lY};
  }
  // Whole ms of the clock seam an action took.
  template <class F>
  static LONGLONG TimeOf(F aAction) {
    const tbplatform::Nanoseconds lStart = Clock::Now();
    aAction();
    return (Clock::Now() - lStart) / kMillisecond;
  }
};

// The constructor reads the control register only, and takes mode and binning from it.
TEST_F(QZ57Test, ConstructorReadsTheControlRegister) {
  struct Case {
    UCHAR mControl;
    ULONG mMode;
    USHORT mBinning;
  };
  for (const Case& lCase : {Case{0x89, 2, 2}, Case{0x08, 3, 1}, Case{0x02, 0, 4}, Case{0x03, 0, 1}, Case{0x4A, 3, 4}}) {
    mCamera.Preset(0x82, lCase.mControl);
    TbVolmoQZ57 lCamera(&mGrabber);
    EXPECT_EQ(lCamera.GetErrorInfo(nullptr), 0u) << ErrorText(lCamera);
    EXPECT_EQ(TakeBytes(), (VidletBytes{0xC2})) << int{lCase.mControl};
    EXPECT_EQ(Mode(lCamera), lCase.mMode) << int{lCase.mControl};
    EXPECT_EQ(Binning(lCamera), std::make_pair(lCase.mBinning, lCase.mBinning)) << int{lCase.mControl};
  }
  EXPECT_EQ(mDevice.GetPortConfig(1), "8N1-9600");
}

// A camera that answers nothing: the read's one look gives 30.
TEST_F(QZ57Test, SilentCameraEndsTheConstructor) {
  mCamera.AddFault(tbhardware::VidletSerialFault::On("").NoAnswer());
  TbVolmoQZ57 lCamera(&mGrabber);
  EXPECT_EQ(lCamera.GetErrorInfo(nullptr), TB_RESULT_TIMEOUT);
}

// The update's bytes: the control register, then exposure and period, each given 500 ms; the
// frame rate lowered to what binning 1 x 1 allows, the exposure to what the period leaves.
TEST_F(QZ57Test, UpdateSendsControlThenExposureAndPeriod) {
  TbVolmoQZ57 lCamera(&mGrabber);
  TakeBytes();
  ASSERT_EQ(lCamera.SetFrameRate(8.0), 0u);
  ASSERT_EQ(lCamera.SetExposureTime(100000), 0u);
  ASSERT_EQ(lCamera.SetGain(1, 1), 0u);
  const LONGLONG lTaken = TimeOf([&] { EXPECT_EQ(lCamera.LocalUpdate(false), 0u) << ErrorText(lCamera); });
  EXPECT_GE(lTaken, 1000);
  EXPECT_LT(lTaken, 1050);
  VidletBytes lExpected = {0x82, 0x40};
  lExpected.insert(lExpected.end(), UPDATE_TAIL.begin(), UPDATE_TAIL.end());
  EXPECT_EQ(TakeBytes(), lExpected);
  double lRate = 0.0;
  lCamera.GetFrameRate(lRate);
  EXPECT_EQ(lRate, 2.75);
  ULONG lExposure = 0;
  lCamera.GetExposureTime(lExposure);
  EXPECT_EQ(lExposure, 4063u);
  EXPECT_EQ(mCamera.Value24(0x8A), 4063u);
  EXPECT_EQ(mCamera.Value24(0x8D), 363636u);
  EXPECT_EQ(mCamera.Register(0x82), 0x40);
}

// Unequal binnings take the larger for both.
TEST_F(QZ57Test, BinningsAreMadeEqual) {
  TbVolmoQZ57 lCamera(&mGrabber);
  ASSERT_EQ(lCamera.SetBinningX(2), 0u);
  ASSERT_EQ(lCamera.SetBinningY(4), 0u);
  ASSERT_EQ(lCamera.LocalUpdate(false), 0u);
  EXPECT_EQ(Binning(lCamera), std::make_pair(USHORT{4}, USHORT{4}));
  EXPECT_EQ(mCamera.Register(0x82), 0x02);
}

// What the cache knows is not sent again; a full update and a reset forget it.
TEST_F(QZ57Test, CacheKeepsRepeatsSilentUntilAFullUpdateOrReset) {
  TbQZ57Probe lCamera(&mGrabber);
  ASSERT_EQ(lCamera.LocalUpdate(false), 0u);
  TakeBytes();
  ASSERT_EQ(lCamera.LocalUpdate(false), 0u);
  EXPECT_TRUE(TakeBytes().empty());
  ASSERT_EQ(lCamera.InternalUpdate(true), 0u) << ErrorText(lCamera);
  EXPECT_EQ(TakeBytes().size(), 14u);
  // The reset camera has lost its settings: the next update sends them all.
  mCamera.Preset(0x8A, 0x77);
  ASSERT_EQ(lCamera.ResetCamera(), 0u);
  EXPECT_EQ(TakeBytes(), (VidletBytes{0x80}));
  EXPECT_EQ(mCamera.CountResets(), 1u);
  ASSERT_EQ(lCamera.LocalUpdate(false), 0u);
  EXPECT_EQ(TakeBytes().size(), 14u);
  EXPECT_EQ(mCamera.Value24(0x8D), 1000000u);
}

// The control byte is cached as the camera gave it: a camera found at gain 4x is set to 1x.
TEST_F(QZ57Test, ReadByteIsCachedAsRead) {
  mCamera.Preset(0x82, 0x48);
  TbVolmoQZ57 lCamera(&mGrabber);
  ASSERT_EQ(Mode(lCamera), 3u);
  TakeBytes();
  ASSERT_EQ(lCamera.LocalUpdate(false), 0u);
  const VidletBytes lBytes = TakeBytes();
  ASSERT_GE(lBytes.size(), 2u);
  EXPECT_EQ((VidletBytes{lBytes[0], lBytes[1]}), (VidletBytes{0x82, 0x08}));
  EXPECT_EQ(mCamera.Register(0x82), 0x08);
}

// The trigger pulse: 20 ms in mode 3 whatever is asked, the given time in mode 2, each write
// given its 500 ms; refused in free run (28) and on a multicast slave (26), nothing sent.
TEST_F(QZ57Test, SerialTriggerByMode) {
  TbVolmoQZ57 lCamera(&mGrabber);
  struct Case {
    ULONG mMode;
    ULONG mDuration;
    LONGLONG mPulseMs;
  };
  for (const Case& lCase : {Case{3, 100, 520}, Case{2, 100, 600}, Case{2, 7, 507}}) {
    ASSERT_EQ(lCamera.SetSynchronizationMode(lCase.mMode), 0u);
    TakeBytes();
    const size_t lBefore = mCamera.GetTriggerPulses().size();
    EXPECT_EQ(lCamera.SetSerialTrigger(lCase.mDuration), 0u) << ErrorText(lCamera);
    EXPECT_EQ(TakeBytes(), (VidletBytes{0x88, 0x80, 0x88, 0x00}));
    const std::vector<tbplatform::Nanoseconds> lPulses = mCamera.GetTriggerPulses();
    ASSERT_EQ(lPulses.size(), lBefore + 1);
    const LONGLONG lPulse = lPulses.back() / kMillisecond;
    EXPECT_GE(lPulse, lCase.mPulseMs) << lCase.mMode << " " << lCase.mDuration;
    EXPECT_LT(lPulse, lCase.mPulseMs + 10) << lCase.mMode << " " << lCase.mDuration;
  }
  ASSERT_EQ(lCamera.SetSynchronizationMode(0), 0u);
  EXPECT_EQ(lCamera.SetSerialTrigger(10), TB_RESULT_STATE_ERROR);
  EXPECT_EQ(ErrorText(lCamera), "Current synchronization mode does not use serial trigger");
  EXPECT_TRUE(TakeBytes().empty());
  ASSERT_EQ(lCamera.SetSynchronizationMode(3), 0u);
  mDevice.SetMulticastSlave(true);
  EXPECT_EQ(lCamera.SetSerialTrigger(10), TB_RESULT_NOT_SUPPORTED);
  EXPECT_TRUE(TakeBytes().empty());
}

// A multicast slave reads and sends no settings; its reset still goes out, as the camera's
// reset has no slave test.
TEST_F(QZ57Test, MulticastSlave) {
  mDevice.SetMulticastSlave(true);
  TbVolmoQZ57 lCamera(&mGrabber);
  EXPECT_EQ(lCamera.GetErrorInfo(nullptr), 0u);
  EXPECT_EQ(lCamera.LocalUpdate(false), 0u);
  EXPECT_TRUE(TakeBytes().empty());
  EXPECT_EQ(lCamera.ResetCamera(), 0u);
  EXPECT_EQ(TakeBytes(), (VidletBytes{0x80}));
}

// The page: the enabling by control mode, the ranges (the limits narrow the page's own), the
// values the update settled on shown after OK, the trigger button.
TEST_F(QZ57Test, PageChecksAppliesAndShowsTheUpdate) {
  TbVolmoQZ57 lCamera(&mGrabber);
  TakeBytes();
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    EXPECT_EQ(aSheet.PageTitles(), (std::vector<std::string>{"Camera", "Volmo QZ57"}));
    ASSERT_TRUE(aSheet.SelectPage(1));
    TbDialogDriver lPage = aSheet.Page();
    EXPECT_EQ(lPage.Selection(P::IDC_CONTROL_MODE), 0);
    EXPECT_EQ(lPage.Text(P::IDC_EXPOSURE_TIME), "64030");
    EXPECT_TRUE(lPage.IsEnabled(P::IDC_EXPOSURE_TIME));
    EXPECT_TRUE(lPage.IsEnabled(P::IDC_FRAME_RATE));
    ASSERT_TRUE(lPage.Click(P::IDC_SERIAL_TRIGGER));
    EXPECT_TRUE(TakeBytes().empty()) << "free run has no serial trigger";
    ASSERT_TRUE(lPage.Select(P::IDC_CONTROL_MODE, 2));
    EXPECT_FALSE(lPage.IsEnabled(P::IDC_EXPOSURE_TIME));
    EXPECT_FALSE(lPage.IsEnabled(P::IDC_FRAME_RATE));
    ASSERT_TRUE(lPage.Select(P::IDC_CONTROL_MODE, 1));
    EXPECT_TRUE(lPage.IsEnabled(P::IDC_EXPOSURE_TIME));
    EXPECT_FALSE(lPage.IsEnabled(P::IDC_FRAME_RATE));
    ASSERT_TRUE(lPage.Select(P::IDC_CONTROL_MODE, 0));
    ASSERT_TRUE(lPage.Type(P::IDC_FRAME_RATE, "0.5"));
    aSheet.Ok();
    EXPECT_TRUE(aSheet.IsOpen());
    ASSERT_TRUE(aSheet.Page().Type(P::IDC_FRAME_RATE, "8.0"));
    ASSERT_TRUE(aSheet.Page().Type(P::IDC_EXPOSURE_TIME, "5"));
    aSheet.Ok();
    EXPECT_TRUE(aSheet.IsOpen());
    EXPECT_TRUE(TakeBytes().empty());
    ASSERT_TRUE(aSheet.Page().Type(P::IDC_EXPOSURE_TIME, "100000"));
    ASSERT_TRUE(aSheet.Page().Select(P::IDC_GAIN, 1));
    ASSERT_TRUE(aSheet.Page().Select(P::IDC_CONTROL_MODE, 1));
    aSheet.Ok();
    EXPECT_EQ(std::stod(aSheet.Page().Text(P::IDC_FRAME_RATE)), 2.75);
    EXPECT_EQ(aSheet.Page().Text(P::IDC_EXPOSURE_TIME), "4063");
  });
  EXPECT_EQ(lCamera.ShowDialog(nullptr), 0u);
  EXPECT_EQ(Mode(lCamera), 3u);
  EXPECT_EQ(mCamera.Register(0x82), 0x48);
  EXPECT_EQ(mCamera.Value24(0x8A), 4063u);
  // Opened again, the page shows the mode it set.
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    ASSERT_TRUE(aSheet.SelectPage(1));
    EXPECT_EQ(aSheet.Page().Selection(P::IDC_CONTROL_MODE), 1);
    EXPECT_EQ(aSheet.Page().Selection(P::IDC_GAIN), 1);
    aSheet.Cancel();
  });
  lCamera.ShowDialog(nullptr);
}

// With the sheet's user data set the page stores its values and sends nothing.
TEST_F(QZ57Test, PageStoresOnlyWhenTheSheetSaysSo) {
  TbVolmoQZ57 lCamera(&mGrabber);
  TakeBytes();
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    ::SetWindowLong(aSheet.Window(), GWL_USERDATA, 1);
    ASSERT_TRUE(aSheet.SelectPage(1));
    ASSERT_TRUE(aSheet.Page().Select(P::IDC_GAIN, 1));
    aSheet.Ok();
  });
  EXPECT_EQ(lCamera.ShowDialog(nullptr), 0u);
  SHORT lGain = 0;
  lCamera.GetGain(1, lGain);
  EXPECT_EQ(lGain, 1);
  EXPECT_TRUE(TakeBytes().empty());
}

// A device that fails: the register operations give its code, the update its text.
TEST_F(QZ57Test, DeviceFailure) {
  TbQZ57Probe lCamera(&mGrabber);
  mDevice.SetSerialFailure(true);
  const ULONG lCode = mDevice.ResetAnswerQueue(1);
  ASSERT_NE(lCode, 0u);
  EXPECT_EQ(lCamera.LocalUpdate(false), lCode);
  ASSERT_EQ(lCamera.InternalUpdate(true), lCode);
  EXPECT_EQ(ErrorText(lCamera), "Could not send settings to camera");
  EXPECT_EQ(lCamera.ResetCamera(), lCode);
  TbVolmoQZ57 lFailed(&mGrabber);
  EXPECT_EQ(lFailed.GetErrorInfo(nullptr), lCode);
}

}  // namespace
