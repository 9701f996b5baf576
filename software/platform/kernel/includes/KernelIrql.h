// IRQL discipline as assertions. Each thread carries its own level: the driver code that a
// controller or timer thread runs at dispatch level raises it there, and every routine that
// has an IRQL rule checks it. A broken rule goes to the assertion handler (default: trace and
// abort), never silently on.
#pragma once

#include <functional>
#include <string>

#include "KernelTypes.h"

KIRQL KeGetCurrentIrql();
// Raises to aNewIrql (not below the current level) and returns the previous level.
void KeRaiseIrql(KIRQL aNewIrql, PKIRQL aOldIrql);
// Lowers back to aNewIrql (not above the current level).
void KeLowerIrql(KIRQL aNewIrql);
KIRQL KeRaiseIrqlToDpcLevel();

namespace tbkernel {

using AssertHandler = std::function<void(const std::string&)>;

// Replaces the handler that broken kernel rules reach; empty restores trace-and-abort.
// Returns the previous handler.
AssertHandler SetAssertHandler(AssertHandler aHandler);

// Reports a broken rule when aCondition is false.
void Assert(bool aCondition, const char* aRule);

// Rules of the form "callable at or below this level".
inline void AssertIrqlAtMost(KIRQL aLevel, const char* aRule) {
  Assert(KeGetCurrentIrql() <= aLevel, aRule);
}
inline void AssertIrqlIs(KIRQL aLevel, const char* aRule) {
  Assert(KeGetCurrentIrql() == aLevel, aRule);
}

// Runs a scope at dispatch level, as the controller and the timer thread do.
class DispatchLevelScope {
 public:
  DispatchLevelScope() { KeRaiseIrql(DISPATCH_LEVEL, &mPrevious); }
  ~DispatchLevelScope() { KeLowerIrql(mPrevious); }
  DispatchLevelScope(const DispatchLevelScope&) = delete;
  DispatchLevelScope& operator=(const DispatchLevelScope&) = delete;

 private:
  KIRQL mPrevious = PASSIVE_LEVEL;
};

}  // namespace tbkernel
