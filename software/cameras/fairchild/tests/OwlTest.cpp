// The Owl against its model: the converter read-back at creation and its answers, the update's
// converters in order, the slave.
#include <gtest/gtest.h>

#include "FairchildTestSupport.h"
#include "TbFairchildOwl.h"
#include "TbResultCodes.h"

namespace {

// Starts at -1, which no test expects, and drops the result code: a read that leaves the value
// alone shows up as a failed comparison.
SHORT GainOf(const TbFairchildOwl& aCamera, USHORT aChannel) {
  SHORT lValue = -1;
  aCamera.GetGain(aChannel, lValue);
  return lValue;
}

SHORT OffsetOf(const TbFairchildOwl& aCamera, USHORT aChannel) {
  SHORT lValue = -1;
  aCamera.GetOffset(aChannel, lValue);
  return lValue;
}

TEST_F(OwlTest, CreationReadsTheEightConvertersAndTheUpdateWritesThemBack) {
  // Entry 0 is unused, so that converter n holds lValues[n]. The values differ from one another,
  // which exposes any mix-up of converters.
  const long lValues[9] = {0, 11, 300, 33, 44, 55, 66, 77, 88};
  for (int lConverter = 1; lConverter <= 8; ++lConverter) mCamera.PresetConverter(lConverter, lValues[lConverter]);
  TbFairchildOwl lCamera(mGrabber, TbFairchildOwl::Limits());
  ASSERT_EQ(lCamera.GetErrorInfo(nullptr), 0u) << ErrorText(lCamera);
  // The read-back goes channel by channel, gain before offset: converters 2 and 1 for channel 1, 3
  // and 4 for channel 2, 6 and 5 for channel 3, 8 and 6 for channel 4.
  EXPECT_EQ(TakeCommands(), (Lines{"GDN", "2", "GDN", "1", "GDN", "3", "GDN", "4", "GDN", "6", "GDN", "5", "GDN",
                                   "8", "GDN", "6"}));
  EXPECT_EQ(GainOf(lCamera, TbFairchildOwl::sOddGainCIndex), 300);
  EXPECT_EQ(GainOf(lCamera, TbFairchildOwl::sOddGainFIndex), 33);
  EXPECT_EQ(GainOf(lCamera, TbFairchildOwl::sEvenGainFIndex), 88);
  EXPECT_EQ(OffsetOf(lCamera, TbFairchildOwl::sOddCMLIndex), 11);
  EXPECT_EQ(OffsetOf(lCamera, TbFairchildOwl::sEvenCMLIndex), 55);
  // Converter 6 stands in both tables: both read the same converter.
  EXPECT_EQ(GainOf(lCamera, TbFairchildOwl::sEvenGainCIndex), 66);
  EXPECT_EQ(OffsetOf(lCamera, TbFairchildOwl::sEvenOffsetIndex), 66);

  ASSERT_EQ(lCamera.UpdateToCamera(false), 0u) << ErrorText(lCamera);
  // The SDN commands follow the order of the read-back. Converter 6 is written twice, first with
  // the gain of channel 3 and last with the offset of channel 4, so the later write is the one
  // that stands; here both carry 66.
  const Lines lExpected = {"SBS", "0",     "SSM", "1",     "SLR", "8000",  "SIT", "4900", "SCM", "5",
                           "LED", "0",     "SDN", "2 300", "SDN", "1 11",  "SDN", "3 33", "SDN", "4 44",
                           "SDN", "6 66",  "SDN", "5 55",  "SDN", "8 88",  "SDN", "6 66", "STP", "0"};
  EXPECT_EQ(TakeCommands(), lExpected);
  EXPECT_EQ(mCamera.Value("SIT"), 4900);
}

// An answer is read to its carriage return; no line, an empty one or one that is no number is
// a failure that leaves the channel as it was and ends the read-back.
TEST_F(OwlTest, GDNAnswers) {
  struct Case {
    const char* mName;
    VidletSerialFault mFault;
    ULONG mResult;
    SHORT mGain;
  };
  // The gain a new camera holds before any answer is stored; the failing cases must leave it in
  // place.
  const SHORT lBase = 0;
  // The faults naming "2" act on the argument line of the first query, since the answer follows
  // that line and not the mnemonic. The late answer comes after 60 ms, within the polling time of
  // 10 times 10 ms. "512" without its carriage return fails although its digits are complete.
  const Case lCases[] = {
      {"split", VidletSerialFault::On("2").Split({2}, 15), 0, 512},
      {"late", VidletSerialFault::On("2").Late(60), 0, 512},
      {"silent", VidletSerialFault::On("").NoAnswer(), TB_RESULT_NETWORK_ERROR, lBase},
      {"empty", VidletSerialFault::On("2").ReplyWith("\r"), TB_RESULT_NETWORK_ERROR, lBase},
      {"no number", VidletSerialFault::On("2").ReplyWith("x51\r"), TB_RESULT_NETWORK_ERROR, lBase},
      {"no end", VidletSerialFault::On("2").ReplyWith("512"), TB_RESULT_NETWORK_ERROR, lBase},
  };
  for (const Case& lCase : lCases) {
    // Model, device and grabber are built anew for each case, so a fault cannot reach into the
    // next one. Each is passed to the one after it, and C++ destroys them in the reverse order.
    tbhardware::VidletFairchildOwlModel lModel;
    lModel.PresetConverter(2, 512);
    lModel.AddFault(lCase.mFault);
    tbhardware::VidletDeviceDouble lDevice{lModel};
    TbGrabber lGrabber{lDevice, false, 0};
    TbFairchildOwl lCamera(lGrabber, TbFairchildOwl::Limits());
    EXPECT_EQ(lCamera.GetErrorInfo(nullptr), lCase.mResult) << lCase.mName << ": " << ErrorText(lCamera);
    EXPECT_EQ(GainOf(lCamera, TbFairchildOwl::sOddGainCIndex), lCase.mGain) << lCase.mName;
    if (lCase.mResult != 0) {
      EXPECT_EQ(ErrorText(lCamera), "Error communicating with camera") << lCase.mName;
      // The read-back ended at the failed query.
      EXPECT_EQ(OffsetOf(lCamera, TbFairchildOwl::sOddCMLIndex), lBase) << lCase.mName;
    }
  }
}

TEST_F(OwlTest, OnAMulticastSlaveNothingIsReadOrSent) {
  mDevice.SetMulticastSlave(true);
  TbFairchildOwl lCamera(mGrabber, TbFairchildOwl::Limits());
  EXPECT_EQ(lCamera.GetErrorInfo(nullptr), 0u);
  EXPECT_EQ(lCamera.LocalUpdate(false), 0u);
  EXPECT_TRUE(TakeCommands().empty());
  // The port is configured here in the master's place, because the reset is sent even from a slave
  // and needs an open line.
  ASSERT_EQ(mDevice.ConfigPort(1, TbString("8N1-38400")), 0u);
  EXPECT_EQ(lCamera.ResetCamera(), 0u);
  EXPECT_EQ(TakeCommands(), Lines{"RSS"});
}

TEST_F(OwlTest, TheFourthGainHasADescriptionOfItsOwn) {
  TbFairchildOwl lCamera(mGrabber, TbFairchildOwl::Limits());
  // The gain parameters are numbered 0x40 plus the channel, so 0x44 is channel 4 and 0x43 channel
  // 3.
  EXPECT_STREQ(lCamera.GetParameterDescription(ULONG{0x44}).c_str_ascii(), "Even F Gain");
  EXPECT_STREQ(lCamera.GetParameterDescription(ULONG{0x43}).c_str_ascii(), "Even C Gain");
}

}  // namespace

namespace {

// The camera's answer delay from a few ms to past the query's ten polls.
TEST_F(OwlTest, AnswerDelaySweep) {
  // The 50 ms pause after the argument line comes before the ten polls of 10 ms, so an answer has
  // about 150 ms to arrive: 100 ms is in time, 250 ms is not.
  for (const auto& [lDelay, lResult] : {std::pair<ULONG, ULONG>{5, 0}, {100, 0}, {250, TB_RESULT_NETWORK_ERROR}}) {
    tbhardware::VidletFairchildOwlModel lModel;
    lModel.SetAnswerDelay(lDelay);
    tbhardware::VidletDeviceDouble lDevice{lModel};
    TbGrabber lGrabber{lDevice, false, 0};
    TbFairchildOwl lCamera(lGrabber, TbFairchildOwl::Limits());
    EXPECT_EQ(lCamera.GetErrorInfo(nullptr), lResult) << lDelay << ": " << ErrorText(lCamera);
  }
}

}  // namespace
