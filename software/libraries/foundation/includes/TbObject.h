// The root of the library objects: its allocation operators are the ones every derived class
// uses, so objects made in one module can be freed in another.
#pragma once

#include <cstddef>

class TbObject {
 public:
  // Both forms give null when memory is exhausted (the new-expression then skips the
  // constructor), so callers test the pointer instead of catching.
  static void* operator new(std::size_t aSize) noexcept;
  static void operator delete(void* aPointer) noexcept;

  // The debug form of the plug-ins' debug builds. It allocates from the same heap as the plain
  // form, because the virtual destructors free every object through the plain delete; the
  // source position is not kept (the sanitizer builds report leaks with full stacks).
  static void* operator new(std::size_t aSize, const char* aFile, int aLine) noexcept;
  // Runs only when the constructor of a debug-allocated object throws.
  static void operator delete(void* aPointer, const char* aFile, int aLine) noexcept;
};
