// Collects broken kernel rules instead of aborting, for the life of the object.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "KernelIrql.h"

// Recorders must end in the reverse order of their creation, since each puts back the handler it
// found. Copying is barred because the installed handler points at this object.
class KernelRuleRecorder {
 public:
  KernelRuleRecorder() {
    mPrevious = tbkernel::SetAssertHandler([this](const std::string& aRule) {
      // A rule may be broken on a thread other than the test's.
      std::lock_guard<std::mutex> lHold(mLock);
      mRules.push_back(aRule);
    });
  }
  ~KernelRuleRecorder() { tbkernel::SetAssertHandler(mPrevious); }
  KernelRuleRecorder(const KernelRuleRecorder&) = delete;
  KernelRuleRecorder& operator=(const KernelRuleRecorder&) = delete;

  std::vector<std::string> Take() {
    std::lock_guard<std::mutex> lHold(mLock);
    std::vector<std::string> lRules;
    lRules.swap(mRules);
    return lRules;
  }

 private:
  std::mutex mLock;
  std::vector<std::string> mRules;
  tbkernel::AssertHandler mPrevious;
};
