/*
 * Drives an XML document class through real files: building and saving a tree, loading it back,
 * walking, editing and converting values. The document keeps a cursor on one element, and moves,
 * edits and reads work relative to it, so the order of calls decides which element a line touches.
 * A document must be created or loaded before it can be walked or written. Failures are checked
 * twice over: by the returned code, where 0 is success, and by what must stay unchanged, such as
 * the cursor, the tree or the caller's variable.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "TbResultCodes.h"
#include "TbXMLDocument.h"

namespace {

namespace fs = std::filesystem;

// Gives each test a temporary folder of its own. The process id and the test name in the folder
// name keep parallel runs from sharing files, and TearDown removes the folder with its contents.
class XMLDocumentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mFolder = fs::temp_directory_path() /
              ("tbxml_" + std::to_string(::getpid()) +
               "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(mFolder);
  }
  void TearDown() override { fs::remove_all(mFolder); }

  // Builds the path only; nothing is created, so tests can also use it for a file that must be
  // missing.
  std::string PathOf(const char* aName) const { return (mFolder / aName).string(); }
  // Replaces a file of the same name. Binary mode keeps the bytes as given, and the temporary
  // stream closes at the end of its statement, so the content is complete before the path is
  // returned.
  std::string WriteFile(const char* aName, const std::string& aContent) const {
    const std::string lPath = PathOf(aName);
    std::ofstream(lPath, std::ios::binary) << aContent;
    return lPath;
  }
  // Names the element under the cursor, which is how the tests see where a move ended.
  static std::string Name(const TbXMLDocument& aDocument) {
    TbString lName;
    EXPECT_EQ(aDocument.GetName(lName), 0u);
    return lName.c_str_ascii();
  }

  fs::path mFolder;
};

// A nested document with values of every type, attributes and two same-named children,
// written and loaded back.
TEST_F(XMLDocumentTest, NestedDocumentRoundTrip) {
  const std::string lPath = PathOf("config.xml");
  {
    // The writing document lives in its own block, so the checks below work from the file and not
    // from its memory.
    TbXMLDocument lDocument(lPath.c_str());
    ASSERT_EQ(lDocument.CreateDocument("Capture_Bench", 1, 0), 0u);
    // Without a value, CreateElement moves the cursor into the new element, so the attributes that
    // follow land on "camera".
    ASSERT_EQ(lDocument.CreateElement("camera"), 0u);
    ASSERT_EQ(lDocument.SetAttribute("name", "Default"), 0u);
    // XML turns raw line breaks and tabs in an attribute into spaces, so this text returns intact
    // only if they are written as character references. The quotes, "<" and "&" need escaping too.
    ASSERT_EQ(lDocument.SetAttribute("type", TbString("Caf\xE9 <&> \"q\"\r\n\t")), 0u);
    // With a value, CreateElement leaves the cursor on the parent, so the elements from "flag" to
    // "label" become siblings under "camera".
    EXPECT_EQ(lDocument.CreateElement("flag", true), 0u);
    EXPECT_EQ(lDocument.CreateElement("hue", static_cast<char>(-5)), 0u);
    EXPECT_EQ(lDocument.CreateElement("bank", static_cast<UCHAR>(255)), 0u);
    EXPECT_EQ(lDocument.CreateElement("offset", static_cast<SHORT>(-32768)), 0u);
    EXPECT_EQ(lDocument.CreateElement("shutter", static_cast<USHORT>(65535)), 0u);
    EXPECT_EQ(lDocument.CreateElement("mode", -7), 0u);
    // 4000000000 is above the signed 32-bit maximum of 2147483647, so it shows that the unsigned
    // type is kept both ways.
    EXPECT_EQ(lDocument.CreateElement("time", 4000000000u), 0u);
    EXPECT_EQ(lDocument.CreateElement("big", static_cast<LONGLONG>(-1) << 40), 0u);
    // The floating-point values are later compared for exact equality, so enough digits must be
    // written: 9 significant digits identify a float and 17 a double. One third written as
    // 0.333333 would load as a different number.
    EXPECT_EQ(lDocument.CreateElement("rate", 0.1f), 0u);
    EXPECT_EQ(lDocument.CreateElement("gain", 1.0 / 3.0), 0u);
    // A hex escape takes all the hex digits that follow, so \x01c is the single byte 0x1C, not
    // 0x01 and a "c". XML 1.0 does not allow that character, yet it has to come back, as do the
    // line break and the outer spaces.
    EXPECT_EQ(lDocument.CreateElement("label", " a\r\nb\t\x01c  "), 0u);
    ASSERT_EQ(lDocument.CreateElement("manual_preset"), 0u);
    EXPECT_EQ(lDocument.SetAttribute("quantity", 9), 0u);
    EXPECT_EQ(lDocument.CreateElement("manual_preset_1", static_cast<USHORT>(11)), 0u);
    // Without this step up, the second "manual_preset" would be nested inside the first instead of
    // standing beside it.
    ASSERT_EQ(lDocument.GotoParentElement(), 0u);
    ASSERT_EQ(lDocument.CreateElement("manual_preset"), 0u);
    EXPECT_EQ(lDocument.SetAttribute("async_preset", 8u), 0u);
    EXPECT_EQ(lDocument.CreateElement("async_preset_1", static_cast<USHORT>(22)), 0u);
    ASSERT_EQ(lDocument.WriteToFile(), 0u);
  }
  // A successful write leaves no ".tmp" file next to the target.
  EXPECT_FALSE(fs::exists(lPath + ".tmp"));
  {
    // The file is UTF-8: the code page's 0xE9 is written as U+00E9.
    std::ifstream lFile(lPath, std::ios::binary);
    const std::string lContent((std::istreambuf_iterator<char>(lFile)), {});
    // The search text stops before the ">", so the test accepts it either escaped or plain.
    EXPECT_NE(lContent.find("type=\"Caf\xC3\xA9 &lt;&amp;"), std::string::npos) << lContent;
  }

  TbXMLDocument lDocument(lPath.c_str());
  ASSERT_EQ(lDocument.LoadDocument(), 0u);
  EXPECT_EQ(Name(lDocument), "Capture_Bench");
  ASSERT_EQ(lDocument.GotoElement("camera"), 0u);
  TbString lText;
  ASSERT_EQ(lDocument.GetAttribute("type", lText), 0u);
  EXPECT_EQ(lText, "Caf\xE9 <&> \"q\"\r\n\t");
  // The start values all differ from the stored ones, so a getter that reports success without
  // storing anything is caught.
  bool lFlag = false;
  char lHue = 0;
  UCHAR lBank = 0;
  SHORT lOffset = 0;
  USHORT lShutter = 0;
  INT lMode = 0;
  ULONG lTime = 0;
  LONGLONG lBig = 0;
  float lRate = 0;
  double lGain = 0;
  EXPECT_EQ(lDocument.GetValue("flag", lFlag), 0u);
  EXPECT_EQ(lDocument.GetValue("hue", lHue), 0u);
  EXPECT_EQ(lDocument.GetValue("bank", lBank), 0u);
  EXPECT_EQ(lDocument.GetValue("offset", lOffset), 0u);
  EXPECT_EQ(lDocument.GetValue("shutter", lShutter), 0u);
  EXPECT_EQ(lDocument.GetValue("mode", lMode), 0u);
  EXPECT_EQ(lDocument.GetValue("time", lTime), 0u);
  EXPECT_EQ(lDocument.GetValue("big", lBig), 0u);
  EXPECT_EQ(lDocument.GetValue("rate", lRate), 0u);
  EXPECT_EQ(lDocument.GetValue("gain", lGain), 0u);
  EXPECT_EQ(lDocument.GetValue("label", lText), 0u);
  EXPECT_TRUE(lFlag);
  EXPECT_EQ(lHue, -5);
  EXPECT_EQ(lBank, 255);
  EXPECT_EQ(lOffset, -32768);
  EXPECT_EQ(lShutter, 65535);
  EXPECT_EQ(lMode, -7);
  EXPECT_EQ(lTime, 4000000000u);
  EXPECT_EQ(lBig, static_cast<LONGLONG>(-1) << 40);
  EXPECT_EQ(lRate, 0.1f);
  EXPECT_EQ(lGain, 1.0 / 3.0);
  EXPECT_EQ(lText, " a\r\nb\t\x01c  ");

  // The second "manual_preset" is found by its attribute, and read through the cursor.
  ASSERT_EQ(lDocument.GotoElement("manual_preset", "async_preset", "8"), 0u);
  ASSERT_EQ(lDocument.GotoFirstChild(), 0u);
  EXPECT_EQ(Name(lDocument), "async_preset_1");
  USHORT lPreset = 0;
  // Without a name, GetValue reads the element under the cursor itself.
  EXPECT_EQ(lDocument.GetValue(lPreset), 0u);
  EXPECT_EQ(lPreset, 22);
  ASSERT_EQ(lDocument.GotoParentElement(), 0u);
  ASSERT_EQ(lDocument.GotoParentElement(), 0u);
  // The cursor is back on "camera". The only quantity is 9, so 8 finds nothing, and the next
  // search still succeeds because the failed one did not move the cursor.
  EXPECT_NE(lDocument.GotoElement("manual_preset", "quantity", "8"), 0u);
  EXPECT_EQ(lDocument.GotoElement("manual_preset", "quantity", "9"), 0u);
}

// Every move at an end fails and leaves the cursor where it was.
TEST_F(XMLDocumentTest, MovesAtTheEndsFailAndStay) {
  // The comment, texts and processing instruction lie between and after the elements to show that
  // moves skip them: "a" is the first child and "b" the last, although neither is the outermost
  // node.
  const std::string lPath =
      WriteFile("walk.xml", "<?xml version=\"1.0\"?>\n<root><!-- c -->text<a/>more<b><c/></b>"
                            "<?pi x?></root>");
  TbXMLDocument lDocument(lPath.c_str());
  ASSERT_EQ(lDocument.LoadDocument(), 0u);
  EXPECT_EQ(lDocument.GotoParentElement(), TB_RESULT_NO_MORE_ITEM);
  EXPECT_EQ(lDocument.GotoNextElement(), TB_RESULT_NO_MORE_ITEM);
  EXPECT_EQ(Name(lDocument), "root");
  ASSERT_EQ(lDocument.GotoFirstChild(), 0u);
  EXPECT_EQ(Name(lDocument), "a");
  EXPECT_FALSE(lDocument.HasChildElements());
  EXPECT_EQ(lDocument.GotoPreviousElement(), TB_RESULT_NO_MORE_ITEM);
  EXPECT_EQ(lDocument.GotoFirstChild(), TB_RESULT_NO_MORE_ITEM);
  EXPECT_EQ(lDocument.GotoLastChild(), TB_RESULT_NO_MORE_ITEM);
  EXPECT_EQ(Name(lDocument), "a");
  TbErrorInfo lError;
  // The successful name read just before has not cleared the record of the last failed move.
  EXPECT_EQ(lDocument.GetErrorInfo(&lError), TB_RESULT_NO_MORE_ITEM);
  ASSERT_EQ(lDocument.GotoNextElement(), 0u);
  EXPECT_EQ(Name(lDocument), "b");
  EXPECT_TRUE(lDocument.HasChildElements());
  EXPECT_EQ(lDocument.GotoNextElement(), TB_RESULT_NO_MORE_ITEM);
  EXPECT_EQ(Name(lDocument), "b");
  ASSERT_EQ(lDocument.GotoPreviousElement(), 0u);
  EXPECT_EQ(Name(lDocument), "a");
  ASSERT_EQ(lDocument.GotoParentElement(), 0u);
  ASSERT_EQ(lDocument.GotoLastChild(), 0u);
  EXPECT_EQ(Name(lDocument), "b");
  // A failed search by name gives TB_RESULT_NOT_FOUND, unlike a step past an end, but it also
  // leaves the cursor in place.
  EXPECT_EQ(lDocument.GotoElement("missing"), TB_RESULT_NOT_FOUND);
  EXPECT_EQ(Name(lDocument), "b");
}

TEST_F(XMLDocumentTest, EditingRenamesAndDeletes) {
  TbXMLDocument lDocument(PathOf("edit.xml").c_str());
  ASSERT_EQ(lDocument.CreateDocument("root", 1, 1), 0u);
  // The cursor is on the root, which cannot be deleted.
  EXPECT_EQ(lDocument.DeleteElement(), TB_RESULT_STATE_ERROR);
  ASSERT_EQ(lDocument.CreateElement("old"), 0u);
  ASSERT_EQ(lDocument.CreateElement("inner"), 0u);
  ASSERT_EQ(lDocument.GotoParentElement(), 0u);
  ASSERT_EQ(lDocument.SetName("renamed"), 0u);
  // XML names may not contain a blank or "<", nor start with a digit. The check covers renaming,
  // attributes and both forms of CreateElement, and a refusal changes neither the name nor the
  // cursor.
  EXPECT_EQ(lDocument.SetName("bad name"), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(lDocument.CreateElement("1st"), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(lDocument.CreateElement("a<b", 1), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(lDocument.SetAttribute("x y", 1), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(Name(lDocument), "renamed");
  // Deleting takes the child "inner" along and moves the cursor to the parent.
  ASSERT_EQ(lDocument.DeleteElement(), 0u);
  EXPECT_EQ(Name(lDocument), "root");
  EXPECT_FALSE(lDocument.HasChildElements());
  ASSERT_EQ(lDocument.WriteToFile(), 0u);
  // The document object is still alive, so the content must have reached the file when WriteToFile
  // returns, not when the object is destroyed.
  std::ifstream lFile(PathOf("edit.xml"));
  const std::string lContent((std::istreambuf_iterator<char>(lFile)), {});
  EXPECT_EQ(lContent, "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<root />\n");
}

TEST_F(XMLDocumentTest, ValuesThatDoNotConvertAreRefused) {
  const std::string lPath = WriteFile(
      "values.xml", "<r><big>300</big><neg>-1</neg><word>abc</word><empty/><pad> 12 </pad>"
                    "<bool>yes</bool><part>12x</part><huge>99999999999</huge></r>");
  TbXMLDocument lDocument(lPath.c_str());
  ASSERT_EQ(lDocument.LoadDocument(), 0u);
  // Holds the code expected from reading one element as each of three types; 0 means the
  // conversion succeeds.
  struct Case {
    const char* mName;
    ULONG mUChar;
    ULONG mULong;
    ULONG mFloat;
  };
  // The range depends on the target: 300 exceeds a UCHAR's 255 but fits a ULONG, and 99999999999
  // exceeds 4294967295 but is fine as a float. A negative number is refused for unsigned types
  // instead of wrapping. Blanks around a number are ignored, but "12x" is refused as a whole, not
  // read as 12.
  const Case lCases[] = {
      {"big", TB_RESULT_CORRUPTED_FILE, 0, 0},
      {"neg", TB_RESULT_CORRUPTED_FILE, TB_RESULT_CORRUPTED_FILE, 0},
      {"word", TB_RESULT_CORRUPTED_FILE, TB_RESULT_CORRUPTED_FILE, TB_RESULT_CORRUPTED_FILE},
      {"empty", TB_RESULT_CORRUPTED_FILE, TB_RESULT_CORRUPTED_FILE, TB_RESULT_CORRUPTED_FILE},
      {"pad", 0, 0, 0},
      {"part", TB_RESULT_CORRUPTED_FILE, TB_RESULT_CORRUPTED_FILE, TB_RESULT_CORRUPTED_FILE},
      {"huge", TB_RESULT_CORRUPTED_FILE, TB_RESULT_CORRUPTED_FILE, 0},
      {"absent", TB_RESULT_NOT_FOUND, TB_RESULT_NOT_FOUND, TB_RESULT_NOT_FOUND},
  };
  for (const Case& lCase : lCases) {
    // The 7 is a marker that no element holds, so a refused UCHAR read that still stored something
    // would show.
    UCHAR lUChar = 7;
    ULONG lULong = 7;
    float lFloat = 7;
    EXPECT_EQ(lDocument.GetValue(lCase.mName, lUChar), lCase.mUChar) << lCase.mName;
    EXPECT_EQ(lDocument.GetValue(lCase.mName, lULong), lCase.mULong) << lCase.mName;
    EXPECT_EQ(lDocument.GetValue(lCase.mName, lFloat), lCase.mFloat) << lCase.mName;
    if (lCase.mUChar != 0) {
      EXPECT_EQ(lUChar, 7);
    }
  }
  bool lBool = false;
  // "yes" is not accepted as a bool.
  EXPECT_EQ(lDocument.GetValue("bool", lBool), TB_RESULT_CORRUPTED_FILE);
  // An empty element is no number but is a valid empty string; the "x" shows that the old text
  // gets replaced.
  TbString lEmpty("x");
  EXPECT_EQ(lDocument.GetValue("empty", lEmpty), 0u);
  EXPECT_EQ(lEmpty, "");
}

TEST_F(XMLDocumentTest, MissingAndMalformedFilesLoadNothing) {
  struct Case {
    const char* mContent;  // null: the file does not exist
    ULONG mCode;
  };
  // The bad contents are a wrongly nested tag, an unclosed one, an empty file, a file without a
  // root element and one with two roots. They share one code, while a missing file has its own.
  const Case lCases[] = {
      {nullptr, TB_RESULT_CANNOT_OPEN_FILE},
      {"<a><b></a>", TB_RESULT_CORRUPTED_FILE},
      {"<a>", TB_RESULT_CORRUPTED_FILE},
      {"", TB_RESULT_CORRUPTED_FILE},
      {"<!-- only a comment -->", TB_RESULT_CORRUPTED_FILE},
      {"<a/><b/>", TB_RESULT_CORRUPTED_FILE},
  };
  for (const Case& lCase : lCases) {
    const std::string lPath = lCase.mContent == nullptr ? PathOf("missing.xml")
                                                        : WriteFile("bad.xml", lCase.mContent);
    TbXMLDocument lDocument(lPath.c_str());
    EXPECT_EQ(lDocument.LoadDocument(), lCase.mCode) << lPath;
    TbErrorInfo lError;
    EXPECT_EQ(lDocument.GetErrorInfo(&lError), lCase.mCode);
    // The message must name the file, so that a reader of the error knows which one failed.
    EXPECT_NE(std::string(lError.mMessage).find(lPath), std::string::npos) << lError.mMessage;
    // Nothing was loaded: there is still no document to walk or write.
    EXPECT_EQ(lDocument.GotoFirstChild(), TB_RESULT_STATE_ERROR);
    EXPECT_EQ(lDocument.WriteToFile(), TB_RESULT_STATE_ERROR);
  }
}

TEST_F(XMLDocumentTest, FailedReloadKeepsTreeAndCursor) {
  const std::string lPath = WriteFile("doc.xml", "<kept><child/></kept>");
  TbXMLDocument lDocument(lPath.c_str());
  ASSERT_EQ(lDocument.LoadDocument(), 0u);
  ASSERT_EQ(lDocument.GotoFirstChild(), 0u);
  // Overwrites the loaded file with an unclosed "child". A loader that dropped its tree before
  // parsing had succeeded would lose the document and the cursor here.
  WriteFile("doc.xml", "<kept><child></kept>");
  EXPECT_EQ(lDocument.LoadDocument(), TB_RESULT_CORRUPTED_FILE);
  EXPECT_EQ(Name(lDocument), "child");
  ASSERT_EQ(lDocument.GotoParentElement(), 0u);
  EXPECT_EQ(Name(lDocument), "kept");
}

TEST_F(XMLDocumentTest, WriteFailuresAreReported) {
  TbXMLDocument lDocument(PathOf("no/such/folder/file.xml").c_str());
  // The missing document is reported first; the bad path shows only once there is something to
  // write.
  EXPECT_EQ(lDocument.WriteToFile(), TB_RESULT_STATE_ERROR);
  ASSERT_EQ(lDocument.CreateDocument("root", 1, 0), 0u);
  // WriteToFile does not create missing folders.
  EXPECT_EQ(lDocument.WriteToFile(), TB_RESULT_CANNOT_OPEN_FILE);
  EXPECT_EQ(lDocument.CreateDocument("", 1, 0), TB_RESULT_INVALID_ARGUMENT);
}

}  // namespace
