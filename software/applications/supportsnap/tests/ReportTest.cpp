// The report byte for byte from chosen facts and a registry of the test's own, where it stops,
// and how values are written.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "InjectedFacts.h"
#include "Mfc.h"
#include "MfcDriver.h"
#include "ReportDialog.h"
#include "SupportSnap.h"
#include "TbSupportReport.h"
#include "Win32Clock.h"
#include "Win32Registry.h"

namespace {

constexpr DWORD kTypeDwordBigEndian = 5;
constexpr DWORD kTypeResourceList = 8;

class ReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mRegistry = ::testing::TempDir() + "report-registry-" + std::to_string(getpid()) + ".reg";
    std::remove(mRegistry.c_str());
    tbplatform::Registry::SetLocation(mRegistry);
  }
  void TearDown() override {
    tbplatform::Registry::SetLocation("");
    std::remove(mRegistry.c_str());
  }

  static void SetValue(HKEY aKey, const char* aName, DWORD aType, const std::string& aData) {
    ASSERT_EQ(RegSetValueEx(aKey, aName, 0, aType, reinterpret_cast<const BYTE*>(aData.data()),
                            static_cast<DWORD>(aData.size())),
              ERROR_SUCCESS);
  }
  static HKEY Create(HKEY aRoot, const char* aPath) {
    HKEY lKey = nullptr;
    EXPECT_EQ(RegCreateKeyEx(aRoot, aPath, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &lKey, nullptr), ERROR_SUCCESS);
    return lKey;
  }

  // The grabber driver's parameters with a value of every kind, a sub-key with one of its own,
  // and one PCI device.
  void FillRegistry() {
    HKEY lParameters = Create(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\GrabNic\\Parameters");
    SetValue(lParameters, "ReceiveBuffers", REG_DWORD, std::string("\x00\x01\x00\x00", 4));
    SetValue(lParameters, "SwappedLimit", kTypeDwordBigEndian, std::string("\x00\x00\x01\x02", 4));
    SetValue(lParameters, "Name", REG_SZ, std::string("grabber", 7));
    SetValue(lParameters, "Image", REG_EXPAND_SZ, std::string("%SystemRoot%\\drivers", 20));
    SetValue(lParameters, "Key", REG_BINARY, std::string("\x01\x02\xAB", 3));
    SetValue(lParameters, "Hosts", REG_MULTI_SZ, std::string("a\0b\0\0", 5));
    SetValue(lParameters, "Resources", kTypeResourceList, std::string("\x10", 1));
    SetValue(lParameters, "Marker", REG_NONE, std::string());
    SetValue(lParameters, "Wide", REG_QWORD, std::string("\x01\0\0\0\0\0\0\0", 8));
    HKEY lAdapter = Create(lParameters, "Adapter0");
    SetValue(lAdapter, "Speed", REG_DWORD, std::string("\xE8\x03\x00\x00", 4));
    RegCloseKey(Create(lAdapter, "Empty"));
    RegCloseKey(lAdapter);
    RegCloseKey(lParameters);
    HKEY lPci = Create(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Enum\\PCI\\VEN_8086&DEV_100E");
    SetValue(lPci, "DeviceDesc", REG_SZ, "Intel PRO/1000");
    RegCloseKey(lPci);
  }

  std::string Run(InjectedFacts& aFacts, const std::string& aConfiguration, ULONG& aResult) {
    std::string lText;
    TbSupportReport lReport(aFacts, [&](const std::string& aPiece) { lText += aPiece; }, aConfiguration);
    aResult = lReport.Write();
    return lText;
  }

  std::string mRegistry;
};

std::string ReadWhole(const std::string& aPath) {
  std::ifstream lFile(aPath, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(lFile), std::istreambuf_iterator<char>());
}

}  // namespace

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

namespace {

class SupportSnapTest : public ReportTest {
 protected:
  void TearDown() override {
    TbUi::Reset();
    ReportTest::TearDown();
  }
  tbplatform::VirtualClockScope mClock{tbplatform::ClockMode::Virtual};
};

ReportDialog& DialogOf(TbDialogDriver& aDriver) {
  return *static_cast<ReportDialog*>(CWnd::FromHandlePermanent(aDriver.Window()));
}

// Until the report thread has returned (a body that ends within the start's probe leaves no
// handle to wait on: it is over by then).
bool AwaitThread(ReportDialog& aDialog) {
  const ULONG lWait = aDialog.mThread->WaitUntilSignaled();
  return (lWait == 0 || lWait == 8) && aDialog.IsDone();
}

// The report complete and shown.
void AwaitReport(TbDialogDriver& aDialog) {
  EXPECT_TRUE(AwaitThread(DialogOf(aDialog)));
  TbUi::AdvanceTime(kReportTimerMs);
}

}  // namespace

// The window asks for a configuration file, shows the report once gathered, and the save step
// writes it unchanged.
TEST_F(SupportSnapTest, TheWindowShowsTheReportAndTheSaveWritesItUnchanged) {
  FillRegistry();
  InjectedFacts lFacts;
  FillKit(lFacts);
  const std::string lSaved = ::testing::TempDir() + "support-" + std::to_string(getpid()) + ".txt";
  std::remove(lSaved.c_str());
  TbUi::Script().AnswerMessageBox(IDYES);
  TbUi::Script().AnswerFile("/cfg/last_config.xml");
  TbUi::Script().OnDialog([&](TbDialogDriver& aDialog) {
    ReportDialog& lDialog = DialogOf(aDialog);
    EXPECT_EQ(aDialog.Caption(), "SupportSnap");
    EXPECT_FALSE(aDialog.IsEnabled(IDOK));
    EXPECT_FALSE(aDialog.IsEnabled(IDC_REPORT_VIEW));
    ASSERT_TRUE(AwaitThread(lDialog));
    EXPECT_FALSE(aDialog.IsEnabled(IDOK));  // until the timer has seen it
    TbUi::AdvanceTime(kReportTimerMs);
    EXPECT_TRUE(aDialog.IsEnabled(IDOK));
    EXPECT_TRUE(aDialog.IsEnabled(IDC_REPORT_VIEW));
    EXPECT_EQ(aDialog.FocusId(), IDOK);
    EXPECT_EQ(aDialog.Text(IDC_REPORT_VIEW), lDialog.CopyReport());
    EXPECT_FALSE(TbUi::HasTimer(aDialog.Window(), kReportTimer));
    EXPECT_TRUE(aDialog.Ok());
  });
  TbUi::Script().AnswerFile(lSaved);
  TbRunSupportSnap(lFacts);

  EXPECT_EQ(ReadWhole(lSaved), ReadWhole(std::string(TB_REPORT_FIXTURES) + "/kit-report.txt"));
  std::remove(lSaved.c_str());
  std::vector<TbPrompt> lPrompts = TbUi::TakePrompts();
  ASSERT_EQ(lPrompts.size(), 4u);
  EXPECT_EQ(lPrompts[0].mText, "Add XML configuration file?");
  EXPECT_EQ(lPrompts[0].mCaption, "SupportSnap");
  EXPECT_EQ(lPrompts[0].mType & MB_TYPEMASK, static_cast<UINT>(MB_YESNO));
  EXPECT_EQ(lPrompts[1].mKind, TbPromptKind::OpenFile);
  EXPECT_EQ(lPrompts[1].mFilter, "Configuration Files (*.xml)|*.xml|All files (*.*)|*.*||");
  EXPECT_EQ(lPrompts[3].mKind, TbPromptKind::SaveFile);
  EXPECT_EQ(lPrompts[3].mFilter, "Text Files (*.txt)|*.txt|All files (*.*)|*.*||");
}

// A report that cannot be written is told, not lost in silence; a cancelled save writes nothing.
TEST_F(SupportSnapTest, AReportThatCannotBeSavedIsTold) {
  InjectedFacts lFacts;
  FillKit(lFacts);
  // A folder that cannot be written even by root: its parent is a file.
  const std::string lFile = ::testing::TempDir() + "not-a-folder-" + std::to_string(getpid());
  std::ofstream(lFile) << "x";
  const std::string lPath = lFile + "/report.txt";
  TbUi::Script().AnswerMessageBox(IDNO);
  TbUi::Script().OnDialog([](TbDialogDriver& aDialog) {
    AwaitReport(aDialog);
    aDialog.Ok();
  });
  TbUi::Script().AnswerFile(lPath);
  TbRunSupportSnap(lFacts);
  std::vector<TbPrompt> lPrompts = TbUi::TakePrompts();
  ASSERT_FALSE(lPrompts.empty());
  EXPECT_EQ(lPrompts.back().mKind, TbPromptKind::MessageBox);
  EXPECT_EQ(lPrompts.back().mText.rfind("The report could not be saved as\n" + lPath + "\n\n", 0), 0u)
      << lPrompts.back().mText;
  std::remove(lFile.c_str());

  // A device that takes no bytes: the write fails, not only the opening.
  std::string lError;
  EXPECT_FALSE(TbSaveReport("/dev/full", "text", lError));
  EXPECT_FALSE(lError.empty());

  TbUi::Script().AnswerMessageBox(IDNO);
  TbUi::Script().OnDialog([](TbDialogDriver& aDialog) { aDialog.Ok(); });
  TbUi::Script().CancelFile();
  TbRunSupportSnap(lFacts);
  lPrompts = TbUi::TakePrompts();
  EXPECT_EQ(lPrompts.back().mKind, TbPromptKind::SaveFile);  // and no message
}

// Closed before the report is complete: what was gathered is saved, and the window's end
// waits for the report thread.
TEST_F(SupportSnapTest, ClosingEarlySavesWhatWasGathered) {
  InjectedFacts lFacts;
  FillKit(lFacts);
  const std::string lSaved = ::testing::TempDir() + "support-early-" + std::to_string(getpid()) + ".txt";
  TbUi::Script().AnswerMessageBox(IDNO);
  TbUi::Script().OnDialog([](TbDialogDriver& aDialog) { EXPECT_TRUE(aDialog.Close()); });
  TbUi::Script().AnswerFile(lSaved);
  TbRunSupportSnap(lFacts);
  std::string lFull;
  TbSupportReport lReport(lFacts, [&](const std::string& aPiece) { lFull += aPiece; }, "");
  lReport.Write();
  const std::string lText = ReadWhole(lSaved);
  EXPECT_EQ(lFull.substr(0, lText.size()), lText);
  std::remove(lSaved.c_str());
}
