// The hooks a digitizer raised, in order, from whichever thread raised them; optionally each
// handler calls back into the library as a program's handler may.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

#include "TbMILDriver.h"

namespace tbmiltest {

class HookRecorder {
 public:
  static LONG Handler(LONG aHookType, LONG aEventID, void* aUserData) {
    auto* lRecorder = static_cast<HookRecorder*>(aUserData);
    if (lRecorder->mOnHook) lRecorder->mOnHook(aHookType);
    {
      std::lock_guard<std::mutex> lHold(lRecorder->mLock);
      lRecorder->mHooks.push_back(aHookType);
      lRecorder->mEvents.push_back(aEventID);
    }
    lRecorder->mChanged.notify_all();
    return 0;
  }
  void Install(LONG aDigID) {
    for (LONG lType : {3, 4, 5, 13}) TbMdigHookFunction(aDigID, lType, &Handler, this);
  }
  std::vector<LONG> Take() {
    std::lock_guard<std::mutex> lHold(mLock);
    mEvents.clear();
    return std::exchange(mHooks, {});
  }
  size_t Count(LONG aType) {
    std::lock_guard<std::mutex> lHold(mLock);
    return static_cast<size_t>(std::count(mHooks.begin(), mHooks.end(), aType));
  }
  bool EventsAllZero() {
    std::lock_guard<std::mutex> lHold(mLock);
    return std::all_of(mEvents.begin(), mEvents.end(), [](LONG aEvent) { return aEvent == 0; });
  }
  // Waits until aCount hooks of aType came.
  void WaitFor(LONG aType, size_t aCount) {
    std::unique_lock<std::mutex> lHold(mLock);
    mChanged.wait(lHold, [&] { return static_cast<size_t>(std::count(mHooks.begin(), mHooks.end(), aType)) >= aCount; });
  }

  std::function<void(LONG)> mOnHook;

 private:
  std::mutex mLock;
  std::condition_variable mChanged;
  std::vector<LONG> mHooks;
  std::vector<LONG> mEvents;
};

}  // namespace tbmiltest
