/*
 * Exercises how parameter values are checked, stored, read and reported, and how hooks and
 * registered callbacks take part. The fixture fills a new TestRepository before each test, and its
 * parameters sit in the order they were added, so a position is the identifier minus one. A write
 * has to pass the type, range and read-only checks, then the set hook and a set callback; only
 * then is it stored, flagged as changed and announced to the change hook. The tests steer that
 * path through the hook functions of TestRepository and read its call counters to see how far a
 * write got.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "TestRepository.h"

namespace {

// gain: int 0..100 (identifier 1); exposure: double 0..1 (2); mode: enumeration of three (3);
// label: string (4); locked: read-only int (5); wide: ulong (6).
class ParameterValueTest : public ::testing::Test {
 protected:
  // The order of the calls matters: tests address gain as index 0, mode as entry 2 and wide as
  // index 5. ASSERT stops the setup at the first failure, since later steps build on earlier ones.
  void SetUp() override {
    ASSERT_EQ(mRepository.AddParameter("gain", TB_PARAMETER_INT, 0, 100, 1u, 10), 0u);
    ASSERT_EQ(mRepository.AddParameter("exposure", TB_PARAMETER_DOUBLE, 0.0, 1.0, 2u, 0.5), 0u);
    ASSERT_EQ(mRepository.AddParameter("mode", TB_PARAMETER_ENUM, 0, 0, 3u, 0), 0u);
    // A text's value is its position in this list: free is 0, triggered is 1 and external is 2.
    for (const char* lText : {"free", "triggered", "external"}) {
      ASSERT_EQ(mRepository.AddEnumParameterValue(3u, lText), 0u);
    }
    ASSERT_EQ(mRepository.AddParameter("label", TB_PARAMETER_STRING, 4u, "cam"), 0u);
    ASSERT_EQ(mRepository.AddParameter("locked", TB_PARAMETER_INT, 0, 9, 5u, 1), 0u);
    // Locked gets its value 1 when it is added, and the read-only attribute comes afterwards; the
    // tests expect that 1 to survive.
    mRepository.SetAttributes(5u, TB_ATTRIBUTE_READ_ONLY | 0x8);
    ASSERT_EQ(mRepository.AddParameter("wide", TB_PARAMETER_ULONG, 6u, ""), 0u);
  }

  // Reads through the 64-bit form. The start value -999 is stored by no test, so a read that fails
  // without touching its output also shows up as a wrong value at the caller.
  LONGLONG Integer(ULONG aIdentifier) {
    LONGLONG lValue = -999;
    EXPECT_EQ(mRepository.GetParameter(aIdentifier, lValue), 0u);
    return lValue;
  }

  TestRepository mRepository;
};

// Runs a table of calls that must fail, then checks that none of them left a trace. The cases
// share one repository, so a write that slipped through would also be seen by the checks after the
// loop.
TEST_F(ParameterValueTest, RefusedWritesAndReadsLeaveEverythingAsItWas) {
  struct Case {
    const char* mWhat;
    // The repository comes in as an argument, so the table's lambdas need no capture.
    std::function<ULONG(TestRepository&)> mCall;
    ULONG mCode;
    const char* mMessage;
  };
  const Case lCases[] = {
      {"above range", [](TestRepository& r) { return r.SetParameter(1u, 101, false); }, 18,
       "Value 101 does not fit in the range of 0-100 for property gain"},
      {"below range", [](TestRepository& r) { return r.SetParameter("gain", LONGLONG{-1}, false); },
       18, "Value -1 does not fit in the range of 0-100 for property gain"},
      {"real range", [](TestRepository& r) { return r.SetParameter(2u, 2.5, false); }, 18,
       "Value 2.500000 does not fit in the range of 0.000000-1.000000 for property exposure"},
      {"NaN", [](TestRepository& r) { return r.SetParameter(2u, std::nan(""), false); }, 18,
       "Value nan does not fit in the range of 0.000000-1.000000 for property exposure"},
      {"real to int", [](TestRepository& r) { return r.SetParameter(1u, 0.5f, false); }, 18,
       "Parameter type is not a floating point!"},
      {"int to real", [](TestRepository& r) { return r.SetParameterByIndex(1, true, false); }, 18,
       "Parameter type is not an integer!"},
      {"text to int", [](TestRepository& r) { return r.SetParameter(1u, "5", false); }, 18,
       "Parameter type is not a string or enumeration!"},
      {"read-only", [](TestRepository& r) { return r.SetParameter(5u, 2, false); }, 18,
       "Parameter is read-only!"},
      {"unknown text", [](TestRepository& r) { return r.SetParameter(3u, "Free", false); }, 25,
       "Specified value was not found as an enumeration value!"},
      {"unknown name", [](TestRepository& r) { return r.SetParameter("nope", UCHAR{1}, false); },
       25, "Parameter with given name does not exists"},
      {"unknown identifier", [](TestRepository& r) { return r.SetParameter(99u, 1.0f, false); }, 25,
       "Parameter with given identifier does not exists"},
      {"bad index", [](TestRepository& r) { return r.SetParameterByIndex(99, 'x', false); }, 25,
       "Parameter does not exists!"},
      {"text read of int",
       [](TestRepository& r) {
         // The preset text must survive the refused read: a failing read leaves its output alone.
         // The numeric cases below do the same with 7.
         TbString lText("kept");
         ULONG lResult = r.GetParameter(1u, lText);
         EXPECT_EQ(lText, "kept");
         return lResult;
       },
       18, "Parameter type is not a string or an enumeration!"},
      {"wide read by unknown name",
       [](TestRepository& r) {
         LONGLONG lValue = 7;
         ULONG lResult = r.GetParameter("nope", lValue);
         EXPECT_EQ(lValue, 7);
         return lResult;
       },
       25, "Parameter with given name does not exists"},
      {"narrow read by unknown identifier",
       [](TestRepository& r) {
         SHORT lValue = 7;
         ULONG lResult = r.GetParameter(99u, lValue);
         EXPECT_EQ(lValue, 7);
         return lResult;
       },
       25, "Parameter does not exists!"},
  };
  for (const Case& lCase : lCases) {
    // The count starts again for each case, so a hook that ran is charged to the right one. A
    // count of 0 afterwards shows that the checks refuse a write before the set hook hears of it.
    mRepository.mSetCalls = 0;
    EXPECT_EQ(lCase.mCall(mRepository), lCase.mCode) << lCase.mWhat;
    EXPECT_EQ(mRepository.Message(), lCase.mMessage) << lCase.mWhat;
    EXPECT_EQ(mRepository.mSetCalls, 0) << lCase.mWhat;
  }
  // These are the values from SetUp, read back after all the refusals.
  EXPECT_EQ(Integer(1u), 10);
  EXPECT_EQ(Integer(5u), 1);
  EXPECT_EQ(Integer(3u), 0);
  // The number reads above do not clear change flags, so a flag raised by a refused write would
  // still be visible here.
  for (ULONG lIndex = 0; lIndex < mRepository.GetParameterCount(); ++lIndex) {
    EXPECT_FALSE(mRepository.HasParameterChangedByIndex(lIndex)) << lIndex;
  }
}

// The third argument set to true asks for notification only. The set hook runs, but the value is
// not stored, so there is no change flag and no change hook either.
TEST_F(ParameterValueTest, NotifyOnlyWriteRunsTheSetHookAndStoresNothing) {
  EXPECT_EQ(mRepository.SetParameter(5u, 7, true), 0u);  // read-only does not matter
  EXPECT_EQ(mRepository.mSetCalls, 1);
  EXPECT_EQ(mRepository.mChangedCalls, 0);
  EXPECT_EQ(Integer(5u), 1);
  EXPECT_FALSE(mRepository.HasParameterChanged(5u));
  // The range still applies.
  EXPECT_EQ(mRepository.SetParameter(5u, 10, true), 18u);
}

// Follows the change flag through writes, queries and reads, and separates it from the two hook
// counts.
TEST_F(ParameterValueTest, ChangeFlagsAndChangeNotifications) {
  EXPECT_EQ(mRepository.SetParameter(1u, 20, false), 0u);
  EXPECT_EQ(mRepository.mChangedCalls, 1);
  EXPECT_TRUE(mRepository.HasParameterChanged(TbString("gain")));
  // The query by name just above has already cleared the flag: asking whether a parameter changed
  // also acknowledges the change.
  EXPECT_FALSE(mRepository.HasParameterChangedByIndex(0));

  EXPECT_EQ(mRepository.SetParameter(1u, 20, false), 0u);  // the same value
  EXPECT_EQ(mRepository.mChangedCalls, 1);
  // Writing 20 over 20 still asks the set hook, hence the second call, but it counts as no change:
  // the change hook stays at 1 and the flag stays down.
  EXPECT_EQ(mRepository.mSetCalls, 2);
  EXPECT_FALSE(mRepository.HasParameterChanged(1u));

  // A text read clears the flag; a number read does not.
  EXPECT_EQ(mRepository.SetParameter(4u, "other", false), 0u);
  // Both flags are now up, one on a string and one on a double, so the two reads below can be told
  // apart by what they leave behind.
  EXPECT_EQ(mRepository.SetParameter(2u, 0.25, false), 0u);
  TbString lText;
  double lReal = 0.0;
  EXPECT_EQ(mRepository.GetParameter(4u, lText), 0u);
  EXPECT_EQ(lText, "other");
  EXPECT_EQ(mRepository.GetParameter(2u, lReal), 0u);
  EXPECT_EQ(lReal, 0.25);
  EXPECT_FALSE(mRepository.HasParameterChanged(4u));
  EXPECT_TRUE(mRepository.HasParameterChanged(2u));

  // A failing change hook is the write's result, though the value is stored.
  mRepository.mOnChanged = [&](const TbString&) {
    return mRepository.SetErrorInfo("camera refused", 12, "cam.cpp", 3, 0);
  };
  // The change hook runs after the value is stored, so its code 12 reaches the caller but 30 is
  // not rolled back.
  EXPECT_EQ(mRepository.SetParameter(1u, 30, false), 12u);
  EXPECT_EQ(Integer(1u), 30);
}

// An enumeration holds a position and its text together. Writing "external" stores 2, and writing
// 1 makes the text "triggered", both in a text read and in the entry itself.
TEST_F(ParameterValueTest, EnumerationByTextAndByPosition) {
  EXPECT_EQ(mRepository.SetParameter(3u, "external", false), 0u);
  EXPECT_EQ(Integer(3u), 2);
  EXPECT_EQ(mRepository.SetParameter("mode", 1, false), 0u);
  TbString lText;
  EXPECT_EQ(mRepository.GetParameter(3u, lText), 0u);
  EXPECT_EQ(lText, "triggered");
  EXPECT_EQ(mRepository.GetData().mEntries[2]->mValueText, "triggered");
  // Three texts give the positions 0 to 2, so 3 is the first one out of range. The limits 0 and 0
  // passed in SetUp do not keep 1 and 2 from being accepted.
  EXPECT_EQ(mRepository.SetParameter(3u, 3, false), 18u);
}

// Covers reads and writes through types narrower than the stored 64-bit integer or double: reads
// cut off high bits, writes extend according to the sign of the argument's type.
TEST_F(ParameterValueTest, NarrowForms) {
  // The range up to 1000 admits 300, which does not fit into eight bits. 300 is 256 + 44, so both
  // one-byte reads below give 44.
  ASSERT_EQ(mRepository.AddParameter("byte", TB_PARAMETER_UCHAR, 0, 1000, 10u, 300), 0u);
  UCHAR lByte = 0;
  char lChar = 0;
  EXPECT_EQ(mRepository.GetParameter(10u, lByte), 0u);
  EXPECT_EQ(lByte, 44);
  EXPECT_EQ(mRepository.GetParameter("byte", lChar), 0u);
  EXPECT_EQ(lChar, 44);

  struct Write {
    const char* mWhat;
    std::function<ULONG(TestRepository&)> mCall;
    LONGLONG mStored;
  };
  // The argument's type decides the stored number: the bits FF become -1 from a char but 255 from
  // a UCHAR, and FFFE becomes 65534 from a USHORT. Wide is used because it was added without
  // limits, so both negative and large values get through.
  const Write lWrites[] = {
      {"char sign-extends", [](TestRepository& r) { return r.SetParameter("wide", '\xFF', false); },
       -1},
      {"uchar zero-extends",
       [](TestRepository& r) { return r.SetParameter("wide", UCHAR{0xFF}, false); }, 0xFF},
      {"short sign-extends",
       [](TestRepository& r) { return r.SetParameter("wide", SHORT{-2}, false); }, -2},
      {"ushort zero-extends",
       [](TestRepository& r) { return r.SetParameter("wide", USHORT{0xFFFE}, false); }, 0xFFFE},
      {"ulong zero-extends",
       [](TestRepository& r) { return r.SetParameter("wide", ULONG{0xFFFFFFFF}, false); },
       0xFFFFFFFF},
      {"long sign-extends",
       [](TestRepository& r) { return r.SetParameter("wide", LONG{-1}, false); }, -1},
      {"bool", [](TestRepository& r) { return r.SetParameter("wide", true, false); }, 1},
  };
  for (const Write& lWrite : lWrites) {
    EXPECT_EQ(lWrite.mCall(mRepository), 0u) << lWrite.mWhat;
    LONGLONG lValue = 0;
    mRepository.GetParameter(TbString("wide"), lValue);
    EXPECT_EQ(lValue, lWrite.mStored) << lWrite.mWhat;
  }

  // -1 has all 64 bits set, so the unsigned reads below see all ones in whatever width they take,
  // and the bool read sees a value other than zero.
  ASSERT_EQ(mRepository.SetParameter("wide", LONG{-1}, false), 0u);
  ULONG lUnsigned = 0;
  EXPECT_EQ(mRepository.GetParameter(TbString("wide"), lUnsigned), 0u);
  EXPECT_EQ(lUnsigned, 0xFFFFFFFFu);
  USHORT lShort = 0;
  EXPECT_EQ(mRepository.GetParameterByIndex(5, lShort), 0u);
  EXPECT_EQ(lShort, 0xFFFF);
  bool lBool = false;
  EXPECT_EQ(mRepository.GetParameter(TbString("wide"), lBool), 0u);
  EXPECT_TRUE(lBool);

  // Floats are stored as doubles without rounding and rounded only when read as float; a
  // double beyond the float range reads as an infinity.
  ASSERT_EQ(mRepository.AddParameter("f", TB_PARAMETER_FLOAT, -1.0, 1.0, 11u, 0.1), 0u);
  double lReal = 0.0;
  float lFloat = 0.0f;
  mRepository.GetParameter(11u, lReal);
  // Had the value passed through a float, it would read back as about 0.1000000015 and this exact
  // comparison would fail.
  EXPECT_EQ(lReal, 0.1);
  mRepository.GetParameter(11u, lFloat);
  EXPECT_EQ(lFloat, 0.1f);
  ASSERT_EQ(mRepository.AddParameter("d", TB_PARAMETER_DOUBLE, -1e300, 1e300, 12u, -1e300), 0u);
  // The read succeeds although -1e300 lies far below the smallest float, about -3.4e38; the sign
  // is kept in the infinity.
  EXPECT_EQ(mRepository.GetParameter(TbString("d"), lFloat), 0u);
  EXPECT_TRUE(std::isinf(lFloat) && lFloat < 0);
}

// A set hook can fail by returning a code, by throwing an error record or by throwing something
// else. In each case the write must report it, store nothing and leave the change hook alone.
TEST_F(ParameterValueTest, HookFailuresAndExceptions) {
  struct Case {
    const char* mWhat;
    std::function<ULONG(const TbString&, LONGLONG)> mHook;
    ULONG mCode;
    const char* mMessage;
  };
  const Case lCases[] = {
      {"refuses",
       [&](const TbString&, LONGLONG) {
         // SetErrorInfo records the message and returns the code it was given, so one statement
         // both explains and refuses.
         return mRepository.SetErrorInfo("hook says no", 12, "cam.cpp", 9, 0);
       },
       12, "hook says no"},
      {"throws a record",
       [](const TbString&, LONGLONG) -> ULONG {
         throw TbErrorInfo("link lost", 19, "link.cpp", 4, 0);
       },
       19, "link lost"},
      {"throws anything else", [](const TbString&, LONGLONG) -> ULONG { throw 5; }, 33,
       "Unexpected exception from user callback or derived OnParameter[Set/Get/Restart]!"},
  };
  for (const Case& lCase : lCases) {
    mRepository.mOnSet = lCase.mHook;
    // 50 is within gain's range and differs from the stored 10, so nothing but the hook can refuse
    // this write.
    EXPECT_EQ(mRepository.SetParameter(1u, 50, false), lCase.mCode) << lCase.mWhat;
    EXPECT_EQ(mRepository.Message(), lCase.mMessage) << lCase.mWhat;
    EXPECT_EQ(Integer(1u), 10) << lCase.mWhat;
    EXPECT_EQ(mRepository.mChangedCalls, 0) << lCase.mWhat;
  }
  // The running flag was cleared after every throw: hooks run again.
  mRepository.mOnSet = nullptr;
  // The failing calls above were counted too, so the counter starts again at 0 to make the next
  // check exact.
  mRepository.mSetCalls = 0;
  EXPECT_EQ(mRepository.SetParameter(1u, 50, false), 0u);
  EXPECT_EQ(mRepository.mSetCalls, 1);

  // A refusing get hook: the output stays, the narrow read reports the recorded code.
  mRepository.mOnGet = [&](const TbString&) {
    return mRepository.SetErrorInfo("not readable now", 28, "cam.cpp", 1, 0);
  };
  LONG lValue = -5;
  EXPECT_EQ(mRepository.GetParameterByIndex(0, lValue), 28u);
  EXPECT_EQ(lValue, -5);
}

// A hook may write other parameters of the same repository. Such a nested write is stored and
// flagged but runs no hooks of its own, which keeps hooks from calling themselves without end.
TEST_F(ParameterValueTest, HookWritesAreStoredWithoutNotification) {
  mRepository.mOnSet = [&](const TbString& aName, LONGLONG aValue) -> ULONG {
    if (aName == "gain") return mRepository.SetParameter("wide", aValue * 2, false);
    return TB_RESULT_OK;
  };
  EXPECT_EQ(mRepository.SetParameter(1u, 40, false), 0u);
  // A second call would mean that the write to wide had run the set hook again.
  EXPECT_EQ(mRepository.mSetCalls, 1);
  EXPECT_EQ(mRepository.mChangedCalls, 1);  // gain's only
  EXPECT_EQ(Integer(6u), 80);
  EXPECT_TRUE(mRepository.HasParameterChanged(6u));
}

// The set hook removes the very parameter being written. The write must notice this once the hook
// returns, because exposure has moved to index 0 by then and must not receive gain's value.
TEST_F(ParameterValueTest, HookThatRemovesTheParameterRefusesTheWrite) {
  mRepository.mOnSet = [&](const TbString&, LONGLONG) -> ULONG {
    return mRepository.RemoveParameterByIndex(0);
  };
  EXPECT_EQ(mRepository.SetParameter(1u, 40, false), 25u);
  EXPECT_EQ(mRepository.Message(), "Parameter does not exists!");
  EXPECT_FALSE(mRepository.HasParameter(1u));
  EXPECT_EQ(mRepository.GetIndex(2u), 0u);
}

// Receives what a callback was called with, and mResult sets what the callback answers. The start
// values 99 and -1 differ from the expected arguments, so a field that was never filled in cannot
// pass a check.
struct CallbackLog {
  int mCalls = 0;
  ULONG mResult = 0;
  ULONG mCallbackId = 99;
  ULONG mIndex = 99;
  ULONG mIdentifier = 0;
  std::string mName;
  std::string mText;
  int mFlag = -1;
  LONGLONG mValue = 0;
};

// The context must point to a CallbackLog that lives as long as the callback can run. The name and
// text are copied into strings, so the log does not depend on the caller's buffers after the call.
ULONG Logging(ULONG aCallbackId, ULONG aIndex, ULONG aIdentifier, const char* aName, void* aContext,
              INT aFlag, const char* aText, LONGLONG aValue, double) {
  CallbackLog& lLog = *static_cast<CallbackLog*>(aContext);
  ++lLog.mCalls;
  lLog.mCallbackId = aCallbackId;
  lLog.mIndex = aIndex;
  lLog.mIdentifier = aIdentifier;
  lLog.mName = aName;
  lLog.mText = aText;
  lLog.mFlag = aFlag;
  lLog.mValue = aValue;
  return lLog.mResult;
}

// Throws a record with code 19, which the write is expected to turn into its own result and
// message.
ULONG Throwing(ULONG, ULONG, ULONG, const char*, void*, INT, const char*, LONGLONG, double) {
  throw TbErrorInfo("callback lost the camera", 19, "user.cpp", 8, 0);
}

// A registered callback has the last word over the hook, in both directions. Registering returns
// the callback it replaces, which the checks use to follow the slot from empty to Logging to
// Throwing and back to empty.
TEST_F(ParameterValueTest, CallbacksOverrideTheHook) {
  CallbackLog lLog;
  EXPECT_EQ(mRepository.RegisterCallback(TB_CALLBACK_SET, Logging, &lLog), nullptr);
  EXPECT_EQ(mRepository.GetCallback(TB_CALLBACK_SET), &Logging);

  // A notify-only write by text still resolves the text, so the callback gets index 2, text
  // "triggered" and value 1 together; flag 1 stands for notify-only.
  EXPECT_EQ(mRepository.SetParameter(3u, "triggered", true), 0u);
  EXPECT_EQ(lLog.mCallbackId, TB_CALLBACK_SET);
  EXPECT_EQ(lLog.mIndex, 2u);
  EXPECT_EQ(lLog.mIdentifier, 3u);
  EXPECT_EQ(lLog.mName, "mode");
  EXPECT_EQ(lLog.mText, "triggered");
  EXPECT_EQ(lLog.mFlag, 1);
  EXPECT_EQ(lLog.mValue, 1);

  // A refusing callback refuses although the hook accepted ...
  lLog.mResult = 7;
  EXPECT_EQ(mRepository.SetParameter(1u, 60, false), 7u);
  EXPECT_EQ(mRepository.Message(),
            "Non-successful error code returned by user callback or derived "
            "OnParameter[Set/Get/Restart]!");
  EXPECT_EQ(Integer(1u), 10);
  // ... and an accepting one accepts although the hook refused.
  lLog.mResult = 0;
  // The hook now refuses with 12, and the accepting callback replaces that answer, so 60 is
  // stored.
  mRepository.mOnSet = [](const TbString&, LONGLONG) -> ULONG { return 12; };
  EXPECT_EQ(mRepository.SetParameter(1u, 60, false), 0u);
  EXPECT_EQ(Integer(1u), 60);

  EXPECT_EQ(mRepository.RegisterCallback(TB_CALLBACK_SET, Throwing, &lLog), &Logging);
  EXPECT_EQ(mRepository.SetParameter(1u, 61, false), 19u);
  EXPECT_EQ(mRepository.Message(), "callback lost the camera");

  // A null callback clears the context too; identifiers above 2 are refused.
  EXPECT_EQ(mRepository.RegisterCallback(TB_CALLBACK_SET, nullptr, &lLog), &Throwing);
  EXPECT_EQ(mRepository.GetData().mCallbacks[TB_CALLBACK_SET].mContext, nullptr);
  // A refused identifier returns null just like an empty slot, so only the recorded message tells
  // them apart.
  EXPECT_EQ(mRepository.RegisterCallback(3, Logging, &lLog), nullptr);
  EXPECT_EQ(mRepository.Message(), "Invalid callback ID!");
  EXPECT_EQ(mRepository.GetCallback(3), nullptr);
  EXPECT_EQ(mRepository.GetCallback(TB_CALLBACK_GET), nullptr);

  // Get and change callbacks carry flag 0.
  CallbackLog lGets;
  // The get slot is separate from the set slot and has its own context, so these calls are logged
  // in lGets and not in lLog.
  mRepository.RegisterCallback(TB_CALLBACK_GET, Logging, &lGets);
  lGets.mFlag = -1;
  TbString lText;
  mRepository.GetParameter(4u, lText);
  EXPECT_EQ(lGets.mCallbackId, TB_CALLBACK_GET);
  EXPECT_EQ(lGets.mFlag, 0);
  EXPECT_EQ(lGets.mText, "");
}

}  // namespace
