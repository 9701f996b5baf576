/*
 * Gives the layer's COM objects their identity and reference count, and media types their deep
 * copies. Interface calls go to an owner, either an outer object or the object's own inner
 * unknown, and the inner unknown leads to the NonDelegating methods that hold the count.
 * Construction and destruction also keep the number of live objects. A media type owns its format
 * block on the C heap, and copying replaces that block.
 */
#include <cstdlib>
#include <cstring>

#include "DShowBase.h"
#include "DShowFactory.h"

namespace {
std::atomic<LONG> gLiveObjects{0};
}  // namespace

LONG tbdshow::LiveObjectCount() { return gLiveObjects; }

HRESULT GetInterface(IUnknown* aInterface, void** aObject) {
  if (aObject == nullptr) return E_POINTER;
  *aObject = aInterface;
  aInterface->AddRef();
  return S_OK;
}

CUnknown::CUnknown(const char* aName, IUnknown* aOuter) : mName(aName != nullptr ? aName : "") {
  ++gLiveObjects;
  mInner.mObject = this;
  // The outer object is held without AddRef. The count starts at 0, so a creator has to take a
  // reference before any Release.
  mOwner = aOuter != nullptr ? aOuter : &mInner;
}

CUnknown::~CUnknown() { --gLiveObjects; }

HRESULT CUnknown::NonDelegatingQueryInterface(REFIID aIid, void** aObject) {
  if (aObject == nullptr) return E_POINTER;
  if (aIid == IID_IUnknown) return GetInterface(&mInner, aObject);
  *aObject = nullptr;
  return E_NOINTERFACE;
}

ULONG CUnknown::NonDelegatingAddRef() { return static_cast<ULONG>(++mReferences); }

ULONG CUnknown::NonDelegatingRelease() {
  const LONG lLeft = --mReferences;
  if (lLeft == 0) {
    // Kept from going round again while the destructor releases what it holds.
    mReferences = 1;
    delete this;
  }
  return static_cast<ULONG>(lLeft);
}

CMediaType::CMediaType() : AM_MEDIA_TYPE{} {
  lSampleSize = 1;
  bFixedSizeSamples = 1;
}

CMediaType::CMediaType(const AM_MEDIA_TYPE& aType) : AM_MEDIA_TYPE{} { CopyFrom(aType); }
CMediaType::CMediaType(const CMediaType& aType) : AM_MEDIA_TYPE{} { CopyFrom(aType); }

CMediaType& CMediaType::operator=(const CMediaType& aType) {
  // CopyFrom frees the old block first, so copying an object onto itself would lose its format.
  if (this != &aType) CopyFrom(aType);
  return *this;
}

CMediaType& CMediaType::operator=(const AM_MEDIA_TYPE& aType) {
  if (this != &aType) CopyFrom(aType);
  return *this;
}

CMediaType::~CMediaType() { ResetFormatBuffer(); }

void CMediaType::CopyFrom(const AM_MEDIA_TYPE& aType) {
  ResetFormatBuffer();
  UCHAR* lFormat = nullptr;
  if (aType.cbFormat != 0 && aType.pbFormat != nullptr) {
    lFormat = static_cast<UCHAR*>(std::malloc(aType.cbFormat));
    if (lFormat != nullptr) std::memcpy(lFormat, aType.pbFormat, aType.cbFormat);
  }
  // This also copies the source's pointers, so the lines below put in the block copied here and
  // drop pUnk, for which no reference was taken.
  static_cast<AM_MEDIA_TYPE&>(*this) = aType;
  pUnk = nullptr;
  pbFormat = lFormat;
  cbFormat = lFormat != nullptr ? aType.cbFormat : 0;
}

UCHAR* CMediaType::AllocFormatBuffer(ULONG aSize) {
  if (aSize == 0) return nullptr;
  if (cbFormat == aSize && pbFormat != nullptr) {
    std::memset(pbFormat, 0, aSize);
    return pbFormat;
  }
  // The new block is taken before the old one goes, so a failure leaves the present format as it
  // was.
  auto* lFormat = static_cast<UCHAR*>(std::calloc(1, aSize));
  if (lFormat == nullptr) return nullptr;
  ResetFormatBuffer();
  pbFormat = lFormat;
  cbFormat = aSize;
  return pbFormat;
}

void CMediaType::SetSampleSize(ULONG aSize) {
  lSampleSize = aSize;
  bFixedSizeSamples = aSize != 0;
}

void CMediaType::ResetFormatBuffer() {
  std::free(pbFormat);
  pbFormat = nullptr;
  cbFormat = 0;
}
