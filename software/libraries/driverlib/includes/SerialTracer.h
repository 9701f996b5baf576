// A ring of 16384 trace points (numbers that name places in the code) in shared memory,
// under its own instrumented spin lock, so the last steps of a device can be read back in
// order. Block: the lock record, the tag "Vexlor::GrabNic::SerialTracer", the name, the
// 16-bit index of the next point, the points.
#pragma once

#include <cstddef>

#include "DiagnosticMemory.h"
#include "SpinLock.h"

class SerialTracer {
 public:
  static constexpr const char* TAG = "Vexlor::GrabNic::SerialTracer";
  static constexpr ULONG POINT_COUNT = 16384;
  static constexpr ULONG LOCKER_ID = 49;

  // The block as it sits in shared memory. The lock record is this build's SpinLock.
  struct Block {
    SpinLock mLock;
    char mTag[32];
    char mName[16];
    USHORT mIndex;
    USHORT mPoints[POINT_COUNT];
  };

  explicit SerialTracer(const char* aName);
  ~SerialTracer();

  // Callable at any level up to dispatch.
  void SetPoint(USHORT aPoint);

  USHORT GetIndex() const { return mBlock->mIndex; }
  USHORT GetPoint(ULONG aSlot) const { return mBlock->mPoints[aSlot % POINT_COUNT]; }
  const Block& GetBlock() const { return *mBlock; }

 private:
  DiagnosticMemory mMemory;
  Block* mBlock;
};
