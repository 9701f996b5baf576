// Allocation and the identifier table: the configuration from the current folder, the device
// number, identifiers handed out, the buffer count, and what an unknown identifier answers.
#include "MilTestSupport.h"
#include "TbResultCodes.h"

namespace tbmiltest {
namespace {

class MilAllocTest : public MilTest {};

TEST_F(MilAllocTest, AllocatesTheConfiguredDeviceAndRefusesNumbersWithoutAnEntry) {
  WriteConfig();
  // MIL_DEFAULT is taken as a device number and reaches the configured device, though it is far
  // above the count of entries.
  const LONG lFirst = Alloc(MIL_DEFAULT);
  ASSERT_NE(lFirst, 0) << ::testing::PrintToString(Boxes());
  EXPECT_TRUE(Boxes().empty());
  ASSERT_NE(TbMdigGetCamera(lFirst), nullptr);
  LONG lSizeX = 0;
  EXPECT_EQ(TbMdigInquire(lFirst, 1002, &lSizeX), 656);
  EXPECT_EQ(lSizeX, 656);
  Free(lFirst);

  const std::string kOnlyOne = "Required device number is invalid, only 1available!";
  // The configuration has one entry, so 1 is the first number past it. 0x20000000 is refused here,
  // although as a channel value it stands for channel 0.
  for (LONG lNumber : {LONG{1}, LONG{-1}, LONG{-2147483647 - 1}, LONG{0x20000000}}) {
    EXPECT_EQ(Alloc(lNumber), 0) << lNumber;
    // Boxes() hands over the messages and empties the record, so each pass compares only its own.
    EXPECT_EQ(Boxes(), std::vector<Box>{Error(kOnlyOne)}) << lNumber;
  }
}

TEST_F(MilAllocTest, IdentifiersCountOnAndAFailedAllocationTakesNone) {
  WriteConfig();
  // The -1 lets the test tell a variable that was written from one left alone.
  LONG lWritten = -1;
  const LONG lFirst = TbMdigAlloc(1, 0, "", 0, &lWritten);
  ASSERT_NE(lFirst, 0) << ::testing::PrintToString(Boxes());
  // This identifier did not come through the Alloc helper, so it is entered in the fixture's list
  // by hand.
  mAllocated.push_back(lFirst);
  EXPECT_EQ(lWritten, lFirst);
  const LONG lSecond = Alloc();
  EXPECT_EQ(lSecond, lFirst + 1);
  Free(lFirst);
  lWritten = -1;
  // Device 5 has no entry in the configuration, so this allocation fails after the identifier
  // table is already in use.
  EXPECT_EQ(TbMdigAlloc(1, 5, "", 0, &lWritten), 0);
  EXPECT_EQ(lWritten, -1) << "a failed allocation writes nothing";
  // Drops the message of the failed allocation.
  Boxes();
  // If the first identifier was n, the second was n+1; with n freed and one failure between, the
  // next is n+2.
  EXPECT_EQ(Alloc(), lSecond + 1) << "freed identifiers are not given again, failures take none";
}

TEST_F(MilAllocTest, AMissingOrBrokenFileIsNamedWithItsFullPath) {
  const std::string lPath = (std::filesystem::current_path() / "config.xml").string();
  // WriteConfig has not run in this test, so there is no config.xml to load.
  EXPECT_EQ(Alloc(), 0);
  EXPECT_EQ(Boxes(), std::vector<Box>{Error("Could not load " + lPath + " configuration file!")});
  {
    std::FILE* lFile = std::fopen("config.xml", "w");
    ASSERT_NE(lFile, nullptr);
    // Well-formed XML whose device entry is empty, so the file loads and the failure has to come
    // from its content.
    std::fputs("<Capture_Bench><Connectivity><Device></Device></Connectivity></Capture_Bench>", lFile);
    std::fclose(lFile);
  }
  EXPECT_EQ(Alloc(), 0);
  std::vector<Box> lBoxes = Boxes();
  ASSERT_EQ(lBoxes.size(), 1u);
  // Either answer is accepted: the file is refused as a whole, or it is read as holding no
  // devices.
  EXPECT_TRUE(lBoxes[0].mText == "Configuration file " + lPath + " is not valid!" ||
              lBoxes[0].mText == "Required device number is invalid, only 0available!")
      << lBoxes[0];
}

TEST_F(MilAllocTest, ACameraThatCannotBeMadeFailsTheAllocation) {
  WriteConfig();
  // The same entry naming a model nobody registered.
  TbXMLDocument lDocument(TbString("config.xml"));
  ASSERT_EQ(lDocument.LoadDocument(), 0u);
  TbConfig lConfig;
  ASSERT_EQ(lConfig.LoadFromXML(lDocument), 0u);
  // The entry must be selected first, because the device type is set on the current one.
  lConfig.SetCurrentIndex(0);
  lConfig.SetDeviceType("No Such Camera");
  ASSERT_EQ(lConfig.SaveToXML(lDocument, false), 0u);
  // SaveToXML only changes the document in memory; the allocation reads the file, so it has to be
  // written out.
  ASSERT_EQ(lDocument.WriteToFile(), 0u);
  EXPECT_EQ(Alloc(), 0);
  EXPECT_EQ(Boxes(), std::vector<Box>{Error("Could not initialize grabber and camera!")});
}

TEST_F(MilAllocTest, TheBufferCountIsAtLeastFour) {
  // Each pair is the count set and the count expected: 0 and 2 are raised to 4, and 4 itself
  // stays. The last pair sets 32, the count at load, so the setting shared by later digitizers
  // ends as it began.
  const std::pair<ULONG, ULONG> kCases[] = {{2, 4}, {0, 4}, {4, 4}, {10, 10}, {32, 32}};
  for (const auto& [lSet, lExpected] : kCases) {
    TbMdigSetBufferCount(lSet);
    EXPECT_EQ(TbMdigGetBufferCount(), lExpected) << lSet;
  }
}

// Each export that takes an identifier names an unknown one twice, in order, and answers
// with its own value; the host's "no messages" silences every box.
TEST_F(MilAllocTest, AnUnknownIdentifierGivesBothMessagesAndEachExportsAnswer) {
  // The first message comes from the table lookup, the second from the export that made it.
  const std::vector<Box> kTwice = {Error("Invalid device ID!"), Error("Digiter ID is Invalid!")};
  LONG lVariable = 77;
  EXPECT_EQ(TbMdigInquire(99, 1002, &lVariable), MIL_DEFAULT);
  EXPECT_EQ(lVariable, 77) << "nothing written";
  EXPECT_EQ(Boxes(), kTwice);
  EXPECT_EQ(TbMdigGetCamera(99), nullptr);
  EXPECT_EQ(Boxes(), kTwice);
  EXPECT_EQ(TbMdigHookFunction(99, 3, nullptr, nullptr), nullptr);
  EXPECT_EQ(Boxes(), kTwice);
  // These exports return nothing, so their messages are the only sign that the identifier was
  // refused.
  const std::vector<std::function<void()>> kVoid = {
      [] { TbMdigChannel(99, MIL_DEFAULT); }, [] { TbMdigControl(99, 5009, 1.0); }, [] { TbMdigGrab(99, 5); },
      [] { TbMdigGrabContinuous(99, 5); },    [] { TbMdigGrabWait(99, 0); },        [] { TbMdigHalt(99); }};
  for (const auto& lCall : kVoid) {
    lCall();
    EXPECT_EQ(Boxes(), kTwice);
  }
  TbMdigFree(99);
  EXPECT_TRUE(Boxes().empty()) << "freeing an unknown identifier says nothing";

  // The unsupported exports give one message each and none about the identifier, which shows that
  // they do not look it up.
  TbMdigReference(99, 0, 0.0);
  TbMdigLut(99, 0);
  TbMdigAverage(99, 0, 0, 0, 0);
  TbMdigFocus(99, 0, 0, nullptr, nullptr, 0, 0, 0, 0, 0, nullptr);
  EXPECT_EQ(Boxes(), (std::vector<Box>{Error("TbMdigReference is not supported"), Error("TbMdigLut is not supported"),
                                       Error("TbMdigAverage is not supported"), Error("TbMdigFocus is not supported")}));

  // An answer of 1 turns messages off; the exports must still return their error values.
  tbmilhost::SetMessageAnswer(1);
  EXPECT_EQ(TbMdigInquire(99, 1002, nullptr), MIL_DEFAULT);
  EXPECT_EQ(Alloc(), 0);
  EXPECT_TRUE(Boxes().empty());
}

// Every message is a warning with one OK button over the window in front, returning its value.
TEST_F(MilAllocTest, MessagesAreWarningsOverTheForegroundWindow) {
  enum : int { IDD_PROGRAM = 7901 };
  static const TbResourceRegistration sProgram(AfxGetAppModuleState(),
                                               TbDialogTemplate{IDD_PROGRAM, "Program", CSize(80, 40), {}});
  CDialog lProgram(IDD_PROGRAM);
  ASSERT_TRUE(lProgram.Create(IDD_PROGRAM));
  // The message box takes the foreground window as its owner, so the dialog has to be in front
  // before the failing call.
  SetForegroundWindow(lProgram.m_hWnd);
  EXPECT_EQ(TbMdigGetCamera(42), nullptr);
  std::vector<TbPrompt> lPrompts = TbUi::TakePrompts();
  // One prompt from the lookup and one from the export.
  ASSERT_EQ(lPrompts.size(), 2u);
  for (const TbPrompt& lPrompt : lPrompts) {
    EXPECT_EQ(lPrompt.mCaption, "Vexlor MIL Digitizer");
    EXPECT_EQ(lPrompt.mType, UINT{MB_OK | MB_ICONWARNING});
    EXPECT_EQ(lPrompt.mOwner, lProgram.m_hWnd);
  }
  // The host is asked for both messages, so a change of its setting takes effect at the next one.
  EXPECT_EQ(tbmilhost::TakeInquiries(), (std::vector<LONG>{0x40000000, 0x40000000})) << "asked once a message";
  lProgram.DestroyWindow();
}

}  // namespace
}  // namespace tbmiltest
