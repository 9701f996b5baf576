#include <gtest/gtest.h>

#include <cstring>

#include "ComBstr.h"
#include "TbString.h"

namespace {

TEST(Bstr, NullAndEmptyAreDistinctAndLengthIsPrefixed) {
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  BSTR lEmpty = SysAllocString(u"");
  ASSERT_NE(lEmpty, nullptr);
  EXPECT_EQ(SysStringLen(lEmpty), 0u);
  EXPECT_EQ(lEmpty[0], 0);
  SysFreeString(lEmpty);
  // Characters after an embedded NUL count: the length is the prefix, not the terminator.
  BSTR lText = SysAllocStringLen(u"ab\0cd", 5);
  ASSERT_NE(lText, nullptr);
  EXPECT_EQ(SysStringLen(lText), 5u);
  EXPECT_EQ(SysStringByteLen(lText), 10u);
  std::uint32_t lPrefix = 0;
  std::memcpy(&lPrefix, reinterpret_cast<const char*>(lText) - 4, 4);
  EXPECT_EQ(lPrefix, 10u);
  EXPECT_EQ(lText[5], 0);
  SysFreeString(lText);
  SysFreeString(nullptr);
}

TEST(Bstr, ConvertsThroughTheAnsiCodePage) {
  // The euro sign is 0x80 in Windows-1252; U+0141 has no place there; a pair outside the
  // basic plane is one character.
  TbString lEuro("\x80 5");
  BSTR lWide = tbcom::BstrFromString(lEuro);
  ASSERT_NE(lWide, nullptr);
  EXPECT_EQ(std::u16string(lWide, SysStringLen(lWide)), u"\u20AC 5");
  EXPECT_EQ(tbcom::StringFromBstr(lWide), lEuro);
  SysFreeString(lWide);

  BSTR lForeign = SysAllocString(u"a\u0141b\U0001F600c\u00E9");
  EXPECT_EQ(tbcom::StringFromBstr(lForeign), TbString("a?b?c\xE9"));
  SysFreeString(lForeign);

  EXPECT_EQ(tbcom::BstrFromAnsi(nullptr), nullptr);
  EXPECT_TRUE(tbcom::StringFromBstr(nullptr).empty());
  BSTR lEmpty = tbcom::BstrFromAnsi("");
  ASSERT_NE(lEmpty, nullptr);
  EXPECT_EQ(SysStringLen(lEmpty), 0u);
  SysFreeString(lEmpty);
}

}  // namespace
