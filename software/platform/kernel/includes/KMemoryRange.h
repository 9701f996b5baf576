// The kit's memory range: a device's register window mapped into the driver. Every access is
// a single 32-bit read or write at a byte offset, forwarded to the device so that its side
// effects (read-to-clear, self-clearing bits) happen as on the bus.
#pragma once

#include "KPciFunction.h"

class KMemoryRange {
 public:
  KMemoryRange() = default;
  explicit KMemoryRange(KPciFunction* aFunction) : mFunction(aFunction) {}

  void Initialize(KPciFunction* aFunction) { mFunction = aFunction; }
  void Invalidate() { mFunction = nullptr; }
  bool IsValid() const { return mFunction != nullptr; }

  // An unmapped window reads all ones and drops writes.
  ULONG ReadUlong(ULONG aOffset) const {
    return mFunction != nullptr ? mFunction->ReadRegister(aOffset) : 0xFFFFFFFFu;
  }
  void WriteUlong(ULONG aOffset, ULONG aValue) const {
    if (mFunction != nullptr) mFunction->WriteRegister(aOffset, aValue);
  }

 private:
  KPciFunction* mFunction = nullptr;
};
