// The scan patterns that read cameras' answers, with sscanf's rules, and the STX ... ETX frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TbAnswerScan.h"
#include "TbStxEtxFrame.h"

namespace {

TEST(AnswerScanTest, PatternsReadTheAnswersTheyDescribe) {
  struct Case {
    const char* mAnswer;
    const char* mPattern;
    bool mScans;
    std::vector<LONG> mValues;
  };
  const Case lCases[] = {
      {"GA2FF\r", "GA%03X\r", true, {0x2FF}},
      {"GA 1A\r", "GA%03X\r", true, {0x1A}},
      {"GA1234\r", "GA%03X\r", false, {}},  // four digits where three are allowed
      {"GAxyz\r", "GA%03X\r", false, {}},
      {"GB2FF\r", "GA%03X\r", false, {}},
      {"GA2FF", "GA%03X\r", false, {}},  // the carriage return is part of the answer
      {"AB-1\r", "AB%d\r", true, {-1}},
      {"AS9\r", "%cS%X\r", true, {'A', 9}},
      {"DS1F4\r", "%cS%X\r", true, {'D', 0x1F4}},
      {"DS\r", "%cS%X\r", false, {}},
      {"TBA-KN10204080\r", "TBA-KN%02X%02X%02X%02X", true, {0x10, 0x20, 0x40, 0x80}},
      {"TBA-KN102040\r", "TBA-KN%02X%02X%02X%02X", false, {}},
      {"MDB\r", "MD%c\r", true, {'B'}},
      {"GAFFFFFFFFFF\r", "GA%X\r", false, {}},  // beyond a 32-bit number
      {"", "MD%c\r", false, {}},
      // At most four digits, the rest left behind; white space of any kind skipped first, and
      // not counted in the width; upper or lower case.
      {"12345", "%04X", true, {0x1234}},
      {"01A", "%04X", true, {0x1A}},
      {" \t\r\n0ff", "%04X", true, {0xFF}},
      {"G", "%04X", false, {}},
      {"", "%04X", false, {}},
      {"01F403E8", "%4X%4X", true, {0x1F4, 0x3E8}},
      {"01F403", "%4X%4X", true, {0x1F4, 0x3}},
      {"01F4", "%4X%4X", false, {}},
      {"S12", "S%d", true, {12}},
      {"1E", "%02X", true, {0x1E}},
  };
  for (const Case& lCase : lCases) {
    std::vector<LONG> lValues;
    EXPECT_EQ(tbcamlib::ScanAnswer(lCase.mAnswer, lCase.mPattern, lValues), lCase.mScans)
        << lCase.mAnswer << " / " << lCase.mPattern;
    if (lCase.mScans) {
      EXPECT_EQ(lValues, lCase.mValues) << lCase.mAnswer;
    }
  }
}

TEST(AnswerScanTest, StxEtxBodies) {
  struct Case {
    std::vector<UCHAR> mAnswer;
    UINT mMinimumBody;
    bool mSplits;
    std::vector<UCHAR> mBody;
  };
  const Case lCases[] = {
      {{0x02, 0x06, 'A', 0x03}, 1, true, {0x06, 'A'}},
      {{0x02, 0x06, 0x03}, 1, true, {0x06}},
      {{0x02, 0x03}, 0, true, {}},
      {{0x02, 0x03}, 1, false, {}},
      {{0x02, 0x06}, 1, false, {}},
      {{0x06, 0x06, 0x03}, 1, false, {}},
      {{0x02}, 0, false, {}},
      {{}, 0, false, {}},
  };
  for (const Case& lCase : lCases) {
    const UCHAR* lBody = nullptr;
    UINT lSize = 99;
    EXPECT_EQ(tbcamlib::SplitStxEtx(lCase.mAnswer.data(), static_cast<UINT>(lCase.mAnswer.size()), lCase.mMinimumBody,
                                    lBody, lSize),
              lCase.mSplits);
    if (lCase.mSplits) {
      EXPECT_EQ(std::vector<UCHAR>(lBody, lBody + lSize), lCase.mBody);
    } else {
      EXPECT_EQ(lSize, 0u);
    }
  }
}

}  // namespace
