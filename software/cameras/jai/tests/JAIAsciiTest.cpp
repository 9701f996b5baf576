// The query answer reader refuses what is short, different or too large.
#include <gtest/gtest.h>

#include <cstring>

#include "TbJAIAscii.h"

namespace {

// Runs a table of answers through the parser and checks both its verdict and the output value.
// 2147483647 is read, while 2147483648, one past a 32-bit int, is refused.
TEST(JAIAsciiTest, QueryAnswers) {
  const struct {
    const char* mText;
    bool mRead;
    int mValue;
  } lCases[] = {
      {"BA=1\r\n", true, 1},          {"BA= 12\r\n", true, 12},         {"BA=-3", true, -3},
      {"BA=2147483647", true, 2147483647}, {"BA=-2147483648", true, -2147483647 - 1},
      {"BA=2147483648", false, 0},   {"BA=99999999999999999999", false, 0},
      {"BA=", false, 0},             {"BA", false, 0},                  {"", false, 0},
      {"GA=1\r\n", false, 0},        {"BA=x1", false, 0},               {"COMPLETE\r\n", false, 0},
  };
  for (const auto& lCase : lCases) {
    // No row expects 77, so a refused answer that still wrote to the output would show up.
    int lValue = 77;
    EXPECT_EQ(tbjai::ParseQueryAnswer(lCase.mText, std::strlen(lCase.mText), 'B', 'A', lValue), lCase.mRead)
        << lCase.mText;
    EXPECT_EQ(lValue, lCase.mRead ? lCase.mValue : 77) << lCase.mText;
  }
  // The length is the limit, not a terminator.
  int lValue = 0;
  // Five characters cover only "BA=12", so the 3 must not be read.
  EXPECT_TRUE(tbjai::ParseQueryAnswer("BA=123", 5, 'B', 'A', lValue));
  EXPECT_EQ(lValue, 12);
  EXPECT_FALSE(tbjai::ParseQueryAnswer(nullptr, 0, 'B', 'A', lValue));
}

}  // namespace
