/*
 * Checks the device list of TbConfig: its typed accessors, the moves of the current entry,
 * copying, and saving to and loading from XML. Accessors work on the current entry, so the tests
 * call AddDevice first, and without an entry the setters fail with TB_RESULT_NO_SELECTED_ITEM.
 * Values are often written by one route and read by another, for instance set by accessor and read
 * by parameter identifier, so that two matching mistakes cannot hide each other. The XML tests
 * write real files in the temporary directory, and those for refused input also check that the
 * list in memory stays as it was.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "TbAdapterID.h"
#include "TbConfig.h"
#include "TbErrorInfo.h"
#include "TbParameterAccess.h"
#include "TbXMLDocument.h"

namespace {

// The process id in the name keeps test processes that run at the same time from writing each
// other's files. This builds the path without creating the file.
std::string TempPath(const char* aName) {
  return (std::filesystem::temp_directory_path() /
          (std::string("comlib_") + std::to_string(::getpid()) + "_" + aName))
      .string();
}

TEST(ConfigAccessors, TextGetterNeedsRoomForTheTerminator) {
  TbConfig lConfig;
  ASSERT_EQ(lConfig.AddDevice(), 0u);
  char lBuffer[16];
  std::memset(lBuffer, 'x', sizeof(lBuffer));

  // 15 characters and the terminator fill the 16 bytes exactly. The 16-character name below needs
  // 17 and is refused.
  ASSERT_EQ(lConfig.SetName("fifteen-chars-1"), 0u);
  EXPECT_EQ(lConfig.GetName(lBuffer, sizeof(lBuffer)), 0u);
  EXPECT_STREQ(lBuffer, "fifteen-chars-1");

  std::memset(lBuffer, 'x', sizeof(lBuffer));
  ASSERT_EQ(lConfig.SetName("sixteen-chars-12"), 0u);
  EXPECT_EQ(lConfig.GetName(lBuffer, sizeof(lBuffer)), TB_RESULT_BUFFER_TOO_SMALL);
  // A refused read leaves the buffer as it was, without even a shortened text, so a caller must
  // check the result before using it.
  for (char lByte : lBuffer) EXPECT_EQ(lByte, 'x');
  TbErrorInfo lInfo;
  EXPECT_EQ(lConfig.GetErrorInfo(&lInfo), TB_RESULT_BUFFER_TOO_SMALL);
  EXPECT_STREQ(lInfo.mMessage, "Buffer size is too small");
  // The failure is the library's own, so the record carries no system error.
  EXPECT_EQ(lInfo.mSystemError, 0u);
}

TEST(ConfigAccessors, EachAccessorReachesItsIdentifier) {
  TbConfig lConfig;
  ASSERT_EQ(lConfig.AddDevice(), 0u);
  using Setter = ULONG (TbConfig::*)(ULONG);
  using Getter = ULONG (TbConfig::*)(ULONG*) const;
  // Ties a setter and a getter to the parameter identifier that both must use.
  struct Case {
    Setter mSet;
    Getter mGet;
    ULONG mIdentifier;
  } const kCases[] = {
      {&TbConfig::SetAnswerTimeout, &TbConfig::GetAnswerTimeout, 2},
      {&TbConfig::SetFirstPacketTimeout, &TbConfig::GetFirstPacketTimeout, 3},
      {&TbConfig::SetPacketTimeout, &TbConfig::GetPacketTimeout, 4},
      {&TbConfig::SetRequestTimeout, &TbConfig::GetRequestTimeout, 5},
      {&TbConfig::SetPacketSize, &TbConfig::GetPacketSize, 6},
      {&TbConfig::SetCommandRetryCount, &TbConfig::GetCommandRetryCount, 7},
      {&TbConfig::SetAccessMode, &TbConfig::GetAccessMode, 8},
  };
  // Each accessor gets its own value, from 1001 for the answer timeout to 1007 for the access
  // mode. A setter that reached a neighbour's identifier would leave the wrong number in its own.
  ULONG lValue = 1000;
  for (const Case& lCase : kCases) {
    ++lValue;
    ASSERT_EQ((lConfig.*lCase.mSet)(lValue), 0u);
    // Reading by identifier first matters: a setter and a getter that shared the same wrong
    // identifier would still agree with each other.
    EXPECT_EQ(TbGetParameterValue(lConfig, lCase.mIdentifier), lValue) << lCase.mIdentifier;
    ULONG lRead = 0;
    EXPECT_EQ((lConfig.*lCase.mGet)(&lRead), 0u);
    EXPECT_EQ(lRead, lValue);
  }

  using TextSetter = ULONG (TbConfig::*)(const char*);
  using TextGetter = ULONG (TbConfig::*)(char*, ULONG) const;
  // The same pairing for the text parameters, whose getters also take the size of the buffer.
  struct TextCase {
    TextSetter mSet;
    TextGetter mGet;
    ULONG mIdentifier;
  } const kTexts[] = {
      {&TbConfig::SetAddress, &TbConfig::GetAddress, 10},
      {&TbConfig::SetMACAddress, &TbConfig::GetMACAddress, 11},
      {&TbConfig::SetName, &TbConfig::GetName, 12},
      {&TbConfig::SetDeviceType, &TbConfig::GetDeviceType, 13},
      {&TbConfig::SetMulticastAddress, &TbConfig::GetMulticastAddress, 18},
  };
  for (const TextCase& lCase : kTexts) {
    // The identifier is part of the text, as in "text 12" for the name, so a mix-up between two
    // text parameters shows.
    const std::string lText = "text " + std::to_string(lCase.mIdentifier);
    ASSERT_EQ((lConfig.*lCase.mSet)(lText.c_str()), 0u);
    TbString lStored;
    ASSERT_EQ(lConfig.GetParameter(lCase.mIdentifier, lStored), 0u);
    EXPECT_STREQ(lStored.c_str_ascii(), lText.c_str());
    char lBuffer[32] = {};
    EXPECT_EQ((lConfig.*lCase.mGet)(lBuffer, sizeof(lBuffer)), 0u);
    EXPECT_EQ(lText, lBuffer);
  }
}

TEST(ConfigAccessors, AdapterIDTravelsAsItsIdentifierText) {
  TbConfig lConfig;
  ASSERT_EQ(lConfig.AddDevice(), 0u);
  const UCHAR lMac[6] = {0x00, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E};
  ASSERT_EQ(lConfig.SetAdapterID(TbAdapterID(lMac)), 0u);
  TbString lText;
  // Parameter 9 holds the adapter as text: six bytes in upper-case hexadecimal with colons.
  // GetAdapterID must turn that text back into an equal identifier.
  lConfig.GetParameter(ULONG{9}, lText);
  EXPECT_EQ(lText, "00:0A:0B:0C:0D:0E");
  TbAdapterID lRead;
  ASSERT_EQ(lConfig.GetAdapterID(&lRead), 0u);
  EXPECT_EQ(lRead, TbAdapterID(lMac));
}

TEST(ConfigAccessors, ValueAndBoolGettersOnMissingParameters) {
  TbConfig lConfig;
  EXPECT_EQ(TbGetParameterValue(lConfig, 4711), 0u);
  EXPECT_EQ(TbGetParameterValue(lConfig, TbConfig::ID_NAME), 0u);  // a text, not an integer
  // Starts as true so that a write of false by the failing read would be seen.
  bool lFlag = true;
  EXPECT_EQ(TbGetParameterBool(lConfig, 4711, lFlag), TB_RESULT_NOT_FOUND);
  EXPECT_TRUE(lFlag);
  EXPECT_FALSE(lConfig.IsDeviceSelected());
}

// The two flags are decided differently. Multicast is enabled for mode 1 and not for mode 2, while
// the master flag is set for any value but 0, such as 5.
TEST(ConfigAccessors, MulticastFlagsFollowParameters16And17) {
  TbConfig lConfig;
  ASSERT_EQ(lConfig.AddDevice(), 0u);
  struct Case {
    ULONG mMode, mMaster;
    bool mEnabled, mIsMaster;
  } const kCases[] = {{0, 1, false, true}, {1, 0, true, false}, {1, 5, true, true},
                      {2, 0, false, false}};
  for (const Case& lCase : kCases) {
    ASSERT_EQ(lConfig.SetParameter(ULONG{16}, lCase.mMode, false), 0u);
    ASSERT_EQ(lConfig.SetParameter(ULONG{17}, lCase.mMaster, false), 0u);
    // Both start as the opposite of what is expected, so a getter that left them unwritten would
    // fail.
    bool lEnabled = !lCase.mEnabled, lMaster = !lCase.mIsMaster;
    lConfig.GetMulticast(&lEnabled, &lMaster);
    EXPECT_EQ(lEnabled, lCase.mEnabled);
    EXPECT_EQ(lMaster, lCase.mIsMaster);
  }
}

// Refuses every write of one parameter, as a stricter list would.
class RefusingConfig : public TbConfig {
 public:
  explicit RefusingConfig(ULONG aRefused) : mRefused(aRefused) {}

 protected:
  ULONG OnParameterSet(ULONG aIndex, ULONG aIdentifier, const TbString& aName, bool aNotifyOnly,
                       const TbString& aValueText, LONGLONG aValue, double aRealValue) override {
    // Real writes of the chosen parameter fail; calls that just notify, and other parameters, go
    // on to TbConfig. The error code returned here becomes the result of the SetParameter call.
    if (aIdentifier == mRefused && !aNotifyOnly) {
      return SetErrorInfo("Refused here", TB_RESULT_NOT_SUPPORTED, __FILE__, __LINE__, 0);
    }
    return TbConfig::OnParameterSet(aIndex, aIdentifier, aName, aNotifyOnly, aValueText, aValue,
                                    aRealValue);
  }

 private:
  ULONG mRefused;
};

// With multicast enabled, the master flag is stored as given. With it disabled, the master is
// stored as 1 whatever the caller passed, so (false, false) gives mode 0 and master 1.
TEST(ConfigAccessors, SetMulticastWritesModeThenMasterAndStopsAtTheFirstRefusal) {
  TbConfig lConfig;
  EXPECT_EQ(lConfig.SetMulticast(true, true), TB_RESULT_NO_SELECTED_ITEM);
  ASSERT_EQ(lConfig.AddDevice(), 0u);
  struct Case {
    bool mEnabled, mMaster;
    ULONG mMode, mStoredMaster;
  } const kCases[] = {{true, false, 1, 0}, {true, true, 1, 1}, {false, false, 0, 1}, {false, true, 0, 1}};
  for (const Case& lCase : kCases) {
    // 3 and 7 are values that SetMulticast does not write, so a parameter it left out would keep
    // them and fail the checks below.
    ASSERT_EQ(lConfig.SetParameter(ULONG{16}, ULONG{3}, false), 0u);
    ASSERT_EQ(lConfig.SetParameter(ULONG{17}, ULONG{7}, false), 0u);
    EXPECT_EQ(lConfig.SetMulticast(lCase.mEnabled, lCase.mMaster), 0u);
    EXPECT_EQ(TbGetParameterValue(lConfig, 16), lCase.mMode) << lCase.mEnabled << lCase.mMaster;
    EXPECT_EQ(TbGetParameterValue(lConfig, 17), lCase.mStoredMaster) << lCase.mEnabled << lCase.mMaster;
  }
  // One run refuses the mode (16), the other the master (17). In both, SetMulticast must return
  // the refusal's own code and leave its message in the error record.
  for (ULONG lRefused : {16u, 17u}) {
    RefusingConfig lStrict(lRefused);
    ASSERT_EQ(lStrict.AddDevice(), 0u);
    // Seeds the master with 0 when the mode is the refused one. When 17 itself is refused, this
    // write has to fail too, which shows that the refusal works.
    ASSERT_EQ(lStrict.SetParameter(ULONG{17}, ULONG{lRefused == 16 ? 0u : 1u}, false),
              lRefused == 17 ? TB_RESULT_NOT_SUPPORTED : 0u);
    EXPECT_EQ(lStrict.SetMulticast(false, false), TB_RESULT_NOT_SUPPORTED) << lRefused;
    TbErrorInfo lInfo;
    lStrict.GetErrorInfo(&lInfo);
    EXPECT_STREQ(lInfo.mMessage, "Refused here");
    // SetMulticast(false, false) would store 1 as master. The 0 that is still there proves that
    // the mode is written first and that its refusal ends the call.
    if (lRefused == 16) {
      EXPECT_EQ(TbGetParameterValue(lStrict, 17), 0u) << "the master stays unwritten";
    }
  }
}

TEST(ConfigList, EntriesKeepTheirValuesWhileTheCurrentOneMoves) {
  TbConfig lConfig;
  for (const char* lName : {"a", "b", "c"}) {
    ASSERT_EQ(lConfig.AddDevice(), 0u);
    ASSERT_EQ(lConfig.SetName(lName), 0u);
    // The letter's code makes the sizes differ by entry: 'a' is 97, so the first entry gets 1097.
    ASSERT_EQ(lConfig.SetPacketSize(static_cast<ULONG>(1000 + lName[0])), 0u);
  }
  EXPECT_EQ(lConfig.GetCount(), 3u);
  // AddDevice selects the entry it adds, so after three the current index is 2 and there is no
  // next one.
  EXPECT_EQ(lConfig.GetCurrentIndex(), 2);
  EXPECT_NE(lConfig.GoNext(), 0u);

  // Writing parameter 1 selects the entry.
  ASSERT_EQ(lConfig.SetParameter(ULONG{1}, LONG{0}, false), 0u);
  char lName[8];
  ASSERT_EQ(lConfig.GetName(lName, sizeof(lName)), 0u);
  EXPECT_STREQ(lName, "a");
  ULONG lSize = 0;
  ASSERT_EQ(lConfig.GetPacketSize(&lSize), 0u);
  EXPECT_EQ(lSize, 1000u + 'a');
  // A refused move leaves the selection where it is: entry 0 stays current, and the GoNext that
  // follows reaches "b".
  EXPECT_NE(lConfig.GoPrevious(), 0u);
  EXPECT_EQ(lConfig.GoNext(), 0u);
  ASSERT_EQ(lConfig.GetName(lName, sizeof(lName)), 0u);
  EXPECT_STREQ(lName, "b");

  // A search that succeeds also selects the entry it found; one that fails keeps the current
  // entry.
  EXPECT_EQ(lConfig.FindDeviceByName("c"), 0u);
  EXPECT_EQ(lConfig.GetCurrentIndex(), 2);
  EXPECT_EQ(lConfig.FindDeviceByName("zz"), TB_RESULT_NOT_FOUND);
  EXPECT_EQ(lConfig.GetCurrentIndex(), 2);
  // Valid indexes run from 0 to the count less one, so 3 is just past the end of three entries.
  EXPECT_NE(lConfig.SetParameter(ULONG{1}, LONG{3}, false), 0u);
  EXPECT_EQ(lConfig.GetCurrentIndex(), 2);
  // The count is the list's own.
  EXPECT_NE(lConfig.SetParameter(ULONG{0}, ULONG{7}, false), 0u);

  // Deleting until it fails empties the list.
  int lDeleted = 0;
  while (lConfig.DeleteDevice() == 0) ++lDeleted;
  // DeleteDevice fails once no entry is left, which ends the loop after exactly three deletions.
  EXPECT_EQ(lDeleted, 3);
  EXPECT_EQ(lConfig.GetCount(), 0u);
  EXPECT_FALSE(lConfig.IsDeviceSelected());
  EXPECT_EQ(lConfig.SetName("x"), TB_RESULT_NO_SELECTED_ITEM);
}

TEST(ConfigList, DeleteSelectsTheEntryThatTookItsPlace) {
  TbConfig lConfig;
  for (const char* lName : {"a", "b", "c"}) {
    lConfig.AddDevice();
    lConfig.SetName(lName);
  }
  // Deleting "b" at index 1 moves "c" down to index 1, where it becomes current. Deleting "c",
  // then the last entry, leaves no successor, so the selection falls back to "a".
  ASSERT_EQ(lConfig.SetCurrentIndex(1), 0u);
  ASSERT_EQ(lConfig.DeleteDevice(), 0u);
  char lName[8];
  ASSERT_EQ(lConfig.GetName(lName, sizeof(lName)), 0u);
  EXPECT_STREQ(lName, "c");
  ASSERT_EQ(lConfig.DeleteDevice(), 0u);
  ASSERT_EQ(lConfig.GetName(lName, sizeof(lName)), 0u);
  EXPECT_STREQ(lName, "a");
}

TEST(ConfigList, CopyConfigCopiesEntriesAndTheCurrentOne) {
  TbConfig lFrom, lTo;
  lFrom.AddDevice();
  lFrom.SetName("first");
  lFrom.AddDevice();
  lFrom.SetName("second");
  lFrom.SetAddress("[10.0.0.5]");
  // The target's own entry must disappear: the copy replaces the list, so the count is 2 and not
  // 3.
  lTo.AddDevice();
  ASSERT_EQ(TbConfig::CopyConfig(lFrom, lTo), 0u);
  EXPECT_EQ(lTo.GetCount(), 2u);
  EXPECT_EQ(lTo.GetCurrentIndex(), 1);
  char lText[32];
  ASSERT_EQ(lTo.GetAddress(lText, sizeof(lText)), 0u);
  EXPECT_STREQ(lText, "[10.0.0.5]");
  // Changing the copy must not reach the source, so the entries may not be shared between the two
  // lists.
  lTo.SetName("changed");
  ASSERT_EQ(lFrom.GetName(lText, sizeof(lText)), 0u);
  EXPECT_STREQ(lText, "second");
}

TEST(ConfigXML, RoundTripKeepsEveryParameterAndTheCurrentEntry) {
  const std::string lPath = TempPath("roundtrip.xml");
  TbConfig lConfig;
  for (int i = 0; i < 2; ++i) {
    lConfig.AddDevice();
    // Identifiers 2 to 18 are the values of an entry; 0 is the count and 1 the current index,
    // which belong to the list.
    for (ULONG lId = 2; lId <= 18; ++lId) {
      if (lConfig.GetParameterType(lId) == TB_PARAMETER_STRING) {
        // The characters <, &, > and the quotation mark have a meaning in XML, so they come back
        // unchanged only if saving escapes them.
        const std::string lText = "t" + std::to_string(i) + "<&>\"" + std::to_string(lId);
        ASSERT_EQ(lConfig.SetParameter(lId, TbString(lText.c_str()), false), 0u);
      } else {
        // The numbers differ by parameter and by entry: packet size, identifier 6, is 600 in the
        // first and 601 in the second. They must also stay within the ranges that LoadFromXML
        // accepts.
        ASSERT_EQ(lConfig.SetParameter(lId, ULONG(lId * 100 + i), false), 0u);
      }
    }
  }
  lConfig.SetCurrentIndex(0);
  {
    TbXMLDocument lDocument(lPath.c_str());
    ASSERT_EQ(lDocument.CreateDocument("Capture_Bench", 1, 0), 0u);
    ASSERT_EQ(lConfig.SaveToXML(lDocument, false), 0u);
    // A second save replaces the list instead of adding one.
    ASSERT_EQ(lConfig.SaveToXML(lDocument, false), 0u);
    // SaveToXML fills the document in memory, and the file gets its content here. The block then
    // ends, so the loading below starts from the file with a new document.
    ASSERT_EQ(lDocument.WriteToFile(), 0u);
  }
  TbConfig lLoaded;
  TbXMLDocument lDocument(lPath.c_str());
  ASSERT_EQ(lDocument.LoadDocument(), 0u);
  ASSERT_EQ(lLoaded.LoadFromXML(lDocument), 0u);
  TbString lRoot;
  lDocument.GetName(lRoot);
  EXPECT_STREQ(lRoot.c_str_ascii(), "Capture_Bench");
  EXPECT_EQ(lLoaded.GetCount(), 2u);
  EXPECT_EQ(lLoaded.GetCurrentIndex(), 0);
  // Both lists are moved to the same entry before comparing, since parameters are read from the
  // current one.
  for (LONG i = 0; i < 2; ++i) {
    lConfig.SetCurrentIndex(i);
    lLoaded.SetCurrentIndex(i);
    for (ULONG lId = 2; lId <= 18; ++lId) {
      TbString lA, lB;
      // The type decides the comparison: TbGetParameterValue gives 0 for a text, so comparing
      // texts that way would pass whatever they hold.
      if (lConfig.GetParameterType(lId) == TB_PARAMETER_STRING) {
        lConfig.GetParameter(lId, lA);
        lLoaded.GetParameter(lId, lB);
        EXPECT_EQ(lA, lB) << lId;
      } else {
        EXPECT_EQ(TbGetParameterValue(lConfig, lId), TbGetParameterValue(lLoaded, lId)) << lId;
      }
    }
  }
  std::filesystem::remove(lPath);
}

TEST(ConfigXML, FailedLoadsChangeNothing) {
  TbConfig lConfig;
  lConfig.AddDevice();
  lConfig.SetName("kept");

  // LoadDocument is not called for this document, so it is LoadFromXML that has to report the file
  // it cannot open.
  TbXMLDocument lMissing(TempPath("missing.xml").c_str());
  EXPECT_EQ(lConfig.LoadFromXML(lMissing), TB_RESULT_CANNOT_OPEN_FILE);

  const std::string lPath = TempPath("bad.xml");
  // Two ways to fail after the XML itself was read: no device list at all, and a packet size that
  // is not a number. They give different codes.
  struct Case {
    const char* mText;
    ULONG mResult;
  } const kCases[] = {
      {"<Capture_Bench/>", TB_RESULT_NOT_FOUND},
      {"<Capture_Bench><DeviceList><Device><PacketSize>lots</PacketSize></Device>"
       "</DeviceList></Capture_Bench>",
       TB_RESULT_CORRUPTED_FILE},
  };
  for (const Case& lCase : kCases) {
    // The temporary stream closes at the end of the statement, so the whole text is in the file
    // before LoadDocument reads it. Opening it also cuts off the previous case's text.
    std::ofstream(lPath) << lCase.mText;
    TbXMLDocument lDocument(lPath.c_str());
    ASSERT_EQ(lDocument.LoadDocument(), 0u);
    EXPECT_EQ(lConfig.LoadFromXML(lDocument), lCase.mResult) << lCase.mText;
    // The entry made before the load is still there and still current, so a load must check the
    // new list before it replaces the old one.
    EXPECT_EQ(lConfig.GetCount(), 1u);
    char lName[8];
    ASSERT_EQ(lConfig.GetName(lName, sizeof(lName)), 0u);
    EXPECT_STREQ(lName, "kept");
  }
  // Missing values keep their defaults; a list without a current index selects entry 0.
  std::ofstream(lPath) << "<Capture_Bench><DeviceList><Device><Name>n</Name>"
                          "</Device></DeviceList></Capture_Bench>";
  TbXMLDocument lDocument(lPath.c_str());
  ASSERT_EQ(lDocument.LoadDocument(), 0u);
  ASSERT_EQ(lConfig.LoadFromXML(lDocument), 0u);
  EXPECT_EQ(lConfig.GetCurrentIndex(), 0);
  ULONG lValue = 0;
  lConfig.GetAnswerTimeout(&lValue);
  EXPECT_EQ(lValue, TbConfig::DEFAULT_ANSWER_TIMEOUT);
  std::filesystem::remove(lPath);
}

// What no dialog writes is refused at load with the field's name, and the list stays as it
// was: such an entry would connect and then time out every grab without a hint.
TEST(ConfigXML, ValuesTheDialogsRefuseAreRefusedWithTheFieldsName) {
  const std::string lPath = TempPath("refused.xml");
  // One file to load, and the field that the error must name if the load is refused.
  struct Case {
    const char* mEntry;    // the Device element's children
    const char* mCurrent;  // the list's current attribute
    const char* mField;    // named in the error, or null: loads
  } const kCases[] = {
      {"<PacketSize>0</PacketSize>", "0", "PacketSize"},
      {"<PacketSize>9</PacketSize>", "0", "PacketSize"},
      {"<PacketSize>16225</PacketSize>", "0", "PacketSize"},
      {"<PacketSize>100000</PacketSize>", "0", "PacketSize"},
      {"<AnswerTimeout>0</AnswerTimeout>", "0", "AnswerTimeout"},
      {"<AnswerTimeout>600000001</AnswerTimeout>", "0", "AnswerTimeout"},
      {"<Address>[999.1.2.3]</Address>", "0", "Address"},
      {"<Address>[10.0.0]</Address>", "0", "Address"},
      {"", "99999", "current"},
      {"", "-2", "current"},
      {"", "first", "current"},
      // The edges the dialogs take, a host name, and a list saved without a current entry.
      {"<PacketSize>32</PacketSize><AnswerTimeout>1</AnswerTimeout>", "0", nullptr},
      {"<PacketSize>16224</PacketSize><AnswerTimeout>600000000</AnswerTimeout>", "0", nullptr},
      {"<Address>camera-7.local</Address>", "-1", nullptr},
  };
  for (const Case& lCase : kCases) {
    SCOPED_TRACE(std::string(lCase.mEntry) + " current " + lCase.mCurrent);
    // A new list for each case, so that an accepted load cannot change what a later case starts
    // from.
    TbConfig lConfig;
    lConfig.AddDevice();
    lConfig.SetName("kept");
    // The file holds one entry, so a current index of 0 selects it and -1 means none. 99999, -2
    // and a word are refused.
    std::ofstream(lPath) << "<Capture_Bench><DeviceList current='" << lCase.mCurrent << "'><Device>"
                         << lCase.mEntry << "</Device></DeviceList></Capture_Bench>";
    TbXMLDocument lDocument(lPath.c_str());
    ASSERT_EQ(lDocument.LoadDocument(), 0u);
    const ULONG lResult = lConfig.LoadFromXML(lDocument);
    // The accepted cases end here: their load replaced the "kept" entry, so the checks below do
    // not apply to them.
    if (lCase.mField == nullptr) {
      EXPECT_EQ(lResult, 0u);
      continue;
    }
    EXPECT_EQ(lResult, TB_RESULT_CORRUPTED_FILE);
    TbErrorInfo lInfo;
    lConfig.GetErrorInfo(&lInfo);
    // Looks for the field's name anywhere in the message, leaving the rest of the wording free.
    EXPECT_NE(std::string(lInfo.mMessage).find(lCase.mField), std::string::npos) << lInfo.mMessage;
    char lName[8];
    ASSERT_EQ(lConfig.GetName(lName, sizeof(lName)), 0u);
    EXPECT_STREQ(lName, "kept");
  }
  std::filesystem::remove(lPath);
}

}  // namespace

namespace {

TEST(ConfigXML, AdapterSavedAsIndexLoadsAsThisPCsAdapterAtThatIndex) {
  TbAdapterID lFirst;
  // The expected adapter comes from the machine that runs the test, so without one there is
  // nothing to compare and the test is skipped.
  if (!TbAdapterID::GetIdentifier(TbConfig::MODE_UDP, 0, lFirst)) {
    GTEST_SKIP() << "this machine lists no network adapter";
  }
  const std::string lPath = TempPath("adapter.xml");
  TbConfig lConfig;
  lConfig.AddDevice();
  lConfig.SetAdapterID(lFirst);
  {
    TbXMLDocument lDocument(lPath.c_str());
    ASSERT_EQ(lDocument.CreateDocument("Capture_Bench", 1, 0), 0u);
    // Passing true saves the adapter's position as an index attribute, which can be resolved on
    // another machine. The round trip above passes false.
    ASSERT_EQ(lConfig.SaveToXML(lDocument, true), 0u);
    ASSERT_EQ(lDocument.WriteToFile(), 0u);
  }
  std::ifstream lFile(lPath);
  // The extra parentheses round the first iterator are needed: without them the line would declare
  // a function instead of a string.
  std::string lText((std::istreambuf_iterator<char>(lFile)), std::istreambuf_iterator<char>());
  EXPECT_NE(lText.find("index=\"0\""), std::string::npos) << lText;

  // Another PC's identifier text with the index: the index wins.
  std::ofstream(lPath) << "<Capture_Bench><DeviceList><Device><AccessMode>1</AccessMode>"
                          "<AdapterID index=\"0\">12:34:56:78:9A:BC</AdapterID></Device>"
                          "</DeviceList></Capture_Bench>";
  TbXMLDocument lDocument(lPath.c_str());
  ASSERT_EQ(lDocument.LoadDocument(), 0u);
  ASSERT_EQ(lConfig.LoadFromXML(lDocument), 0u);
  TbAdapterID lLoaded;
  ASSERT_EQ(lConfig.GetAdapterID(&lLoaded), 0u);
  // The file's identifier text differs from the index's adapter, so getting lFirst back shows that
  // the index was looked up on this machine and the text was passed over.
  EXPECT_EQ(lLoaded, lFirst);
  std::filesystem::remove(lPath);
}

}  // namespace
