/*
 * Provides a fixed pool of media samples that a stream fills and a sink reads. SetProperties fixes
 * count and size, Commit makes the buffers, and GetBuffer lends a sample, waiting if none is free.
 * A sample's last Release does not delete it but returns it to the pool through GiveBack, which
 * wakes waiters. The allocator's lock guards the free list, the lent count and the committed flag,
 * and its condition variable signals changes to them.
 */
#include "DShowBase.h"

// Borrows both pointers: the allocator owns the buffer and the sample, and no reference to it is
// taken here. The whole buffer counts as data until SetActualDataLength says otherwise.
CMediaSample::CMediaSample(CMemAllocator* aAllocator, UCHAR* aBuffer, LONG aSize)
    : mAllocator(aAllocator), mBuffer(aBuffer), mSize(aSize), mActual(aSize) {}

HRESULT CMediaSample::QueryInterface(REFIID aIid, void** aObject) {
  if (aObject == nullptr) return E_POINTER;
  if (aIid == IID_IUnknown || aIid == IID_IMediaSample) return GetInterface(this, aObject);
  *aObject = nullptr;
  return E_NOINTERFACE;
}

ULONG CMediaSample::AddRef() { return static_cast<ULONG>(++mReferences); }

ULONG CMediaSample::Release() {
  // Kept in a local because, once GiveBack has run, another thread may already have been lent this
  // sample and changed the count.
  const LONG lLeft = --mReferences;
  if (lLeft == 0) mAllocator->GiveBack(this);
  return static_cast<ULONG>(lLeft);
}

HRESULT CMediaSample::GetPointer(UCHAR** aBuffer) {
  if (aBuffer == nullptr) return E_POINTER;
  *aBuffer = mBuffer;
  return S_OK;
}

HRESULT CMediaSample::GetTime(REFERENCE_TIME* aStart, REFERENCE_TIME* aStop) {
  if (aStart == nullptr || aStop == nullptr) return E_POINTER;
  if (!mTimeValid) return TbHr(0x80040249u);  // no time set
  *aStart = mStart;
  *aStop = mStop;
  return S_OK;
}

// A null start marks the sample as having no time. A start without a stop lasts one unit: start
// 100 gives stop 101.
HRESULT CMediaSample::SetTime(REFERENCE_TIME* aStart, REFERENCE_TIME* aStop) {
  mTimeValid = aStart != nullptr;
  if (aStart != nullptr) mStart = *aStart;
  mStop = aStop != nullptr ? *aStop : mStart + 1;
  return S_OK;
}

HRESULT CMediaSample::SetSyncPoint(BOOL aSync) {
  mSync = aSync != 0;
  return S_OK;
}

HRESULT CMediaSample::SetActualDataLength(LONG aLength) {
  // Zero is allowed; the upper bound keeps a reader inside the buffer.
  if (aLength < 0 || aLength > mSize) return E_INVALIDARG;
  mActual = aLength;
  return S_OK;
}

// Clears what the previous borrower set. The old times stay in their fields but GetTime hides them
// while mTimeValid is false.
void CMediaSample::Reset() {
  mActual = mSize;
  mTimeValid = false;
  mSync = false;
}

CMemAllocator::CMemAllocator() = default;
CMemAllocator::~CMemAllocator() = default;

HRESULT CMemAllocator::QueryInterface(REFIID aIid, void** aObject) {
  if (aObject == nullptr) return E_POINTER;
  if (aIid == IID_IUnknown || aIid == IID_IMemAllocator) return GetInterface(this, aObject);
  *aObject = nullptr;
  return E_NOINTERFACE;
}

ULONG CMemAllocator::AddRef() { return static_cast<ULONG>(++mReferences); }

ULONG CMemAllocator::Release() {
  const LONG lLeft = --mReferences;
  if (lLeft == 0) delete this;
  return static_cast<ULONG>(lLeft);
}

HRESULT CMemAllocator::SetProperties(ALLOCATOR_PROPERTIES* aRequest, ALLOCATOR_PROPERTIES* aActual) {
  if (aRequest == nullptr || aActual == nullptr) return E_POINTER;
  std::lock_guard lGuard(mLock);
  // Sizes may not change while the pool is committed or a sample is still lent out.
  if (mCommitted || mOut != 0) return E_UNEXPECTED;
  if (aRequest->cBuffers <= 0 || aRequest->cbBuffer <= 0) return E_INVALIDARG;
  mProperties = *aRequest;
  // An alignment of zero or less becomes 1, and the caller sees the settled figures in aActual.
  mProperties.cbAlign = mProperties.cbAlign <= 0 ? 1 : mProperties.cbAlign;
  *aActual = mProperties;
  return S_OK;
}

HRESULT CMemAllocator::GetProperties(ALLOCATOR_PROPERTIES* aProperties) {
  if (aProperties == nullptr) return E_POINTER;
  std::lock_guard lGuard(mLock);
  *aProperties = mProperties;
  return S_OK;
}

HRESULT CMemAllocator::Commit() {
  std::lock_guard lGuard(mLock);
  if (mCommitted) return S_OK;
  if (mProperties.cBuffers <= 0) return VFW_E_NOT_COMMITTED;
  if (mSamples.empty()) {
    for (LONG i = 0; i < mProperties.cBuffers; ++i) {
      mMemory.emplace_back(new (std::nothrow) UCHAR[static_cast<std::size_t>(mProperties.cbBuffer)]());
      if (mMemory.back() == nullptr) return E_OUTOFMEMORY;
      mSamples.push_back(std::make_unique<CMediaSample>(this, mMemory.back().get(), mProperties.cbBuffer));
      mFreeSamples.push_back(mSamples.back().get());
    }
  }
  mCommitted = true;
  return S_OK;
}

HRESULT CMemAllocator::Decommit() {
  std::lock_guard lGuard(mLock);
  mCommitted = false;
  // Wakes every thread blocked in GetBuffer, which then sees the cleared flag and returns
  // VFW_E_NOT_COMMITTED. Without this, stopping a stream could hang.
  mFree.notify_all();
  return S_OK;
}

HRESULT CMemAllocator::GetBuffer(IMediaSample** aSample, REFERENCE_TIME* aStart, REFERENCE_TIME* aStop, DWORD aFlags) {
  (void)aStart;
  (void)aStop;
  (void)aFlags;
  if (aSample == nullptr) return E_POINTER;
  *aSample = nullptr;
  std::unique_lock lGuard(mLock);
  // Decommit ends the wait as well as a returned sample. The flags are ignored, so a caller cannot
  // ask for a call that does not block.
  mFree.wait(lGuard, [&] { return !mCommitted || !mFreeSamples.empty(); });
  if (!mCommitted) return VFW_E_NOT_COMMITTED;
  // The most recently returned sample goes out first.
  CMediaSample* lSample = mFreeSamples.back();
  mFreeSamples.pop_back();
  ++mOut;
  lSample->Reset();
  // This reference belongs to the caller; releasing it is what brings the sample back.
  lSample->AddRef();
  *aSample = lSample;
  return S_OK;
}

// Runs from the sample's Release and takes the lock itself, so a sample's last reference must not
// be dropped while holding mLock.
void CMemAllocator::GiveBack(CMediaSample* aSample) {
  std::lock_guard lGuard(mLock);
  mFreeSamples.push_back(aSample);
  --mOut;
  mFree.notify_all();
}
