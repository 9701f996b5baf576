/*
 * Checks that parameters of many types survive a save to an XML file and a load back, and that
 * files with unusable texts leave the repository as it was. Settings supplies the parameters,
 * moves them to either end of their ranges and dumps them as text for comparison. The fixture
 * gives each test a folder of its own and carries a Settings object to and from a file. Each test
 * runs once flat and once grouped; saver and loader are separate objects, so both must be given
 * the same grouping before use.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include "TbPersistentRepository.h"
#include "TbResultCodes.h"
#include "TbXMLDocument.h"

namespace {

namespace fs = std::filesystem;

// One parameter of every type, each with a range wide enough for the extreme values of its
// type, and a read-only one.
class Settings : public TbPersistentRepository {
 public:
  // Identifiers run from 100 to 113 in the order of the calls, so identifier 113 is index 13. The
  // default label "none" and the blank in "Medium Mode" matter to the tests: the one shows an
  // untouched value, the other a name that could not serve as an XML element name.
  Settings() : TbPersistentRepository("Grabber Settings", 3) {
    AddParameter("label", TB_PARAMETER_STRING, 100, "none");
    AddParameter("Medium Mode", TB_PARAMETER_INT, LONGLONG{INT32_MIN}, LONGLONG{INT32_MAX}, 101,
                 LONGLONG{0});
    AddParameter("rate", TB_PARAMETER_DOUBLE, -1e300, 1e300, 102, 0.0);
    AddParameter("enabled", TB_PARAMETER_BOOL, 103, "");
    AddParameter("mode", TB_PARAMETER_ENUM, 104, "");
    AddEnumParameterValue("mode", "free run");
    AddEnumParameterValue("mode", "external");
    // The repeated text is deliberate input: positions 1 and 2 read the same, so only a file that
    // stores the position can bring back 2. Position 3 is the first one out of range.
    AddEnumParameterValue("mode", "external");
    AddParameter("bank", TB_PARAMETER_UCHAR, LONGLONG{0}, LONGLONG{255}, 105, LONGLONG{0});
    AddParameter("hue", TB_PARAMETER_CHAR, LONGLONG{-128}, LONGLONG{127}, 106, LONGLONG{0});
    AddParameter("offset", TB_PARAMETER_SHORT, LONGLONG{-32768}, LONGLONG{32767}, 107,
                 LONGLONG{0});
    AddParameter("shutter", TB_PARAMETER_USHORT, LONGLONG{0}, LONGLONG{65535}, 108, LONGLONG{0});
    AddParameter("count", TB_PARAMETER_UINT, LONGLONG{0}, LONGLONG{UINT32_MAX}, 109, LONGLONG{0});
    AddParameter("mapping", TB_PARAMETER_LONG, std::numeric_limits<LONGLONG>::min(),
                 std::numeric_limits<LONGLONG>::max(), 110, LONGLONG{0});
    AddParameter("time", TB_PARAMETER_ULONG, LONGLONG{0}, LONGLONG{UINT32_MAX}, 111, LONGLONG{0});
    AddParameter("gain", TB_PARAMETER_FLOAT, -1e38, 1e38, 112, 0.0);
    AddParameter("ImageSize", TB_PARAMETER_ULONG, LONGLONG{0}, LONGLONG{UINT32_MAX}, 113,
                 LONGLONG{0});
    SetAttributes(ULONG{113}, TB_ATTRIBUTE_READ_ONLY);
  }

  // Every stored value as text, read-only ones included, in parameter order.
  std::string Dump() const {
    std::ostringstream lOut;
    for (ULONG lIndex = 0; lIndex < GetParameterCount(); ++lIndex) {
      const ULONG lType = GetParameterTypeByIndex(lIndex);
      lOut << GetParameterNameByIndex(lIndex).c_str_ascii() << '=';
      // Integers are read widened to LONGLONG, which holds both the smallest LONGLONG and
      // UINT32_MAX without loss.
      if (IsIntegerType(lType)) {
        LONGLONG lValue = 0;
        GetParameterByIndex(lIndex, lValue);
        lOut << lValue;
      } else if (IsFloatingPointType(lType)) {
        double lValue = 0;
        GetParameterByIndex(lIndex, lValue);
        // 17 significant digits tell any two different doubles apart, so a round trip that is off
        // by the last bit shows up in the comparison.
        lOut.precision(17);
        lOut << lValue;
      } else {
        TbString lValue;
        GetParameterByIndex(lIndex, lValue);
        // The brackets make an empty text and blanks at either end visible.
        lOut << '[' << lValue.c_str_ascii() << ']';
      }
      lOut << '\n';
    }
    return lOut.str();
  }

  // The two settings differ in each parameter they touch, which lets a test start from one and
  // detect a value that was not loaded. ASSERT leaves only this function on failure, so the caller
  // carries on.
  void SetExtremes(bool aLow) {
    // Markup characters, quotes, outer blanks and a carriage return test the escaping: an XML
    // parser turns a plain CR LF into LF, so the CR survives only if it is written as a character
    // reference.
    ASSERT_EQ(SetParameter("label", TbString(aLow ? "" : " a <b> & \"c\"\r\n\tend "), false), 0u);
    ASSERT_EQ(SetParameter("Medium Mode", LONG{aLow ? INT32_MIN : INT32_MAX}, false), 0u);
    // 1/3 has no exact binary or short decimal form, so a text with too few digits would load as
    // another number. The 0.1f of gain does the same for float.
    ASSERT_EQ(SetParameter("rate", aLow ? -1e300 : 1.0 / 3.0, false), 0u);
    ASSERT_EQ(SetParameter("enabled", !aLow, false), 0u);
    ASSERT_EQ(SetParameter("mode", LONGLONG{aLow ? 0 : 2}, false), 0u);
    ASSERT_EQ(SetParameter("bank", UCHAR(aLow ? 0 : 255), false), 0u);
    ASSERT_EQ(SetParameter("hue", char(aLow ? -128 : 127), false), 0u);
    ASSERT_EQ(SetParameter("offset", SHORT(aLow ? -32768 : 32767), false), 0u);
    ASSERT_EQ(SetParameter("shutter", USHORT(aLow ? 0 : 65535), false), 0u);
    ASSERT_EQ(SetParameter("count", ULONG{aLow ? 0 : UINT32_MAX}, false), 0u);
    ASSERT_EQ(SetParameter("mapping",
                           aLow ? std::numeric_limits<LONGLONG>::min()
                                : std::numeric_limits<LONGLONG>::max(),
                           false),
              0u);
    // 4000000000 is above INT32_MAX, so reading it through a signed 32-bit type would fail.
    ASSERT_EQ(SetParameter("time", ULONG{aLow ? 0 : 4000000000u}, false), 0u);
    ASSERT_EQ(SetParameter("gain", aLow ? -1e30f : 0.1f, false), 0u);
  }

  using TbParameterRepository::SetAttributes;
  using TbParameterRepository::SetParameterByIndex;
};

class PersistentRepositoryTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    // The process id separates test programs running side by side, and the fixture's address
    // separates fixtures alive in one process. An address may be reused by a later test, but
    // TearDown has removed the folder by then.
    mFolder = fs::temp_directory_path() /
              ("tbpersist_" + std::to_string(::getpid()) +
               "_" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    fs::create_directories(mFolder);
  }
  void TearDown() override { fs::remove_all(mFolder); }

  std::string PathOf(const char* aName) const { return (mFolder / aName).string(); }
  static std::string Read(const std::string& aPath) {
    // Binary mode keeps line ends as they are, which the byte comparison needs. A file that cannot
    // be opened reads as empty text.
    std::ifstream lIn(aPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(lIn), {});
  }
  // Saves aSettings into a new document under Capture_Bench/camera and writes it to aPath.
  static void SaveTo(const Settings& aSettings, const std::string& aPath) {
    TbXMLDocument lDocument(aPath.c_str());
    ASSERT_EQ(lDocument.CreateDocument("Capture_Bench", 1, 0), 0u);
    // Creating the element also makes it current, so the parameters go under camera and not under
    // the root.
    ASSERT_EQ(lDocument.CreateElement("camera"), 0u);
    ASSERT_EQ(aSettings.SaveParametersToXML(lDocument), 0u);
    TbString lName;
    ASSERT_EQ(lDocument.GetName(lName), 0u);
    EXPECT_STREQ(lName.c_str_ascii(), "camera");  // the cursor came back
    ASSERT_EQ(lDocument.WriteToFile(), 0u);
  }
  // Loads aPath and the parameters under Capture_Bench/camera into aSettings.
  static ULONG LoadFrom(Settings& aSettings, const std::string& aPath) {
    TbXMLDocument lDocument(aPath.c_str());
    // EXPECT is used because ASSERT needs a function returning void. The name check below also
    // runs after a refused load, so it covers the cursor's return on failure.
    EXPECT_EQ(lDocument.LoadDocument(), 0u);
    EXPECT_EQ(lDocument.GotoElement("camera"), 0u);
    const ULONG lResult = aSettings.LoadParametersFromXML(lDocument);
    TbString lName;
    EXPECT_EQ(lDocument.GetName(lName), 0u);
    EXPECT_STREQ(lName.c_str_ascii(), "camera");
    return lResult;
  }

  fs::path mFolder;
};

// Both extremes of every type survive save, write, load; the loaded object writes the same
// bytes again; the read-only value is neither written nor loaded.
TEST_P(PersistentRepositoryTest, EveryTypeRoundTripsAndRewritesIdentically) {
  for (const bool lLow : {false, true}) {
    Settings lSaved;
    lSaved.GroupParametersInXML(GetParam());
    lSaved.SetExtremes(lLow);
    ASSERT_EQ(lSaved.SetParameterByIndex(lSaved.GetIndex(ULONG{113}), ULONG{77}, false),
              TB_RESULT_INVALID_ARGUMENT);  // read-only for callers
    SaveTo(lSaved, PathOf("first.xml"));
    EXPECT_EQ(Read(PathOf("first.xml")).find("ImageSize"), std::string::npos);

    Settings lLoaded;
    lLoaded.GroupParametersInXML(GetParam());
    // Starts from the opposite extreme, so a parameter the load skipped would differ in the dump.
    lLoaded.SetExtremes(!lLow);
    ASSERT_EQ(LoadFrom(lLoaded, PathOf("first.xml")), 0u) << Read(PathOf("first.xml"));
    EXPECT_EQ(lLoaded.Dump(), lSaved.Dump());

    SaveTo(lLoaded, PathOf("second.xml"));
    // SaveTo builds a new document each time, so equal bytes mean that neither the values nor
    // their texts drifted.
    EXPECT_EQ(Read(PathOf("second.xml")), Read(PathOf("first.xml")));
  }
}

// Saving twice into one document leaves one copy holding the second save's values.
TEST_P(PersistentRepositoryTest, SavingTwiceLeavesOneCopy) {
  Settings lSettings;
  lSettings.GroupParametersInXML(GetParam());
  TbXMLDocument lDocument(PathOf("twice.xml").c_str());
  ASSERT_EQ(lDocument.CreateDocument("camera", 1, 0), 0u);
  ASSERT_EQ(lSettings.SaveParametersToXML(lDocument), 0u);
  // The first save wrote the defaults, with shutter at 0; finding 65535 at the end proves that the
  // second save replaced it.
  lSettings.SetExtremes(false);
  ASSERT_EQ(lSettings.SaveParametersToXML(lDocument), 0u);
  ASSERT_EQ(lDocument.WriteToFile(), 0u);
  const std::string lText = Read(PathOf("twice.xml"));
  auto lCount = [&](const std::string& aNeedle) {
    size_t lFound = 0;
    for (size_t lAt = lText.find(aNeedle); lAt != std::string::npos;
         lAt = lText.find(aNeedle, lAt + 1)) {
      ++lFound;
    }
    return lFound;
  };
  EXPECT_EQ(lCount("name=\"shutter\""), 1u) << lText;
  EXPECT_EQ(lCount("<parameters "), GetParam() ? 1u : 0u) << lText;
  EXPECT_NE(lText.find(">65535<"), std::string::npos) << lText;
}

// A file whose texts do not convert or do not fit changes nothing; a missing element keeps
// the parameter's value; a grouped load without its group gives 9.
TEST_P(PersistentRepositoryTest, BadFilesChangeNothing) {
  const bool lGrouped = GetParam();
  // The name must equal the one Settings passes to its base, since a grouped load looks for the
  // group of that name.
  const std::string lOpen = lGrouped ? "<parameters name=\"Grabber Settings\">" : "";
  const std::string lClose = lGrouped ? "</parameters>" : "";
  struct Case {
    const char* mBody;
    ULONG mResult;
  };
  // In the first three cases a valid bank of 7 stands before the bad text, so a load that stored
  // values as it went would leave 7 behind. 65536 is one above shutter's maximum and 3 is one past
  // the last position of mode.
  const Case lCases[] = {
      {"<parameter name=\"bank\">7</parameter><parameter name=\"shutter\">x</parameter>", 9},
      {"<parameter name=\"bank\">7</parameter><parameter name=\"shutter\">65536</parameter>", 9},
      {"<parameter name=\"bank\">7</parameter><parameter name=\"mode\">3</parameter>", 9},
      {"<parameter name=\"enabled\">maybe</parameter>", 9},
      {"<parameter name=\"bank\">7</parameter><parameter name=\"unknown\">1</parameter>", 0},
  };
  for (const Case& lCase : lCases) {
    const std::string lPath = PathOf("bad.xml");
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before LoadFrom opens it.
    std::ofstream(lPath, std::ios::binary)
        << "<Capture_Bench><camera>" << lOpen << lCase.mBody << lClose << "</camera></Capture_Bench>";
    Settings lSettings;
    lSettings.GroupParametersInXML(lGrouped);
    const std::string lBefore = lSettings.Dump();
    EXPECT_EQ(LoadFrom(lSettings, lPath), lCase.mResult) << lCase.mBody;
    if (lCase.mResult != 0) {
      EXPECT_EQ(lSettings.Dump(), lBefore) << lCase.mBody;
    } else {
      UCHAR lBank = 0;
      EXPECT_EQ(lSettings.GetParameter("bank", lBank), 0u);
      EXPECT_EQ(lBank, 7);
      TbString lLabel;
      EXPECT_EQ(lSettings.GetParameter("label", lLabel), 0u);
      EXPECT_STREQ(lLabel.c_str_ascii(), "none");
    }
  }
  // Only the grouped layout can miss its group; flat, an empty camera element is just a file
  // without parameters.
  if (lGrouped) {
    const std::string lPath = PathOf("nogroup.xml");
    std::ofstream(lPath, std::ios::binary) << "<Capture_Bench><camera/></Capture_Bench>";
    Settings lSettings;
    lSettings.GroupParametersInXML(true);
    EXPECT_EQ(LoadFrom(lSettings, lPath), TB_RESULT_CORRUPTED_FILE);
  }
}

// Bool() supplies false and true, and the lambda turns them into readable suffixes for the test
// names in place of 0 and 1.
INSTANTIATE_TEST_SUITE_P(Grouping, PersistentRepositoryTest, ::testing::Bool(),
                         [](const auto& aInfo) { return aInfo.param ? "Grouped" : "Flat"; });

}  // namespace
