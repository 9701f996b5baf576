// The pixel type factory component: the library's factory functions; it holds nothing.
#pragma once

#include "TbImgCompInterfaces.h"
#include "wrapper.h"

// Defines the COM face of the library's pixel type factory; with no object to hold, it has no
// Wrapper base and needs no handle before use.
class PixelTypeFactory : public TbComponent<ITbPixelTypeFactory> {
 public:
  static tbcom::Module& Module();

  HRESULT FinalConstruct();
  void FinalRelease();
  // Public because TbHandOut, a free function template, reports its failures through the component
  // passed to it.
  HRESULT SetError(ULONG aCode, const char* aText);
  HRESULT SetError(ULONG aCode);

  HRESULT CreatePixelType(PixelTypeID aType, IUnknown** aRet) override;
  HRESULT HasConverter(PixelTypeID aSource, PixelTypeID aDestination, LONG* aRet) override;
  HRESULT GetConverter(PixelTypeID aSource, PixelTypeID aDestination, IUnknown** aRet) override;
  // The typed versions do the work; the IUnknown versions above call them.
  HRESULT CreatePixelType2(PixelTypeID aType, ITbPixelType** aRet) override;
  HRESULT GetConverter2(PixelTypeID aSource, PixelTypeID aDestination, ITbPixelConverter** aRet) override;

 protected:
  ~PixelTypeFactory() override = default;
};
