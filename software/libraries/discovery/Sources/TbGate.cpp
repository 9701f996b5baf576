#include "TbGate.h"

#include "Win32CriticalSection.h"
#include "Win32Thread.h"

struct TbGateData {
  CRITICAL_SECTION mSection;
  ULONG mOwner;  // the holder's thread id, 0 when free
  ULONG mCount;  // how often the holder has entered
};

TbGate::TbGate() : mData(new TbGateData{}) { InitializeCriticalSection(&mData->mSection); }

TbGate::~TbGate() {
  DeleteCriticalSection(&mData->mSection);
  delete mData;
}

// Other threads read the owner without holding the gate (to refuse a Leave that is not
// theirs), so it is written and read atomically.
void TbGate::Enter() {
  EnterCriticalSection(&mData->mSection);
  __atomic_store_n(&mData->mOwner, GetCurrentThreadId(), __ATOMIC_RELAXED);
  ++mData->mCount;
}

void TbGate::Leave() {
  // A thread that does not hold the gate must not take away the holder's entries.
  if (__atomic_load_n(&mData->mOwner, __ATOMIC_RELAXED) != GetCurrentThreadId()) return;
  if (--mData->mCount == 0) __atomic_store_n(&mData->mOwner, ULONG{0}, __ATOMIC_RELAXED);
  LeaveCriticalSection(&mData->mSection);
}
