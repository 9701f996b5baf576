// A repository with its protected operations opened and its hooks counted and steerable.
#pragma once

#include <functional>
#include <string>

#include "TbParameterRepository.h"

// The using declarations make inherited operations callable from tests, and the three overrides
// count each call before handing it to an optional function.
class TestRepository : public TbParameterRepository {
 public:
  TestRepository() : TbParameterRepository("test", 7) {}

  using TbParameterRepository::AddEnumParameterValue;
  using TbParameterRepository::AddEnumParameterValueByIndex;
  using TbParameterRepository::AddParameter;
  using TbParameterRepository::GetData;
  using TbParameterRepository::LoadParameterDescription;
  using TbParameterRepository::RemoveParameter;
  using TbParameterRepository::RemoveParameterByIndex;
  using TbParameterRepository::ReplaceEnumParameterValueByIndex;
  using TbParameterRepository::SetAttributes;
  using TbParameterRepository::SetParameterDescription;
  using TbParameterRepository::SetParameterRange;

  // The recorded message, "" when none.
  std::string Message() const {
    // The text is returned as a string of its own, so it stays valid after this local record is
    // gone.
    TbErrorInfo lRecord;
    GetErrorInfo(&lRecord);
    return lRecord.mMessage;
  }

  // Plain integers without a lock: they rely on the repository not running hooks on two threads at
  // once.
  int mSetCalls = 0;
  int mGetCalls = 0;
  int mChangedCalls = 0;
  // Steer the hooks; unset they accept.
  std::function<ULONG(const TbString& aName, LONGLONG aValue)> mOnSet;
  std::function<ULONG(const TbString& aName)> mOnGet;
  std::function<ULONG(const TbString& aName)> mOnChanged;

 protected:
  // Steering functions see only the name and the integer value; the real value, the text and the
  // flag are dropped here.
  ULONG OnParameterSet(ULONG, ULONG, const TbString& aName, bool, const TbString&, LONGLONG aValue,
                       double) override {
    // Counting comes first, so a call whose steering function throws is counted as well.
    ++mSetCalls;
    return mOnSet ? mOnSet(aName, aValue) : TB_RESULT_OK;
  }
  ULONG OnParameterGet(ULONG, ULONG, const TbString& aName) override {
    ++mGetCalls;
    return mOnGet ? mOnGet(aName) : TB_RESULT_OK;
  }
  ULONG OnParameterChanged(ULONG, ULONG, const TbString& aName, const TbString&, LONGLONG,
                           double) override {
    ++mChangedCalls;
    return mOnChanged ? mOnChanged(aName) : TB_RESULT_OK;
  }
};
