// The interfaces between a source filter's pins, their allocator and samples, and the sink
// downstream that receives the samples.
#pragma once

#include "DShowTypes.h"

extern const IID IID_IMediaSample;
extern const IID IID_IMemAllocator;
extern const IID IID_IMemInputPin;
extern const IID IID_IPin;
extern const IID IID_IQualityControl;
extern const IID IID_IAMStreamConfig;
extern const IID IID_IKsPropertySet;
extern const IID IID_ISpecifyPropertyPages;
extern const IID IID_IBaseFilter;

struct IMediaSample : IUnknown {
  virtual HRESULT GetPointer(UCHAR** aBuffer) = 0;
  virtual LONG GetSize() = 0;
  virtual HRESULT GetTime(REFERENCE_TIME* aStart, REFERENCE_TIME* aStop) = 0;
  virtual HRESULT SetTime(REFERENCE_TIME* aStart, REFERENCE_TIME* aStop) = 0;
  virtual HRESULT IsSyncPoint() = 0;
  virtual HRESULT SetSyncPoint(BOOL aSync) = 0;
  virtual LONG GetActualDataLength() = 0;
  virtual HRESULT SetActualDataLength(LONG aLength) = 0;

 protected:
  ~IMediaSample() = default;
};

struct IMemAllocator : IUnknown {
  virtual HRESULT SetProperties(ALLOCATOR_PROPERTIES* aRequest, ALLOCATOR_PROPERTIES* aActual) = 0;
  virtual HRESULT GetProperties(ALLOCATOR_PROPERTIES* aProperties) = 0;
  virtual HRESULT Commit() = 0;
  virtual HRESULT Decommit() = 0;
  // A free sample; waits for one while all are out. VFW_E_NOT_COMMITTED when decommitted.
  virtual HRESULT GetBuffer(IMediaSample** aSample, REFERENCE_TIME* aStart, REFERENCE_TIME* aStop, DWORD aFlags) = 0;

 protected:
  ~IMemAllocator() = default;
};

// The downstream side of a connection: what it asks of the allocator, and the samples.
struct IMemInputPin : IUnknown {
  virtual HRESULT GetAllocatorRequirements(ALLOCATOR_PROPERTIES* aProperties) = 0;
  virtual HRESULT Receive(IMediaSample* aSample) = 0;
  virtual HRESULT EndOfStream() = 0;
  // Whether the sink takes the type (S_OK) or not.
  virtual HRESULT QueryAccept(const AM_MEDIA_TYPE* aType) = 0;

 protected:
  ~IMemInputPin() = default;
};

struct IPin : IUnknown {
  virtual HRESULT QueryId(const char** aId) = 0;
  // Connects to a sink downstream: the type given, or the first of the pin's types both take.
  virtual HRESULT Connect(IMemInputPin* aSink, const AM_MEDIA_TYPE* aType) = 0;
  virtual HRESULT Disconnect() = 0;

 protected:
  ~IPin() = default;
};

struct IQualityControl : IUnknown {
 protected:
  ~IQualityControl() = default;
};

struct IAMStreamConfig : IUnknown {
  virtual HRESULT SetFormat(AM_MEDIA_TYPE* aType) = 0;
  virtual HRESULT GetFormat(AM_MEDIA_TYPE** aType) = 0;
  virtual HRESULT GetNumberOfCapabilities(int* aCount, int* aSize) = 0;
  virtual HRESULT GetStreamCaps(int aIndex, AM_MEDIA_TYPE** aType, UCHAR* aCaps) = 0;

 protected:
  ~IAMStreamConfig() = default;
};

// A counted array of GUIDs; the callee allocates it with CoTaskMemAlloc, the caller frees it.
struct CAUUID {
  ULONG cElems;
  GUID* pElems;
};

struct ISpecifyPropertyPages : IUnknown {
  virtual HRESULT GetPages(CAUUID* aPages) = 0;

 protected:
  ~ISpecifyPropertyPages() = default;
};

struct IKsPropertySet : IUnknown {
  virtual HRESULT Set(REFGUID aSet, DWORD aId, void* aInstance, DWORD aInstanceSize, void* aData, DWORD aDataSize) = 0;
  virtual HRESULT Get(REFGUID aSet, DWORD aId, void* aInstance, DWORD aInstanceSize, void* aData, DWORD aDataSize,
                      DWORD* aReturned) = 0;
  virtual HRESULT QuerySupported(REFGUID aSet, DWORD aId, DWORD* aSupport) = 0;

 protected:
  ~IKsPropertySet() = default;
};
