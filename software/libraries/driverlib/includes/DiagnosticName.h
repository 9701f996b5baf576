// Names in diagnostic blocks: at most the field's size, with no terminator when the name
// fills the field (outside readers know the field size).
#pragma once

#include <cstddef>
#include <cstring>

inline void TbCopyDiagnosticName(void* aField, std::size_t aFieldSize, const char* aName) {
  std::size_t lLength = std::strlen(aName);
  std::memset(aField, 0, aFieldSize);
  std::memcpy(aField, aName, lLength < aFieldSize ? lLength : aFieldSize);
}
