/*
 * Implements a source filter and its output streams, each pushing samples to a sink from its own
 * thread. Connect agrees a media type and sets up an allocator; the filter's Run then starts each
 * connected stream through Active, and Stop ends them through Inactive. The worker borrows a
 * sample, has FillBuffer fill it, and passes it to the sink until told to stop or a step fails.
 * The filter's state lock guards only its list of pins.
 */
#include <algorithm>

#include "DShowBase.h"

CSource::CSource(const char* aName, IUnknown* aOuter, REFCLSID aClsid) : CUnknown(aName, aOuter), mClsid(aClsid) {}

CSource::~CSource() { Stop(); }

HRESULT CSource::NonDelegatingQueryInterface(REFIID aIid, void** aObject) {
  if (aObject == nullptr) return E_POINTER;
  if (aIid == IID_IBaseFilter) return GetInterface(static_cast<IBaseFilter*>(this), aObject);
  return CUnknown::NonDelegatingQueryInterface(aIid, aObject);
}

int CSource::GetPinCount() {
  std::lock_guard lGuard(mStateLock);
  return static_cast<int>(mPins.size());
}

// Gives the caller a counted reference, unlike GetPin, whose plain pointer is only borrowed.
HRESULT CSource::FindPin(int aIndex, IPin** aPin) {
  if (aPin == nullptr) return E_POINTER;
  *aPin = nullptr;
  CSourceStream* lPin = GetPin(aIndex);
  if (lPin == nullptr) return E_INVALIDARG;
  return GetInterface(static_cast<IPin*>(lPin), reinterpret_cast<void**>(aPin));
}

CSourceStream* CSource::GetPin(int aIndex) {
  std::lock_guard lGuard(mStateLock);
  return aIndex >= 0 && aIndex < static_cast<int>(mPins.size()) ? mPins[static_cast<std::size_t>(aIndex)] : nullptr;
}

// Called by a stream's constructor, and undone by RemovePin in its destructor. The list does not
// own the pins.
HRESULT CSource::AddPin(CSourceStream* aPin) {
  std::lock_guard lGuard(mStateLock);
  mPins.push_back(aPin);
  return S_OK;
}

HRESULT CSource::RemovePin(CSourceStream* aPin) {
  std::lock_guard lGuard(mStateLock);
  const auto lAt = std::find(mPins.begin(), mPins.end(), aPin);
  if (lAt == mPins.end()) return S_FALSE;
  mPins.erase(lAt);
  return S_OK;
}

HRESULT CSource::Run() {
  std::lock_guard lGuard(mStateLock);
  for (CSourceStream* lPin : mPins) {
    if (!lPin->IsConnected()) continue;
    const HRESULT lResult = lPin->Active();
    if (FAILED(lResult)) return lResult;
  }
  return S_OK;
}

HRESULT CSource::Stop() {
  // The list is copied so the lock is free while Inactive joins each thread. A worker that called
  // GetPin or GetPinCount would otherwise wait for the lock while Stop waited for the worker.
  std::vector<CSourceStream*> lPins;
  {
    std::lock_guard lGuard(mStateLock);
    lPins = mPins;
  }
  for (CSourceStream* lPin : lPins) lPin->Inactive();
  return S_OK;
}

// Shares the filter's owner, so references to the pin count on the filter as a whole. m_pFilter is
// therefore a plain pointer.
CSourceStream::CSourceStream(const char* aObjectName, HRESULT* aResult, CSource* aFilter, const char* aPinName)
    : CUnknown(aObjectName, aFilter->GetOwner()), m_pFilter(aFilter), mPinName(aPinName != nullptr ? aPinName : "") {
  aFilter->AddPin(this);
  (void)aResult;
}

CSourceStream::~CSourceStream() {
  Inactive();
  Disconnect();
  m_pFilter->RemovePin(this);
}

HRESULT CSourceStream::NonDelegatingQueryInterface(REFIID aIid, void** aObject) {
  if (aObject == nullptr) return E_POINTER;
  if (aIid == IID_IPin) return GetInterface(static_cast<IPin*>(this), aObject);
  if (aIid == IID_IQualityControl) return GetInterface(static_cast<IQualityControl*>(this), aObject);
  return CUnknown::NonDelegatingQueryInterface(aIid, aObject);
}

// The text belongs to the pin: the caller must not free it, and it lasts only as long as the pin.
HRESULT CSourceStream::QueryId(const char** aId) {
  if (aId == nullptr) return E_POINTER;
  *aId = mPinName.c_str();
  return S_OK;
}

// Offers no types. Any answer but S_OK ends the search in Connect, so a stream that wants to
// propose types overrides this.
HRESULT CSourceStream::GetMediaType(int aPosition, CMediaType* aType) {
  (void)aPosition;
  (void)aType;
  return E_UNEXPECTED;
}

HRESULT CSourceStream::SetMediaType(const CMediaType* aType) {
  if (aType == nullptr) return E_POINTER;
  m_mt = *aType;
  return S_OK;
}

HRESULT CSourceStream::Connect(IMemInputPin* aSink, const AM_MEDIA_TYPE* aType) {
  if (aSink == nullptr) return E_POINTER;
  if (mSink != nullptr) return TbHr(0x80040204u);  // already connected
  HRESULT lResult = VFW_E_TYPE_NOT_ACCEPTED;
  // A given type is the only one tried. Without one, the stream's own offers are tried from
  // position 0, and the first that both sides accept wins.
  if (aType != nullptr) {
    const CMediaType lType(*aType);
    if (CheckMediaType(&lType) == S_OK && aSink->QueryAccept(&lType) == S_OK) lResult = SetMediaType(&lType);
  } else {
    for (int i = 0;; ++i) {
      CMediaType lType;
      const HRESULT lOffer = GetMediaType(i, &lType);
      if (lOffer != S_OK) break;
      if (CheckMediaType(&lType) == S_OK && aSink->QueryAccept(&lType) == S_OK) {
        lResult = SetMediaType(&lType);
        break;
      }
    }
  }
  if (FAILED(lResult) || lResult == VFW_E_TYPE_NOT_ACCEPTED) return FAILED(lResult) ? lResult : VFW_E_TYPE_NOT_ACCEPTED;
  auto* lAllocator = new CMemAllocator;
  // The stream's own reference; it passes to mAllocator on success and is released if sizing
  // fails.
  lAllocator->AddRef();
  ALLOCATOR_PROPERTIES lProperties{};
  aSink->GetAllocatorRequirements(&lProperties);
  // The stream settles buffer count and size here through the allocator's SetProperties; Commit
  // fails later if the count is not positive.
  lResult = DecideBufferSize(lAllocator, &lProperties);
  if (FAILED(lResult)) {
    lAllocator->Release();
    return lResult;
  }
  // Stored only after every step has succeeded, so a failed Connect leaves no sink or allocator
  // behind.
  mAllocator = lAllocator;
  mSink = aSink;
  mSink->AddRef();
  return S_OK;
}

HRESULT CSourceStream::Disconnect() {
  // The worker uses both the sink and the allocator, so it must have ended before either is
  // released.
  Inactive();
  if (mSink != nullptr) mSink->Release();
  mSink = nullptr;
  if (mAllocator != nullptr) mAllocator->Release();
  mAllocator = nullptr;
  return S_OK;
}

HRESULT CSourceStream::Active() {
  if (mSink == nullptr || mAllocator == nullptr) return E_UNEXPECTED;
  if (mThread.joinable()) return S_FALSE;
  // Must come before the thread starts: the worker's first GetBuffer on an uncommitted pool would
  // fail and end it at once.
  const HRESULT lResult = mAllocator->Commit();
  if (FAILED(lResult)) return lResult;
  mStopping = false;
  mEnded = false;
  mThread = std::thread([this] { ThreadProc(); });
  return S_OK;
}

// The order matters. The flag stops the loop, Decommit wakes a worker blocked in GetBuffer, and
// only then can the join finish. It must not be called from the worker itself, which cannot join
// its own thread.
HRESULT CSourceStream::Inactive() {
  mStopping = true;
  if (mAllocator != nullptr) mAllocator->Decommit();
  if (mThread.joinable()) mThread.join();
  return S_OK;
}

void CSourceStream::ThreadProc() {
  while (!mStopping) {
    IMediaSample* lSample = nullptr;
    if (mAllocator->GetBuffer(&lSample, nullptr, nullptr, 0) != S_OK) break;
    const HRESULT lResult = FillBuffer(lSample);
    // S_OK sends the sample on, and S_FALSE marks the normal end and tells the sink. Any other
    // result ends the thread without an end-of-stream call. The sample is released on each path.
    if (lResult == S_OK) {
      const HRESULT lReceived = mSink->Receive(lSample);
      lSample->Release();
      if (lReceived != S_OK) break;
      continue;
    }
    lSample->Release();
    if (lResult == S_FALSE) {
      mEnded = true;
      mSink->EndOfStream();
    }
    break;
  }
}
