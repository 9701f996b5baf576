/*
 * Checks the error record that objects carry: the lookup from result code to name, the
 * constructors that cut long texts, and the set, read, clear and copy operations of
 * TbErrorInterface. Recorder shows the base behaviour, while GuardedRecord counts calls of its
 * overrides to show by which path one object takes the outcome of another. Setting returns the
 * code just recorded and clearing returns the code it removed, so the tests check a return value
 * and then read the record back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "TbErrorInterface.h"

namespace {

struct Recorder : TbErrorInterface {};

}  // namespace

TEST(ResultNameTest, TableEndsAndUndefinedCodes) {
  struct Case {
    ULONG mCode;
    const char* mName;
  };
  // Code 40 is the last with a name and 41 the first without. 0xFFFFFFFF stands for a code far
  // beyond the table, which must also give the fallback text.
  const Case lCases[] = {
      {0, "TB_RESULT_OK"},
      {22, "TB_RESULT_NO_SELECTED_ITEM"},
      {30, "TB_RESULT_TIMEOUT"},
      {36, "TB_RESULT_OPERATION_PENDING"},
      {40, "TB_RESULT_NETWORK_LINK_DOWN"},
      {41, "Undefined status code"},
      {0xFFFFFFFFu, "Undefined status code"},
  };
  for (const Case& lCase : lCases) {
    EXPECT_STREQ(TbGetResultName(lCase.mCode), lCase.mName) << lCase.mCode;
  }
}

TEST(ErrorInfoTest, ConstructorsCutTextsAt255) {
  TbErrorInfo lEmpty;
  EXPECT_STREQ(lEmpty.mMessage, "");
  EXPECT_EQ(lEmpty.mCode, 0u);
  EXPECT_EQ(lEmpty.mLine, 0u);
  EXPECT_EQ(lEmpty.mSystemError, 0u);

  std::string lLong(300, 'x');
  TbErrorInfo lFilled(lLong.c_str(), 19, lLong.c_str(), 77, 10054);
  EXPECT_EQ(std::strlen(lFilled.mMessage), 255u);
  EXPECT_EQ(std::strlen(lFilled.mFile), 255u);
  EXPECT_EQ(lFilled.mCode, 19u);
  EXPECT_EQ(lFilled.mLine, 77u);
  EXPECT_EQ(lFilled.mSystemError, 10054u);

  // Null texts are accepted and stored as empty ones, so a reader can use both fields without a
  // null check.
  TbErrorInfo lNulls(nullptr, 5, nullptr, 1, 0);
  EXPECT_STREQ(lNulls.mMessage, "");
  EXPECT_STREQ(lNulls.mFile, "");
}

TEST(ErrorInterfaceTest, RecordReadAndClear) {
  const Recorder lObject;  // recording works on const objects
  EXPECT_EQ(lObject.ClearErrorInfo(), 0u);

  std::string lLong(300, 'm');
  EXPECT_EQ(lObject.SetErrorInfo(lLong.c_str(), 30, "file.cpp", 12, 4), 30u);
  TbErrorInfo lCopy;
  // A null destination asks for the code alone; the record stays, as the full read that follows
  // shows.
  EXPECT_EQ(lObject.GetErrorInfo(nullptr), 30u);
  EXPECT_EQ(lObject.GetErrorInfo(&lCopy), 30u);
  EXPECT_EQ(std::string(lCopy.mMessage), std::string(255, 'm'));
  EXPECT_STREQ(lCopy.mFile, "file.cpp");
  EXPECT_EQ(lCopy.mLine, 12u);
  EXPECT_EQ(lCopy.mSystemError, 4u);

  EXPECT_EQ(lObject.ClearErrorInfo(), 30u);
  EXPECT_EQ(lObject.ClearErrorInfo(), 0u);
  // lCopy still holds the 255 characters read before, so this read must overwrite both texts with
  // empty ones.
  lObject.GetErrorInfo(&lCopy);
  EXPECT_STREQ(lCopy.mMessage, "");
  EXPECT_STREQ(lCopy.mFile, "");
}

TEST(ErrorInterfaceTest, CopiesCarryTheWholeRecord) {
  Recorder lSource;
  lSource.SetErrorInfo("socket failed", 19, "link.cpp", 40, 111);

  Recorder lTarget;
  lTarget.SetErrorInfo("old", 3, "old.cpp", 1, 1);
  // The old record is replaced as a whole, line and system error included, not just its code and
  // message.
  EXPECT_EQ(lTarget.SetErrorInfo(lSource), 19u);
  TbErrorInfo lSeen;
  lTarget.GetErrorInfo(&lSeen);
  EXPECT_STREQ(lSeen.mMessage, "socket failed");
  EXPECT_STREQ(lSeen.mFile, "link.cpp");
  EXPECT_EQ(lSeen.mLine, 40u);
  EXPECT_EQ(lSeen.mSystemError, 111u);

  TbErrorInfo lThrown("thrown", 25, "hook.cpp", 9, 0);
  EXPECT_EQ(lTarget.SetErrorInfo(lThrown), 25u);
  lTarget.GetErrorInfo(&lSeen);
  EXPECT_STREQ(lSeen.mMessage, "thrown");

  // Object copies own their record: changing one leaves the other.
  Recorder lCopy(lTarget);
  lTarget.ClearErrorInfo();
  EXPECT_EQ(lCopy.GetErrorInfo(nullptr), 25u);
}

namespace {

// An object that keeps its record behind its own reader and writer, as TbSynchro does with a
// lock: counts how often each is used.
class GuardedRecord : public TbErrorInterface {
 public:
  // Mutable because the overridden accessors are const.
  mutable int mReads = 0;
  mutable int mWrites = 0;
  ULONG GetErrorInfo(TbErrorInfo* aDestination) const override {
    ++mReads;
    return TbErrorInterface::GetErrorInfo(aDestination);
  }
  ULONG SetErrorInfo(const TbErrorInfo& aRecord) const override {
    ++mWrites;
    return TbErrorInterface::SetErrorInfo(aRecord);
  }
  using TbErrorInterface::SetErrorInfo;
};

}  // namespace

// Taking another object's outcome goes through both objects' own reader and writer, so a
// record kept under a lock is never copied past it.
TEST(ErrorInterfaceTest, TakingAnotherOutcomeUsesBothRecordsAccessors) {
  GuardedRecord lSource;
  // The qualified calls in this test name the base version directly, so preparing and inspecting
  // records does not go through the counting overrides.
  lSource.TbErrorInterface::SetErrorInfo("Wait returned because of a time-out", 30, "a.cpp", 7, 0);
  GuardedRecord lTarget;
  EXPECT_EQ(lTarget.SetErrorInfo(static_cast<const TbErrorInterface&>(lSource)), 30u);
  // The argument was passed as a plain TbErrorInterface, yet the override was reached: the copy
  // reads the source by a virtual call.
  EXPECT_EQ(lSource.mReads, 1);
  EXPECT_EQ(lTarget.mWrites, 1);
  TbErrorInfo lTaken;
  lTarget.TbErrorInterface::GetErrorInfo(&lTaken);
  EXPECT_STREQ(lTaken.mMessage, "Wait returned because of a time-out");
  EXPECT_EQ(lTaken.mLine, 7u);
  // Its own outcome, taken again, stays as it is.
  EXPECT_EQ(lTarget.SetErrorInfo(static_cast<const TbErrorInterface&>(lTarget)), 30u);
  lTarget.TbErrorInterface::GetErrorInfo(&lTaken);
  EXPECT_STREQ(lTaken.mMessage, "Wait returned because of a time-out");
}
