// The TbImgComp server's identifiers, its PixelTypeID enumeration and its four dual interfaces,
// for clients and partner components.
#pragma once

#include "ComDispatch.h"

// {145B1434-DFF5-466B-BFC3-EEF928CF72DE}
inline const GUID LIBID_TBIMGCOMPLib = {0x145B1434, 0xDFF5, 0x466B, {0xBF, 0xC3, 0xEE, 0xF9, 0x28, 0xCF, 0x72, 0xDE}};
// {64D3687D-33EB-4060-A311-94D43647FBA3}
inline const CLSID CLSID_TbPixelType = {0x64D3687D, 0x33EB, 0x4060, {0xA3, 0x11, 0x94, 0xD4, 0x36, 0x47, 0xFB, 0xA3}};
// {3CAF9B9C-25EF-4A87-B8A0-A6056E5CFFED}
inline const CLSID CLSID_TbPixelTypeFactory = {0x3CAF9B9C, 0x25EF, 0x4A87, {0xB8, 0xA0, 0xA6, 0x05, 0x6E, 0x5C, 0xFF, 0xED}};
// {3CC3DDD4-B1EA-4975-B899-92A01E731D86}
inline const CLSID CLSID_TbPixelConverter = {0x3CC3DDD4, 0xB1EA, 0x4975, {0xB8, 0x99, 0x92, 0xA0, 0x1E, 0x73, 0x1D, 0x86}};
// {0EB04ED8-3B0C-4CD4-9F2F-46EC026C9097}
inline const CLSID CLSID_TbRGBFilter = {0x0EB04ED8, 0x3B0C, 0x4CD4, {0x9F, 0x2F, 0x46, 0xEC, 0x02, 0x6C, 0x90, 0x97}};

// The 32-bit pixel type identifier of the interfaces: the library's 64-bit one, low 32 bits out,
// sign-extended in.
using PixelTypeID = LONG;
enum : LONG {
  GRAYSCALE_8 = 0x10001, GRAYSCALE_10 = 0x10002, GRAYSCALE_12 = 0x10003, GRAYSCALE_14 = 0x10004,
  GRAYSCALE_16 = 0x10005, GRAYSCALE_8_NORMALIZED = 0x110001, GRAYSCALE_10_NORMALIZED = 0x110002,
  GRAYSCALE_12_NORMALIZED = 0x110003, GRAYSCALE_14_NORMALIZED = 0x110004, GRAYSCALE_16_NORMALIZED = 0x110005,
  GRAYSCALE_8_INTERLACED = 0x210001, GRAYSCALE_10_INTERLACED = 0x210002, GRAYSCALE_12_INTERLACED = 0x210003,
  GRAYSCALE_14_INTERLACED = 0x210004, GRAYSCALE_16_INTERLACED = 0x210005,
  GRAYSCALE_8_INTERLACED_NORMALIZED = 0x310001, GRAYSCALE_10_INTERLACED_NORMALIZED = 0x310002,
  GRAYSCALE_12_INTERLACED_NORMALIZED = 0x310003, GRAYSCALE_14_INTERLACED_NORMALIZED = 0x310004,
  GRAYSCALE_16_INTERLACED_NORMALIZED = 0x310005, RGB_16 = 0x20001, RGB_24 = 0x20002, RGB_32 = 0x20003,
  RGB_48 = 0x20004, RGB_64 = 0x20005, RGB_48_NORMALIZED = 0x120004, RGB_64_NORMALIZED = 0x120005,
  BAYER_RGB_8 = 0x20010, BAYER_RGB_12 = 0x20012, BAYER_RGB_12_NORMALIZED = 0x120012, YUV_8 = 0x40001,
  YUV_10 = 0x40002, YUV_8_NORMALIZED = 0x140001, YUV_10_NORMALIZED = 0x140002, YUV_8_INTERLACED = 0x240001,
  YUV_10_INTERLACED = 0x240002, YUV_8_INTERLACED_NORMALIZED = 0x340001, YUV_10_INTERLACED_NORMALIZED = 0x340002,
  BITMAP_8 = 0x80001,
};

struct ITbRGBFilter : IDispatch {
  static const IID& Iid() {
    static const IID sIid = {0x83E9BB82, 0x9B32, 0x419B, {0x95, 0x2E, 0x23, 0x2E, 0xF9, 0x40, 0x99, 0xDA}};
    return sIid;
  }
  static const tbcom::DispTable& DispatchTable();

  virtual HRESULT Initialize(LONG aBitSize) = 0;
  virtual HRESULT get_BitSize(LONG* aValue) = 0;
  virtual HRESULT get_EntryCount(LONG* aValue) = 0;
  virtual HRESULT get_RedValue8(LONG aIndex, LONG* aValue) = 0;
  virtual HRESULT get_GreenValue8(LONG aIndex, LONG* aValue) = 0;
  virtual HRESULT get_BlueValue8(LONG aIndex, LONG* aValue) = 0;
  virtual HRESULT get_RedValue16(LONG aIndex, LONG* aValue) = 0;
  virtual HRESULT get_GreenValue16(LONG aIndex, LONG* aValue) = 0;
  virtual HRESULT get_BlueValue16(LONG aIndex, LONG* aValue) = 0;
  virtual HRESULT put_RedValue(LONG aIndex, LONG aValue) = 0;
  virtual HRESULT put_GreenValue(LONG aIndex, LONG aValue) = 0;
  virtual HRESULT put_BlueValue(LONG aIndex, LONG aValue) = 0;
  virtual HRESULT SetMultipliers(DOUBLE aRedGain, DOUBLE aGreenGain, DOUBLE aBlueGain, LONG aRedOffset,
                                 LONG aGreenOffset, LONG aBlueOffset) = 0;
  virtual HRESULT GetPrivateHandle(LONG* aHandle) = 0;
  virtual HRESULT SetPrivateHandle(LONG aHandle, LONG aDelete) = 0;

 protected:
  ~ITbRGBFilter() = default;
};

struct ITbPixelConverter : IDispatch {
  static const IID& Iid() {
    static const IID sIid = {0x29447F43, 0xE974, 0x47A1, {0x9E, 0xBD, 0xAB, 0x73, 0x6A, 0x94, 0x5F, 0x20}};
    return sIid;
  }
  static const tbcom::DispTable& DispatchTable();

  virtual HRESULT GetPrivateHandle(LONG* aHandle) = 0;
  virtual HRESULT SetPrivateHandle(LONG aHandle, LONG aDelete) = 0;
  virtual HRESULT get_SourceType(PixelTypeID* aValue) = 0;
  virtual HRESULT get_DestinationType(PixelTypeID* aValue) = 0;
  // The arrays travel by reference, as SAFEARRAY(unsigned char)* of the type library.
  virtual HRESULT Convert(SAFEARRAY** aIn, LONG aInSizeX, LONG aInSizeY, SAFEARRAY** aOut, LONG aOutSizeX,
                          LONG aOutSizeY, LONG aSizeX, LONG aSizeY, LONG aFlags) = 0;
  virtual HRESULT get_SourceByteSize(LONG aPixelCount, LONG* aValue) = 0;
  virtual HRESULT get_DestinationByteSize(LONG aPixelCount, LONG* aValue) = 0;
  // aIn and aOut are memory tokens (tbcom::HandleTable::AddMemory) of the caller's buffers.
  virtual HRESULT ConvertPtr(LONG aIn, LONG aInSizeX, LONG aInSizeY, LONG aOut, LONG aOutSizeX, LONG aOutSizeY,
                             LONG aSizeX, LONG aSizeY, LONG aFlags) = 0;
  virtual HRESULT ConvertPtr2(IUnknown* aFilter, LONG aIn, LONG aInSizeX, LONG aInSizeY, LONG aOut, LONG aOutSizeX,
                              LONG aOutSizeY, LONG aSizeX, LONG aSizeY, LONG aFlags) = 0;
  virtual HRESULT ConvertPtr3(ITbRGBFilter* aFilter, LONG aIn, LONG aInSizeX, LONG aInSizeY, LONG aOut,
                              LONG aOutSizeX, LONG aOutSizeY, LONG aSizeX, LONG aSizeY, LONG aFlags) = 0;
  virtual HRESULT Convert2(IUnknown* aFilter, SAFEARRAY** aIn, LONG aInSizeX, LONG aInSizeY, SAFEARRAY** aOut,
                           LONG aOutSizeX, LONG aOutSizeY, LONG aSizeX, LONG aSizeY, LONG aFlags) = 0;
  virtual HRESULT Convert3(ITbRGBFilter* aFilter, SAFEARRAY** aIn, LONG aInSizeX, LONG aInSizeY, SAFEARRAY** aOut,
                           LONG aOutSizeX, LONG aOutSizeY, LONG aSizeX, LONG aSizeY, LONG aFlags) = 0;
  virtual HRESULT get_FLAG_INVERT_DEINTERLACER(LONG* aValue) = 0;
  virtual HRESULT get_FLAG_BAYER_GRBG(LONG* aValue) = 0;
  virtual HRESULT get_FLAG_BAYER_GBRG(LONG* aValue) = 0;
  virtual HRESULT get_FLAG_BAYER_RGGB(LONG* aValue) = 0;
  virtual HRESULT get_FLAG_BAYER_BGGR(LONG* aValue) = 0;
  virtual HRESULT get_FLAG_BAYER_INTERPOLATE(LONG* aValue) = 0;

 protected:
  ~ITbPixelConverter() = default;
};

struct ITbPixelType : IDispatch {
  static const IID& Iid() {
    static const IID sIid = {0x73B50F4D, 0x4BB1, 0x4E04, {0x90, 0xD3, 0x84, 0x42, 0xDE, 0x63, 0xAE, 0xDC}};
    return sIid;
  }
  static const tbcom::DispTable& DispatchTable();

  virtual HRESULT get_TypeID(PixelTypeID* aValue) = 0;
  virtual HRESULT GetPrivateHandle(LONG* aHandle) = 0;
  virtual HRESULT SetPrivateHandle(LONG aHandle, LONG aDelete) = 0;
  virtual HRESULT get_PixelBitSize(LONG* aValue) = 0;
  virtual HRESULT get_PixelByteSize(LONG* aValue) = 0;
  virtual HRESULT GetBufferSizeFor(LONG aSizeX, LONG aSizeY, LONG* aOut) = 0;
  virtual HRESULT HasConverterTo(IUnknown* aType, LONG* aRet) = 0;
  virtual HRESULT HasConverterFrom(IUnknown* aType, LONG* aRet) = 0;
  virtual HRESULT GetConverterTo(IUnknown* aType, IUnknown** aRet) = 0;
  virtual HRESULT GetConverterFrom(IUnknown* aType, IUnknown** aRet) = 0;
  virtual HRESULT HasConverterTo2(ITbPixelType* aType, LONG* aRet) = 0;
  virtual HRESULT HasConverterFrom2(ITbPixelType* aType, LONG* aRet) = 0;
  virtual HRESULT GetConverterTo2(ITbPixelType* aType, ITbPixelConverter** aRet) = 0;
  virtual HRESULT GetConverterFrom2(ITbPixelType* aType, ITbPixelConverter** aRet) = 0;

 protected:
  ~ITbPixelType() = default;
};

struct ITbPixelTypeFactory : IDispatch {
  static const IID& Iid() {
    static const IID sIid = {0x151311D2, 0xE257, 0x4044, {0x88, 0xD8, 0x07, 0xAD, 0x07, 0x10, 0x5F, 0x0F}};
    return sIid;
  }
  static const tbcom::DispTable& DispatchTable();

  virtual HRESULT CreatePixelType(PixelTypeID aType, IUnknown** aRet) = 0;
  virtual HRESULT HasConverter(PixelTypeID aSource, PixelTypeID aDestination, LONG* aRet) = 0;
  virtual HRESULT GetConverter(PixelTypeID aSource, PixelTypeID aDestination, IUnknown** aRet) = 0;
  virtual HRESULT CreatePixelType2(PixelTypeID aType, ITbPixelType** aRet) = 0;
  virtual HRESULT GetConverter2(PixelTypeID aSource, PixelTypeID aDestination, ITbPixelConverter** aRet) = 0;

 protected:
  ~ITbPixelTypeFactory() = default;
};

inline const tbcom::DispTable& ITbRGBFilter::DispatchTable() {
  using tbcom::Member;
  using tbcom::RETVAL;
  using I = ITbRGBFilter;
  constexpr WORD GET = DISPATCH_PROPERTYGET;
  static const tbcom::DispTable sTable = {
      Member<&I::Initialize>("Initialize", 1, DISPATCH_METHOD),
      Member<&I::get_BitSize>("BitSize", 2, GET, RETVAL),
      Member<&I::get_EntryCount>("EntryCount", 3, GET, RETVAL),
      Member<&I::get_RedValue8>("RedValue8", 4, GET, RETVAL),
      Member<&I::get_GreenValue8>("GreenValue8", 5, GET, RETVAL),
      Member<&I::get_BlueValue8>("BlueValue8", 6, GET, RETVAL),
      Member<&I::get_RedValue16>("RedValue16", 7, GET, RETVAL),
      Member<&I::get_GreenValue16>("GreenValue16", 8, GET, RETVAL),
      Member<&I::get_BlueValue16>("BlueValue16", 9, GET, RETVAL),
      Member<&I::put_RedValue>("RedValue", 10, DISPATCH_PROPERTYPUT),
      Member<&I::put_GreenValue>("GreenValue", 11, DISPATCH_PROPERTYPUT),
      Member<&I::put_BlueValue>("BlueValue", 12, DISPATCH_PROPERTYPUT),
      Member<&I::SetMultipliers>("SetMultipliers", 13, DISPATCH_METHOD),
      Member<&I::GetPrivateHandle>("GetPrivateHandle", 14, DISPATCH_METHOD),
      Member<&I::SetPrivateHandle>("SetPrivateHandle", 15, DISPATCH_METHOD),
  };
  return sTable;
}

inline const tbcom::DispTable& ITbPixelConverter::DispatchTable() {
  using tbcom::Member;
  using tbcom::RETVAL;
  using I = ITbPixelConverter;
  constexpr WORD GET = DISPATCH_PROPERTYGET;
  static const tbcom::DispTable sTable = {
      Member<&I::GetPrivateHandle>("GetPrivateHandle", 1, DISPATCH_METHOD, RETVAL),
      Member<&I::SetPrivateHandle>("SetPrivateHandle", 2, DISPATCH_METHOD),
      Member<&I::get_SourceType>("SourceType", 3, GET, RETVAL),
      Member<&I::get_DestinationType>("DestinationType", 4, GET, RETVAL),
      Member<&I::Convert>("Convert", 5, DISPATCH_METHOD),
      Member<&I::get_SourceByteSize>("SourceByteSize", 6, GET, RETVAL),
      Member<&I::get_DestinationByteSize>("DestinationByteSize", 7, GET, RETVAL),
      Member<&I::ConvertPtr>("ConvertPtr", 8, DISPATCH_METHOD),
      Member<&I::ConvertPtr2>("ConvertPtr2", 9, DISPATCH_METHOD),
      Member<&I::ConvertPtr3>("ConvertPtr3", 10, DISPATCH_METHOD),
      Member<&I::Convert2>("Convert2", 11, DISPATCH_METHOD),
      Member<&I::Convert3>("Convert3", 12, DISPATCH_METHOD),
      Member<&I::get_FLAG_INVERT_DEINTERLACER>("FLAG_INVERT_DEINTERLACER", 13, GET, RETVAL),
      Member<&I::get_FLAG_BAYER_GRBG>("FLAG_BAYER_GRBG", 14, GET, RETVAL),
      Member<&I::get_FLAG_BAYER_GBRG>("FLAG_BAYER_GBRG", 15, GET, RETVAL),
      Member<&I::get_FLAG_BAYER_RGGB>("FLAG_BAYER_RGGB", 16, GET, RETVAL),
      Member<&I::get_FLAG_BAYER_BGGR>("FLAG_BAYER_BGGR", 17, GET, RETVAL),
      Member<&I::get_FLAG_BAYER_INTERPOLATE>("FLAG_BAYER_INTERPOLATE", 18, GET, RETVAL),
  };
  return sTable;
}

inline const tbcom::DispTable& ITbPixelType::DispatchTable() {
  using tbcom::Member;
  using tbcom::RETVAL;
  using I = ITbPixelType;
  constexpr WORD GET = DISPATCH_PROPERTYGET;
  static const tbcom::DispTable sTable = {
      Member<&I::get_TypeID>("TypeID", 1, GET, RETVAL),
      Member<&I::GetPrivateHandle>("GetPrivateHandle", 2, DISPATCH_METHOD),
      Member<&I::SetPrivateHandle>("SetPrivateHandle", 3, DISPATCH_METHOD),
      Member<&I::get_PixelBitSize>("PixelBitSize", 4, GET, RETVAL),
      Member<&I::get_PixelByteSize>("PixelByteSize", 5, GET, RETVAL),
      Member<&I::GetBufferSizeFor>("GetBufferSizeFor", 6, DISPATCH_METHOD, RETVAL),
      Member<&I::HasConverterTo>("HasConverterTo", 7, DISPATCH_METHOD, RETVAL),
      Member<&I::HasConverterFrom>("HasConverterFrom", 8, DISPATCH_METHOD, RETVAL),
      Member<&I::GetConverterTo>("GetConverterTo", 9, DISPATCH_METHOD, RETVAL),
      Member<&I::GetConverterFrom>("GetConverterFrom", 10, DISPATCH_METHOD, RETVAL),
      Member<&I::HasConverterTo2>("HasConverterTo2", 11, DISPATCH_METHOD, RETVAL),
      Member<&I::HasConverterFrom2>("HasConverterFrom2", 12, DISPATCH_METHOD, RETVAL),
      Member<&I::GetConverterTo2>("GetConverterTo2", 13, DISPATCH_METHOD, RETVAL),
      Member<&I::GetConverterFrom2>("GetConverterFrom2", 14, DISPATCH_METHOD, RETVAL),
  };
  return sTable;
}

inline const tbcom::DispTable& ITbPixelTypeFactory::DispatchTable() {
  using tbcom::Member;
  using tbcom::RETVAL;
  using I = ITbPixelTypeFactory;
  static const tbcom::DispTable sTable = {
      Member<&I::CreatePixelType>("CreatePixelType", 1, DISPATCH_METHOD, RETVAL),
      Member<&I::HasConverter>("HasConverter", 2, DISPATCH_METHOD, RETVAL),
      Member<&I::GetConverter>("GetConverter", 3, DISPATCH_METHOD, RETVAL),
      Member<&I::CreatePixelType2>("CreatePixelType2", 4, DISPATCH_METHOD, RETVAL),
      Member<&I::GetConverter2>("GetConverter2", 5, DISPATCH_METHOD),
  };
  return sTable;
}
