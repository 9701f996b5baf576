/*
 * Queues variable-length records in a ring buffer, each stored as a 16-bit length followed by its
 * data. Push and Push2 store a record under the spin lock and then release one semaphore unit; Pop
 * waits for a unit and takes the oldest record. When Push or Reset throws records away, their
 * units remain in the semaphore, so mRecordsToSkip counts how many wakeups Pop must ignore.
 */
#include "Fifo.h"

#include <algorithm>
#include <cstring>

#include "KernelInterlocked.h"
#include "TbDriverStatus.h"
#include "Win32Trace.h"

namespace {
constexpr LONG kSemaphoreLimit = 0x7FFFFFFF;
constexpr ULONG kMaximumRecord = 0xFFFF;  // the length field is 16 bits
}  // namespace

Fifo::Fifo()
    : mBuffer(nullptr), mSize(0), mRead(0), mWrite(0), mUseTimeout(true), mLock(0),
      mOldIrql(PASSIVE_LEVEL), mEnteredAtDispatch(false), mBusy(false), mWaitingReaders(0),
      mRecordCount(0), mRecordsToSkip(0), mDiscarded(0) {
  SetTimeout(DEFAULT_TIMEOUT_MS);
  KeInitializeSpinLock(&mLock);
  KeInitializeSemaphore(&mSemaphore, 0, kSemaphoreLimit);
}

Fifo::~Fifo() {
  if (mBuffer != nullptr) ExFreePoolWithTag(mBuffer, POOL_TAG);
  mBuffer = nullptr;
  mSize = mRead = mWrite = 0;
  mRecordCount = mRecordsToSkip = mDiscarded = 0;
}

void Fifo::SetTimeout(ULONG aMilliseconds) {
  // Negative means relative, in 100 ns units, so each wait in Pop gets the full time.
  mTimeout.QuadPart = -static_cast<LONGLONG>(aMilliseconds) * 10000;
}

void Fifo::Enter(bool aAtDispatchLevel) {
  KIRQL lOld = DISPATCH_LEVEL;
  if (aAtDispatchLevel) {
    KeAcquireSpinLockAtDpcLevel(&mLock);
  } else {
    KeAcquireSpinLock(&mLock, &lOld);
  }
  // Kept in a local until the lock is held; writing the member earlier would overwrite the current
  // holder's level.
  mOldIrql = lOld;
  mEnteredAtDispatch = aAtDispatchLevel;
  mBusy = true;
}

void Fifo::Leave() {
  mBusy = false;
  if (mEnteredAtDispatch) {
    KeReleaseSpinLockFromDpcLevel(&mLock);
  } else {
    KeReleaseSpinLock(&mLock, mOldIrql);
  }
}

ULONG Fifo::Allocate(ULONG aSize, POOL_TYPE aPoolType) {
  Enter(false);
  if (mBuffer != nullptr) ExFreePoolWithTag(mBuffer, POOL_TAG);
  mRead = mWrite = 0;
  mSize = 0;
  // Rounded down to even, so 4097 becomes 4096; Store relies on this.
  mBuffer = static_cast<UCHAR*>(ExAllocatePoolWithTag(aPoolType, aSize & ~1u, POOL_TAG));
  if (mBuffer == nullptr) {
    Leave();
    OutputDebugStringA("Fifo::Allocate - Not enough memory\n");
    return TB_STATUS_NOT_ENOUGH_MEMORY;
  }
  mSize = aSize & ~1u;
  Leave();
  return TB_STATUS_SUCCESS;
}

ULONG Fifo::FreeSpace() const {
  // Equal positions mean empty, so a record may never fill the ring completely. With size 100,
  // read 10 and write 90, 20 bytes are free, but a footprint of 20 would bring write to 10 and
  // look empty.
  if (mRead == mWrite) return mSize;
  return (mRead + mSize - mWrite) % mSize;
}

void Fifo::Store(const UCHAR* aData, ULONG aLength) {
  // The write position is even and so is the size: the length never straddles the end.
  USHORT lLength = static_cast<USHORT>(aLength);
  std::memcpy(mBuffer + mWrite, &lLength, sizeof(lLength));
  ULONG lAt = (mWrite + 2) % mSize;
  // Data may wrap: with size 100 and write 96, a 5-byte record puts 2 bytes at 98 and 3 at the
  // start.
  ULONG lFirst = std::min(aLength, mSize - lAt);
  std::memcpy(mBuffer + lAt, aData, lFirst);
  std::memcpy(mBuffer, aData + lFirst, aLength - lFirst);
  mWrite = (mWrite + Footprint(aLength)) % mSize;
  ++mRecordCount;
}

void Fifo::Push(const UCHAR* aData, ULONG aLength) {
  // Uses the at-DPC-level lock, so the caller must already run at DISPATCH_LEVEL.
  Enter(true);
  ULONG lFootprint = Footprint(aLength);
  if (mBuffer == nullptr || aLength > kMaximumRecord || lFootprint >= mSize) {
    Leave();  // never fits, not even alone: dropped, the ring stays as it is
    return;
  }
  // Makes room by discarding everything queued; Push2 refuses the new record instead.
  if (lFootprint >= FreeSpace()) {
    mRecordsToSkip += mRecordCount;
    mDiscarded += mRecordCount;
    mRead = mWrite = 0;
    mRecordCount = 0;
  }
  Store(aData, aLength);
  Leave();
  KeReleaseSemaphore(&mSemaphore, 0, 1, FALSE);
}

bool Fifo::Push2(const UCHAR* aData, ULONG aLength) {
  Enter(true);
  if (mBuffer == nullptr || aLength > kMaximumRecord || Footprint(aLength) >= FreeSpace()) {
    Leave();
    return false;
  }
  Store(aData, aLength);
  Leave();
  KeReleaseSemaphore(&mSemaphore, 0, 1, FALSE);
  return true;
}

void Fifo::CopyOut(ULONG aFrom, UCHAR* aTo, ULONG aCount) const {
  ULONG lFirst = std::min(aCount, mSize - aFrom);
  std::memcpy(aTo, mBuffer + aFrom, lFirst);
  std::memcpy(aTo + lFirst, mBuffer, aCount - lFirst);
}

ULONG Fifo::Pop(UCHAR* aBuffer, ULONG* aLength) {
  // On entry aLength holds the buffer's room, on return the bytes copied, which stays 0 on
  // failure.
  ULONG lRoom = *aLength;
  *aLength = 0;
  for (;;) {
    InterlockedIncrement(&mWaitingReaders);
    NTSTATUS lWait = KeWaitForSingleObject(&mSemaphore, Executive, KernelMode, FALSE,
                                           mUseTimeout ? &mTimeout : nullptr);
    InterlockedDecrement(&mWaitingReaders);
    if (lWait != STATUS_SUCCESS) return TB_STATUS_TIMEOUT;
    Enter(false);
    if (mRecordsToSkip > 0) {
      --mRecordsToSkip;
      Leave();
      continue;
    }
    break;
  }
  // A unit without a record comes from Reset waking the readers.
  if (mRead == mWrite) {
    Leave();
    OutputDebugStringA("Pop - return TB_STATUS_DEVICE_RESET\n");
    return TB_STATUS_DEVICE_RESET;
  }
  --mRecordCount;
  USHORT lLength;
  std::memcpy(&lLength, mBuffer + mRead, sizeof(lLength));
  ULONG lCount = std::min<ULONG>(lLength, lRoom);
  CopyOut((mRead + 2) % mSize, aBuffer, lCount);
  // Moves past the whole record, so whatever didn't fit in the caller's buffer is lost.
  mRead = (mRead + Footprint(lLength)) % mSize;
  *aLength = lCount;
  Leave();
  return TB_STATUS_SUCCESS;
}

void Fifo::Reset() {
  Enter(false);
  mRead = mWrite = 0;
  mRecordsToSkip += mRecordCount;
  mRecordCount = 0;
  LONG lWaiting = GetWaitingReaders();
  Leave();
  // One unit per waiting reader, so that they return instead of sleeping on.
  if (lWaiting > 0) KeReleaseSemaphore(&mSemaphore, 0, lWaiting, FALSE);
}
