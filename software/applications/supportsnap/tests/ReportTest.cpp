// The report byte for byte from chosen facts and a registry of the test's own, where it stops,
// and how values are written.
#include <string>

#include "ReportFixture.h"
#include "TbBuildPath.h"

TEST_F(ReportTest, WholeReportByteForByte) {
  FillRegistry();
  InjectedFacts lFacts;
  FillKit(lFacts);
  ULONG lResult = 99;
  const std::string lReport = Run(lFacts, "/cfg/last_config.xml", lResult);
  EXPECT_EQ(lResult, 0u);
  const std::string lFixture = ReadWhole(std::string(TB_REPORT_FIXTURES) + "/kit-report.txt");
  if (lReport != lFixture) {
    // For a person to compare with the fixture.
    std::ofstream(::testing::TempDir() + "kit-report.actual.txt", std::ios::binary) << lReport;
  }
  ASSERT_FALSE(lFixture.empty());
  EXPECT_EQ(lReport, lFixture);
}

// Where a failing step ends the report: the text up to there stays, and the result is 25.
TEST_F(ReportTest, StopsWhereTheRestDependsOnAFailedStep) {
  struct Case {
    const char* mWhat;
    void (*mBreak)(InjectedFacts&);
    const char* mConfiguration;
    const char* mEnding;
  };
  const Case lCases[] = {
      {"root unset", [](InjectedFacts& aFacts) { aFacts.mEnvironment.erase("VEXLOR_ROOT"); }, "",
       "Active Processor Mask      : 255\r\n\r\n\r\nVEXLOR_ROOT\r\n===========\r\n\r\n"},
      {"root too long",
       [](InjectedFacts& aFacts) { aFacts.mEnvironment["VEXLOR_ROOT"] = std::string(4096, 'r'); }, "",
       "Active Processor Mask      : 255\r\n\r\n\r\nVEXLOR_ROOT\r\n===========\r\n\r\n"},
      {"WINDIR unset", [](InjectedFacts& aFacts) { aFacts.mEnvironment.erase("WINDIR"); }, "",
       "/opt/vexlor/Binaries/*.so:\r\n\tlibTbComLib.so.2.4\t 2.4\r\n\tlibTbUtilsLib.so\t No Version\r\n\r\n"},
      {"configuration unreadable", [](InjectedFacts&) {}, "/cfg/missing.xml",
       "\r\n\r\nCONFIGURATION FILE\r\n==================\r\n"},
  };
  for (const Case& lCase : lCases) {
    InjectedFacts lFacts;
    FillKit(lFacts);
    lCase.mBreak(lFacts);
    ULONG lResult = 0;
    const std::string lReport = Run(lFacts, lCase.mConfiguration, lResult);
    EXPECT_EQ(lResult, 25u) << lCase.mWhat;
    const std::string lEnding = lCase.mEnding;
    ASSERT_GE(lReport.size(), lEnding.size()) << lCase.mWhat;
    EXPECT_EQ(lReport.substr(lReport.size() - lEnding.size()), lEnding) << lCase.mWhat;
  }

  // The root's own length limit: 4095 characters still make a report.
  InjectedFacts lFacts;
  FillKit(lFacts);
  lFacts.mEnvironment["VEXLOR_ROOT"] = std::string(4095, 'r');
  ULONG lResult = 99;
  Run(lFacts, "", lResult);
  EXPECT_EQ(lResult, 0u);
}

TEST_F(ReportTest, WithoutConfigurationFileOrNetworkListingTheReportGoesOn) {
  InjectedFacts lFacts;
  FillKit(lFacts);
  lFacts.mNetworkStarts = false;
  ULONG lResult = 99;
  const std::string lReport = Run(lFacts, "", lResult);
  EXPECT_EQ(lResult, 0u);
  EXPECT_NE(lReport.find("NETWORK INFORMATION\r\n===================\r\n\r\n\r\n\r\nVEXLOR_ROOT FILE LIST"),
            std::string::npos);
  const std::string lEnding = "CONFIGURATION FILE\r\n==================\r\n\r\n\r\n";
  EXPECT_EQ(lReport.substr(lReport.size() - lEnding.size()), lEnding);
  // No driver settings and no PCI devices in an empty registry: only the titles.
  EXPECT_NE(lReport.find("EXPRESS DRIVER SETTINGS\r\n=======================\r\n\r\n\r\n\r\nENUMERATING"),
            std::string::npos);
}

// Values as the dump writes them; numbers only from the bytes there are, big-endian ones
// swapped.
TEST(ReportValueTest, ValuesByType) {
  struct Case {
    DWORD mType;
    std::string mData;
    const char* mText;
  };
  const Case lCases[] = {
      {REG_DWORD, std::string("\x78\x56\x34\x12", 4), "DWORD 305419896"},
      {REG_DWORD, std::string("\x34\x12", 2), "DWORD 4660"},
      {REG_DWORD, std::string(), "DWORD 0"},
      {kTypeDwordBigEndian, std::string("\x12\x34\x56\x78", 4), "DWORD_BIG_ENDIAN 305419896"},
      {kTypeDwordBigEndian, std::string("\x12\x34", 2), "DWORD_BIG_ENDIAN 4660"},
      {REG_MULTI_SZ, std::string("a\0b\0\0", 5), "MULTI_SZ a,b,"},
      {REG_SZ, std::string("text\0junk", 9), "SZ text"},
      {REG_SZ, std::string("unterminated"), "SZ unterminated"},
      {REG_BINARY, std::string("\x00\xFF", 2), "BINARY 00 FF "},
      {REG_NONE, std::string(), "NONE "},
      {kTypeResourceList, std::string("\x01", 1), "RESOURCE_LIST 01 "},
      {REG_QWORD, std::string("\x01\x02", 2), "Type 11 01 02 "},
  };
  for (const Case& lCase : lCases) {
    EXPECT_EQ(TbSupportReport::FormatValue(lCase.mType, reinterpret_cast<const BYTE*>(lCase.mData.data()),
                                           static_cast<DWORD>(lCase.mData.size())),
              lCase.mText);
  }
}
