// Memory for the diagnostic blocks (statistics counters, trace rings) that an outside tool
// reads without asking the driver. Each block lives in a named POSIX shared-memory object,
// "/Vexlor.<process id>.<tag>.<name>", readable by the same user only (0600), so a reader
// finds it by the tag strings it starts with; when shared memory is unavailable the block is
// ordinary zeroed memory and only this process sees it.
#pragma once

#include <cstddef>
#include <string>

class DiagnosticMemory {
 public:
  DiagnosticMemory(const char* aTag, const char* aName, std::size_t aSize);
  ~DiagnosticMemory();
  DiagnosticMemory(const DiagnosticMemory&) = delete;
  DiagnosticMemory& operator=(const DiagnosticMemory&) = delete;

  unsigned char* GetBytes() const { return mBytes; }
  std::size_t GetSize() const { return mSize; }
  // The shared-memory object's name; empty when the block is private memory.
  const std::string& GetSharedName() const { return mSharedName; }

 private:
  unsigned char* mBytes = nullptr;
  std::size_t mSize = 0;
  std::string mSharedName;
};
