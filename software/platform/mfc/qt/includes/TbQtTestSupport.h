// For test programs that use the Qt backend: include from exactly one source of the program.
// Runs Qt on the offscreen platform unless told otherwise, and keeps the leak checker quiet
// about the font library's own caches, which it never frees.
#pragma once

#include <cstdlib>

namespace tbqt {
inline const bool kOffscreen = [] {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  return true;
}();
}  // namespace tbqt

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
