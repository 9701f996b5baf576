// The CS 6910CL against its camera model: what the constructor reads, what an update writes
// (and the grab it pauses), the page's values both ways, the settings by name and in XML.
#include <gtest/gtest.h>

#include <unistd.h>

#include "MfcDriver.h"
#include "TbImageBuffer.h"
#include "TbResultCodes.h"
#include "TbTeli6910CLPage.h"
#include "TbTeliCS6910CL.h"
#include "TbXMLDocument.h"
#include "TeliTestSupport.h"

namespace {

using P = TbTeli6910CLPage;
using Writes = std::vector<Write>;
using Reads = std::vector<UCHAR>;

// The using-declarations open the page, update and constructor members to the tests and override
// nothing, so what runs here is the production camera class itself.
class TbCS6910CLProbe : public TbTeliCS6910CL {
 public:
  using TbTeliCS6910CL::AddPropertyPage;
  using TbTeliCS6910CL::InternalUpdate;
  using TbTeliCS6910CL::TbTeliCS6910CL;
};

// A grabber that only records how it is started and stopped.
class TbRecordingGrabber : public TbGrabber {
 public:
  using TbGrabber::TbGrabber;
  // Notes the start and reports success without moving an image. The buffer is kept as a bare
  // address for comparison, so a test's buffer has to live until the record has been examined.
  ULONG StartGrabbing(const TbChannel& aChannel, TbImageBuffer& aBuffer, ULONG aFlags) override {
    mGrabbing = true;
    mStarts.push_back({aChannel.GetID(), &aBuffer, aFlags});
    return TB_RESULT_OK;
  }
  ULONG StopGrabbing(const TbChannel&) override {
    mGrabbing = false;
    ++mStops;
    return TB_RESULT_OK;
  }
  // Reports a running grab for channel 0 alone, so code that asked about another channel would
  // find nothing to pause.
  bool IsGrabbing(const TbChannel& aChannel) const override { return mGrabbing && aChannel.GetID() == 0; }

  struct Start {
    ULONG mChannel;
    TbImageBuffer* mBuffer;
    ULONG mFlags;
  };
  // Open to the tests, which clear it to end a grab without passing through StopGrabbing and
  // raising mStops.
  bool mGrabbing = false;
  std::vector<Start> mStarts;
  int mStops = 0;
};

// The order is part of the expectation, since the vector is compared as a whole: the
// synchronization pair 0x66 and 0x68 together, the exposure's 0x6D to 0x6F together, 0x7D ahead of
// 0x7C. A read added or moved in the constructor has to be added or moved here too.
const Reads CONSTRUCTOR_READS = {0x64, 0x66, 0x68, 0x63, 0x6D, 0x6E, 0x6F, 0x69, 0x6A, 0x6B,
                                 0x70, 0x71, 0x78, 0x79, 0x7A, 0x7B, 0x7D, 0x7C, 0x74, 0x75};

class CS6910CLTest : public TeliTest<VidletTeliCamera::Model::CS6910CL> {
 protected:
  // A fatal failure here keeps the test body from running, so no test goes on with a document that
  // could not be created.
  void SetUp() override { ASSERT_EQ(mDocument.CreateDocument("Capture_Bench", 1, 0), 0u); }
  // The process id keeps test processes running at the same time from sharing one file name; tests
  // within one process do use the same name.
  TbXMLDocument mDocument{TbString((::testing::TempDir() + "cs6910-" + std::to_string(getpid()) + ".xml").c_str())};
};

TEST_F(CS6910CLTest, ConstructionReadsTheCamera) {
  // The presets have to precede the probe, because its constructor is what reads the registers; a
  // value preset later would not show in the getters below.
  mCamera.Preset(0x64, 3);
  mCamera.Preset(0x66, 1);
  mCamera.Preset(0x68, 0);
  mCamera.Preset(0x63, 4);
  mCamera.Preset(0x69, 1);
  mCamera.Preset(0x6A, 1);
  mCamera.Preset(0x75, 30);
  mCamera.Preset(0x7C, 3);
  mCamera.Preset(0x7D, 5);
  TbCS6910CLProbe lCamera(&mGrabber);
  EXPECT_EQ(lCamera.GetErrorInfo(nullptr), 0u) << ErrorText(lCamera);
  EXPECT_EQ(mDevice.GetPortConfig(1), "8N1-9600");
  EXPECT_EQ(TakeReads(), CONSTRUCTOR_READS);
  double lRate = 0;
  lCamera.GetFrameRate(lRate);
  // Code 3 in 0x64 stands for 15 frames per second.
  EXPECT_EQ(lRate, 15.0);
  ULONG lValue = 0;
  lCamera.GetSynchronizationMode(lValue);
  // 0x66 at 1 with 0x68 at 0 is mode 3; with both at 1 it would be mode 2.
  EXPECT_EQ(lValue, 3u);
  // 1/1000 s.
  lCamera.GetExposureTime(lValue);
  EXPECT_EQ(lValue, 1000u);
  USHORT lWord = 0;
  lCamera.GetBinningX(lWord);
  // Code 4 in 0x63 is binning by two, while 7 is what an unbinned camera is sent.
  EXPECT_EQ(lWord, 2);
  // The main gain is half of what travels in 0x70 and 0x71: 200 there is 100 here. The white
  // balance gains are not halved: low byte 0 and high byte 1 make 0x0100, which is 256.
  lCamera.GetGain(TbTeliCS6910CL::sMainGainIndex, lWord);
  EXPECT_EQ(lWord, 100);
  lCamera.GetGain(TbTeliCS6910CL::sWBManualRedGainIndex, lWord);
  EXPECT_EQ(lWord, 256);
  bool lFlag = false;
  lCamera.GetAutomaticExposure(lFlag);
  EXPECT_TRUE(lFlag);
  TbTeliCS6910CL::WBTemperature lTemperature{};
  lCamera.GetWhiteBalanceTemperature(lTemperature);
  EXPECT_EQ(lTemperature, TbTeliCS6910CL::WB_3000K);
  TbTeliCS6910CL::Aperture lAperture{};
  lCamera.GetAperture(lAperture);
  EXPECT_EQ(lAperture, TbTeliCS6910CL::APERTURE_HARD);
  UCHAR lByte = 0;
  EXPECT_EQ(lCamera.GetParameter(TbString("gamma_correction"), lByte), 0u);
  EXPECT_EQ(lByte, 5);
}

// A group is applied only when all its reads succeed; the groups after it are still read.
TEST_F(CS6910CLTest, FailedReadsSkipTheirGroup) {
  // With both synchronization registers at 1 the mode would be 2. The refusal of 0x68 must also
  // discard the good answer from 0x66, which leaves the mode at 0.
  mCamera.Preset(0x66, 1);
  mCamera.Preset(0x68, 1);
  // Denominator 10 under numerator 1 would be 1/10 s, or 100000 µs. The silent 0x6F has to keep
  // that value out, even though both denominator bytes were read.
  mCamera.Preset(0x6D, 10);
  mCamera.Preset(0x6E, 0);
  mCamera.Preset(0x7C, 2);
  mCamera.AddFault(OnRead(0x68).Refuse());
  mCamera.AddFault(OnRead(0x6F).NoAnswer());
  TbCS6910CLProbe lCamera(&mGrabber);
  // Skipped groups are not reported as an error: the camera object stays usable with its own
  // values.
  EXPECT_EQ(lCamera.GetErrorInfo(nullptr), 0u);
  ULONG lValue = 0;
  lCamera.GetSynchronizationMode(lValue);
  EXPECT_EQ(lValue, 0u);
  lCamera.GetExposureTime(lValue);
  EXPECT_NE(lValue, 100000u);
  TbTeliCS6910CL::Aperture lAperture{};
  lCamera.GetAperture(lAperture);
  // 0x7C is read after both failures, and its preset 2 still arrives as the normal aperture.
  EXPECT_EQ(lAperture, TbTeliCS6910CL::APERTURE_NORMAL);
  // The numerator-only camera value: 1 s and more is n seconds.
  mCamera.ClearFaults();
  // 0x6E is still 0 from above, so the denominator is 1, and numerator 4 gives 4/1 s, or 4000000
  // µs. With the faults still in place 0x6F would stay silent and the group would be skipped
  // again.
  mCamera.Preset(0x6D, 1);
  mCamera.Preset(0x6F, 4);
  TbCS6910CLProbe lLong(&mGrabber);
  lLong.GetExposureTime(lValue);
  EXPECT_EQ(lValue, 4000000u);
}

TEST_F(CS6910CLTest, UpdateWritesEveryRegisterThenApplies) {
  TbCS6910CLProbe lCamera(&mGrabber);
  // Empties the record, so that the comparison below covers the update's writes alone.
  TakeWrites();
  ASSERT_EQ(lCamera.UpdateToCamera(false), 0u) << ErrorText(lCamera);
  // Two-byte values go low byte first: 1000 µs is 1/1000 s and 1000 is 0x03E8, hence 0xE8, 0x03
  // and numerator 1. Gain 100 is doubled to 200. The 1 to 0x60 has to come last, after every
  // setting it is to put into effect.
  EXPECT_EQ(TakeWrites(), (Writes{{0x66, 0}, {0x68, 0}, {0x63, 7}, {0x6D, 0xE8}, {0x6E, 0x03}, {0x6F, 1}, {0x64, 4},
                                  {0x69, 0}, {0x6A, 0}, {0x6B, 0}, {0x70, 200}, {0x71, 0}, {0x78, 0}, {0x79, 1},
                                  {0x7A, 0}, {0x7B, 1}, {0x7D, 0}, {0x7C, 0}, {0x74, 1}, {0x75, 40}, {0x60, 1}}));
  // The count survives TakeWrites, so 1 also shows that the constructor did not write 0x60.
  EXPECT_EQ(mCamera.CountWrites(0x60), 1u);
}

TEST_F(CS6910CLTest, ExposureFrameRateBinningSyncAndTemperature) {
  TbCS6910CLProbe lCamera(&mGrabber);
  struct Case {
    ULONG mExposure;
    // The expected bytes stand in register order, 0x6D, 0x6E, 0x6F. For 67 µs, 1000000 / 67 is
    // 14925 without its fraction, which is 0x3A4D: low byte 0x4D, high byte 0x3A.
    UCHAR mDenominatorLow, mDenominatorHigh, mNumerator;
  };
  // 1/14925 s for 67 µs; 4 s as 4/1.
  for (const Case& lCase : {Case{67, 0x4D, 0x3A, 1}, Case{4000000, 1, 0, 4}, Case{1000, 0xE8, 0x03, 1}}) {
    ASSERT_EQ(lCamera.SetExposureTime(lCase.mExposure), 0u);
    ASSERT_EQ(lCamera.LocalUpdate(false), 0u);
    EXPECT_EQ(mCamera.Register(0x6D), lCase.mDenominatorLow) << lCase.mExposure;
    EXPECT_EQ(mCamera.Register(0x6E), lCase.mDenominatorHigh) << lCase.mExposure;
    EXPECT_EQ(mCamera.Register(0x6F), lCase.mNumerator) << lCase.mExposure;
  }
  // A rate between two steps takes the lower one: 29.9 misses 30 and gets code 3, which reads back
  // as 15.
  for (const auto& [lRate, lCode] : {std::pair{29.9, 3}, std::pair{30.0, 4}}) {
    ASSERT_EQ(lCamera.SetFrameRate(lRate), 0u);
    ASSERT_EQ(lCamera.LocalUpdate(false), 0u);
    EXPECT_EQ(mCamera.Register(0x64), lCode) << lRate;
  }
  // The camera bins both ways or not at all.
  ASSERT_EQ(lCamera.SetBinningX(1), 0u);
  // X was set to 1 and Y to 2. The single register can't hold different values, so code 4 is sent
  // and X reads back as 2.
  ASSERT_EQ(lCamera.SetBinningY(2), 0u);
  ASSERT_EQ(lCamera.LocalUpdate(false), 0u);
  EXPECT_EQ(mCamera.Register(0x63), 4);
  USHORT lBinning = 0;
  lCamera.GetBinningX(lBinning);
  EXPECT_EQ(lBinning, 2);
  // Mode 3 comes last on purpose of the read-back below, which expects the camera to be left with
  // 0x66 at 1 and 0x68 at 0.
  for (const auto& [lMode, lExternal, lLevel] : {std::tuple{0UL, 0, 0}, std::tuple{2UL, 1, 1}, std::tuple{3UL, 1, 0}}) {
    ASSERT_EQ(lCamera.SetSynchronizationMode(lMode), 0u);
    ASSERT_EQ(lCamera.LocalUpdate(false), 0u);
    EXPECT_EQ(mCamera.Register(0x66), lExternal);
    EXPECT_EQ(mCamera.Register(0x68), lLevel);
  }
  ASSERT_EQ(lCamera.SetWhiteBalanceTemperature(TbTeliCS6910CL::WB_3000K), 0u);
  ASSERT_EQ(lCamera.LocalUpdate(false), 0u);
  EXPECT_EQ(mCamera.Register(0x75), 30);
  // Each written value reads back as itself.
  TbCS6910CLProbe lAgain(&mGrabber);
  // The new object knows nothing of the setters above; it finds mode 3, 3000 K and binning 2 in
  // the registers the updates left behind. The order of the steps above therefore decides what is
  // expected here.
  ULONG lMode = 0;
  lAgain.GetSynchronizationMode(lMode);
  EXPECT_EQ(lMode, 3u);
  TbTeliCS6910CL::WBTemperature lTemperature{};
  lAgain.GetWhiteBalanceTemperature(lTemperature);
  EXPECT_EQ(lTemperature, TbTeliCS6910CL::WB_3000K);
  lAgain.GetBinningY(lBinning);
  EXPECT_EQ(lBinning, 2);
}

// A failed write stops the update at once, with the update's text.
TEST_F(CS6910CLTest, FailedWriteStopsTheUpdate) {
  TbCS6910CLProbe lCamera(&mGrabber);
  TakeWrites();
  // 0x6F is sixth in the write order, so the five writes before it are accepted and the update
  // breaks off in the middle of the exposure.
  mCamera.AddFault(OnWrite(0x6F).Refuse());
  EXPECT_EQ(lCamera.InternalUpdate(false), TB_RESULT_NETWORK_ERROR);
  EXPECT_EQ(ErrorText(lCamera), "Could not send settings to camera");
  const Writes lWrites = TakeWrites();
  ASSERT_FALSE(lWrites.empty());
  // The refused write is itself recorded, as the last one. Nothing follows it, not even the
  // closing write to 0x60.
  EXPECT_EQ(lWrites.back().first, 0x6F);
  EXPECT_EQ(mCamera.CountWrites(0x60), 0u);
}

// A grab begun through either start form is paused and resumed as it was begun; a failed write
// leaves it stopped.
TEST_F(CS6910CLTest, GrabIsResumedAfterEitherStartForm) {
  TbRecordingGrabber lGrabber(mDevice, false, 0);
  TbCS6910CLProbe lCamera(&lGrabber);
  TbImageBuffer lBuffer(8, 8, 0x10001);
  // Through the base class the host's start form is called, with flags. The later start goes
  // through the camera class and passes none. Both have to leave behind what the resume needs.
  TbCameraInterface& lHost = lCamera;
  ASSERT_EQ(lHost.StartGrabbing(TbChannel(0, TbString("Host")), lBuffer, 0x10), 0u);
  ASSERT_EQ(lCamera.LocalUpdate(false), 0u);
  // One stop and two starts: entry 0 is the host's own start, entry 1 the resume, which must carry
  // the same buffer and the flags 0x10.
  EXPECT_EQ(lGrabber.mStops, 1);
  ASSERT_EQ(lGrabber.mStarts.size(), 2u);
  EXPECT_EQ(lGrabber.mStarts[1].mBuffer, &lBuffer);
  EXPECT_EQ(lGrabber.mStarts[1].mFlags, 0x10u);
  EXPECT_TRUE(lGrabber.mGrabbing);

  TbImageBuffer lOther(8, 8, 0x10001);
  // Ends the first grab behind the camera's back, so the next start is a fresh one. It becomes
  // entry 2 and its resume entry 3, now with the other buffer and flags 0.
  lGrabber.mGrabbing = false;
  ASSERT_EQ(lCamera.StartGrabbing(TbChannel(0, TbString("Main Channel")), lOther), 0u);
  ASSERT_EQ(lCamera.LocalUpdate(false), 0u);
  ASSERT_EQ(lGrabber.mStarts.size(), 4u);
  EXPECT_EQ(lGrabber.mStarts[3].mBuffer, &lOther);
  EXPECT_EQ(lGrabber.mStarts[3].mFlags, 0u);

  // The pause comes before the writes, so when the gain is refused the grab is already stopped. No
  // fifth start may follow.
  mCamera.AddFault(OnWrite(0x70).Refuse());
  EXPECT_EQ(lCamera.LocalUpdate(false), TB_RESULT_NETWORK_ERROR);
  EXPECT_FALSE(lGrabber.mGrabbing);
  EXPECT_EQ(lGrabber.mStarts.size(), 4u);
}

// A calibration belongs to the master's camera: a slave neither sends nor reports success.
TEST_F(CS6910CLTest, OnePushWhiteBalance) {
  TbCS6910CLProbe lCamera(&mGrabber);
  ASSERT_EQ(lCamera.DoOnePushWhiteBalance(), 0u);
  // The calibration has its own register, 0x77, which is not among those an ordinary update
  // writes.
  EXPECT_EQ(mCamera.Register(0x77), 1);
  // Drops what the master sent, so the checks for an empty record speak about the slave alone.
  mCamera.ClearReceived();
  mDevice.SetMulticastSlave(true);
  EXPECT_EQ(lCamera.DoOnePushWhiteBalance(), TB_RESULT_NOT_SUPPORTED);
  EXPECT_TRUE(mCamera.GetReceived().empty());
  // Unlike the calibration, an update on a slave reports success while sending nothing.
  EXPECT_EQ(lCamera.LocalUpdate(false), 0u);
  EXPECT_TRUE(mCamera.GetReceived().empty());
}

TEST_F(CS6910CLTest, SettersAndNames) {
  TbCS6910CLProbe lCamera(&mGrabber);
  // The casts bring in numbers from both sides of the accepted range; a check of the upper end
  // alone could let -1 through.
  EXPECT_EQ(lCamera.SetAperture(static_cast<TbTeliCS6910CL::Aperture>(8)), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(ErrorText(lCamera), "Invalid aperture value");
  EXPECT_EQ(lCamera.SetAperture(static_cast<TbTeliCS6910CL::Aperture>(-1)), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(lCamera.SetAutomaticExposureArea(2), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(ErrorText(lCamera), "Invalid Automatic Exposure Area, must be 0 or 1.");
  // The braced type selects the UCHAR overload. By name a value passes the same kind of range
  // check as through its setter, and the error text comes from there.
  EXPECT_EQ(lCamera.SetParameter(TbString("gamma_correction"), UCHAR{8}), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(ErrorText(lCamera), "Invalid gamma correction value");
  EXPECT_EQ(lCamera.SetParameter(TbString("white_balance_mode"), UCHAR{3}), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(lCamera.SetParameter(TbString("white_balance_temperature"), UCHAR{7}), TB_RESULT_INVALID_ARGUMENT);
  ASSERT_EQ(lCamera.SetWhiteBalanceMode(TbTeliCS6910CL::WB_ONE_PUSH), 0u);
  UCHAR lByte = 0;
  EXPECT_EQ(lCamera.GetParameter(TbString("white_balance_mode"), lByte), 0u);
  EXPECT_EQ(lByte, 2);
  ASSERT_EQ(lCamera.SetParameter(TbString("automatic_exposure_lock"), true), 0u);
  bool lFlag = false;
  EXPECT_EQ(lCamera.GetParameter(TbString("automatic_exposure_lock"), lFlag), 0u);
  EXPECT_TRUE(lFlag);
  // An unknown name is told apart from a known name with a bad value: not found, rather than
  // invalid argument.
  EXPECT_EQ(lCamera.SetParameter(TbString("no_such_value"), true), TB_RESULT_NOT_FOUND);
}

TEST_F(CS6910CLTest, XmlRoundTrip) {
  TbCS6910CLProbe lCamera(&mGrabber);
  lCamera.SetAutomaticExposure(true);
  lCamera.SetAutomaticExposureArea(1);
  lCamera.SetGammaCorrection(TbTeliCS6910CL::GAMMA_SAMPLE_4);
  lCamera.SetAperture(TbTeliCS6910CL::APERTURE_6);
  lCamera.SetWhiteBalanceMode(TbTeliCS6910CL::WB_MANUAL);
  lCamera.SetWhiteBalanceTemperature(TbTeliCS6910CL::WB_TEMPERATURE_MANUAL);
  ASSERT_EQ(lCamera.SaveToXML(mDocument), 0u) << ErrorText(lCamera);
  // The second save meets the elements the first one wrote and has to cope with them.
  ASSERT_EQ(lCamera.SaveToXML(mDocument), 0u) << ErrorText(lCamera);
  // No update followed the setters, so the camera never received these values; what the second
  // object shows after loading can come only from the document.
  mDevice.SetMulticastSlave(true);
  TbCS6910CLProbe lOther(&mGrabber);
  ASSERT_EQ(lOther.LoadFromXML(mDocument), 0u) << ErrorText(lOther);
  bool lFlag = false;
  lOther.GetAutomaticExposure(lFlag);
  EXPECT_TRUE(lFlag);
  UCHAR lByte = 0;
  lOther.GetAutomaticExposureArea(lByte);
  EXPECT_EQ(lByte, 1);
  TbTeliCS6910CL::Gamma lGamma{};
  lOther.GetGammaCorrection(lGamma);
  EXPECT_EQ(lGamma, TbTeliCS6910CL::GAMMA_SAMPLE_4);
  TbTeliCS6910CL::WBTemperature lTemperature{};
  lOther.GetWhiteBalanceTemperature(lTemperature);
  EXPECT_EQ(lTemperature, TbTeliCS6910CL::WB_TEMPERATURE_MANUAL);
}

// Gain travels as twice the parameter, held at the floor; a value the camera refuses ends the
// apply with its refusal and nothing is sent.
TEST_F(CS6910CLTest, PageApplies) {
  TbCS6910CLProbe lCamera(&mGrabber);
  CPropertySheet lSheet("Camera Configuration");
  ASSERT_EQ(lCamera.AddPropertyPage(&lSheet), 0u);
  // Index 1, because the general camera page is added first. The cast is unchecked and relies on
  // that order.
  auto* lPage = static_cast<P*>(lSheet.GetPage(1));
  EXPECT_EQ(lPage->mGain, 200u);
  EXPECT_EQ(lPage->mExposure, 1000u);
  EXPECT_EQ(lPage->mWBTemperature, TbTeliCS6910CL::WB_4000K);
  TakeWrites();
  // 60 would be gain 30, below the floor. The floor is stored instead and travels doubled: 94 in
  // the register means a floor of 47.
  lPage->mGain = 60;
  ASSERT_EQ(lCamera.OnApply(lPage), 0u) << ErrorText(lCamera);
  SHORT lGain = 0;
  lCamera.GetGain(TbTeliCS6910CL::sMainGainIndex, lGain);
  EXPECT_EQ(lGain, TbTeliCS6910CL::GAIN_FLOOR);
  EXPECT_EQ(mCamera.Register(0x70), 94);
  lPage->mGain = 200;
  // The list position is not the mode's number: position 2 on the page becomes synchronization
  // mode 3.
  lPage->mControlMode = 2;
  ASSERT_EQ(lCamera.OnApply(lPage), 0u);
  lCamera.GetGain(TbTeliCS6910CL::sMainGainIndex, lGain);
  EXPECT_EQ(lGain, 100);
  EXPECT_EQ(mCamera.Register(0x70), 200);
  EXPECT_EQ(mCamera.Register(0x71), 0);
  ULONG lMode = 0;
  lCamera.GetSynchronizationMode(lMode);
  EXPECT_EQ(lMode, 3u);
  TakeWrites();
  // The refusal comes from the setter, before anything is transmitted, so the camera keeps its
  // earlier settings.
  lPage->mFrameRate = 40.0;
  EXPECT_EQ(lCamera.OnApply(lPage), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_TRUE(TakeWrites().empty());
  // The sheet does not delete its pages, so the test does. Counting down keeps the remaining
  // indexes valid.
  for (int lIndex = lSheet.GetPageCount() - 1; lIndex >= 0; --lIndex) delete lSheet.GetPage(lIndex);
}

TEST_F(CS6910CLTest, PageEnablingAndOk) {
  TbCS6910CLProbe lCamera(&mGrabber);
  TakeWrites();
  // The script runs inside ShowDialog further down, not here. A failed ASSERT leaves the script
  // alone, not the test.
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    ASSERT_TRUE(aSheet.SelectPage(1));
    TbDialogDriver lPage = aSheet.Page();
    EXPECT_EQ(lPage.Caption(), "Teli CS 6910CL");
    struct Mode {
      int mIndex;
      bool mExposure, mFrameRate;
    };
    // Position 0 comes last so that the exposure field is enabled again for the typing further
    // down.
    for (const Mode& lMode : {Mode{1, false, false}, Mode{2, true, false}, Mode{0, true, true}}) {
      ASSERT_TRUE(lPage.Select(P::IDC_CONTROL_MODE, lMode.mIndex));
      EXPECT_EQ(lPage.IsEnabled(P::IDC_EXPOSURE), lMode.mExposure) << lMode.mIndex;
      EXPECT_EQ(lPage.IsEnabled(P::IDC_FRAME_RATE), lMode.mFrameRate) << lMode.mIndex;
    }
    // Automatic white balance at power on: neither the button, the temperature nor the gains.
    EXPECT_FALSE(lPage.IsEnabled(P::IDC_ONE_PUSH));
    EXPECT_FALSE(lPage.IsEnabled(P::IDC_WB_TEMPERATURE));
    EXPECT_FALSE(lPage.IsEnabled(P::IDC_AE_AREA));
    ASSERT_TRUE(lPage.Select(P::IDC_WB_MODE, 2));
    EXPECT_TRUE(lPage.IsEnabled(P::IDC_ONE_PUSH));
    EXPECT_FALSE(lPage.IsEnabled(P::IDC_WB_TEMPERATURE));
    EXPECT_FALSE(lPage.IsEnabled(P::IDC_RED_GAIN));
    ASSERT_TRUE(lPage.Select(P::IDC_WB_MODE, 0));
    // The gains open up with white balance mode 0 and temperature position 6, the manual choices;
    // these are the 0 in 0x74 and the 255 in 0x75 checked at the end.
    ASSERT_TRUE(lPage.Select(P::IDC_WB_TEMPERATURE, 6));
    EXPECT_FALSE(lPage.IsEnabled(P::IDC_ONE_PUSH));
    EXPECT_TRUE(lPage.IsEnabled(P::IDC_RED_GAIN));
    EXPECT_TRUE(lPage.IsEnabled(P::IDC_BLUE_GAIN));
    ASSERT_TRUE(lPage.Click(P::IDC_AE_ENABLED));
    EXPECT_TRUE(lPage.IsEnabled(P::IDC_AE_AREA));
    EXPECT_TRUE(lPage.IsEnabled(P::IDC_AE_LOCK));
    // Below the camera's shortest exposure: the page stays and nothing is sent.
    ASSERT_TRUE(lPage.Type(P::IDC_EXPOSURE, "66"));
    // The shortest exposure is 67 µs, so 66 fails validation: the dialog stays open, a prompt
    // appears and no register is written.
    aSheet.Ok();
    EXPECT_TRUE(aSheet.IsOpen());
    EXPECT_FALSE(TbUi::TakePrompts().empty());
    EXPECT_TRUE(TakeWrites().empty());
    ASSERT_TRUE(lPage.Type(P::IDC_EXPOSURE, "2000"));
    aSheet.Ok();
    EXPECT_TRUE(aSheet.HasEnded());
  });
  EXPECT_EQ(lCamera.ShowDialog(nullptr), 0u) << ErrorText(lCamera);
  TbUi::TakePrompts();
  // 2000 µs is 1/500 s, and 500 is 0x01F4, so the low byte is 0xF4.
  EXPECT_EQ(mCamera.Register(0x6D), 0xF4);
  EXPECT_EQ(mCamera.Register(0x74), 0);
  EXPECT_EQ(mCamera.Register(0x75), 255);
  EXPECT_EQ(mCamera.Register(0x69), 1);
}

// A page applied unchanged sends the values it was filled with; the camera keeps them, a new
// camera object reads the same (the exposure after its first conversion).
TEST_F(CS6910CLTest, UnchangedPageRoundTripsWithoutDrift) {
  TbCS6910CLProbe lCamera(&mGrabber);
  // 1000000 / 333 gives 3003, and 1000000 / 3003 gives 333 again. After this first conversion
  // further rounds have nothing left to lose.
  ASSERT_EQ(lCamera.SetExposureTime(333), 0u);
  ASSERT_EQ(lCamera.LocalUpdate(false), 0u);
  // Each round builds a new camera object from the registers the round before wrote, so a rounding
  // error would add up and show.
  for (int lRound = 0; lRound < 3; ++lRound) {
    TbCS6910CLProbe lAgain(&mGrabber);
    CPropertySheet lSheet("Camera Configuration");
    ASSERT_EQ(lAgain.AddPropertyPage(&lSheet), 0u);
    auto* lPage = static_cast<P*>(lSheet.GetPage(1));
    // 1/3003 s.
    EXPECT_EQ(lPage->mExposure, 333u);
    EXPECT_EQ(lPage->mGain, 200u);
    ASSERT_EQ(lAgain.OnApply(lPage), 0u) << ErrorText(lAgain);
    for (int lIndex = lSheet.GetPageCount() - 1; lIndex >= 0; --lIndex) delete lSheet.GetPage(lIndex);
  }
  EXPECT_EQ(mCamera.Register(0x6D) | (mCamera.Register(0x6E) << 8), 3003);
  EXPECT_EQ(mCamera.Register(0x70), 200);
}

}  // namespace
