/*
 * Records numbered trace points in a ring inside a named memory block. SetPoint writes under the
 * block's lock, and once the ring is full the newest point overwrites the oldest.
 */
#include "SerialTracer.h"

#include "DiagnosticName.h"

#include <cstring>
#include <new>

#include "KernelIrql.h"

SerialTracer::SerialTracer(const char* aName)
    : mMemory(TAG, aName, sizeof(Block)), mBlock(new (mMemory.GetBytes()) Block) {
  std::memset(mBlock->mTag, 0, sizeof(mBlock->mTag));
  std::memcpy(mBlock->mTag, TAG, std::strlen(TAG) + 1);
  TbCopyDiagnosticName(mBlock->mName, sizeof(mBlock->mName), aName);
  mBlock->mIndex = 0;
  std::memset(mBlock->mPoints, 0, sizeof(mBlock->mPoints));
}

// The block was built by placement new inside mMemory, so only its destructor is run here.
SerialTracer::~SerialTracer() { mBlock->~Block(); }

void SerialTracer::SetPoint(USHORT aPoint) {
  bool lAtDispatch = KeGetCurrentIrql() == DISPATCH_LEVEL;
  mBlock->mLock.Lock(lAtDispatch, LOCKER_ID);
  mBlock->mPoints[mBlock->mIndex] = aPoint;
  mBlock->mIndex = static_cast<USHORT>((mBlock->mIndex + 1) % POINT_COUNT);
  mBlock->mLock.Unlock(LOCKER_ID);
}
