// Waiting for what another thread posts to the user-interface thread, without a screen: the
// headless interface, told of each posted message, delivers them as they come.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "MfcUi.h"

// The headless interface, told when another thread posts a message.
class PostWatch : public TbUiBackend {
 public:
  void MessagePosted() override {
    {
      std::lock_guard<std::mutex> lHold(mLock);
      ++mPosted;
    }
    mChanged.notify_all();
  }
  // Delivers posted messages until aDone holds; false when nothing more arrives within a bound
  // that only a hung search reaches.
  template <typename Done>
  bool PumpUntil(Done aDone) {
    while (!aDone()) {
      unsigned lSeen;
      {
        std::lock_guard<std::mutex> lHold(mLock);
        lSeen = mPosted;
      }
      if (TbUi::PumpMessages() > 0) continue;
      std::unique_lock<std::mutex> lHold(mLock);
      if (!mChanged.wait_for(lHold, std::chrono::seconds(30), [&] { return mPosted != lSeen; })) return false;
    }
    return true;
  }

 private:
  std::mutex mLock;
  std::condition_variable mChanged;
  unsigned mPosted = 0;
};

