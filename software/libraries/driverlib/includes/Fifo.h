// A byte ring of variable-length records with a counting semaphore. Producers push at
// dispatch level and never wait; a consumer pops at passive level, waiting with a time-out.
//
// Record format: a 16-bit length (host order) and the data, which may wrap; every record
// starts at an even offset. A record's footprint is 2 + its length, raised to even.
#pragma once

#include "KernelPool.h"
#include "KernelSpinLock.h"
#include "KernelWait.h"

class Fifo {
 public:
  static constexpr ULONG POOL_TAG = TbPoolTag('F', 'i', 'f', 'o');
  static constexpr ULONG DEFAULT_TIMEOUT_MS = 1000;

  Fifo();
  virtual ~Fifo();
  Fifo(const Fifo&) = delete;
  Fifo& operator=(const Fifo&) = delete;

  void SetTimeout(ULONG aMilliseconds);
  void SetUseTimeout(bool aUseTimeout) { mUseTimeout = aUseTimeout; }
  // An odd size is made even by dropping its last byte.
  ULONG Allocate(ULONG aSize, POOL_TYPE aPoolType);
  // Stores a record, discarding every older record first when it does not fit.
  void Push(const UCHAR* aData, ULONG aLength);
  // Stores a record only when it fits.
  bool Push2(const UCHAR* aData, ULONG aLength);
  // In: the buffer's size; out: the bytes copied.
  ULONG Pop(UCHAR* aBuffer, ULONG* aLength);
  void Reset();

  ULONG GetSize() const { return mSize; }
  ULONG GetRecordCount() const { return mRecordCount; }
  ULONG GetDiscarded() const { return mDiscarded; }
  // Readers waiting in Pop right now.
  LONG GetWaitingReaders() const { return __atomic_load_n(&mWaitingReaders, __ATOMIC_SEQ_CST); }

  static ULONG Footprint(ULONG aLength) { return (2 + aLength + 1) & ~1u; }

 private:
  void Enter(bool aAtDispatchLevel);
  void Leave();
  ULONG FreeSpace() const;
  void Store(const UCHAR* aData, ULONG aLength);
  void CopyOut(ULONG aFrom, UCHAR* aTo, ULONG aCount) const;

  UCHAR* mBuffer;
  ULONG mSize;
  ULONG mRead;
  ULONG mWrite;
  LARGE_INTEGER mTimeout;
  bool mUseTimeout;
  KSPIN_LOCK mLock;
  KIRQL mOldIrql;
  bool mEnteredAtDispatch;
  bool mBusy;
  KSEMAPHORE mSemaphore;
  volatile LONG mWaitingReaders;
  ULONG mRecordCount;
  ULONG mRecordsToSkip;
  ULONG mDiscarded;
};
