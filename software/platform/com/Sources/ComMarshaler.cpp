#include <atomic>
#include <new>

#include "ComBase.h"

namespace {

// The free-threaded marshaler: an aggregated inner object whose only interface is IMarshal.
// Its IMarshal face belongs to the outer object's identity (delegating IUnknown); its inner
// IUnknown counts the outer object's single reference on it.
class FreeThreadedMarshaler final {
 public:
  explicit FreeThreadedMarshaler(IUnknown* aOuter) : mInner(this), mMarshal(aOuter) {}

  IUnknown* Inner() { return &mInner; }

 private:
  struct InnerUnknown final : IUnknown {
    explicit InnerUnknown(FreeThreadedMarshaler* aOwner) : mOwner(aOwner) {}
    HRESULT QueryInterface(REFIID aIid, void** aObject) override {
      if (aObject == nullptr) return E_POINTER;
      if (aIid == IID_IUnknown) {
        *aObject = this;
        AddRef();
        return S_OK;
      }
      if (aIid == IID_IMarshal) {
        *aObject = &mOwner->mMarshal;
        mOwner->mMarshal.AddRef();
        return S_OK;
      }
      *aObject = nullptr;
      return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++mCount; }
    ULONG Release() override {
      ULONG lCount = --mCount;
      if (lCount == 0) delete mOwner;
      return lCount;
    }
    FreeThreadedMarshaler* mOwner;
    std::atomic<ULONG> mCount{1};
  };
  struct Marshal final : IMarshal {
    explicit Marshal(IUnknown* aOuter) : mOuter(aOuter) {}
    HRESULT QueryInterface(REFIID aIid, void** aObject) override { return mOuter->QueryInterface(aIid, aObject); }
    ULONG AddRef() override { return mOuter->AddRef(); }
    ULONG Release() override { return mOuter->Release(); }
    IUnknown* mOuter;
  };

  InnerUnknown mInner;
  Marshal mMarshal;
};

}  // namespace

HRESULT CoCreateFreeThreadedMarshaler(IUnknown* aOuter, IUnknown** aInner) {
  if (aInner == nullptr) return E_POINTER;
  *aInner = nullptr;
  // Only an aggregated marshaler makes sense: it answers for its outer object.
  if (aOuter == nullptr) return E_INVALIDARG;
  auto* lMarshaler = new (std::nothrow) FreeThreadedMarshaler(aOuter);
  if (lMarshaler == nullptr) return E_OUTOFMEMORY;
  *aInner = lMarshaler->Inner();
  return S_OK;
}
