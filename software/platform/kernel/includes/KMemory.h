// The kit's memory descriptor: a range of caller memory that stays locked (resident) while a
// transfer uses it. Here every page is resident; the descriptor records the range.
#pragma once

#include "Win32Types.h"

class KMemory {
 public:
  KMemory() = default;
  KMemory(void* aVirtualAddress, ULONG aLength) : mVirtual(aVirtualAddress), mLength(aLength) {}

  void* VirtualAddress() const { return mVirtual; }
  ULONG Size() const { return mLength; }
  bool IsValid() const { return mVirtual != nullptr; }

 private:
  void* mVirtual = nullptr;
  ULONG mLength = 0;
};
