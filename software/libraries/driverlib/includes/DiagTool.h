// A ring of trace texts in shared memory, tagged by three names. Each entry is its pieces
// followed by an end mark: a 0 byte, then 0xFF at the next index (the newest end). Entries
// are written whole under the tool's own lock: the filter's devices and handles trace from
// several threads at once, and interleaved pieces would be unreadable.
#pragma once

#include <cstddef>

#include "DiagnosticMemory.h"
#include "KernelSpinLock.h"
#include "Win32Types.h"

class DiagTool {
 public:
  static constexpr ULONG NAME_SIZE = 32;
  static constexpr ULONG RING_SIZE = 32767;

  // The slot at 0 is the object's own (its address, cut to 32 bits): the names that tag the
  // block follow it.
  struct Block {
    ULONG mObject;
    char mNames[3][NAME_SIZE];
    ULONG mIndex;
    UCHAR mRing[RING_SIZE];
  };

  DiagTool(const char* aFirst, const char* aSecond, const char* aThird);
  virtual ~DiagTool();

  void AddTrace(const char* a, const void* aPointer);  // a "-This=[" 4 bytes "]"
  void AddTrace(const char* a, const char* b, const char* c);
  void AddTrace(const char* a, const char* b);

  ULONG GetIndex() const;
  const Block& GetBlock() const { return *mBlock; }

 private:
  void Write(const UCHAR* aBytes, ULONG aLength);
  void Write(const char* aText);
  void EndMark();

  DiagnosticMemory mMemory;
  Block* mBlock;
  mutable KSPIN_LOCK mLock;
};

static_assert(offsetof(DiagTool::Block, mNames) == 4);
static_assert(offsetof(DiagTool::Block, mIndex) == 100);
static_assert(offsetof(DiagTool::Block, mRing) == 104);
