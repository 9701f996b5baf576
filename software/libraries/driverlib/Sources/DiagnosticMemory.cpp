/*
 * Provides a zero-filled block of bytes, as a named POSIX shared-memory object where possible and
 * from the heap otherwise. mSharedName records which one it was: it is set only after a successful
 * mapping, and the destructor uses it to choose between unmapping and freeing.
 */
#include "DiagnosticMemory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

// Shared-memory names take no '/' after the first: other characters of the tags stay.
std::string SharedName(const char* aTag, const char* aName) {
  std::string lName = "/Vexlor." + std::to_string(getpid()) + "." + aTag + "." + aName;
  // Starts at 1 to keep the leading slash; a name such as "unit/0" becomes "unit_0".
  for (std::size_t i = 1; i < lName.size(); ++i) {
    if (lName[i] == '/') lName[i] = '_';
  }
  return lName.substr(0, 250);
}

}  // namespace

DiagnosticMemory::DiagnosticMemory(const char* aTag, const char* aName, std::size_t aSize) : mSize(aSize) {
  std::string lName = SharedName(aTag, aName);
  // O_EXCL refuses an existing name, so another object's block is never shared; the heap serves
  // instead.
  int lFile = shm_open(lName.c_str(), O_CREAT | O_EXCL | O_RDWR, 0600);
  if (lFile >= 0) {
    void* lMapped = MAP_FAILED;
    if (ftruncate(lFile, static_cast<off_t>(aSize)) == 0) {
      lMapped = mmap(nullptr, aSize, PROT_READ | PROT_WRITE, MAP_SHARED, lFile, 0);
    }
    // The mapping outlives the descriptor.
    close(lFile);
    if (lMapped != MAP_FAILED) {
      mBytes = static_cast<unsigned char*>(lMapped);
      mSharedName = lName;
      return;  // a fresh object reads as zeros
    }
    shm_unlink(lName.c_str());
  }
  mBytes = static_cast<unsigned char*>(std::calloc(aSize, 1));
}

DiagnosticMemory::~DiagnosticMemory() {
  if (!mSharedName.empty()) {
    munmap(mBytes, mSize);
    shm_unlink(mSharedName.c_str());
  } else {
    std::free(mBytes);
  }
}
