/*
 * Exercises the parameter model through TestRepository: adding and refusing parameters, automatic
 * identifiers, defaults and ranges, lookups, enumeration texts and removal. A parameter can be
 * reached by name, by identifier or by its zero-based index, and the tests switch between these
 * forms to show that they lead to the same entry. Failing calls return a code or a "not found"
 * value, and many also record a message, so a check of the result is often followed by one of
 * Message(). The tests build their own repositories, so indexes start at 0 and automatic
 * identifiers at 0x80000000.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <functional>
#include <limits>
#include <string>

#include "TestRepository.h"

namespace {

// Passed as the identifier, this asks the repository to assign the next number of its own counter.
constexpr ULONG kAuto = TbParameterRepository::DEFAULT_AUTOMATIC_ID;
// The answer of the identifier, index and attribute lookups when there is no such parameter.
constexpr ULONG kNone = TbParameterRepository::DEFAULT_NOT_FOUND;

}  // namespace

TEST(ParameterModelTest, AutomaticIdentifiersSkipNoCollision) {
  TestRepository lRepository;
  EXPECT_EQ(lRepository.GetName(), "test");
  EXPECT_EQ(lRepository.GetID(), 7u);
  ASSERT_EQ(lRepository.AddParameter("a", TB_PARAMETER_STRING, kAuto, ""), 0u);
  ASSERT_EQ(lRepository.AddParameter("b", TB_PARAMETER_STRING, kAuto, ""), 0u);
  EXPECT_EQ(lRepository.GetIdentifier(TbString("a")), 0x80000000u);
  EXPECT_EQ(lRepository.GetIdentifier(TbString("b")), 0x80000001u);

  // An explicit identifier in the automatic range: the counter runs into it once, and the
  // failed add still advances it.
  TestRepository lClash;
  ASSERT_EQ(lClash.AddParameter("explicit", TB_PARAMETER_INT, 0x80000000u, ""), 0u);
  EXPECT_EQ(lClash.AddParameter("first", TB_PARAMETER_INT, kAuto, ""), TB_RESULT_STATE_ERROR);
  EXPECT_EQ(lClash.Message(), "Parameter with the specified identifier already exists!");
  // The refused add leaves no name behind, so the final count of 2 is made up of "explicit" and
  // "second".
  EXPECT_FALSE(lClash.HasParameter(TbString("first")));
  ASSERT_EQ(lClash.AddParameter("second", TB_PARAMETER_INT, kAuto, ""), 0u);
  EXPECT_EQ(lClash.GetIdentifier(TbString("second")), 0x80000001u);
  EXPECT_EQ(lClash.GetParameterCount(), 2u);
}

TEST(ParameterModelTest, AddRefusals) {
  struct Case {
    const char* mWhat;
    // A callable rather than a row of arguments, because the cases use different overloads: one
    // with a text default, one with an integer range and one with a real range.
    std::function<ULONG(TestRepository&)> mAdd;
    ULONG mCode;
    const char* mMessage;
  };
  const Case lCases[] = {
      {"empty name", [](TestRepository& r) { return r.AddParameter("", 0, kAuto, ""); }, 18,
       "Invalid name, it must be non-empty!"},
      {"name taken", [](TestRepository& r) { return r.AddParameter("x", 1, kAuto, ""); }, 28,
       "Parameter already exists!"},
      {"identifier taken", [](TestRepository& r) { return r.AddParameter("y", 1, 5u, ""); }, 28,
       "Parameter with the specified identifier already exists!"},
      {"type 13", [](TestRepository& r) { return r.AddParameter("y", 13, kAuto, ""); }, 18,
       "Invalid property type!"},
      {"integer form, real type",
       [](TestRepository& r) { return r.AddParameter("y", TB_PARAMETER_FLOAT, 0, 1, kAuto, 0); },
       18, "Parameter type is not an integer!"},
      {"real form, integer type",
       [](TestRepository& r) {
         // The floating-point literals select the real form. An enumeration is stored as an
         // integer, so it is refused there.
         return r.AddParameter("y", TB_PARAMETER_ENUM, 0.0, 1.0, kAuto, 0.0);
       },
       18, "Parameter type is not a floating point!"},
  };
  for (const Case& lCase : lCases) {
    TestRepository lRepository;
    // This one parameter sets up both clashes: the name "x" and the identifier 5. Clashes with
    // stored state give 28, unusable arguments 18.
    ASSERT_EQ(lRepository.AddParameter("x", TB_PARAMETER_INT, 5u, ""), 0u);
    EXPECT_EQ(lCase.mAdd(lRepository), lCase.mCode) << lCase.mWhat;
    EXPECT_EQ(lRepository.Message(), lCase.mMessage) << lCase.mWhat;
    // Still 1, so none of these refusals leaves a half-added parameter behind.
    EXPECT_EQ(lRepository.GetParameterCount(), 1u) << lCase.mWhat;
  }
  TestRepository lRepository;
  // The text form takes the same type that the integer form refused above, here with an empty
  // default.
  EXPECT_EQ(lRepository.AddParameter("f", TB_PARAMETER_FLOAT, kAuto, ""), 0u);
}

TEST(ParameterModelTest, DefaultsAndRanges) {
  TestRepository lRepository;
  // Starts at -1 so that a read which fails to write its output cannot pass for the expected 0.
  LONGLONG lValue = -1;
  LONGLONG lMinimum = 0;
  LONGLONG lMaximum = 0;

  // A default outside the range becomes the minimum, but an enumeration keeps its position.
  ASSERT_EQ(lRepository.AddParameter("gain", TB_PARAMETER_INT, 0, 100, kAuto, 200), 0u);
  lRepository.GetParameter(TbString("gain"), lValue);
  EXPECT_EQ(lValue, 0);
  // 200 lies outside 0 to 100, and the replacement reaches the stored default as well as the
  // current value.
  lRepository.GetDefault(TbString("gain"), lValue);
  EXPECT_EQ(lValue, 0);
  ASSERT_EQ(lRepository.AddParameter("mode", TB_PARAMETER_ENUM, 0, 0, kAuto, 5), 0u);
  lRepository.GetParameter(TbString("mode"), lValue);
  EXPECT_EQ(lValue, 5);

  // A refused range leaves the parameter added with its type's range.
  EXPECT_EQ(lRepository.AddParameter("flag", TB_PARAMETER_BOOL, 0, 2, kAuto, 0), 18u);
  EXPECT_EQ(lRepository.Message(), "Given limits must be within the limits for the type!");
  // The add returned 18, yet the parameter exists: the refused 0 to 2 was dropped and the Boolean
  // range 0 to 1 stands. A caller must not take that code as proof that the name is still free.
  ASSERT_EQ(lRepository.GetParameterRange(TbString("flag"), lMinimum, lMaximum), 0u);
  EXPECT_EQ(lMinimum, 0);
  EXPECT_EQ(lMaximum, 1);

  // Order and current value are not checked.
  EXPECT_EQ(lRepository.SetParameterRange(TbString("gain"), LONGLONG{10}, LONGLONG{5}), 0u);
  // The pair comes back as given, although the minimum 10 is above the maximum 5 and the current
  // value 0 lies below it.
  lRepository.GetParameterRange(TbString("gain"), lMinimum, lMaximum);
  EXPECT_EQ(lMinimum, 10);
  EXPECT_EQ(lMaximum, 5);

  ASSERT_EQ(lRepository.AddParameter("count", TB_PARAMETER_ULONG, kAuto, ""), 0u);
  // The initial range of an unsigned long is the whole signed 64-bit range, negative numbers
  // included.
  lRepository.GetParameterRange(TbString("count"), lMinimum, lMaximum);
  EXPECT_EQ(lMinimum, std::numeric_limits<LONGLONG>::min());
  EXPECT_EQ(lMaximum, std::numeric_limits<LONGLONG>::max());

  double lLow = 0.0;
  double lHigh = 0.0;
  ASSERT_EQ(lRepository.AddParameter("ratio", TB_PARAMETER_FLOAT, kAuto, ""), 0u);
  // A float parameter starts with the range of a double, which is wider than what may be set on it
  // afterwards.
  lRepository.GetParameterRange(TbString("ratio"), lLow, lHigh);
  EXPECT_EQ(lLow, -DBL_MAX);
  EXPECT_EQ(lHigh, DBL_MAX);
  // 1e39 is above the largest float, about 3.4e38, so it is refused here; the double parameter
  // added next accepts the same limit.
  EXPECT_EQ(lRepository.SetParameterRange(TbString("ratio"), 0.0, 1e39), 18u);
  EXPECT_EQ(lRepository.Message(), "Given limits must be within the limits for the type!");
  ASSERT_EQ(lRepository.AddParameter("exposure", TB_PARAMETER_DOUBLE, 0.0, 1e39, kAuto, 2.0), 0u);
  lRepository.GetParameterRange(TbString("exposure"), lLow, lHigh);
  EXPECT_EQ(lHigh, 1e39);
  double lReal = 0.0;
  lRepository.GetDefault(TbString("exposure"), lReal);
  EXPECT_EQ(lReal, 2.0);

  // Ranges of the other class are state errors.
  EXPECT_EQ(lRepository.GetParameterRange(TbString("exposure"), lMinimum, lMaximum), 28u);
  EXPECT_EQ(lRepository.Message(), "Parameter is not an integer type!");
  EXPECT_EQ(lRepository.GetParameterRange(TbString("gain"), lLow, lHigh), 28u);
  EXPECT_EQ(lRepository.Message(), "Parameter is not a floating point type!");
  // Setting a range of the wrong class is an argument error, 18, while reading one is a state
  // error, 28, and the messages differ too.
  EXPECT_EQ(lRepository.SetParameterRange(TbString("gain"), 0.0, 1.0), 18u);
  EXPECT_EQ(lRepository.Message(), "Parameter type is not a floating point!");

  TbString lText("unchanged");
  ASSERT_EQ(lRepository.AddParameter("label", TB_PARAMETER_STRING, kAuto, "cam"), 0u);
  lRepository.GetDefault(TbString("label"), lText);
  EXPECT_EQ(lText, "cam");
  lRepository.GetParameter(TbString("label"), lText);
  EXPECT_EQ(lText, "cam");
  lRepository.GetDefault(TbString("gain"), lText);  // a numeric parameter's text default
  // The output held "cam" before the call, so it was overwritten with an empty text and not left
  // alone.
  EXPECT_EQ(lText, "");
}

TEST(ParameterModelTest, LookupsOfUnknownParameters) {
  TestRepository lRepository;
  ASSERT_EQ(lRepository.AddParameter("gain", TB_PARAMETER_INT, 3u, ""), 0u);
  lRepository.SetParameterDescription(3u, "Gain of the sensor");
  // 0x21 is the read-only bit plus a bit without a meaning here; both must come back unchanged.
  lRepository.SetAttributes(TbString("gain"), 0x21);

  // Quiet lookups: nothing recorded.
  lRepository.ClearErrorInfo();
  EXPECT_EQ(lRepository.GetIdentifier(TbString("nope")), kNone);
  EXPECT_EQ(lRepository.GetParameterType(TbString("nope")), TB_PARAMETER_INVALID);
  EXPECT_EQ(lRepository.GetParameterType(99u), TB_PARAMETER_INVALID);
  EXPECT_EQ(lRepository.GetAttributes(99u), kNone);
  EXPECT_EQ(lRepository.GetIndex(99u), kNone);
  EXPECT_EQ(lRepository.GetParameterName(99u), "");
  EXPECT_EQ(lRepository.GetParameterDescription(TbString("nope")), "");
  // Zero after the whole group: a caller learns of a missing parameter from the returned value
  // alone and finds no error record.
  EXPECT_EQ(lRepository.GetErrorInfo(nullptr), 0u);

  EXPECT_EQ(lRepository.GetParameterName(3u), "gain");
  EXPECT_EQ(lRepository.GetParameterDescription(3u), "Gain of the sensor");
  EXPECT_EQ(lRepository.GetAttributes(3u), 0x21u);
  // A plain number passed to GetIdentifier is an index, not an identifier: entry 0 has the
  // identifier 3. In GetParameterName above, the 3 is the identifier.
  EXPECT_EQ(lRepository.GetIdentifier(0u), 3u);

  // By-index lookups record the bad index.
  const std::function<void()> lBadIndex[] = {
      [&] { EXPECT_EQ(lRepository.GetParameterTypeByIndex(1), TB_PARAMETER_INVALID); },
      [&] { EXPECT_EQ(lRepository.GetIdentifier(1u), kNone); },
      [&] { EXPECT_EQ(lRepository.GetAttributesByIndex(1), kNone); },
      [&] { EXPECT_EQ(lRepository.GetParameterNameByIndex(1), ""); },
      [&] { EXPECT_FALSE(lRepository.HasParameterChanged(TbString("nope"))); },
      [&] { EXPECT_EQ(lRepository.RemoveParameterByIndex(1), 25u); },
  };
  // One parameter is stored, so index 1 is the first past the end. The record is cleared before
  // each call, since a 25 left by the previous one would otherwise satisfy the check.
  for (const auto& lCall : lBadIndex) {
    lRepository.ClearErrorInfo();
    lCall();
    EXPECT_EQ(lRepository.GetErrorInfo(nullptr), 25u);
    EXPECT_EQ(lRepository.Message(), "Parameter does not exists!");
  }

  // Forwarders name what was missing.
  EXPECT_EQ(lRepository.SetParameterDescription(TbString("nope"), "x"), 25u);
  EXPECT_EQ(lRepository.Message(), "Parameter with given name does not exists");
  EXPECT_EQ(lRepository.SetParameterRange(99u, LONGLONG{0}, LONGLONG{1}), 25u);
  EXPECT_EQ(lRepository.Message(), "Parameter with given identifier does not exists");
}

TEST(ParameterModelTest, EnumerationTexts) {
  TestRepository lRepository;
  // Index 0 and identifier 1 belong to "mode", while "gain" has index 1. The calls below use both
  // numbers, so mixing up the two forms would reach the wrong parameter.
  ASSERT_EQ(lRepository.AddParameter("mode", TB_PARAMETER_ENUM, 0, 0, 1u, 0), 0u);
  ASSERT_EQ(lRepository.AddParameter("gain", TB_PARAMETER_INT, kAuto, ""), 0u);
  for (const char* lText : {"free", "triggered", "external"}) {
    ASSERT_EQ(lRepository.AddEnumParameterValueByIndex(0, lText), 0u);
  }
  LONGLONG lMinimum = -1;
  LONGLONG lMaximum = -1;
  // Adding texts moves the maximum to the last position: the range began as 0 to 0 and three texts
  // make it 0 to 2.
  lRepository.GetParameterRange(1u, lMinimum, lMaximum);
  EXPECT_EQ(lMinimum, 0);
  EXPECT_EQ(lMaximum, 2);

  LONGLONG lPosition = 0;
  EXPECT_EQ(lRepository.FindEnumValueByIndex(0, "triggered", lPosition), 0u);
  EXPECT_EQ(lPosition, 1);
  // The comparison is case-sensitive. A failed search also sets the position to -1, so the 1 found
  // before does not survive.
  EXPECT_EQ(lRepository.FindEnumValue(1u, "Triggered", lPosition), 25u);
  EXPECT_EQ(lPosition, -1);
  EXPECT_EQ(lRepository.Message(), "Enumeration value does not exist in for parameter");

  EXPECT_EQ(lRepository.AddEnumParameterValue(TbString("mode"), ""), 18u);
  EXPECT_EQ(lRepository.Message(), "Value string is empty!");
  EXPECT_EQ(lRepository.AddEnumParameterValue(TbString("gain"), "x"), 18u);
  EXPECT_EQ(lRepository.Message(), "Parameter type is not an enumeration!");
  EXPECT_EQ(lRepository.AddEnumParameterValue(TbString("nope"), "x"), 25u);
  EXPECT_EQ(lRepository.Message(), "Parameter with given name does not exists");

  EXPECT_EQ(lRepository.ReplaceEnumParameterValueByIndex(0, 2, "ext"), 0u);
  TbString lText;
  // Written through index 0 and read back through identifier 1, which shows that both lead to the
  // same list.
  EXPECT_EQ(lRepository.GetEnumParameterValue(1u, 2, lText), 0u);
  EXPECT_EQ(lText, "ext");
  // The nearest positions on either side of the valid 0 to 2.
  for (LONGLONG lBad : {LONGLONG{-1}, LONGLONG{3}}) {
    EXPECT_EQ(lRepository.ReplaceEnumParameterValueByIndex(0, lBad, "x"), 18u);
    EXPECT_EQ(lRepository.Message(), "Invalid enumeration value index");
    EXPECT_EQ(lRepository.GetEnumParameterValueByIndex(0, lBad, lText), 18u);
  }

  // A range raised beyond the list: no text there, the read succeeds and leaves the output.
  ASSERT_EQ(lRepository.SetParameterRange(1u, LONGLONG{0}, LONGLONG{5}), 0u);
  lText = "kept";
  // Position 4 is inside the range 0 to 5 but past the three texts. The code 0 therefore does not
  // prove that a text was delivered; a caller has to preset the output to notice.
  EXPECT_EQ(lRepository.GetEnumParameterValueByIndex(0, 4, lText), 0u);
  EXPECT_EQ(lText, "kept");
  // Replacing is stricter than reading: it needs an existing text, so it cannot fill a gap that a
  // wider range has opened.
  EXPECT_EQ(lRepository.ReplaceEnumParameterValueByIndex(0, 4, "x"), 18u);
}

TEST(ParameterModelTest, RemovalRenumbers) {
  TestRepository lRepository;
  for (const char* lName : {"a", "b", "c"}) {
    // The name doubles as the default value, so a later read shows which entry an index really
    // reaches.
    ASSERT_EQ(lRepository.AddParameter(lName, TB_PARAMETER_STRING, kAuto, lName), 0u);
  }
  ASSERT_EQ(lRepository.RemoveParameter(TbString("a")), 0u);
  EXPECT_EQ(lRepository.GetParameterCount(), 2u);
  EXPECT_FALSE(lRepository.HasParameter(TbString("a")));
  EXPECT_FALSE(lRepository.HasParameter(0x80000000u));
  EXPECT_EQ(lRepository.GetIndex(TbString("b")), 0u);
  // "c" keeps its automatic identifier 0x80000002 while its index drops from 2 to 1. Identifiers
  // survive the removal of another parameter; indexes held by a caller do not.
  EXPECT_EQ(lRepository.GetIndex(0x80000002u), 1u);
  EXPECT_EQ(lRepository.GetParameterNameByIndex(1), "c");
  const TbParameterRepositoryData& lData = lRepository.GetData();
  // The index stored in an entry must equal its position in mEntries, so removal has to renumber
  // the entries behind the gap.
  for (ULONG lIndex = 0; lIndex < lData.mEntries.size(); ++lIndex) {
    EXPECT_EQ(lData.mEntries[lIndex]->mIndex, lIndex);
  }
  // Both maps must lose the removed parameter together with the list, or a lookup could still find
  // it by name or identifier.
  EXPECT_EQ(lData.mNameMap.size(), 2u);
  EXPECT_EQ(lData.mIdentifierMap.size(), 2u);
  TbString lValue;
  // The value moved along with its entry: index 1 now yields "c", where it gave "b" before the
  // removal.
  EXPECT_EQ(lRepository.GetParameterByIndex(1, lValue), 0u);
  EXPECT_EQ(lValue, "c");
  EXPECT_EQ(lRepository.RemoveParameter(0x80000000u), 25u);
  EXPECT_EQ(lRepository.Message(), "Parameter with given identifier does not exists");
}

TEST(ParameterModelTest, LoadParameterDescriptionIsNotOfferedAndRecordsNothing) {
  TestRepository lRepository;
  // A record made beforehand can tell "records nothing" from both overwriting and clearing: the
  // call returns 26, but code 19 and its message remain.
  lRepository.SetErrorInfo("earlier", 19, "f.cpp", 1, 0);
  EXPECT_EQ(lRepository.LoadParameterDescription("descriptions.xml", 0), 26u);
  EXPECT_EQ(lRepository.GetErrorInfo(nullptr), 19u);
  EXPECT_EQ(lRepository.Message(), "earlier");
  // The error recorded earlier does not make this call fail; with no parameters added it returns
  // 0.
  EXPECT_EQ(lRepository.ApplyChanges(), 0u);
}
