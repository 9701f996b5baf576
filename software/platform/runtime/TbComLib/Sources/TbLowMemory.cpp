#include "TbLowMemory.h"

#include <sys/mman.h>

void* TbAllocateLowMemory(size_t aSize) {
  if (aSize == 0) return nullptr;
  // Shared pages: a driver that locks them maps the same pages again, without copying them
  // over while another thread of the caller may be writing them.
  void* lMemory = mmap(nullptr, aSize, PROT_READ | PROT_WRITE,
                       MAP_SHARED | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
  if (lMemory == MAP_FAILED) {
    lMemory = mmap(nullptr, aSize, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  }
  return lMemory == MAP_FAILED ? nullptr : lMemory;
}

void TbFreeLowMemory(void* aMemory, size_t aSize) {
  if (aMemory != nullptr) munmap(aMemory, aSize);
}
