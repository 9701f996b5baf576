// Small waitable objects over the platform's events and mutexes, for the tests of the base.
#pragma once

#include <string>

#include "TbSynchro.h"
#include "Win32Sync.h"

class TestEvent : public TbSynchro {
 public:
  explicit TestEvent(bool aManualReset = true) {
    mHandle = CreateEvent(nullptr, aManualReset, FALSE, nullptr);
  }
  void Signal() { SetEvent(mHandle); }
};

class TestMutex : public TbSynchro {
 public:
  TestMutex() { mHandle = CreateMutex(nullptr, FALSE, nullptr); }
};

// What a derived class looks like when it failed to create its system object.
class TestWithoutHandle : public TbSynchro {};

// The text an object recorded last.
inline std::string RecordedText(const TbErrorInterface& aObject) {
  TbErrorInfo lRecord;
  aObject.GetErrorInfo(&lRecord);
  return lRecord.mMessage;
}
