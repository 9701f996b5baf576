#include "KInterrupt.h"

#include "KernelIrql.h"
#include "KernelTimer.h"

namespace {

// Service routines and synchronised routines run at the device level.
class DeviceLevelScope {
 public:
  DeviceLevelScope() { KeRaiseIrql(DEVICE_LEVEL, &mPrevious); }
  ~DeviceLevelScope() { KeLowerIrql(mPrevious); }
  DeviceLevelScope(const DeviceLevelScope&) = delete;
  DeviceLevelScope& operator=(const DeviceLevelScope&) = delete;

 private:
  KIRQL mPrevious = PASSIVE_LEVEL;
};

}  // namespace

KInterrupt::~KInterrupt() { Disconnect(); }

NTSTATUS KInterrupt::Connect(KPciFunction& aFunction, ServiceRoutine aRoutine) {
  if (mFunction != nullptr || !aRoutine) return STATUS_INVALID_PARAMETER;
  auto lLine = std::make_shared<Line>();
  lLine->mRoutine = std::move(aRoutine);
  mLine = lLine;
  mFunction = &aFunction;
  // The device keeps its own reference to the line, so a late assert after Disconnect finds
  // the routine gone instead of a destroyed object.
  aFunction.ConnectInterruptLine([lLine] {
    // The DPCs the routine queues run once the line's lock is released.
    tbkernel::InterruptDpcs lDpcs;
    std::lock_guard<std::recursive_mutex> lHold(lLine->mLock);
    if (!lLine->mRoutine) return;
    DeviceLevelScope lLevel;
    ++lLine->mAsserts;
    if (lLine->mRoutine()) ++lLine->mClaimed;
  });
  return STATUS_SUCCESS;
}

void KInterrupt::Disconnect() {
  if (mFunction == nullptr) return;
  mFunction->ConnectInterruptLine({});
  {
    std::lock_guard<std::recursive_mutex> lHold(mLine->mLock);
    mLine->mRoutine = nullptr;
  }
  mFunction = nullptr;
}

bool KInterrupt::IsConnected() const { return mFunction != nullptr; }

bool KInterrupt::Synchronize(const std::function<bool()>& aRoutine) {
  if (mFunction == nullptr) return aRoutine();
  std::lock_guard<std::recursive_mutex> lHold(mLine->mLock);
  DeviceLevelScope lLevel;
  return aRoutine();
}

ULONG KInterrupt::AssertCount() const { return mLine ? mLine->mAsserts.load() : 0; }

ULONG KInterrupt::ClaimedCount() const { return mLine ? mLine->mClaimed.load() : 0; }
