#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "ComGuid.h"
#include "ComHandleTable.h"
#include "ComRuntime.h"
#include "TbBuildPath.h"
#include "TbImgCompInterfaces.h"
#include "TbPixelConverter.h"
#include "TbPixelTypeFactory.h"
#include "TbRGBFilter.h"
#include "TbString.h"
#include "Win32Registry.h"
#include "Win32Trace.h"

namespace {

using ServerFunction = HRESULT (*)();

std::string Ansi(BSTR aText) {
  std::string lText = tbcom::StringFromBstr(aText).c_str_ascii();
  SysFreeString(aText);
  return lText;
}

// "description|source" of the thread's error information, "<none>" without.
std::string Error() {
  IErrorInfo* lInfo = nullptr;
  if (GetErrorInfo(0, &lInfo) != S_OK) return "<none>";
  BSTR lDescription = nullptr;
  BSTR lSource = nullptr;
  lInfo->GetDescription(&lDescription);
  lInfo->GetSource(&lSource);
  lInfo->Release();
  return Ansi(lDescription) + "|" + Ansi(lSource);
}

std::uint32_t U(HRESULT aResult) { return static_cast<std::uint32_t>(aResult); }

class PixelComponentsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mRegistry = ::testing::TempDir() + "pixel-components-" + std::to_string(::getpid()) + ".reg";
    std::remove(mRegistry.c_str());
    tbplatform::Registry::SetLocation(mRegistry);
    mServer = ::dlopen(TB_COM_SERVER_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(mServer, nullptr) << ::dlerror();
    ASSERT_EQ(reinterpret_cast<ServerFunction>(::dlsym(mServer, "DllRegisterServer"))(), S_OK);
    mFactory = Make<ITbPixelTypeFactory>(CLSID_TbPixelTypeFactory);
    ASSERT_NE(mFactory, nullptr);
  }
  void TearDown() override {
    if (mFactory != nullptr) mFactory->Release();
    CoFreeUnusedLibraries();
    if (mServer != nullptr) ::dlclose(mServer);
    tbplatform::Registry::SetLocation("");
    std::remove(mRegistry.c_str());
  }
  template <class I>
  I* Make(REFCLSID aClsid) {
    void* lObject = nullptr;
    EXPECT_EQ(CoCreateInstance(aClsid, nullptr, CLSCTX_ALL, I::Iid(), &lObject), S_OK);
    return static_cast<I*>(lObject);
  }
  ITbPixelType* Type(PixelTypeID aType) {
    ITbPixelType* lType = nullptr;
    EXPECT_EQ(mFactory->CreatePixelType2(aType, &lType), S_OK) << aType;
    return lType;
  }
  ITbPixelConverter* Converter(PixelTypeID aSource, PixelTypeID aDestination) {
    ITbPixelConverter* lConverter = nullptr;
    EXPECT_EQ(mFactory->GetConverter2(aSource, aDestination, &lConverter), S_OK);
    return lConverter;
  }
  ITbRGBFilter* Filter(LONG aBitSize) {
    ITbRGBFilter* lFilter = Make<ITbRGBFilter>(CLSID_TbRGBFilter);
    EXPECT_EQ(lFilter->Initialize(aBitSize), S_OK);
    return lFilter;
  }
  static LONG Handle(ITbPixelType* aType) {
    LONG lHandle = -1;
    EXPECT_EQ(aType->GetPrivateHandle(&lHandle), S_OK);
    return lHandle;
  }
  // Invokes aName on aObject; arguments in their natural order.
  static HRESULT Call(IDispatch* aObject, const char16_t* aName, WORD aFlags, std::vector<VARIANT> aArguments,
                      VARIANT* aResult, EXCEPINFO* aException = nullptr) {
    OLECHAR* lNames[] = {const_cast<OLECHAR*>(aName)};
    DISPID lId = 0;
    if (HRESULT lResult = aObject->GetIDsOfNames(IID_NULL, lNames, 1, 0, &lId); FAILED(lResult)) return lResult;
    std::vector<VARIANT> lReversed(aArguments.rbegin(), aArguments.rend());
    DISPID lPut = DISPID_PROPERTYPUT;
    DISPPARAMS lParams{lReversed.data(), &lPut, static_cast<UINT>(lReversed.size()),
                       (aFlags & DISPATCH_PROPERTYPUT) != 0 ? 1u : 0u};
    HRESULT lResult = aObject->Invoke(lId, IID_NULL, 0, aFlags, &lParams, aResult, aException, nullptr);
    for (VARIANT& lArgument : lReversed) VariantClear(&lArgument);
    return lResult;
  }
  static VARIANT Long(LONG aValue) {
    VARIANT lValue;
    VariantInit(&lValue);
    lValue.vt = VT_I4;
    lValue.lVal = aValue;
    return lValue;
  }
  static VARIANT Text(const char* aText) {
    VARIANT lValue;
    VariantInit(&lValue);
    lValue.vt = VT_BSTR;
    lValue.bstrVal = tbcom::BstrFromAnsi(aText);
    return lValue;
  }

  std::string mRegistry;
  void* mServer = nullptr;
  ITbPixelTypeFactory* mFactory = nullptr;
};

TEST_F(PixelComponentsTest, EveryClassIsMadeByClassAndProgId) {
  struct {
    const CLSID* mClsid;
    const char16_t* mProgId;
    const char* mVersioned;
    const IID* mIid;
  } lClasses[] = {
      {&CLSID_TbPixelType, u"TbImgComp.TbPixelType", "TbImgComp.TbPixelType.1", &ITbPixelType::Iid()},
      {&CLSID_TbPixelTypeFactory, u"TbImgComp.TbPixelTypeFactory", "TbImgComp.TbPixelTypeFactory.1",
       &ITbPixelTypeFactory::Iid()},
      {&CLSID_TbPixelConverter, u"TbImgComp.TbPixelConverter.1", "TbImgComp.TbPixelConverter.1",
       &ITbPixelConverter::Iid()},
      {&CLSID_TbRGBFilter, u"TbImgComp.RGBFilter", "TbImgComp.RGBFilter.1", &ITbRGBFilter::Iid()},
  };
  for (const auto& lClass : lClasses) {
    CLSID lClsid{};
    ASSERT_EQ(CLSIDFromProgID(lClass.mProgId, &lClsid), S_OK) << lClass.mVersioned;
    EXPECT_EQ(lClsid, *lClass.mClsid) << lClass.mVersioned;
    EXPECT_EQ(tbcom::ProgIdOfClsid(lClsid), lClass.mVersioned);
    void* lObject = nullptr;
    ASSERT_EQ(CoCreateInstance(lClsid, nullptr, CLSCTX_INPROC_SERVER, *lClass.mIid, &lObject), S_OK);
    static_cast<IUnknown*>(lObject)->Release();
  }
  HKEY lKey = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, "CLSID\\{0EB04ED8-3B0C-4CD4-9F2F-46EC026C9097}", 0, KEY_READ, &lKey),
            ERROR_SUCCESS);
  char lText[64] = {};
  DWORD lSize = sizeof(lText);
  RegQueryValueEx(lKey, "", nullptr, nullptr, reinterpret_cast<BYTE*>(lText), &lSize);
  EXPECT_STREQ(lText, "RGBFilter Class");
  RegCloseKey(lKey);
}

TEST_F(PixelComponentsTest, TheFactoryMakesTheEnumerationsTypesAndRefusesOthers) {
  const PixelTypeID lEnumeration[] = {
      GRAYSCALE_8, GRAYSCALE_10, GRAYSCALE_12, GRAYSCALE_14, GRAYSCALE_16, GRAYSCALE_8_NORMALIZED,
      GRAYSCALE_10_NORMALIZED, GRAYSCALE_12_NORMALIZED, GRAYSCALE_14_NORMALIZED, GRAYSCALE_16_NORMALIZED,
      GRAYSCALE_8_INTERLACED, GRAYSCALE_10_INTERLACED, GRAYSCALE_12_INTERLACED, GRAYSCALE_14_INTERLACED,
      GRAYSCALE_16_INTERLACED, GRAYSCALE_8_INTERLACED_NORMALIZED, GRAYSCALE_10_INTERLACED_NORMALIZED,
      GRAYSCALE_12_INTERLACED_NORMALIZED, GRAYSCALE_14_INTERLACED_NORMALIZED, GRAYSCALE_16_INTERLACED_NORMALIZED,
      RGB_16, RGB_24, RGB_32, RGB_48, RGB_64, RGB_48_NORMALIZED, RGB_64_NORMALIZED, BAYER_RGB_8, BAYER_RGB_12,
      BAYER_RGB_12_NORMALIZED, YUV_8, YUV_10, YUV_8_NORMALIZED, YUV_10_NORMALIZED, YUV_8_INTERLACED,
      YUV_10_INTERLACED, YUV_8_INTERLACED_NORMALIZED, YUV_10_INTERLACED_NORMALIZED, BITMAP_8};
  static_assert(sizeof(lEnumeration) / sizeof(lEnumeration[0]) == 39);
  for (PixelTypeID lId : lEnumeration) {
    ASSERT_TRUE(TbPixelTypeFactory::HasPixelType(lId)) << std::hex << lId;
    ITbPixelType* lType = Type(lId);
    ASSERT_NE(lType, nullptr);
    PixelTypeID lBack = 0;
    LONG lBits = 0;
    LONG lBytes = 0;
    LONG lBuffer = 0;
    ASSERT_EQ(lType->get_TypeID(&lBack), S_OK);
    EXPECT_EQ(lBack, lId);
    const TbPixelType& lLibrary = TbPixelTypeFactory::GetPixelType(lId);
    ASSERT_EQ(lType->get_PixelBitSize(&lBits), S_OK);
    ASSERT_EQ(lType->get_PixelByteSize(&lBytes), S_OK);
    ASSERT_EQ(lType->GetBufferSizeFor(640, 480, &lBuffer), S_OK);
    EXPECT_EQ(lBits, lLibrary.GetPixelBitSize());
    EXPECT_EQ(lBytes, lLibrary.GetPixelByteSize());
    EXPECT_EQ(static_cast<ULONG>(lBuffer), lLibrary.GetBufferSizeFor(640, 480));
    lType->Release();
  }
  // An identifier the library does not know gets no component (and no object is left behind).
  for (PixelTypeID lUnknown : {0x7777, -0x10001, 0}) {
    IUnknown* lObject = reinterpret_cast<IUnknown*>(1);
    EXPECT_EQ(U(mFactory->CreatePixelType(lUnknown, &lObject)), 0x80040012u) << lUnknown;
    EXPECT_EQ(lObject, nullptr);
    EXPECT_EQ(Error(), "Invalid pixel type|TbImgComp.TbPixelTypeFactory.1");
  }
  LONG lHas = -1;
  ASSERT_EQ(mFactory->HasConverter(BAYER_RGB_8, RGB_32, &lHas), S_OK);
  EXPECT_EQ(lHas, TbPixelTypeFactory::HasConverter(BAYER_RGB_8, RGB_32) ? 1 : 0);
  ASSERT_EQ(mFactory->HasConverter(RGB_32, BAYER_RGB_8, &lHas), S_OK);
  EXPECT_EQ(lHas, 0);
  EXPECT_EQ(mFactory->CreatePixelType(GRAYSCALE_8, nullptr), E_POINTER);
}

TEST_F(PixelComponentsTest, PixelTypesAnswerTheirEdgeCases) {
  ITbPixelType* lEmpty = Make<ITbPixelType>(CLSID_TbPixelType);
  LONG lValue = 0;
  EXPECT_EQ(Handle(lEmpty), 0);
  EXPECT_EQ(U(lEmpty->GetBufferSizeFor(0, 480, &lValue)), 0x8004001Cu) << "the object is tested first";
  EXPECT_EQ(Error(), "Object is not initialized|TbImgComp.TbPixelType.1");
  ITbPixelType* lGrey = Type(GRAYSCALE_10);
  PixelTypeID lId = 0;
  ASSERT_EQ(lGrey->get_TypeID(&lId), S_OK);
  EXPECT_EQ(lId, 0x10002);
  EXPECT_EQ(U(lGrey->GetBufferSizeFor(0, 480, &lValue)), 0x80040012u);
  EXPECT_EQ(Error(), "Invalid size|TbImgComp.TbPixelType.1");
  EXPECT_EQ(U(lGrey->GetBufferSizeFor(640, -1, &lValue)), 0x80040012u);
  Error();

  ICreateErrorInfo* lStranger = nullptr;
  ASSERT_EQ(CreateErrorInfo(&lStranger), S_OK);
  struct {
    const char* mName;
    ITbPixelType* mSelf;
    IUnknown* mOther;
    const char* mError;
  } lCases[] = {
      {"NULL", lGrey, nullptr, "Invalid pixel type|TbImgComp.TbPixelType.1"},
      {"NULL on an empty one", lEmpty, nullptr, "Invalid pixel type|TbImgComp.TbPixelType.1"},
      {"own type missing", lEmpty, lGrey, "Object is not initialized|TbImgComp.TbPixelType.1"},
      {"not a pixel type", lGrey, lStranger, "Invalid object|TbImgComp.TbPixelType.1"},
      {"an empty pixel type", lGrey, lEmpty, "Invalid object state|TbImgComp.TbPixelType.1"},
  };
  for (const auto& lCase : lCases) {
    LONG lRet = -1;
    EXPECT_TRUE(FAILED(lCase.mSelf->HasConverterTo(lCase.mOther, &lRet))) << lCase.mName;
    EXPECT_EQ(Error(), lCase.mError) << lCase.mName;
    IUnknown* lConverter = nullptr;
    EXPECT_TRUE(FAILED(lCase.mSelf->GetConverterFrom(lCase.mOther, &lConverter))) << lCase.mName;
    EXPECT_EQ(lConverter, nullptr);
    EXPECT_EQ(Error(), lCase.mError) << lCase.mName;
  }
  lStranger->Release();

  ITbPixelType* lColour = Type(RGB_32);
  LONG lRet = -1;
  ASSERT_EQ(lGrey->HasConverterTo2(lColour, &lRet), S_OK);
  EXPECT_EQ(lRet, TbPixelTypeFactory::HasConverter(GRAYSCALE_10, RGB_32) ? 1 : 0);
  ASSERT_EQ(lColour->HasConverterFrom(lGrey, &lRet), S_OK);
  EXPECT_EQ(lRet, TbPixelTypeFactory::HasConverter(GRAYSCALE_10, RGB_32) ? 1 : 0);
  ITbPixelConverter* lConverter = nullptr;
  ASSERT_EQ(lGrey->GetConverterTo2(lColour, &lConverter), S_OK);
  PixelTypeID lSource = 0;
  PixelTypeID lDestination = 0;
  lConverter->get_SourceType(&lSource);
  lConverter->get_DestinationType(&lDestination);
  EXPECT_EQ(lSource, GRAYSCALE_10);
  EXPECT_EQ(lDestination, RGB_32);
  // The converter is the library's: no component may own it, and it outlives its components.
  LONG lConverterHandle = 0;
  ASSERT_EQ(lConverter->GetPrivateHandle(&lConverterHandle), S_OK);
  ITbPixelConverter* lOther = Make<ITbPixelConverter>(CLSID_TbPixelConverter);
  EXPECT_EQ(U(lOther->SetPrivateHandle(lConverterHandle, 1)), 0x80040012u);
  EXPECT_EQ(Error(), "Invalid object|TbImgComp.TbPixelConverter.1");
  // Nor is a pixel type's token a converter, nor may a second component own the type.
  EXPECT_EQ(U(lOther->SetPrivateHandle(Handle(lGrey), 0)), 0x80040012u);
  EXPECT_EQ(U(lEmpty->SetPrivateHandle(Handle(lGrey), 1)), 0x80040012u);
  Error();
  lConverter->Release();
  ASSERT_EQ(lOther->SetPrivateHandle(lConverterHandle, 0), S_OK);
  LONG lSourceBytes = 0;
  EXPECT_EQ(lOther->get_SourceByteSize(10, &lSourceBytes), S_OK);
  lOther->Release();

  // A view on the grey type keeps it after the client lets go of its owner.
  ASSERT_EQ(lEmpty->SetPrivateHandle(Handle(lGrey), 0), S_OK);
  lGrey->Release();
  ASSERT_EQ(lEmpty->get_TypeID(&lId), S_OK);
  EXPECT_EQ(lId, GRAYSCALE_10);
  lEmpty->Release();
  lColour->Release();
}

TEST_F(PixelComponentsTest, ConvertersConvertLikeTheLibraryAndRefuseShortData) {
  ITbPixelConverter* lEmpty = Make<ITbPixelConverter>(CLSID_TbPixelConverter);
  LONG lFlag = 0;
  ASSERT_EQ(lEmpty->get_FLAG_BAYER_RGGB(&lFlag), S_OK) << "flags need no converter";
  EXPECT_EQ(static_cast<ULONG>(lFlag), TbPixelConverter::FLAG_BAYER_RGGB);
  ASSERT_EQ(lEmpty->get_FLAG_BAYER_INTERPOLATE(&lFlag), S_OK);
  EXPECT_EQ(static_cast<ULONG>(lFlag), TbPixelConverter::FLAG_BAYER_INTERPOLATE);
  SAFEARRAY* lNothing = nullptr;
  SAFEARRAY* lSome = SafeArrayCreateVector(VT_UI1, 0, 64);
  EXPECT_EQ(U(lEmpty->Convert(&lNothing, 4, 4, &lSome, 4, 4, 4, 4, 0)), 0x80040012u);
  EXPECT_EQ(Error(), "Invalid input array|TbImgComp.TbPixelConverter.1") << "before the converter test";
  EXPECT_EQ(U(lEmpty->Convert(&lSome, 4, 4, &lNothing, 4, 4, 4, 4, 0)), 0x80040012u);
  EXPECT_EQ(Error(), "Invalid output array|TbImgComp.TbPixelConverter.1");
  EXPECT_EQ(U(lEmpty->Convert(&lSome, 4, 4, &lSome, 4, 4, 4, 4, 0)), 0x8004001Cu);
  Error();
  lEmpty->Release();

  // A Bayer tile to RGB 32, the same bytes as the library's converter gives.
  ITbPixelConverter* lConverter = Converter(BAYER_RGB_8, RGB_32);
  std::vector<BYTE> lTile(16);
  for (size_t lAt = 0; lAt < lTile.size(); ++lAt) lTile[lAt] = static_cast<BYTE>(lAt * 16 + 3);
  std::vector<BYTE> lExpected(64, 0);
  ASSERT_EQ(TbPixelTypeFactory::GetConverter(BAYER_RGB_8, RGB_32)
                .Convert(lTile.data(), 4, 4, lExpected.data(), 4, 4, 4, 4, 0, 0),
            0u);
  SAFEARRAY* lIn = SafeArrayCreateVector(VT_UI1, 0, 16);
  std::memcpy(lIn->pvData, lTile.data(), 16);
  SAFEARRAY* lOut = lSome;
  ASSERT_EQ(lConverter->Convert(&lIn, 4, 4, &lOut, 4, 4, 4, 4, 0), S_OK);
  EXPECT_EQ(std::memcmp(lOut->pvData, lExpected.data(), 64), 0);

  SAFEARRAY* lShortIn = SafeArrayCreateVector(VT_UI1, 0, 15);
  SAFEARRAY* lShortOut = SafeArrayCreateVector(VT_UI1, 0, 63);
  SAFEARRAYBOUND lBounds[2] = {{4, 0}, {4, 0}};
  SAFEARRAY* lPlane = SafeArrayCreate(VT_UI1, 2, lBounds);
  SAFEARRAY* lLongs = SafeArrayCreateVector(VT_I4, 0, 16);
  struct {
    const char* mName;
    SAFEARRAY* mIn;
    SAFEARRAY* mOut;
    LONG mInSizeX;
    const char* mError;
  } lCases[] = {
      {"input a byte short", lShortIn, lOut, 4, "Invalid input array"},
      {"output a byte short", lIn, lShortOut, 4, "Invalid output array"},
      {"two dimensions", lPlane, lOut, 4, "Invalid input array"},
      {"not bytes", lIn, lLongs, 4, "Invalid output array"},
      {"a negative size", lIn, lOut, -4, "Invalid input array"},
  };
  for (const auto& lCase : lCases) {
    SAFEARRAY* lCaseIn = lCase.mIn;
    SAFEARRAY* lCaseOut = lCase.mOut;
    EXPECT_EQ(U(lConverter->Convert(&lCaseIn, lCase.mInSizeX, 4, &lCaseOut, 4, 4, 4, 4, 0)), 0x80040012u) << lCase.mName;
    EXPECT_EQ(Error(), std::string(lCase.mError) + "|TbImgComp.TbPixelConverter.1") << lCase.mName;
  }

  // Addresses travel as memory tokens of this process.
  tbcom::HandleTable& lTable = tbcom::HandleTable::Instance();
  std::vector<BYTE> lBuffer(64, 0);
  LONG lInToken = lTable.AddMemory(lTile.data(), lTile.size());
  LONG lOutToken = lTable.AddMemory(lBuffer.data(), lBuffer.size());
  LONG lShortToken = lTable.AddMemory(lBuffer.data(), 63);
  EXPECT_EQ(U(lConverter->ConvertPtr(0, 4, 4, lOutToken, 4, 4, 4, 4, 0)), 0x80040012u);
  EXPECT_EQ(Error(), "Invalid input array|TbImgComp.TbPixelConverter.1");
  EXPECT_EQ(U(lConverter->ConvertPtr(lInToken, 4, 4, 0x12345678, 4, 4, 4, 4, 0)), 0x80040012u);
  EXPECT_EQ(Error(), "Invalid object|TbImgComp.TbPixelConverter.1") << "a number is no address";
  EXPECT_EQ(U(lConverter->ConvertPtr(lInToken, 4, 4, lShortToken, 4, 4, 4, 4, 0)), 0x80040012u);
  EXPECT_EQ(Error(), "Invalid output array|TbImgComp.TbPixelConverter.1");
  ASSERT_EQ(lConverter->ConvertPtr(lInToken, 4, 4, lOutToken, 4, 4, 4, 4, 0), S_OK);
  EXPECT_EQ(lBuffer, lExpected);
  lTable.WithdrawMemory(lInToken);
  lTable.WithdrawMemory(lOutToken);
  lTable.WithdrawMemory(lShortToken);

  // A pair without a converter is handed out anyway and refuses with the library's code.
  ITbPixelConverter* lNone = Converter(RGB_32, BAYER_RGB_8);
  EXPECT_EQ(U(lNone->Convert(&lOut, 4, 4, &lIn, 4, 4, 4, 4, 0)), 0x80040023u);
  Error();
  lNone->Release();
  for (SAFEARRAY* lArray : {lIn, lOut, lShortIn, lShortOut, lPlane, lLongs}) SafeArrayDestroy(lArray);
  lConverter->Release();
}

TEST_F(PixelComponentsTest, FilteredConversionsTakeTheFilterForTheCallOnly) {
  ITbPixelConverter* lConverter = Converter(BAYER_RGB_8, RGB_32);
  SAFEARRAY* lNothing = nullptr;
  EXPECT_EQ(U(lConverter->Convert2(nullptr, &lNothing, 4, 4, &lNothing, 4, 4, 4, 4, 0)), 0x80040012u);
  EXPECT_EQ(Error(), "Invalid RGB Filter object|TbImgComp.TbPixelConverter.1") << "the filter is tested first";
  SAFEARRAY* lIn = SafeArrayCreateVector(VT_UI1, 0, 16);
  SAFEARRAY* lOut = SafeArrayCreateVector(VT_UI1, 0, 64);
  ITbRGBFilter* lUnset = Make<ITbRGBFilter>(CLSID_TbRGBFilter);
  EXPECT_EQ(U(lConverter->Convert3(lUnset, &lIn, 4, 4, &lOut, 4, 4, 4, 4, 0)), 0x80040012u);
  EXPECT_EQ(Error(), "Invalid object state|TbImgComp.TbPixelConverter.1");
  lUnset->Release();

  // A filter that halves red, against the library with the same filter.
  ITbRGBFilter* lFilter = Filter(8);
  ASSERT_EQ(lFilter->SetMultipliers(0.5, 1.0, 1.0, 0, 0, 0), S_OK);
  TbRGBFilter lLibraryFilter(8);
  lLibraryFilter.SetMultipliers(0.5, 1.0, 1.0, 0, 0, 0);
  std::vector<BYTE> lExpected(64);
  for (LONG lAt = 0; lAt < 16; ++lAt) static_cast<BYTE*>(lIn->pvData)[lAt] = static_cast<BYTE>(200 - lAt);
  TbPixelTypeFactory::GetConverter(BAYER_RGB_8, RGB_32)
      .Convert(lLibraryFilter, lIn->pvData, 4, 4, lExpected.data(), 4, 4, 4, 4, 0, 0);
  std::string lTrace;
  tbplatform::TraceSink lOld = tbplatform::SetTraceSink([&](const std::string& aText) { lTrace += aText; });
  for (int lRound = 0; lRound < 20; ++lRound) {
    ASSERT_EQ(lConverter->Convert2(lFilter, &lIn, 4, 4, &lOut, 4, 4, 4, 4, 0), S_OK);
  }
  EXPECT_EQ(std::memcmp(lOut->pvData, lExpected.data(), 64), 0);
  // The converter kept no reference: the client's last one ends the filter component.
  EXPECT_EQ(lFilter->Release(), 0u);
  EXPECT_EQ(lTrace, "RGBFilter::FinalRelease()\n");
  tbplatform::SetTraceSink(lOld);
  SafeArrayDestroy(lIn);
  SafeArrayDestroy(lOut);
  lConverter->Release();
}

TEST_F(PixelComponentsTest, RGBFiltersCheckTheirIndexesAndKeepLow16Bits) {
  ITbRGBFilter* lFilter = Filter(16);
  LONG lCount = 0;
  ASSERT_EQ(lFilter->get_EntryCount(&lCount), S_OK);
  LONG lValue = 0;
  EXPECT_EQ(lFilter->get_RedValue8(255, &lValue), S_OK);
  EXPECT_EQ(U(lFilter->get_RedValue8(256, &lValue)), 0x80040012u);
  EXPECT_EQ(U(lFilter->get_GreenValue8(-1, &lValue)), 0x80040012u);
  EXPECT_EQ(lFilter->get_BlueValue16(lCount - 1, &lValue), S_OK);
  EXPECT_EQ(U(lFilter->get_RedValue16(lCount, &lValue)), 0x80040012u);
  EXPECT_EQ(U(lFilter->put_GreenValue(lCount, 1)), 0x80040012u);
  Error();
  ASSERT_EQ(lFilter->put_RedValue(7, 0x1ABCD), S_OK);
  ASSERT_EQ(lFilter->get_RedValue16(7, &lValue), S_OK);
  EXPECT_EQ(lValue, 0xABCD);

  // Initialize again: the first filter goes, and its token with it.
  LONG lFirst = 0;
  lFilter->GetPrivateHandle(&lFirst);
  ASSERT_EQ(lFilter->Initialize(8), S_OK);
  LONG lSecond = 0;
  lFilter->GetPrivateHandle(&lSecond);
  EXPECT_NE(lSecond, lFirst);
  ASSERT_EQ(lFilter->get_BitSize(&lValue), S_OK);
  EXPECT_EQ(lValue, 8);
  ITbRGBFilter* lOther = Make<ITbRGBFilter>(CLSID_TbRGBFilter);
  EXPECT_EQ(U(lOther->SetPrivateHandle(lFirst, 0)), 0x80040012u);
  Error();
  EXPECT_EQ(U(lOther->get_BitSize(&lValue)), 0x8004001Cu);
  Error();
  lOther->Release();
  lFilter->Release();
}

TEST_F(PixelComponentsTest, ScriptsReachTheMembersByName) {
  ITbPixelType* lType = Type(GRAYSCALE_8);
  VARIANT lResult;
  VariantInit(&lResult);
  EXCEPINFO lException{};
  EXPECT_EQ(Call(lType, u"getbuffersizefor", DISPATCH_METHOD, {Long(0), Long(480)}, &lResult, &lException),
            DISP_E_EXCEPTION);
  EXPECT_EQ(U(lException.scode), 0x80040012u);
  EXPECT_EQ(std::u16string(lException.bstrDescription), u"Invalid size");
  EXPECT_EQ(std::u16string(lException.bstrSource), u"TbImgComp.TbPixelType.1");
  SysFreeString(lException.bstrDescription);
  SysFreeString(lException.bstrSource);
  ASSERT_EQ(Call(lType, u"GetBufferSizeFor", DISPATCH_METHOD, {Text("640"), Long(480)}, &lResult), S_OK);
  EXPECT_EQ(lResult.lVal, 640 * 480);
  // [out] without retval: by reference.
  LONG lHandle = 0;
  VARIANT lReference;
  VariantInit(&lReference);
  lReference.vt = VT_BYREF | VT_I4;
  lReference.plVal = &lHandle;
  ASSERT_EQ(Call(lType, u"GetPrivateHandle", DISPATCH_METHOD, {lReference}, nullptr), S_OK);
  EXPECT_EQ(lHandle, Handle(lType));

  // GetConverter2 gives its converter by reference too.
  ITbPixelConverter* lConverter = nullptr;
  VARIANT lOut;
  VariantInit(&lOut);
  lOut.vt = VT_BYREF | VT_DISPATCH;
  lOut.ppdispVal = reinterpret_cast<IDispatch**>(&lConverter);
  ASSERT_EQ(Call(mFactory, u"GetConverter2", DISPATCH_METHOD, {Long(BAYER_RGB_8), Long(RGB_24), lOut}, nullptr), S_OK);
  ASSERT_NE(lConverter, nullptr);
  ASSERT_EQ(Call(lConverter, u"SourceByteSize", DISPATCH_PROPERTYGET, {Long(640)}, &lResult), S_OK);
  EXPECT_EQ(lResult.lVal, 640);
  ASSERT_EQ(Call(lConverter, u"DestinationByteSize", DISPATCH_PROPERTYGET, {Long(640)}, &lResult), S_OK);
  EXPECT_EQ(lResult.lVal, 640 * 3);
  lConverter->Release();
  ASSERT_EQ(Call(mFactory, u"CreatePixelType", DISPATCH_METHOD, {Long(RGB_24)}, &lResult), S_OK);
  ASSERT_EQ(lResult.vt, VT_UNKNOWN);
  VariantClear(&lResult);

  ITbRGBFilter* lFilter = Filter(8);
  ASSERT_EQ(Call(lFilter, u"RedValue", DISPATCH_PROPERTYPUT, {Long(3), Long(0x10042)}, nullptr), S_OK);
  ASSERT_EQ(Call(lFilter, u"redvalue16", DISPATCH_PROPERTYGET, {Long(3)}, &lResult), S_OK);
  EXPECT_EQ(lResult.lVal, 0x42);
  lFilter->Release();
  lType->Release();
}

TEST_F(PixelComponentsTest, ComponentsTraceTheirConstructionAndRelease) {
  std::string lTrace;
  tbplatform::TraceSink lOld = tbplatform::SetTraceSink([&](const std::string& aText) { lTrace += aText; });
  ITbPixelType* lType = Type(GRAYSCALE_8);
  ITbPixelConverter* lConverter = Converter(GRAYSCALE_8, RGB_24);
  ITbPixelTypeFactory* lFactory = Make<ITbPixelTypeFactory>(CLSID_TbPixelTypeFactory);
  ITbRGBFilter* lFilter = Make<ITbRGBFilter>(CLSID_TbRGBFilter);
  lFactory->Release();
  lType->Release();
  lConverter->Release();
  lFilter->Release();
  tbplatform::SetTraceSink(lOld);
  EXPECT_EQ(lTrace,
            "PixelType::FinalContruct()\n"
            "PixelConverter::FinalConstruct()\n"
            "PixelTypeFactory::FinalConstruct()\n"
            "RGBFilter::FinalConstruct()\n"
            "PixelTypeFactory::FinalRelease()\n"
            "PixelType::FinalRelease()\n"
            "PixelConverter::FinalRelease()\n"
            "RGBFilter::FinalRelease()\n");
}

TEST_F(PixelComponentsTest, ReferencesCountOnEightThreads) {
  ITbPixelType* lType = Type(RGB_24);
  std::atomic<bool> lGo{false};
  std::vector<std::thread> lThreads;
  for (int lThread = 0; lThread < 8; ++lThread) {
    lThreads.emplace_back([&] {
      while (!lGo) std::this_thread::yield();
      for (int lRound = 0; lRound < 5000; ++lRound) {
        lType->AddRef();
        PixelTypeID lId = 0;
        EXPECT_EQ(lType->get_TypeID(&lId), S_OK);
        lType->Release();
      }
    });
  }
  lGo = true;
  for (std::thread& lThread : lThreads) lThread.join();
  EXPECT_EQ(lType->Release(), 0u);
}

}  // namespace
