// The DirectShow base classes a source filter is built on: the aggregatable unknown, the media
// type, a memory allocator with its samples, the source filter with its state lock, and the
// output pin with its streaming thread.
//
// Choices of this layer:
// - A pin connects to an IMemInputPin sink (Connect): the type given, or the pin's own types in
//   order until the pin and the sink both take one; then the pin decides the buffers of an
//   allocator of this layer, starting from the sink's requirements.
// - Run starts one streaming thread per connected pin: a free sample, FillBuffer, then Receive
//   for S_OK; S_FALSE ends the stream (EndOfStream) and the thread, as does a failure. Stop
//   decommits the allocators (a thread waiting for a sample wakes) and joins the threads; a
//   FillBuffer in progress is waited for.
// - Objects are reference counted through their owner; a filter that is not aggregated owns
//   itself, and its pins are counted on the filter.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "DShowInterfaces.h"

struct INonDelegatingUnknown {
  virtual HRESULT NonDelegatingQueryInterface(REFIID aIid, void** aObject) = 0;
  virtual ULONG NonDelegatingAddRef() = 0;
  virtual ULONG NonDelegatingRelease() = 0;

 protected:
  ~INonDelegatingUnknown() = default;
};

// AddRefs aInterface and hands it out.
HRESULT GetInterface(IUnknown* aInterface, void** aObject);

class CUnknown : public INonDelegatingUnknown {
 public:
  CUnknown(const char* aName, IUnknown* aOuter);
  virtual ~CUnknown();
  CUnknown(const CUnknown&) = delete;
  CUnknown& operator=(const CUnknown&) = delete;

  HRESULT NonDelegatingQueryInterface(REFIID aIid, void** aObject) override;
  ULONG NonDelegatingAddRef() override;
  ULONG NonDelegatingRelease() override;
  IUnknown* GetOwner() const { return mOwner; }
  // The object's own unknown, not delegating.
  IUnknown* GetInner() { return &mInner; }
  const std::string& GetObjectName() const { return mName; }

 private:
  struct Inner final : IUnknown {
    CUnknown* mObject = nullptr;
    HRESULT QueryInterface(REFIID aIid, void** aObject) override { return mObject->NonDelegatingQueryInterface(aIid, aObject); }
    ULONG AddRef() override { return mObject->NonDelegatingAddRef(); }
    ULONG Release() override { return mObject->NonDelegatingRelease(); }
  };
  std::string mName;
  std::atomic<LONG> mReferences{0};
  Inner mInner;
  IUnknown* mOwner;
};

// The three IUnknown members of an interface, delegated to the owner.
#define DECLARE_IUNKNOWN                                                                   \
  HRESULT QueryInterface(REFIID aIid, void** aObject) override {                           \
    return GetOwner()->QueryInterface(aIid, aObject);                                      \
  }                                                                                        \
  ULONG AddRef() override { return GetOwner()->AddRef(); }                                 \
  ULONG Release() override { return GetOwner()->Release(); }

class CMediaType : public AM_MEDIA_TYPE {
 public:
  CMediaType();
  CMediaType(const AM_MEDIA_TYPE& aType);
  CMediaType(const CMediaType& aType);
  CMediaType& operator=(const CMediaType& aType);
  CMediaType& operator=(const AM_MEDIA_TYPE& aType);
  ~CMediaType();
  // A zeroed format block of aSize bytes, or null when it cannot be had.
  UCHAR* AllocFormatBuffer(ULONG aSize);
  UCHAR* Format() const { return pbFormat; }
  ULONG FormatLength() const { return cbFormat; }
  void SetType(const GUID* aType) { majortype = *aType; }
  void SetSubtype(const GUID* aType) { subtype = *aType; }
  void SetFormatType(const GUID* aType) { formattype = *aType; }
  void SetSampleSize(ULONG aSize);
  void SetTemporalCompression(BOOL aCompressed) { bTemporalCompression = aCompressed; }
  void ResetFormatBuffer();
  bool IsValid() const { return !(majortype == GUID_NULL); }
  const GUID* Type() const { return &majortype; }
  const GUID* Subtype() const { return &subtype; }
  const GUID* FormatType() const { return &formattype; }

 private:
  void CopyFrom(const AM_MEDIA_TYPE& aType);
};

class CMemAllocator;

class CMediaSample final : public IMediaSample {
 public:
  CMediaSample(CMemAllocator* aAllocator, UCHAR* aBuffer, LONG aSize);
  HRESULT QueryInterface(REFIID aIid, void** aObject) override;
  ULONG AddRef() override;
  // The last release gives the sample back to its allocator.
  ULONG Release() override;
  HRESULT GetPointer(UCHAR** aBuffer) override;
  LONG GetSize() override { return mSize; }
  HRESULT GetTime(REFERENCE_TIME* aStart, REFERENCE_TIME* aStop) override;
  HRESULT SetTime(REFERENCE_TIME* aStart, REFERENCE_TIME* aStop) override;
  HRESULT IsSyncPoint() override { return mSync ? S_OK : S_FALSE; }
  HRESULT SetSyncPoint(BOOL aSync) override;
  LONG GetActualDataLength() override { return mActual; }
  HRESULT SetActualDataLength(LONG aLength) override;
  void Reset();

 private:
  CMemAllocator* mAllocator;
  UCHAR* mBuffer;
  LONG mSize;
  LONG mActual;
  std::atomic<LONG> mReferences{0};
  bool mTimeValid = false;
  REFERENCE_TIME mStart = 0;
  REFERENCE_TIME mStop = 0;
  bool mSync = false;
};

class CMemAllocator final : public IMemAllocator {
 public:
  CMemAllocator();
  ~CMemAllocator();
  HRESULT QueryInterface(REFIID aIid, void** aObject) override;
  ULONG AddRef() override;
  ULONG Release() override;
  // Refused (E_UNEXPECTED) while committed; counts and sizes of 0 or less give E_INVALIDARG.
  HRESULT SetProperties(ALLOCATOR_PROPERTIES* aRequest, ALLOCATOR_PROPERTIES* aActual) override;
  HRESULT GetProperties(ALLOCATOR_PROPERTIES* aProperties) override;
  HRESULT Commit() override;
  HRESULT Decommit() override;
  HRESULT GetBuffer(IMediaSample** aSample, REFERENCE_TIME* aStart, REFERENCE_TIME* aStop, DWORD aFlags) override;
  void GiveBack(CMediaSample* aSample);

 private:
  std::atomic<LONG> mReferences{0};
  std::mutex mLock;
  std::condition_variable mFree;
  ALLOCATOR_PROPERTIES mProperties{};
  bool mCommitted = false;
  std::vector<std::unique_ptr<UCHAR[]>> mMemory;
  std::vector<std::unique_ptr<CMediaSample>> mSamples;
  std::vector<CMediaSample*> mFreeSamples;
  LONG mOut = 0;  // samples handed out
};

// The filter as a graph sees it: its pins and its two states.
struct IBaseFilter : IUnknown {
  virtual HRESULT Run() = 0;
  virtual HRESULT Stop() = 0;
  virtual int GetPinCount() = 0;
  // The pin's IPin, AddRef'd.
  virtual HRESULT FindPin(int aIndex, IPin** aPin) = 0;

 protected:
  ~IBaseFilter() = default;
};

class CSourceStream;

class CSource : public CUnknown, public IBaseFilter {
 public:
  CSource(const char* aName, IUnknown* aOuter, REFCLSID aClsid);
  ~CSource() override;
  DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(REFIID aIid, void** aObject) override;

  std::recursive_mutex* pStateLock() { return &mStateLock; }
  int GetPinCount() override;
  HRESULT FindPin(int aIndex, IPin** aPin) override;
  CSourceStream* GetPin(int aIndex);
  HRESULT AddPin(CSourceStream* aPin);
  HRESULT RemovePin(CSourceStream* aPin);
  const CLSID& GetClassID() const { return mClsid; }
  // Starts the streaming thread of every connected pin / stops them all.
  HRESULT Run() override;
  HRESULT Stop() override;

 private:
  CLSID mClsid;
  std::recursive_mutex mStateLock;
  std::vector<CSourceStream*> mPins;
};

class CSourceStream : public CUnknown, public IPin, public IQualityControl {
 public:
  CSourceStream(const char* aObjectName, HRESULT* aResult, CSource* aFilter, const char* aPinName);
  ~CSourceStream() override;
  DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(REFIID aIid, void** aObject) override;
  HRESULT QueryId(const char** aId) override;

  // The pin's work, for the filter to give.
  virtual HRESULT FillBuffer(IMediaSample* aSample) = 0;
  virtual HRESULT GetMediaType(int aPosition, CMediaType* aType);
  virtual HRESULT CheckMediaType(const CMediaType* aType) = 0;
  virtual HRESULT SetMediaType(const CMediaType* aType);
  virtual HRESULT DecideBufferSize(IMemAllocator* aAllocator, ALLOCATOR_PROPERTIES* aProperties) = 0;

  HRESULT Connect(IMemInputPin* aSink, const AM_MEDIA_TYPE* aType) override;
  HRESULT Disconnect() override;
  bool IsConnected() const { return mSink != nullptr; }
  const CMediaType& CurrentMediaType() const { return m_mt; }
  HRESULT Active();
  HRESULT Inactive();
  // Whether the streaming thread ended its stream by itself.
  bool HasEnded() const { return mEnded; }

 protected:
  CSource* m_pFilter;
  CMediaType m_mt;

 private:
  void ThreadProc();

  std::string mPinName;
  IMemInputPin* mSink = nullptr;
  CMemAllocator* mAllocator = nullptr;
  std::thread mThread;
  std::atomic<bool> mStopping{false};
  std::atomic<bool> mEnded{false};
};
