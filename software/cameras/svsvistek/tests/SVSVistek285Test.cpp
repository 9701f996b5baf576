// The 285 family against the SVS Vistek camera model: the read-back at construction (each
// field, and replies that are odd, in pieces or missing), the four setting commands of an
// update and their answers, the zero offsets of the grabber, the multicast slave and the models'
// limits and names.
#include <cstdio>

#include "SVSVistekTestSupport.h"
#include "TbResultCodes.h"
#include "TbSVSVistek285.h"

namespace {

using State = tbhardware::VidletSVSVistekCamera::State;

class TbSVS285Probe : public TbSVSVistek285 {
 public:
  using TbSVSVistek285::InternalUpdate;
  TbSVS285Probe(TbGrabber* aGrabber, const char* aModel = "SVS Vistek 285")
      : TbSVSVistek285(aGrabber, LimitsOf(aModel), TbString(aModel)) {}
};

struct Values {
  SHORT mGain;
  SHORT mOffset;
  ULONG mExposure;
  ULONG mMode;
  double mFrameRate;
  bool operator==(const Values&) const = default;
};

Values ValuesOf(const TbSVSVistek285& aCamera) {
  Values lValues{};
  aCamera.GetGain(1, lValues.mGain);
  aCamera.GetOffset(1, lValues.mOffset);
  aCamera.GetExposureTime(lValues.mExposure);
  aCamera.GetSynchronizationMode(lValues.mMode);
  aCamera.GetFrameRate(lValues.mFrameRate);
  return lValues;
}

void PrintTo(const Values& aValues, std::ostream* aOut) {
  *aOut << "gain " << aValues.mGain << " offset " << aValues.mOffset << " exposure " << aValues.mExposure << " mode "
        << aValues.mMode << " rate " << aValues.mFrameRate;
}

using SVS285Test = SVSVistekTest;

TEST_F(SVS285Test, ConstructionReadsTheCameraBack) {
  State lState;
  lState.mGain = 0x0FF;
  lState.mOffset = 0x010;
  lState.mCounter = 0x0200;
  lState.mMode = 1;
  lState.mFramesPerSecond = 0x1E;
  lState.mSerial = "A1-77";
  mCamera.Preset(lState);
  mCamera.SetAnswerDelay(5);
  // The reply comes in pieces, read after read.
  mCamera.AddFault(VidletSerialFault::On("C").Split({3, 20, 15, 30}, 15));
  TbSVS285Probe lCamera(&mGrabber);
  EXPECT_EQ(lCamera.GetErrorInfo(nullptr), 0u) << ErrorText(lCamera);
  EXPECT_EQ(mDevice.GetPortConfig(1), "8N1-9600");
  EXPECT_EQ(TakeCommands(), (Commands{"C", "I"}));
  EXPECT_EQ(ValuesOf(lCamera), (Values{255, 16, 512, 2, 30.0}));
  USHORT lBinning = 0;
  lCamera.GetBinningX(lBinning);
  EXPECT_EQ(lBinning, 1);
  TbString lText;
  lCamera.GetSerialNumber(lText);
  EXPECT_EQ(std::string(lText.c_str_ascii()), "A1-77");
  // The next update sends back what was read.
  EXPECT_EQ(lCamera.LocalUpdate(false), 0u) << ErrorText(lCamera);
  EXPECT_EQ(TakeCommands(), (Commands{"O1,010", "G1,0FF", "T0200", "M01"}));
}

// Replies as the camera might send them, and what each leaves: a missing field, or one that is
// present but not hexadecimal, takes the field's own default (gain and offset the minimum, a
// quarter of the longest exposure, the highest frame rate); no reply at all keeps the values
// set before (half the longest exposure, the mode and rate the frame's).
TEST_F(SVS285Test, ReadBackRepliesAsATable) {
  const Values lBefore = [&] {
    mDevice.SetMulticastSlave(true);
    TbSVS285Probe lCamera(&mGrabber);
    mDevice.SetMulticastSlave(false);
    return ValuesOf(lCamera);
  }();
  EXPECT_EQ(lBefore.mExposure, 523u);
  struct Case {
    const char* mName;
    std::string mReply;  // empty: the camera stays silent
    Values mValues;
  };
  const Case lCases[] = {
      {"all fields", ReplyOf({"OK", "Gain1: 01A", "Offset1: 3FF", "Expocounter: 0100", "CamMode: 02", "Frames/s: 0A"}),
       {26, 1023, 256, 3, 10.0}},
      {"no OK", ReplyOf({"Gain1: 01A", "Offset1: 3FF", "Expocounter: 0100", "CamMode: 02", "Frames/s: 0A"}),
       {0, 0, 261, lBefore.mMode, 30.0}},
      {"fields missing", ReplyOf({"OK", "Gain1: 010"}), {16, 0, 261, lBefore.mMode, 30.0}},
      {"four digits at most", ReplyOf({"OK", "Expocounter: 03FF0"}), {0, 0, 0x3FF, lBefore.mMode, 30.0}},
      // "CamMode" inside the earlier field's text is where the key is taken.
      {"key in an earlier field", ReplyOf({"OK", "Info: CamMode: 01", "CamMode: 00"}), {0, 0, 261, 2, 30.0}},
      {"bit 0 wins", ReplyOf({"OK", "CamMode: 03"}), {0, 0, 261, 2, 30.0}},
      {"mode 04", ReplyOf({"OK", "CamMode: 04"}), {0, 0, 261, 0, 30.0}},
      // A key line without its colon: the ": " found lies behind its carriage return.
      {"colon after the line end", "OK\r\nGain1 01A\r\nOffset1: 005\r\n", {0, 5, 261, lBefore.mMode, 30.0}},
      {"not hexadecimal", ReplyOf({"OK", "Gain1: xyz", "Offset1: -", "Expocounter: G0", "Frames/s: ?"}),
       {0, 0, 261, lBefore.mMode, 30.0}},
      {"silent", "", lBefore},
  };
  for (const Case& lCase : lCases) {
    SCOPED_TRACE(lCase.mName);
    mCamera.ClearFaults();
    mCamera.AddFault(lCase.mReply.empty() ? VidletSerialFault::On("C").NoAnswer()
                                          : VidletSerialFault::On("C").ReplyWith(lCase.mReply));
    TbSVS285Probe lCamera(&mGrabber);
    EXPECT_EQ(lCamera.GetErrorInfo(nullptr), 0u);
    EXPECT_EQ(ValuesOf(lCamera), lCase.mValues);
    TakeCommands();
  }
}

TEST_F(SVS285Test, SettingCommandsAndTheirTexts) {
  struct Case {
    LONG mOffset;
    LONG mGain;
    ULONG mExposure;
    ULONG mMode;
    Commands mCommands;
  };
  const Case lCases[] = {
      {5, 319, 523, 2, {"O1,005", "G1,13F", "T020B", "M01"}},
      {1023, 0, 61, 3, {"O1,3FF", "G1,000", "T003D", "M02"}},
      {0, 1, 1046, 0, {"O1,000", "G1,001", "T0416", "M00"}},
  };
  TbSVS285Probe lCamera(&mGrabber);
  for (const Case& lCase : lCases) {
    ASSERT_EQ(lCamera.SetOffset(1, lCase.mOffset), 0u);
    ASSERT_EQ(lCamera.SetGain(1, lCase.mGain), 0u);
    ASSERT_EQ(lCamera.SetExposureTime(lCase.mExposure), 0u);
    ASSERT_EQ(lCamera.SetSynchronizationMode(lCase.mMode), 0u);
    TakeCommands();
    EXPECT_EQ(lCamera.LocalUpdate(false), 0u) << ErrorText(lCamera);
    EXPECT_EQ(TakeCommands(), lCase.mCommands);
    // Each command goes out with its line feed, and nothing else goes out.
    EXPECT_EQ(mCamera.GetFrames().size(), 0u);
    const State lState = mCamera.GetState();
    EXPECT_EQ(lState.mOffset, lCase.mOffset);
    EXPECT_EQ(lState.mGain, lCase.mGain);
    EXPECT_EQ(lState.mCounter, static_cast<long>(lCase.mExposure));
  }
}

// "OK" and anything behind it is taken; "ok", "ERR" and silence stop the update at that command
// with the update's text and code 19, and nothing after it is sent.
TEST_F(SVS285Test, AnswersToASetting) {
  struct Case {
    const char* mName;
    VidletSerialFault mFault;
    ULONG mResult;
  };
  const Case lCases[] = {
      {"OK and more", VidletSerialFault::On("O").ReplyWith("OK, done\r\n"), 0},
      {"OK in pieces", VidletSerialFault::On("O").Split({1}, 10), 0},
      // Its line end later than the "OK": read with it, so the next command's read finds its
      // own answer.
      {"line end late", VidletSerialFault::On("O").Split({2}, 15), 0},
      {"ok", VidletSerialFault::On("O").ReplyWith("ok\r\n"), TB_RESULT_NETWORK_ERROR},
      {"ERR", VidletSerialFault::On("O").Refuse(), TB_RESULT_NETWORK_ERROR},
      {"silence", VidletSerialFault::On("O").NoAnswer(), TB_RESULT_NETWORK_ERROR},
  };
  for (const Case& lCase : lCases) {
    SCOPED_TRACE(lCase.mName);
    mCamera.ClearFaults();
    mCamera.Preset(State());
    TbSVS285Probe lCamera(&mGrabber);
    lCamera.SetOffset(1, 0);
    lCamera.SetGain(1, 7);
    TakeCommands();
    mCamera.AddFault(lCase.mFault);
    EXPECT_EQ(lCamera.LocalUpdate(false), lCase.mResult);
    if (lCase.mResult == 0) {
      EXPECT_EQ(TakeCommands().size(), 4u);
      EXPECT_EQ(mCamera.GetState().mGain, 7);
    } else {
      EXPECT_EQ(ErrorText(lCamera), "Cannot send configuration to camera");
      EXPECT_EQ(TakeCommands(), Commands{"O1,000"});
      EXPECT_NE(mCamera.GetState().mGain, 7);
    }
  }
  // A device whose link broke gives its own code.
  TbSVS285Probe lCamera(&mGrabber);
  mDevice.SetSerialFailure(true);
  const ULONG lResult = lCamera.LocalUpdate(false);
  EXPECT_NE(lResult, 0u);
  EXPECT_NE(lResult, TB_RESULT_NETWORK_ERROR);
  EXPECT_EQ(ErrorText(lCamera), "Cannot send configuration to camera");
}

// The setting's one read (the device's own look of 20 ms, begun as the command goes out): an
// answer within it is taken, a later one is silence.
TEST_F(SVS285Test, AnswerDelaySweep) {
  for (ULONG lDelay : {1u, 4u, 7u, 20u, 40u, 100u}) {
    SCOPED_TRACE(lDelay);
    mCamera.SetAnswerDelay(2);
    TbSVS285Probe lCamera(&mGrabber);
    mCamera.SetAnswerDelay(lDelay);
    const ULONG lResult = lCamera.LocalUpdate(false);
    if (lDelay <= 7) {
      EXPECT_EQ(lResult, 0u) << ErrorText(lCamera);
    } else {
      EXPECT_EQ(lResult, TB_RESULT_NETWORK_ERROR);
    }
    tbplatform::Clock::SleepFor(1000 * tbplatform::kMillisecond);
    TakeCommands();
  }
}

// The grabber is programmed with zero offsets; the offsets come back whether the update
// succeeded or not.
TEST_F(SVS285Test, OffsetsRestoredAfterAnUpdate) {
  for (bool lFails : {false, true}) {
    SCOPED_TRACE(lFails);
    mCamera.ClearFaults();
    TbSVS285Probe lCamera(&mGrabber);
    ASSERT_EQ(lCamera.SetSizeX(640), 0u);
    ASSERT_EQ(lCamera.SetSizeY(480), 0u);
    ASSERT_EQ(lCamera.SetOffsetX(100), 0u);
    ASSERT_EQ(lCamera.SetOffsetY(50), 0u);
    if (lFails) mCamera.AddFault(VidletSerialFault::On("G").Refuse());
    const ULONG lResult = lCamera.InternalUpdate(false);
    EXPECT_EQ(lResult, lFails ? TB_RESULT_NETWORK_ERROR : 0u) << ErrorText(lCamera);
    USHORT lX = 0;
    USHORT lY = 0;
    lCamera.GetOffsetX(lX);
    lCamera.GetOffsetY(lY);
    EXPECT_EQ(lX, 100);
    EXPECT_EQ(lY, 50);
  }
}

TEST_F(SVS285Test, MulticastSlaveSendsNothingButTheReset) {
  mDevice.SetMulticastSlave(true);
  TbSVS285Probe lCamera(&mGrabber);
  EXPECT_EQ(lCamera.GetErrorInfo(nullptr), 0u);
  EXPECT_EQ(ValuesOf(lCamera).mExposure, 523u);
  EXPECT_EQ(lCamera.LocalUpdate(false), 0u);
  EXPECT_TRUE(mCamera.GetReceived().empty());
  EXPECT_EQ(lCamera.ResetCamera(), 0u);
  EXPECT_EQ(TakeCommands(), Commands{"R"});
}

// Each model's limits and derived starting values, and the names its cameras give.
TEST_F(SVS285Test, ModelsLimitsAndNames) {
  struct Case {
    const char* mModel;
    ULONG mMaxSizeX;
    ULONG mMinSizeX;
    ULONG mMaxExposure;
    ULONG mStartExposure;
    double mMaxFrameRate;
    ULONG mPixelTypes;
    LONGLONG mFirstPixelType;
  };
  const Case lCases[] = {
      {"SVS Vistek 285", 1360, 1, 1046, 523, 30.0, 3, 0x10002},
      {"SVS Vistek 282", 2580, 4, 1046, 523, 30.0, 3, 0x220014},
      {"SVS Vistek 084CFCL", 640, 0, 504, 252, 94.0, 9, 0x20014},
      {"SVS Vistek 085", 1280, 4, 1052, 526, 25.0, 9, 0x20014},
      {"SVS Vistek 204MFCL", 1024, 4, 766, 383, 42.0, 3, 0x10002},
      {"SVS Vistek 204CFCL", 1024, 4, 766, 383, 42.0, 9, 0x20014},
  };
  mDevice.SetMulticastSlave(true);
  for (const Case& lCase : lCases) {
    SCOPED_TRACE(lCase.mModel);
    TbSVS285Probe lCamera(&mGrabber, lCase.mModel);
    const TbCameraLimits& lLimits = lCamera.GetLimits();
    EXPECT_EQ(lLimits.mMaxSizeX, lCase.mMaxSizeX);
    EXPECT_EQ(lLimits.mMinSizeX, lCase.mMinSizeX);
    EXPECT_EQ(lLimits.mMaxExposureTime, lCase.mMaxExposure);
    EXPECT_EQ(lLimits.mMaxFrameRate, lCase.mMaxFrameRate);
    EXPECT_EQ(lLimits.GetPixelTypeCount(), lCase.mPixelTypes);
    EXPECT_EQ(ValuesOf(lCamera).mExposure, lCase.mStartExposure);
    LONGLONG lPixelType = 0;
    lCamera.GetPixelType(lPixelType);
    EXPECT_EQ(lPixelType, lCase.mFirstPixelType);
    USHORT lSize = 0;
    lCamera.GetSizeX(lSize);
    EXPECT_EQ(lSize, lCase.mMaxSizeX);
    TbString lText;
    lCamera.GetCameraModel(lText);
    EXPECT_EQ(std::string(lText.c_str_ascii()), lCase.mModel);
    lCamera.GetVendor(lText);
    EXPECT_EQ(std::string(lText.c_str_ascii()), "SVS Vistek Gmbh");
  }
}

}  // namespace
