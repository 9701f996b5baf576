/*
 * Tracks a simulated interrupt level for each thread and reports broken kernel rules. Raising and
 * lowering change a thread-local number and check the direction. Assert passes a failure to the
 * installed handler, or else to a default that traces it and aborts.
 */
#include "KernelIrql.h"

#include <cstdlib>
#include <mutex>

#include "Win32Trace.h"

namespace {

thread_local KIRQL tCurrentIrql = PASSIVE_LEVEL;

std::mutex gHandlerLock;
tbkernel::AssertHandler gHandler;

void DefaultAssertHandler(const std::string& aRule) {
  tbplatform::TraceF("kernel rule broken: %s\n", aRule.c_str());
  std::fprintf(stderr, "kernel rule broken: %s\n", aRule.c_str());
  std::abort();
}

}  // namespace

KIRQL KeGetCurrentIrql() { return tCurrentIrql; }

void KeRaiseIrql(KIRQL aNewIrql, PKIRQL aOldIrql) {
  tbkernel::Assert(aNewIrql >= tCurrentIrql, "KeRaiseIrql: new level below the current one");
  *aOldIrql = tCurrentIrql;
  tCurrentIrql = aNewIrql;
}

void KeLowerIrql(KIRQL aNewIrql) {
  tbkernel::Assert(aNewIrql <= tCurrentIrql, "KeLowerIrql: new level above the current one");
  tCurrentIrql = aNewIrql;
}

KIRQL KeRaiseIrqlToDpcLevel() {
  KIRQL lOld;
  KeRaiseIrql(DISPATCH_LEVEL, &lOld);
  return lOld;
}

namespace tbkernel {

// Returns the previous handler so a caller can put it back; installing an empty one restores the
// default.
AssertHandler SetAssertHandler(AssertHandler aHandler) {
  std::lock_guard<std::mutex> lHold(gHandlerLock);
  AssertHandler lPrevious = std::move(gHandler);
  gHandler = std::move(aHandler);
  return lPrevious;
}

void Assert(bool aCondition, const char* aRule) {
  if (aCondition) return;
  // The handler is copied and called outside the lock, so it may itself call Assert or
  // SetAssertHandler without deadlock. It may also return, in which case the caller carries on
  // past the broken rule.
  AssertHandler lHandler;
  {
    std::lock_guard<std::mutex> lHold(gHandlerLock);
    lHandler = gHandler;
  }
  if (lHandler) {
    lHandler(aRule);
  } else {
    DefaultAssertHandler(aRule);
  }
}

}  // namespace tbkernel
