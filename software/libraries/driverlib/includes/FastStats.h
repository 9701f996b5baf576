// A statistics block: the tag "Vexlor::GrabNic::FastStats", the unit's name (at most 16
// characters, no terminator when it has 16 or more) and N 32-bit counters, incremented with
// interlocked increments and read by outside tools from the block's shared memory.
#pragma once

#include "DiagnosticMemory.h"
#include "Win32Types.h"

class FastStats {
 public:
  static constexpr const char* TAG = "Vexlor::GrabNic::FastStats";
  static constexpr ULONG TAG_SIZE = 32;
  static constexpr ULONG NAME_SIZE = 16;
  static constexpr ULONG COUNTERS_OFFSET = TAG_SIZE + NAME_SIZE;

  FastStats(const char* aUnitName, ULONG aCounterCount);
  // The one block of a unit of the driver, made on first use with aCounterCount counters and
  // kept until the driver goes: every adapter counts in it, so a second adapter's block is no
  // copy that collides with the first's name.
  static FastStats& ForUnit(const char* aUnitName, ULONG aCounterCount);

  void Increment(ULONG aIndex);
  ULONG Get(ULONG aIndex) const;
  ULONG GetCounterCount() const { return mCount; }
  const UCHAR* GetBlock() const { return mMemory.GetBytes(); }
  const DiagnosticMemory& GetMemory() const { return mMemory; }

 private:
  ULONG* Counter(ULONG aIndex) const;

  DiagnosticMemory mMemory;
  ULONG mCount;
};
