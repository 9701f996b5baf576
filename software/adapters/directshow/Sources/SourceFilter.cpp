/*
 * Offers a camera's channels as a DirectShow source filter with one output pin per channel. All
 * filters in the process share one GrabEngine: the first filter creates and connects it, and the
 * last one to go deletes it. A pin offers RGB32 and RGB24 at the engine's image size, remembers
 * the depth agreed on in SetMediaType, sizes its buffers in DecideBufferSize, and then has
 * FillBuffer grab each frame straight into the sample. When the engine loses its camera, the
 * stream ends on every pin.
 */
#include "SourceFilter.h"

#include <cstring>
#include <new>

#include "ComRuntime.h"
#include "GrabEngine.h"
#include "TbDevice.h"

const CLSID CLSID_VidletSourceFilter = {0x66202209, 0x714B, 0x4F7E, {0x9D, 0xD0, 0x8A, 0x08, 0x01, 0x67, 0x04, 0xD7}};
const CLSID CLSID_VidletSourcePropertyPage = {0x77A7001D, 0x8C7D, 0x470B, {0xBE, 0x3D, 0x1F, 0x8C, 0xEC, 0x52, 0x69, 0xE1}};

namespace {

// Guards sEngine and sEngineHolders, which must change together.
std::mutex sEngineLock;
GrabEngine* sEngine = nullptr;
int sEngineHolders = 0;
// While true, CheckMediaType accepts everything. The first type that GetMediaType describes clears
// it, for all pins of the process.
std::atomic<bool> sAcceptAnyType{true};

constexpr ULONG kDeviceChannelCount = 26;

// The bytes of one image at that depth: rows padded to 4 bytes.
ULONG ImageSize(LONG aWidth, LONG aHeight, USHORT aBitCount) { return TbBitmapStride(aWidth, aBitCount) * static_cast<ULONG>(aHeight); }

}  // namespace

// Null until a filter has connected an engine and again after the last holder is gone. The lock
// covers only the reading of the pointer; for a pin, it is the filter's hold that keeps the engine
// alive.
GrabEngine* SourceEngine() {
  std::lock_guard lGuard(sEngineLock);
  return sEngine;
}

bool SourceAcceptsAnyType() { return sAcceptAnyType; }
void SourceResetAcceptAnyType() { sAcceptAnyType = true; }

// A filter whose constructor failed is still returned, with the error in aResult, so the caller
// has to look at both.
CUnknown* SourceFilter::CreateInstance(IUnknown* aOuter, HRESULT* aResult) {
  auto* lFilter = new (std::nothrow) SourceFilter(aOuter, aResult);
  if (lFilter == nullptr && aResult != nullptr) *aResult = E_OUTOFMEMORY;
  return lFilter;
}

SourceFilter::SourceFilter(IUnknown* aOuter, HRESULT* aResult)
    : CSource("Vidlet Source Filter", aOuter, CLSID_VidletSourceFilter) {
  {
    // Held while connecting, so that a second filter made meanwhile waits and shares the engine
    // instead of opening the device again.
    std::lock_guard lGuard(sEngineLock);
    if (sEngine == nullptr) {
      auto* lEngine = new (std::nothrow) GrabEngine;
      if (lEngine == nullptr) {
        if (aResult != nullptr) *aResult = E_OUTOFMEMORY;
        return;
      }
      // An engine that cannot connect is never published. The filter then has no pins and
      // mHoldsEngine is not set here, so its destructor leaves the count alone.
      if (!lEngine->Connect(lEngine->mConfigFile)) {
        delete lEngine;
        if (aResult != nullptr) *aResult = E_FAIL;
        return;
      }
      sEngine = lEngine;
    }
    ++sEngineHolders;
    mHoldsEngine = true;
  }
  USHORT lChannels = 0;
  sEngine->mGrabber.GetDevice().GetParameter(kDeviceChannelCount, lChannels);
  for (USHORT i = 0; i < lChannels; ++i) {
    auto* lPin = new (std::nothrow) SourcePin(aResult, this, TbChannel(i, TbString("")));
    // Only a result that is still S_OK is replaced, so an earlier pin's error survives.
    if (aResult != nullptr && *aResult == S_OK && lPin == nullptr) *aResult = E_OUTOFMEMORY;
    if (lPin != nullptr) mPins.push_back(lPin);
  }
}

SourceFilter::~SourceFilter() {
  // The order matters: streaming stops first, then the pins go, and the hold on the engine is
  // given up last, because FillBuffer uses the engine.
  Stop();
  // The pins made, whatever the device says now.
  for (SourcePin* lPin : mPins) delete lPin;
  mPins.clear();
  if (mHoldsEngine) {
    std::lock_guard lGuard(sEngineLock);
    // Deleting the engine also writes its settings, so the next first filter starts from them.
    if (--sEngineHolders == 0) {
      delete sEngine;
      sEngine = nullptr;
    }
  }
}

HRESULT SourceFilter::NonDelegatingQueryInterface(REFIID aIid, void** aObject) {
  if (aIid == IID_ISpecifyPropertyPages) return GetInterface(static_cast<ISpecifyPropertyPages*>(this), aObject);
  return CSource::NonDelegatingQueryInterface(aIid, aObject);
}

HRESULT SourceFilter::GetPages(CAUUID* aPages) {
  if (aPages == nullptr) return E_POINTER;
  aPages->cElems = 1;
  // The caller owns the array and frees it with CoTaskMemFree, so it cannot come from new.
  aPages->pElems = static_cast<GUID*>(CoTaskMemAlloc(sizeof(GUID)));
  if (aPages->pElems == nullptr) {
    aPages->cElems = 0;
    return E_OUTOFMEMORY;
  }
  aPages->pElems[0] = CLSID_VidletSourcePropertyPage;
  return S_OK;
}

SourcePin::SourcePin(HRESULT* aResult, CSource* aFilter, const TbChannel& aChannel)
    : CSourceStream("Vidlet Source Pin", aResult, aFilter, "Out"), mChannel(aChannel) {}

// The worker thread has to end while this class's members still exist, since FillBuffer uses mLock
// and mChannel.
SourcePin::~SourcePin() { Inactive(); }

HRESULT SourcePin::NonDelegatingQueryInterface(REFIID aIid, void** aObject) {
  if (aObject == nullptr) return E_POINTER;
  if (aIid == IID_IAMStreamConfig) return GetInterface(static_cast<IAMStreamConfig*>(this), aObject);
  if (aIid == IID_IKsPropertySet) return GetInterface(static_cast<IKsPropertySet*>(this), aObject);
  // Only these interfaces are passed on to the base class; the rest are refused, even if the base
  // would know them.
  if (aIid == IID_IPin || aIid == IID_IQualityControl || aIid == IID_IUnknown) {
    return CSourceStream::NonDelegatingQueryInterface(aIid, aObject);
  }
  *aObject = nullptr;
  return E_NOINTERFACE;
}

HRESULT SourcePin::GetMediaType(int aPosition, CMediaType* aType) {
  GrabEngine* lEngine = SourceEngine();
  if (lEngine == nullptr) return E_INVALIDARG;
  if (aType == nullptr) return E_POINTER;
  std::lock_guard lGuard(*m_pFilter->pStateLock());
  if (aPosition < 0) return E_INVALIDARG;
  // Position 0 is RGB32 and 1 is RGB24; from 2 on the list is at its end, which is a success code
  // and not an error.
  if (aPosition > 1) return VFW_S_NO_MORE_ITEMS;
  const USHORT lDepth = aPosition == 0 ? 32 : 24;
  auto* lInfo = reinterpret_cast<VIDEOINFO*>(aType->AllocFormatBuffer(sizeof(VIDEOINFO)));
  if (lInfo == nullptr) return E_OUTOFMEMORY;
  // In units of 100 ns: 400000 is 40 ms, or 25 frames a second.
  lInfo->AvgTimePerFrame = 400000;
  BITMAPINFOHEADER& h = lInfo->bmiHeader;
  h.biSize = sizeof(BITMAPINFOHEADER);
  h.biWidth = lEngine->mSizeX;
  h.biHeight = lEngine->mSizeY;
  h.biPlanes = 1;
  h.biBitCount = lDepth;
  h.biCompression = BI_RGB;
  h.biSizeImage = ImageSize(h.biWidth, h.biHeight, lDepth);
  aType->SetType(&MEDIATYPE_Video);
  aType->SetSubtype(lDepth == 32 ? &MEDIASUBTYPE_RGB32 : &MEDIASUBTYPE_RGB24);
  aType->SetFormatType(&FORMAT_VideoInfo);
  aType->SetTemporalCompression(0);
  aType->SetSampleSize(h.biSizeImage);
  // From here on a real offer exists, so CheckMediaType becomes strict.
  sAcceptAnyType = false;
  return S_OK;
}

HRESULT SourcePin::CheckMediaType(const CMediaType* aType) {
  if (sAcceptAnyType) return S_OK;
  if (aType == nullptr) return E_POINTER;
  GrabEngine* lEngine = SourceEngine();
  // The format block's length is checked before its header is read.
  if (lEngine == nullptr || !(aType->majortype == MEDIATYPE_Video) || !aType->bFixedSizeSamples ||
      aType->pbFormat == nullptr || aType->cbFormat < sizeof(VIDEOINFOHEADER)) {
    return E_INVALIDARG;
  }
  const auto* lInfo = reinterpret_cast<const VIDEOINFOHEADER*>(aType->pbFormat);
  const BITMAPINFOHEADER& h = lInfo->bmiHeader;
  const bool lRGB32 = aType->subtype == MEDIASUBTYPE_RGB32 && h.biBitCount == 32;
  const bool lRGB24 = aType->subtype == MEDIASUBTYPE_RGB24 && h.biBitCount == 24;
  const LONG lHeight = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  // The size must be exactly the engine's, as nothing here scales. A negative height, meaning rows
  // from the top down, is refused even when its amount matches.
  if ((!lRGB32 && !lRGB24) || h.biWidth != lEngine->mSizeX || lHeight != lEngine->mSizeY || h.biHeight < 0) {
    return E_INVALIDARG;
  }
  return S_OK;
}

HRESULT SourcePin::SetMediaType(const CMediaType* aType) {
  std::lock_guard lGuard(*m_pFilter->pStateLock());
  // The base class stores the type in m_mt, so the depth is read from there afterwards. The format
  // is checked again because CheckMediaType may have accepted anything.
  const HRESULT lResult = CSourceStream::SetMediaType(aType);
  if (FAILED(lResult)) return lResult;
  if (m_mt.pbFormat == nullptr || m_mt.cbFormat < sizeof(VIDEOINFOHEADER)) return E_UNEXPECTED;
  const USHORT lDepth = reinterpret_cast<const VIDEOINFOHEADER*>(m_mt.pbFormat)->bmiHeader.biBitCount;
  if (lDepth != 24 && lDepth != 32) return E_INVALIDARG;
  mBitCount = lDepth;
  return S_OK;
}

HRESULT SourcePin::DecideBufferSize(IMemAllocator* aAllocator, ALLOCATOR_PROPERTIES* aProperties) {
  if (aAllocator == nullptr || aProperties == nullptr) return E_POINTER;
  std::lock_guard lGuard(*m_pFilter->pStateLock());
  if (aProperties->cBuffers == 0) aProperties->cBuffers = 2;
  if (m_mt.pbFormat == nullptr || m_mt.cbFormat < sizeof(VIDEOINFOHEADER)) return E_UNEXPECTED;
  // One buffer holds one whole image. GrabFrame writes nothing into a sample smaller than the
  // padded image.
  aProperties->cbBuffer = static_cast<LONG>(reinterpret_cast<const VIDEOINFOHEADER*>(m_mt.pbFormat)->bmiHeader.biSizeImage);
  ALLOCATOR_PROPERTIES lActual{};
  const HRESULT lResult = aAllocator->SetProperties(aProperties, &lActual);
  if (FAILED(lResult)) return lResult;
  // The allocator may settle on other values than those asked for; a smaller buffer is not
  // accepted.
  return lActual.cbBuffer < aProperties->cbBuffer ? E_FAIL : S_OK;
}

HRESULT SourcePin::FillBuffer(IMediaSample* aSample) {
  if (aSample == nullptr) return E_POINTER;
  std::lock_guard lGuard(mLock);
  GrabEngine* lEngine = SourceEngine();
  UCHAR* lData = nullptr;
  aSample->GetPointer(&lData);
  if (lEngine == nullptr ||
      !lEngine->GrabFrame(lData, static_cast<ULONG>(aSample->GetSize()), mChannel, mBitCount)) {
    return S_FALSE;  // no camera any more: the end of the stream
  }
  // Times come from the frame count and not from a clock: frame n starts at n times mFrameLength
  // and stops where frame n + 1 starts. The cast makes the product 64 bits wide.
  REFERENCE_TIME lStart = static_cast<REFERENCE_TIME>(mFrameNumber) * mFrameLength;
  REFERENCE_TIME lStop = lStart + mFrameLength;
  aSample->SetTime(&lStart, &lStop);
  ++mFrameNumber;
  aSample->SetSyncPoint(1);
  return S_OK;
}

HRESULT SourcePin::SetFormat(AM_MEDIA_TYPE* aType) {
  (void)aType;
  return E_NOTIMPL;
}

HRESULT SourcePin::GetFormat(AM_MEDIA_TYPE** aType) {
  if (aType == nullptr) return E_POINTER;
  *aType = nullptr;
  return E_UNEXPECTED;
}

HRESULT SourcePin::GetNumberOfCapabilities(int* aCount, int* aSize) {
  // Zero capabilities tell the caller that there is nothing to ask GetStreamCaps for.
  if (aCount == nullptr || aSize == nullptr) return E_POINTER;
  *aCount = 0;
  *aSize = 0;
  return S_OK;
}

HRESULT SourcePin::GetStreamCaps(int aIndex, AM_MEDIA_TYPE** aType, UCHAR* aCaps) {
  (void)aIndex;
  (void)aType;
  (void)aCaps;
  return E_NOTIMPL;
}

HRESULT SourcePin::Set(REFGUID aSet, DWORD aId, void* aInstance, DWORD aInstanceSize, void* aData, DWORD aDataSize) {
  (void)aSet;
  (void)aId;
  (void)aInstance;
  (void)aInstanceSize;
  (void)aData;
  (void)aDataSize;
  return E_NOTIMPL;
}

HRESULT SourcePin::Get(REFGUID aSet, DWORD aId, void* aInstance, DWORD aInstanceSize, void* aData, DWORD aDataSize,
                       DWORD* aReturned) {
  (void)aInstance;
  (void)aInstanceSize;
  if (!(aSet == AMPROPSETID_Pin)) return E_PROP_SET_UNSUPPORTED;
  if (aId != AMPROPERTY_PIN_CATEGORY) return E_PROP_ID_UNSUPPORTED;
  if (aData == nullptr && aReturned == nullptr) return E_POINTER;
  // A caller may pass no data to learn the size first. The size is also reported when the buffer
  // then proves too small.
  if (aReturned != nullptr) *aReturned = sizeof(GUID);
  if (aData == nullptr) return S_OK;
  if (aDataSize < sizeof(GUID)) return E_UNEXPECTED;
  std::memcpy(aData, &PIN_CATEGORY_CAPTURE, sizeof(GUID));
  return S_OK;
}

HRESULT SourcePin::QuerySupported(REFGUID aSet, DWORD aId, DWORD* aSupport) {
  if (!(aSet == AMPROPSETID_Pin)) return E_PROP_SET_UNSUPPORTED;
  if (aId != AMPROPERTY_PIN_CATEGORY) return E_PROP_ID_UNSUPPORTED;
  // The category can be read only; Set refuses everything.
  if (aSupport != nullptr) *aSupport = KSPROPERTY_SUPPORT_GET;
  return S_OK;
}
