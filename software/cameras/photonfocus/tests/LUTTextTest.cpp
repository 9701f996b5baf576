// The text form of a look-up table and the grammar that reads it back.
#include <gtest/gtest.h>

#include <string>

#include "TbLUTText.h"

namespace {

using tbphotonfocus::FormatLUT;
using tbphotonfocus::LUT_CODES;
using tbphotonfocus::ParseLUT;
using tbphotonfocus::TbLUTTable;

// n codes of aCode, blank-separated.
std::string Codes(int aCount, const std::string& aCode = "7") {
  std::string lText;
  // The blank goes before every code but the first, so the text has none at either end and a case
  // that puts its own code in front adds the blank itself: "ff " + Codes(1023) makes 1024 codes.
  for (int lAt = 0; lAt < aCount; ++lAt) lText += (lAt == 0 ? "" : " ") + aCode;
  return lText;
}

TEST(LUTTextTest, FormatRoundTripsEveryTable) {
  TbLUTTable lTable{};
  // The cast keeps the low eight bits, and as 7 is odd, any 256 entries in a row hold every byte
  // value once.
  for (int lAt = 0; lAt < LUT_CODES; ++lAt) lTable[lAt] = static_cast<UCHAR>(lAt * 7 + 3);
  const std::string lText = FormatLUT(lTable.data());
  // A line is 16 codes of two digits, 15 blanks and the two line end characters: 32 + 15 + 2 = 49.
  EXPECT_EQ(lText.substr(0, 49), "03 0A 11 18 1F 26 2D 34 3B 42 49 50 57 5E 65 6C\r\n");
  EXPECT_EQ(lText.size(), 64u * 49u);
  EXPECT_EQ(lText.substr(lText.size() - 2), "\r\n");
  TbLUTTable lRead{};
  ASSERT_TRUE(ParseLUT(lText, lRead.data()));
  EXPECT_EQ(lRead, lTable);
}

TEST(LUTTextTest, TextsAndWhatTheyGive) {
  const struct {
    const char* mName;
    std::string mText;
    bool mTable;
    int mFirst;  // the first byte read, when a table
  } lCases[] = {
      {"1024 codes without a final line end", Codes(1024), true, 0x07},
      {"1023 codes", Codes(1023), false, 0},
      {"1025 codes", Codes(1025), false, 0},
      {"junk after 1024 codes is ignored", Codes(1024) + " zz 12", true, 0x07},
      {"white space of every kind", "\t\r\n\v\f" + Codes(1024, "1") + "\r\n\r\n", true, 0x01},
      {"ff", "ff " + Codes(1023), true, 0xFF},
      {"FF", "FF " + Codes(1023), true, 0xFF},
      {"leading zeros: 0FF", "0FF " + Codes(1023), true, 0xFF},
      {"leading zeros: 000000FF", "000000FF " + Codes(1023), true, 0xFF},
      {"100 is no byte", "100 " + Codes(1023), false, 0},
      {"1FF is no byte", Codes(1023) + " 1FF", false, 0},
      {"0x10 ends the reading at the x", "0x10 " + Codes(1023), false, 0},
      {"a code past 32 bits ends the reading", "123456789 " + Codes(1023), false, 0},
      {"a code of 32 bits is read, and no byte", "FFFFFFFF " + Codes(1023), false, 0},
      {"empty", "", false, 0},
  };
  for (const auto& lCase : lCases) {
    SCOPED_TRACE(lCase.mName);
    TbLUTTable lTable{};
    // No accepted case starts with 0x55, so a parse that returned true without writing would fail
    // too.
    lTable.fill(0x55);
    const bool lParsed = ParseLUT(lCase.mText, lTable.data());
    EXPECT_EQ(lParsed, lCase.mTable);
    if (lCase.mTable) {
      EXPECT_EQ(lTable[0], lCase.mFirst);
    } else {
      // Where the fault comes late, as in "1023 codes" or the final "1FF", a parser storing codes
      // as it read them would have left 0x07 here.
      EXPECT_EQ(lTable[0], 0x55);  // a refused text leaves the table alone
    }
  }
}

}  // namespace
