/*
 * Keeps a text trace of recent events in a ring inside a named diagnostic memory block. Each
 * AddTrace takes the spin lock, writes its pieces through Write and closes the entry with EndMark,
 * so entries from different threads don't mix. Old entries are overwritten once the ring wraps.
 */
#include "DiagTool.h"

#include "DiagnosticName.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

DiagTool::DiagTool(const char* aFirst, const char* aSecond, const char* aThird)
    : mMemory(aFirst, aSecond, sizeof(Block)), mBlock(reinterpret_cast<Block*>(mMemory.GetBytes())) {
  KeInitializeSpinLock(&mLock);
  // The low 32 bits of the object's address identify it in the block.
  mBlock->mObject = static_cast<ULONG>(reinterpret_cast<std::uintptr_t>(this));
  const char* lNames[3] = {aFirst, aSecond, aThird};
  for (int i = 0; i < 3; ++i) TbCopyDiagnosticName(mBlock->mNames[i], NAME_SIZE, lNames[i]);
  mBlock->mIndex = 0;
  // Filled with the end marker, so unwritten space can't be taken for text.
  std::memset(mBlock->mRing, 0xFF, RING_SIZE);
  AddTrace("DiagTool", "DiagTool", "Completed");
}

DiagTool::~DiagTool() { AddTrace("DiagTool", "~DiagTool"); }

ULONG DiagTool::GetIndex() const {
  KIRQL lOld;
  KeAcquireSpinLock(&mLock, &lOld);
  const ULONG lIndex = mBlock->mIndex;
  KeReleaseSpinLock(&mLock, lOld);
  return lIndex;
}

void DiagTool::Write(const UCHAR* aBytes, ULONG aLength) {
  while (aLength > 0) {
    // Splits at the ring's end: with 3 bytes left, a 5-byte piece puts 3 there and 2 at the start,
    // leaving mIndex at 2. The caller must hold mLock.
    ULONG lFits = std::min(aLength, RING_SIZE - mBlock->mIndex);
    std::memcpy(mBlock->mRing + mBlock->mIndex, aBytes, lFits);
    mBlock->mIndex = (mBlock->mIndex + lFits) % RING_SIZE;
    aBytes += lFits;
    aLength -= lFits;
  }
}

void DiagTool::Write(const char* aText) {
  Write(reinterpret_cast<const UCHAR*>(aText), static_cast<ULONG>(std::strlen(aText)));
}

void DiagTool::EndMark() {
  mBlock->mRing[mBlock->mIndex] = 0;
  mBlock->mIndex = (mBlock->mIndex + 1) % RING_SIZE;
  // The 0xFF sits at the next write position without advancing mIndex, so the next entry
  // overwrites it.
  mBlock->mRing[mBlock->mIndex] = 0xFF;
}

void DiagTool::AddTrace(const char* a, const void* aPointer) {
  KIRQL lOld;
  KeAcquireSpinLock(&mLock, &lOld);
  Write(a);
  Write("-This=[");
  // The pointer's low four bytes as they lie in memory (the whole address on a 32-bit system).
  UCHAR lBytes[sizeof(aPointer)];
  std::memcpy(lBytes, &aPointer, sizeof(aPointer));
  Write(lBytes, 4);
  Write("]");
  EndMark();
  KeReleaseSpinLock(&mLock, lOld);
}

void DiagTool::AddTrace(const char* a, const char* b, const char* c) {
  KIRQL lOld;
  KeAcquireSpinLock(&mLock, &lOld);
  Write(a);
  Write("::");
  Write(b);
  Write("-");
  Write(c);
  EndMark();
  KeReleaseSpinLock(&mLock, lOld);
}

void DiagTool::AddTrace(const char* a, const char* b) {
  KIRQL lOld;
  KeAcquireSpinLock(&mLock, &lOld);
  Write(a);
  Write("::");
  Write(b);
  EndMark();
  KeReleaseSpinLock(&mLock, lOld);
}
