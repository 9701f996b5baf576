// The Volmo protocol helpers on their own: the dump lookup and the conversions of gains and
// exposure times.
#include <gtest/gtest.h>

#include <string>

#include "TbResultCodes.h"
#include "TbVolmoProtocol.h"

namespace {

TEST(VolmoProtocolTest, GetAnswerValueFindsTheKeysValueOrRefuses) {
  struct Case {
    const char* mAnswer;
    const char* mKey;
    ULONG mResult;
    const char* mValue;
  };
  const Case lCases[] = {
      {"Data Mode: 1\r\nOK>", "Data Mode", 0, "1"},
      {"Analog Gain (dB): 1.5    2.0\r\nAnalog Offset: 12     13\r\nOK>", "Analog Offset", 0, "12     13"},
      {"Exposure Time: \t 200.500 \t\r\nOK>", "Exposure Time", 0, "200.500"},
      // Blanks only: the empty value, which the callers' scans then refuse.
      {"Exposure Mode:    \r\nOK>", "Exposure Mode", 0, ""},
      // The first place of the key decides, and its own line end.
      {"Mode: 3\r\nExposure Mode: 4\r\nOK>", "Mode", 0, "3"},
      {"Data Mode: 1\r\n>", "Data Mode", TB_RESULT_INTERNAL_ERROR, ""},
      {"Data Mode: 1\r\nOK>", "Video Mode", TB_RESULT_INTERNAL_ERROR, ""},
      {"Data Mode 1\r\nOK>", "Data Mode", TB_RESULT_INTERNAL_ERROR, ""},
      {"Data Mode: 1 OK>", "Data Mode", TB_RESULT_INTERNAL_ERROR, ""},
      // The ": " found behind the key's line end does not make a value.
      {"Data Mode\r\nVideo Mode: 2\r\nOK>", "Data Mode", TB_RESULT_INTERNAL_ERROR, ""},
  };
  for (const Case& lCase : lCases) {
    TbString lValue("untouched");
    EXPECT_EQ(tbvolmo::GetAnswerValue(TbString(lCase.mAnswer), TbString(lCase.mKey), lValue), lCase.mResult)
        << lCase.mAnswer;
    if (lCase.mResult == 0) {
      EXPECT_EQ(std::string(lValue.c_str_ascii()), lCase.mValue) << lCase.mAnswer;
    }
  }
}

// Gains go out in tenths of a dB, the nearest one (an exact half toward zero); exposure times
// as whole microseconds and the nearest thousandths, 1000 carried over.
TEST(VolmoProtocolTest, GainsAndExposureTimesConvertToTheNearestStep) {
  const std::pair<double, LONG> lGains[] = {{0.7, 7},   {static_cast<double>(0.7f), 7}, {0.75, 7}, {-1.25, -12},
                                            {1.5, 15},  {-0.7, -7}, {0.04, 0},  {10.0, 100}, {-10.0, -100}};
  for (const auto& lGain : lGains) EXPECT_EQ(tbvolmo::GainTenths(lGain.first), lGain.second) << lGain.first;
  struct Exposure {
    double mMicroseconds;
    ULONG mWhole;
    ULONG mThousandths;
  };
  const Exposure lExposures[] = {{12.345, 12, 345},        {static_cast<double>(12.345f), 12, 345},
                                 {199.9996, 200, 0},        {200.5, 200, 500},
                                 {3264.0, 3264, 0},         {0.0004, 0, 0},
                                 {2.0006, 2, 1},            {-1.0, 0, 0}};
  for (const Exposure& lCase : lExposures) {
    ULONG lWhole = 99;
    ULONG lThousandths = 99;
    tbvolmo::SplitExposure(lCase.mMicroseconds, lWhole, lThousandths);
    EXPECT_EQ(lWhole, lCase.mWhole) << lCase.mMicroseconds;
    EXPECT_EQ(lThousandths, lCase.mThousandths) << lCase.mMicroseconds;
  }
}

}  // namespace
