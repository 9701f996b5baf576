// The kit's memory descriptor: a range of caller memory that stays locked (resident) while a
// transfer uses it. Here every page is resident; the descriptor records the range. A
// descriptor of the caller's memory may carry the driver's own view of its pages: the range
// stays valid through VirtualAddress() until the last copy of the descriptor is gone, even if
// the caller unmaps its memory meanwhile.
#pragma once

#include <memory>
#include <utility>

#include "Win32Types.h"

class KMemory {
 public:
  KMemory() = default;
  KMemory(void* aVirtualAddress, ULONG aLength) : mVirtual(aVirtualAddress), mLength(aLength) {}
  KMemory(void* aVirtualAddress, ULONG aLength, std::shared_ptr<void> aView)
      : mVirtual(aVirtualAddress), mLength(aLength), mView(std::move(aView)) {}

  void* VirtualAddress() const { return mVirtual; }
  ULONG Size() const { return mLength; }
  bool IsValid() const { return mVirtual != nullptr; }

 private:
  void* mVirtual = nullptr;
  ULONG mLength = 0;
  std::shared_ptr<void> mView;  // the driver's mapping of the locked pages, if any
};
