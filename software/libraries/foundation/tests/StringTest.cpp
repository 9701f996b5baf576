/*
 * Pins down the text class: its null handling, byte-wise comparison, searches, edits, independent
 * copies and conversion to and from wide text. Each test builds its own strings and most compare
 * through c_str_ascii, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "TbString.h"

// A null pointer is accepted as an empty text, and c_str_ascii still returns a usable pointer.
TEST(StringTest, EmptyStringNeverGivesNull) {
  TbString lEmpty;
  ASSERT_NE(lEmpty.c_str_ascii(), nullptr);
  EXPECT_STREQ(lEmpty.c_str_ascii(), "");
  EXPECT_EQ(lEmpty.size(), 0u);
  EXPECT_TRUE(lEmpty.empty());
  EXPECT_STREQ(TbString(static_cast<const char*>(nullptr)).c_str_ascii(), "");
}

TEST(StringTest, ComparisonsAreByteExactAndUnsigned) {
  EXPECT_TRUE(TbString("abc") < TbString("abcd"));
  EXPECT_FALSE(TbString("abcd") < TbString("abc"));
  EXPECT_TRUE(TbString("ABC") < TbString("abc"));
  EXPECT_TRUE(TbString("abc") == "abc");
  EXPECT_TRUE(TbString("abc") != "abc ");
  EXPECT_TRUE(TbString("abc") != TbString("abc "));
  // A byte above 0x7F sorts after ASCII.
  EXPECT_TRUE(TbString("z") < TbString("\xE9"));
  // Embedded bytes count: a counted text with a NUL is not the shorter text.
  EXPECT_FALSE(TbString("ab\0c", 4) == TbString("ab"));
}

// Searches report a miss as npos. An empty text is found at any position up to the length, so 3
// works in "abc" and 4 does not, while an empty set of characters matches nothing.
TEST(StringTest, Searches) {
  TbString lAbc("abc");
  EXPECT_EQ(lAbc.find("", 3), 3u);
  EXPECT_EQ(lAbc.find("", 4), TbString::npos);
  EXPECT_EQ(lAbc.find('c', 3), TbString::npos);
  EXPECT_EQ(lAbc.find("bc", 0), 1u);
  EXPECT_EQ(lAbc.find(TbString("c"), 1), 2u);
  EXPECT_EQ(lAbc.find_first_of("", 0), TbString::npos);
  EXPECT_EQ(lAbc.find_first_of("cb", 0), 1u);
  EXPECT_EQ(lAbc.find_first_of("a", 3), TbString::npos);
  // A start beyond the end is cut back to the last character; from position 2 the search runs
  // backwards to the a at 0.
  EXPECT_EQ(TbString("abca").find_last_of("a", 100), 3u);
  EXPECT_EQ(TbString("abca").find_last_of("a", 2), 0u);
  EXPECT_EQ(TbString().find_last_of("a", 100), TbString::npos);
  EXPECT_EQ(lAbc.find_last_of("", 100), TbString::npos);
}

TEST(StringTest, ChangingOperations) {
  TbString lText("abc");
  EXPECT_STREQ(lText.erase(1, 100).c_str_ascii(), "a");
  lText += "xy";
  lText += TbString("z");
  lText += '!';
  EXPECT_STREQ(lText.c_str_ascii(), "axyz!");
  // Replaces three characters from position 1, "xyz", by two dashes, so the text shrinks by one.
  EXPECT_STREQ(lText.replace(1, 3, 2, '-').c_str_ascii(), "a--!");
  EXPECT_STREQ(lText.replace(3, 100, 1, '.').c_str_ascii(), "a--.");
  lText.resize(6, '_');
  EXPECT_STREQ(lText.c_str_ascii(), "a--.__");
  lText.resize(2, '_');
  EXPECT_STREQ(lText.c_str_ascii(), "a-");
  EXPECT_STREQ(TbString("camera").substr(2, 3).c_str_ascii(), "mer");
  EXPECT_STREQ(TbString(TbString("camera"), 4).c_str_ascii(), "ra");
  EXPECT_STREQ(TbString(TbString("camera"), 6).c_str_ascii(), "");
  EXPECT_STREQ(TbString("camera", 3).c_str_ascii(), "cam");
}

// The length itself is still a valid position, so 4 is the first bad one in "abc". A throwing call
// must leave the text as it was.
TEST(StringTest, PositionsBeyondTheEndAreOutOfRange) {
  TbString lText("abc");
  EXPECT_THROW(TbString(lText, 4), std::out_of_range);
  EXPECT_THROW(lText.erase(4, 1), std::out_of_range);
  EXPECT_THROW(lText.replace(4, 1, 1, 'x'), std::out_of_range);
  EXPECT_STREQ(lText.c_str_ascii(), "abc");
}

TEST(StringTest, AssignmentAndCopiesAreIndependent) {
  TbString lFirst("one");
  TbString lSecond(lFirst);
  lSecond += "two";
  EXPECT_STREQ(lFirst.c_str_ascii(), "one");
  lFirst = lSecond;
  // Assigning a string to itself must not lose its contents.
  lFirst = lFirst;
  EXPECT_STREQ(lFirst.c_str_ascii(), "onetwo");
  lFirst = "three";
  EXPECT_STREQ(lFirst.c_str_ascii(), "three");
  EXPECT_EQ(lFirst.length(), 5u);
  std::string lStandard("from std");
  TbString lFromStd(lStandard);
  EXPECT_STREQ(lFromStd.c_str_ascii(), "from std");
}

// The size leaves room for the terminator and comes in steps of 16: 14 characters get 16, but 15
// already get 32.
TEST(StringTest, ConversionBufferSizes) {
  EXPECT_EQ(TbStringBufferSize(20), 32u);
  EXPECT_EQ(TbStringBufferSize(15), 32u);
  EXPECT_EQ(TbStringBufferSize(14), 16u);
  EXPECT_EQ(TbStringBufferSize(0), 16u);
  for (UINT lLength = 0; lLength < 100; ++lLength) {
    EXPECT_GE(TbStringBufferSize(lLength), lLength + 1);
  }
}

TEST(StringTest, WideConversionsUseTheAnsiCodePage) {
  TbString lFromWide(L"Gr\u00FC\u00DFe \u20AC \u4E2D");
  // The literal is split because the e would otherwise be read as another hex digit of \xDF. The
  // euro sign is byte 0x80 in this code page, and a character it lacks becomes a question mark.
  EXPECT_STREQ(lFromWide.c_str_ascii(), "Gr\xFC\xDF" "e \x80 ?");
  EXPECT_STREQ(TbString(static_cast<const wchar_t*>(nullptr)).c_str_ascii(), "");

  TbString lNarrow("\xFC\x80 x");
  const wchar_t* lWide = lNarrow.c_str_wide();
  EXPECT_EQ(std::wstring(lWide), std::wstring(L"\u00FC\u20AC x"));
  // A second call gives a fresh, equal conversion.
  EXPECT_EQ(std::wstring(lNarrow.c_str_wide()), std::wstring(L"\u00FC\u20AC x"));
  EXPECT_EQ(std::wstring(TbString().c_str_wide()), std::wstring());
}

// Reading at or past the length gives a NUL instead of failing.
TEST(StringTest, IndexedAccessStopsAtTheEnd) {
  const TbString lText("ab");
  EXPECT_EQ(lText[0], 'a');
  EXPECT_EQ(lText[1], 'b');
  EXPECT_EQ(lText[2], '\0');
  EXPECT_EQ(lText[0xFFFFFFFFu], '\0');
  EXPECT_EQ(TbString()[0], '\0');
}
