// The RGB filter component: one TbRGBFilter, owned once Initialize made it.
#pragma once

#include "TbImgCompInterfaces.h"
#include "TbRGBFilter.h"
#include "wrapper.h"

class RGBFilter : public TbComponent<ITbRGBFilter>, public Wrapper<TbRGBFilter> {
 public:
  static tbcom::Module& Module();

  HRESULT FinalConstruct();
  void FinalRelease();
  HRESULT SetError(ULONG aCode, const char* aText) override;
  HRESULT SetError(ULONG aCode) override;

  HRESULT Initialize(LONG aBitSize) override;
  HRESULT get_BitSize(LONG* aValue) override;
  HRESULT get_EntryCount(LONG* aValue) override;
  HRESULT get_RedValue8(LONG aIndex, LONG* aValue) override { return Get8(TbRGBFilter::RED, aIndex, aValue); }
  HRESULT get_GreenValue8(LONG aIndex, LONG* aValue) override { return Get8(TbRGBFilter::GREEN, aIndex, aValue); }
  HRESULT get_BlueValue8(LONG aIndex, LONG* aValue) override { return Get8(TbRGBFilter::BLUE, aIndex, aValue); }
  HRESULT get_RedValue16(LONG aIndex, LONG* aValue) override { return Get16(TbRGBFilter::RED, aIndex, aValue); }
  HRESULT get_GreenValue16(LONG aIndex, LONG* aValue) override { return Get16(TbRGBFilter::GREEN, aIndex, aValue); }
  HRESULT get_BlueValue16(LONG aIndex, LONG* aValue) override { return Get16(TbRGBFilter::BLUE, aIndex, aValue); }
  HRESULT put_RedValue(LONG aIndex, LONG aValue) override { return Put(TbRGBFilter::RED, aIndex, aValue); }
  HRESULT put_GreenValue(LONG aIndex, LONG aValue) override { return Put(TbRGBFilter::GREEN, aIndex, aValue); }
  HRESULT put_BlueValue(LONG aIndex, LONG aValue) override { return Put(TbRGBFilter::BLUE, aIndex, aValue); }
  HRESULT SetMultipliers(DOUBLE aRedGain, DOUBLE aGreenGain, DOUBLE aBlueGain, LONG aRedOffset, LONG aGreenOffset,
                         LONG aBlueOffset) override;
  HRESULT GetPrivateHandle(LONG* aHandle) override { return GetHandle(aHandle); }
  HRESULT SetPrivateHandle(LONG aHandle, LONG aDelete) override { return SetHandle(aHandle, aDelete); }

 protected:
  ~RGBFilter() override = default;

 private:
  TbRGBFilter* Filter();
  HRESULT Get8(TbRGBFilter::Channel aChannel, LONG aIndex, LONG* aValue);
  HRESULT Get16(TbRGBFilter::Channel aChannel, LONG aIndex, LONG* aValue);
  HRESULT Put(TbRGBFilter::Channel aChannel, LONG aIndex, LONG aValue);
};
