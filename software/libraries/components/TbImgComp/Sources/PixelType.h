// The pixel type component: one TbPixelType, owned when the factory made it for the component.
#pragma once

#include "TbImgCompInterfaces.h"
#include "TbPixelType.h"
#include "wrapper.h"

// Defines the COM face of one library pixel type, held through Wrapper and set with
// SetPrivateHandle. The converter calls exist in an IUnknown and a typed version for each
// direction, and all of them lead to the private Has and Get.
class PixelType : public TbComponent<ITbPixelType>, public Wrapper<TbPixelType> {
 public:
  static tbcom::Module& Module();

  HRESULT FinalConstruct();
  void FinalRelease();
  HRESULT SetError(ULONG aCode, const char* aText) override;
  HRESULT SetError(ULONG aCode) override;

  HRESULT get_TypeID(PixelTypeID* aValue) override;
  HRESULT GetPrivateHandle(LONG* aHandle) override { return GetHandle(aHandle); }
  HRESULT SetPrivateHandle(LONG aHandle, LONG aDelete) override { return SetHandle(aHandle, aDelete); }
  HRESULT get_PixelBitSize(LONG* aValue) override;
  HRESULT get_PixelByteSize(LONG* aValue) override;
  HRESULT GetBufferSizeFor(LONG aSizeX, LONG aSizeY, LONG* aOut) override;
  // The bool is the direction: true asks about converting to aType, false about converting from
  // it.
  HRESULT HasConverterTo(IUnknown* aType, LONG* aRet) override { return Has(aType, true, aRet); }
  HRESULT HasConverterFrom(IUnknown* aType, LONG* aRet) override { return Has(aType, false, aRet); }
  HRESULT GetConverterTo(IUnknown* aType, IUnknown** aRet) override;
  HRESULT GetConverterFrom(IUnknown* aType, IUnknown** aRet) override;
  HRESULT HasConverterTo2(ITbPixelType* aType, LONG* aRet) override { return Has(aType, true, aRet); }
  HRESULT HasConverterFrom2(ITbPixelType* aType, LONG* aRet) override { return Has(aType, false, aRet); }
  // The typed versions match Get's signature and call it directly, while the IUnknown versions
  // above must convert the returned pointer first.
  HRESULT GetConverterTo2(ITbPixelType* aType, ITbPixelConverter** aRet) override { return Get(aType, true, aRet); }
  HRESULT GetConverterFrom2(ITbPixelType* aType, ITbPixelConverter** aRet) override { return Get(aType, false, aRet); }

 protected:
  ~PixelType() override = default;

 private:
  // Reports error 28 itself when no pixel type is held, and returns null.
  TbPixelType* Type();
  HRESULT Has(IUnknown* aType, bool aTo, LONG* aRet);
  HRESULT Get(IUnknown* aType, bool aTo, ITbPixelConverter** aRet);
};
