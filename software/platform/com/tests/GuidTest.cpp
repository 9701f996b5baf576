/*
 * Checks that GUIDs survive the trip to text and back, and how result codes become HRESULTs. One
 * constant GUID goes through the tbcom helpers, which use narrow text, and through the COM
 * functions, which use wide text, and both must agree. Malformed text must be refused, and the
 * tbcom parser must then leave its output alone.
 */
#include <gtest/gtest.h>

#include "ComGuid.h"

namespace {

const GUID kPixelTypeClass = {0x64D3687D, 0x33EB, 0x4060, {0xA3, 0x11, 0x94, 0xD4, 0x36, 0x47, 0xFB, 0xA3}};

TEST(GuidText, WritesUpperCaseBracesAndReadsEitherCase) {
  EXPECT_EQ(tbcom::GuidToText(kPixelTypeClass), "{64D3687D-33EB-4060-A311-94D43647FBA3}");
  GUID lGuid{};
  ASSERT_TRUE(tbcom::GuidFromText("{64d3687d-33eb-4060-a311-94d43647fba3}", lGuid));
  EXPECT_EQ(lGuid, kPixelTypeClass);
  char16_t lWide[39];
  // 38 characters plus the terminating zero make 39, which is also the returned count; a
  // 38-element buffer yields 0 below.
  ASSERT_EQ(StringFromGUID2(kPixelTypeClass, lWide, 39), 39);
  CLSID lClsid{};
  ASSERT_EQ(CLSIDFromString(lWide, &lClsid), S_OK);
  EXPECT_EQ(lClsid, kPixelTypeClass);
  EXPECT_EQ(StringFromGUID2(kPixelTypeClass, lWide, 38), 0);
}

TEST(GuidText, RefusesWhatIsNotABracedGuid) {
  // Distinct non-zero fields, so that a partial write by a failed parse would show.
  const GUID lUntouched = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  for (const char* lText : {"", "64D3687D-33EB-4060-A311-94D43647FBA3", "{64D3687D-33EB-4060-A311-94D43647FBA3",
                            "{64D3687D-33EB-4060-A311-94D43647FBA3}x", "{64D3687D+33EB-4060-A311-94D43647FBA3}",
                            "{64D3687G-33EB-4060-A311-94D43647FBA3}", "{64D3687D-33EB-4060-A31194D43647-FBA3}"}) {
    GUID lGuid = lUntouched;
    EXPECT_FALSE(tbcom::GuidFromText(lText, lGuid)) << lText;
    EXPECT_EQ(lGuid, lUntouched) << lText;
  }
  GUID lGuid = lUntouched;
  EXPECT_FALSE(tbcom::GuidFromText(nullptr, lGuid));
  CLSID lClsid{};
  EXPECT_EQ(CLSIDFromString(u"{64D3687D-33EB-4060-A311-94D43647FBA3}€", &lClsid), CO_E_CLASSSTRING);
  EXPECT_EQ(IIDFromString(u"nothing", &lClsid), E_INVALIDARG);
}

TEST(ResultCodes, ComponentFailuresCarryTheResultCodeInTheLowWord) {
  // The code is added to 0x80040000: 17 is 0x11, giving 0x80040011.
  EXPECT_EQ(static_cast<std::uint32_t>(TbHResultOfCode(17)), 0x80040011u);
  EXPECT_EQ(static_cast<std::uint32_t>(TbHResultOfCode(18)), 0x80040012u);
  EXPECT_EQ(static_cast<std::uint32_t>(TbHResultOfCode(24)), 0x80040018u);
  EXPECT_EQ(static_cast<std::uint32_t>(TbHResultOfCode(28)), 0x8004001Cu);
  // Code 0 does not become 0x80040000 but DISP_E_EXCEPTION, which is still a failure.
  EXPECT_EQ(TbHResultOfCode(0), DISP_E_EXCEPTION);
  EXPECT_TRUE(FAILED(TbHResultOfCode(1)));
}

}  // namespace
