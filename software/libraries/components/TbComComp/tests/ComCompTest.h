// The fixture of the TbComComp tests: the server loaded as a client loads it, registered into
// a registry file of the test's own, and the helpers to call components by name.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ComBstr.h"
#include "ComGuid.h"
#include "ComRuntime.h"
#include "TbBuildPath.h"
#include "TbComCompInterfaces.h"
#include "TbString.h"
#include "Win32Registry.h"

namespace comcomp {

using ServerFunction = HRESULT (*)();

// Takes over the string and frees it, so the caller must neither use nor free aText afterwards.
inline std::string Ansi(BSTR aText) {
  std::string lText = tbcom::StringFromBstr(aText).c_str_ascii();
  SysFreeString(aText);
  return lText;
}

// "description|source" of the thread's error information, "<none>" without.
inline std::string Error() {
  IErrorInfo* lInfo = nullptr;
  if (GetErrorInfo(0, &lInfo) != S_OK) return "<none>";
  BSTR lDescription = nullptr;
  BSTR lSource = nullptr;
  lInfo->GetDescription(&lDescription);
  lInfo->GetSource(&lSource);
  lInfo->Release();
  return Ansi(lDescription) + "|" + Ansi(lSource);
}

// HRESULT is signed; the cast allows comparison with unsigned literals such as 0x80040012u.
inline std::uint32_t U(HRESULT aResult) { return static_cast<std::uint32_t>(aResult); }

class ComCompTest : public ::testing::Test {
 public:
  void SetUp() override {
    // The process id keeps test processes that run side by side out of each other's registry file.
    mRegistry = ::testing::TempDir() + "com-components-" + std::to_string(::getpid()) + ".reg";
    std::remove(mRegistry.c_str());
    // Must come before DllRegisterServer, which would otherwise write its keys somewhere else.
    tbplatform::Registry::SetLocation(mRegistry);
    mServer = ::dlopen(TB_COM_SERVER_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(mServer, nullptr) << ::dlerror();
    ASSERT_EQ(Export("DllRegisterServer")(), S_OK);
  }
  void TearDown() override {
    CoFreeUnusedLibraries();
    // TearDown runs even when SetUp stopped at a failed load, hence the null check.
    if (mServer != nullptr) ::dlclose(mServer);
    tbplatform::Registry::SetLocation("");
    std::remove(mRegistry.c_str());
  }
  ServerFunction Export(const char* aName) { return reinterpret_cast<ServerFunction>(::dlsym(mServer, aName)); }
  template <class I>
  I* Make(REFCLSID aClsid) {
    // The caller owns the one reference returned. On failure the test is marked failed but goes
    // on, and the result is null.
    void* lObject = nullptr;
    EXPECT_EQ(CoCreateInstance(aClsid, nullptr, CLSCTX_ALL, I::Iid(), &lObject), S_OK);
    return static_cast<I*>(lObject);
  }
  static std::string Identifier(ITbAdapterID* aAdapter) {
    BSTR lText = nullptr;
    if (aAdapter->get_Identifier(&lText) != S_OK) return "<failed>";
    return Ansi(lText);
  }
  static HRESULT Call(IDispatch* aObject, const char16_t* aName, WORD aFlags, std::vector<VARIANT> aArguments,
                      VARIANT* aResult) {
    OLECHAR* lNames[] = {const_cast<OLECHAR*>(aName)};
    DISPID lId = 0;
    if (HRESULT lResult = aObject->GetIDsOfNames(IID_NULL, lNames, 1, 0, &lId); FAILED(lResult)) return lResult;
    // DISPPARAMS wants the arguments last first, while callers list them in natural order:
    // Long(3), Text("Video") is passed as "Video", 3.
    std::vector<VARIANT> lReversed(aArguments.rbegin(), aArguments.rend());
    // A property put must name its value with this id. For other calls the count of named
    // arguments is 0 and the pointer goes unused.
    DISPID lPut = DISPID_PROPERTYPUT;
    DISPPARAMS lParams{lReversed.data(), &lPut, static_cast<UINT>(lReversed.size()),
                       (aFlags & DISPATCH_PROPERTYPUT) != 0 ? 1u : 0u};
    HRESULT lResult = aObject->Invoke(lId, IID_NULL, 0, aFlags, &lParams, aResult, nullptr, nullptr);
    // Frees the texts and references the arguments carry, so callers can build them in place.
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
};

}  // namespace comcomp
