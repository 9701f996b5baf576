// The video capture source filter: one "Out" pin per channel of the device, each delivering
// 32-bit or 24-bit RGB frames that it grabs through the process's one grab engine.
//
// Choices of this filter:
// - The engine is counted: every filter that got it holds it, the last one deletes it.
// - A pin keeps the depth of its own media type and converts to it; CheckMediaType takes
//   RGB32 at 32 bits and RGB24 at 24 bits of the engine's size, bottom-up rows.
// - FillBuffer hands the engine the sample's size; once the engine lost its camera the pin
//   answers S_FALSE, which ends the stream.
#pragma once

#include <atomic>
#include <mutex>
#include <vector>

#include "DShowBase.h"
#include "TbChannel.h"

class GrabEngine;

extern const CLSID CLSID_VidletSourceFilter;        // {66202209-714B-4F7E-9DD0-8A08016704D7}
extern const CLSID CLSID_VidletSourcePropertyPage;  // {77A7001D-8C7D-470B-BE3D-1F8CEC5269E1}

// The process's engine and the filters holding it.
GrabEngine* SourceEngine();
// Whether CheckMediaType still takes every type (until the first GetMediaType).
bool SourceAcceptsAnyType();
void SourceResetAcceptAnyType();

class SourcePin : public CSourceStream, public IAMStreamConfig, public IKsPropertySet {
 public:
  SourcePin(HRESULT* aResult, CSource* aFilter, const TbChannel& aChannel);
  ~SourcePin() override;
  DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(REFIID aIid, void** aObject) override;

  HRESULT FillBuffer(IMediaSample* aSample) override;
  HRESULT GetMediaType(int aPosition, CMediaType* aType) override;
  HRESULT CheckMediaType(const CMediaType* aType) override;
  HRESULT SetMediaType(const CMediaType* aType) override;
  HRESULT DecideBufferSize(IMemAllocator* aAllocator, ALLOCATOR_PROPERTIES* aProperties) override;

  HRESULT SetFormat(AM_MEDIA_TYPE* aType) override;
  HRESULT GetFormat(AM_MEDIA_TYPE** aType) override;
  HRESULT GetNumberOfCapabilities(int* aCount, int* aSize) override;
  HRESULT GetStreamCaps(int aIndex, AM_MEDIA_TYPE** aType, UCHAR* aCaps) override;
  HRESULT Set(REFGUID aSet, DWORD aId, void* aInstance, DWORD aInstanceSize, void* aData, DWORD aDataSize) override;
  HRESULT Get(REFGUID aSet, DWORD aId, void* aInstance, DWORD aInstanceSize, void* aData, DWORD aDataSize,
              DWORD* aReturned) override;
  HRESULT QuerySupported(REFGUID aSet, DWORD aId, DWORD* aSupport) override;

  const TbChannel& GetChannel() const { return mChannel; }
  INT GetBitCount() const { return mBitCount; }

 private:
  LONG mFrameNumber = 0;
  const LONGLONG mFrameLength = 400000;
  std::mutex mLock;
  TbChannel mChannel;
  std::atomic<INT> mBitCount{32};
};

class SourceFilter : public CSource, public ISpecifyPropertyPages {
 public:
  // The template's creation function.
  static CUnknown* CreateInstance(IUnknown* aOuter, HRESULT* aResult);
  SourceFilter(IUnknown* aOuter, HRESULT* aResult);
  ~SourceFilter() override;

  DECLARE_IUNKNOWN
  HRESULT NonDelegatingQueryInterface(REFIID aIid, void** aObject) override;
  // One page, the filter's property page, in a block of the task allocator.
  HRESULT GetPages(CAUUID* aPages) override;
  SourcePin* GetSourcePin(int aIndex) const {
    return aIndex >= 0 && aIndex < static_cast<int>(mPins.size()) ? mPins[static_cast<std::size_t>(aIndex)] : nullptr;
  }
  int GetSourcePinCount() const { return static_cast<int>(mPins.size()); }

 private:
  std::vector<SourcePin*> mPins;
  bool mHoldsEngine = false;
};
