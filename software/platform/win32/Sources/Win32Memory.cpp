#include "Win32Memory.h"

#include <sys/mman.h>

#include <map>
#include <mutex>

#include "Win32Error.h"

namespace {

// Each range's length, for its release.
std::mutex gLock;
std::map<void*, SIZE_T>& Ranges() {
  static std::map<void*, SIZE_T> sRanges;
  return sRanges;
}

}  // namespace

void* VirtualAlloc(void* aAddress, SIZE_T aSize, DWORD aType, DWORD aProtect) {
  if (aAddress != nullptr || aSize == 0 || aType != (MEM_COMMIT | MEM_RESERVE) ||
      aProtect != PAGE_READWRITE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Shared pages: a driver that locks them maps the same pages again, without copying them
  // over while another thread of the caller may be writing them.
  void* lRange = mmap(nullptr, aSize, PROT_READ | PROT_WRITE,
                      MAP_SHARED | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
  if (lRange == MAP_FAILED) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  std::lock_guard lLock(gLock);
  Ranges()[lRange] = aSize;
  return lRange;
}

BOOL VirtualFree(void* aAddress, SIZE_T aSize, DWORD aType) {
  if (aSize != 0 || aType != MEM_RELEASE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  SIZE_T lSize = 0;
  {
    std::lock_guard lLock(gLock);
    auto lAt = Ranges().find(aAddress);
    if (lAt == Ranges().end()) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    lSize = lAt->second;
    Ranges().erase(lAt);
  }
  munmap(aAddress, lSize);
  return TRUE;
}
