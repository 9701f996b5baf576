#include "TbObject.h"

#include <cstdlib>

void* TbObject::operator new(std::size_t aSize) noexcept {
  // malloc(0) may give null; a new-expression must get a distinct block.
  return std::malloc(aSize == 0 ? 1 : aSize);
}

void TbObject::operator delete(void* aPointer) noexcept { std::free(aPointer); }

void* TbObject::operator new(std::size_t aSize, const char*, int) noexcept {
  return TbObject::operator new(aSize);
}

void TbObject::operator delete(void* aPointer, const char*, int) noexcept {
  TbObject::operator delete(aPointer);
}
