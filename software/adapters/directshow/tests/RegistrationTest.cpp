// ZADO_Vidlet as a capture program meets it: the filter mapper's server and the filter module
// registered, the filter found in the video input category, created by its CLSID through the
// registry, and its pins streaming from the device stand-in.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "ComGuid.h"
#include "ComRuntime.h"
#include "DShowFactory.h"
#include "DShowPropertyPage.h"
#include "DShowTestSupport.h"
#include "SourceFilter.h"
#include "TbBuildPath.h"
#include "Win32Registry.h"

namespace {

using namespace dshowtest;
using ServerFunction = HRESULT (*)();

// Exercises the built module through its exports and through COM, against a registry file in the
// test's folder. The fixture loads and registers the filter mapper first, because the module's own
// registration creates the mapper by its class ID. The tests then register the module and either
// read the resulting keys back through Text or create the filter and its page from what was
// registered. DllCanUnloadNow tells whether objects of the module are still alive.
const std::string kBinaries = TB_DSHOW_BINARIES;

// A missing key and a missing value give different texts, so a test can tell which of the two is
// absent. A null name reads the key's default value.
std::string Text(const std::string& aKey, const char* aName) {
  HKEY lKey = nullptr;
  if (RegOpenKeyEx(HKEY_CLASSES_ROOT, aKey.c_str(), 0, KEY_READ, &lKey) != ERROR_SUCCESS) return "<no key>";
  char lValue[512] = {};
  DWORD lSize = sizeof lValue;
  DWORD lType = 0;
  const LONG lResult = RegQueryValueEx(lKey, aName, nullptr, &lType, reinterpret_cast<BYTE*>(lValue), &lSize);
  RegCloseKey(lKey);
  if (lResult != ERROR_SUCCESS) return "<no value>";
  // Numbers come back in decimal, so the merit 0x200000 reads as 2097152.
  if (lType == REG_DWORD) return std::to_string(*reinterpret_cast<DWORD*>(lValue));
  return lValue;
}

class RegistrationTest : public DeviceFolder {
 protected:
  void SetUp() override {
    DeviceFolder::SetUp();
    // Set before either server registers, so that their entries land in the test's folder and are
    // removed with it.
    tbplatform::Registry::SetLocation((mRoot / "registry.reg").string());
    mMapper = dlopen((kBinaries + "/libTbFilterMapper.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(mMapper, nullptr) << dlerror();
    // Without the mapper's class in the registry, the module's DllRegisterServer could not create
    // it and would return the error.
    ASSERT_EQ(reinterpret_cast<ServerFunction>(dlsym(mMapper, "DllRegisterServer"))(), S_OK);
    mModule = dlopen((kBinaries + "/ZADO_Vidlet.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(mModule, nullptr) << dlerror();
  }
  void TearDown() override {
    // A failed assertion in SetUp still leads here, with one or both handles null.
    if (mModule != nullptr) dlclose(mModule);
    if (mMapper != nullptr) dlclose(mMapper);
    tbplatform::Registry::SetLocation("");
    DeviceFolder::TearDown();
  }
  ServerFunction Export(const char* aName) { return reinterpret_cast<ServerFunction>(dlsym(mModule, aName)); }

  void* mMapper = nullptr;
  void* mModule = nullptr;
};

TEST_F(RegistrationTest, RegistersAsAVideoInputSourceAndUnregistersAgain) {
  ASSERT_EQ(Export("DllRegisterServer")(), S_OK);
  const std::string lClass = "CLSID\\{66202209-714B-4F7E-9DD0-8A08016704D7}";
  EXPECT_EQ(Text(lClass, nullptr), "Vidlet Source Filter");
  EXPECT_EQ(Text(lClass + "\\InprocServer32", "ThreadingModel"), "Both");
  EXPECT_NE(Text(lClass + "\\InprocServer32", nullptr).find("ZADO_Vidlet.so"), std::string::npos);
  // The category entry made by WithMapper is keyed by the instance name passed to RegisterFilter,
  // not by the class ID.
  const std::string lVideo = "CLSID\\{860BB310-5D01-11D0-BD3B-00A0C911CE86}\\Instance\\Vidlet Source Filter";
  EXPECT_EQ(Text(lVideo, "FriendlyName"), "Vidlet Source Filter");
  EXPECT_EQ(Text(lVideo, "CLSID"), "{66202209-714B-4F7E-9DD0-8A08016704D7}");
  // This is MERIT_DO_NOT_USE, which keeps automatic graph building from picking the filter; a
  // program has to choose it itself.
  EXPECT_EQ(Text(lVideo, "Merit"), std::to_string(0x200000));
  // The second entry is keyed by the class ID and carries the pin data of kFilter, which the video
  // category entry was registered without.
  const std::string lFilters = "CLSID\\" + tbcom::GuidToText(CLSID_LegacyAmFilterCategory) +
                               "\\Instance\\{66202209-714B-4F7E-9DD0-8A08016704D7}";
  EXPECT_EQ(Text(lFilters, "FriendlyName"), "Vidlet Source Filter");
  EXPECT_EQ(Text(lFilters + "\\Pins\\0", "Name"), "Output");
  EXPECT_EQ(Text(lFilters + "\\Pins\\0", "Output"), "1");
  EXPECT_EQ(Text(lFilters + "\\Pins\\0", "Rendered"), "0");
  EXPECT_EQ(Text(lFilters + "\\Pins\\0", "ConnectsToFilter"), "{73646976-0000-0010-8000-00AA00389B71}");
  // Major type and subtype are joined by a slash; the subtype is the GUID_NULL of kPinTypes.
  EXPECT_EQ(Text(lFilters + "\\Pins\\0", "MediaTypes"),
            "{73646976-0000-0010-8000-00AA00389B71}/{00000000-0000-0000-0000-000000000000}");

  ASSERT_EQ(Export("DllUnregisterServer")(), S_OK);
  // Expecting a missing key rather than a missing value shows that the whole entry is gone, here
  // and in both categories.
  EXPECT_EQ(Text(lClass, nullptr), "<no key>");
  EXPECT_EQ(Text(lVideo, "FriendlyName"), "<no key>");
  EXPECT_EQ(Text(lFilters, "FriendlyName"), "<no key>");
}

// Found by its category, made by its CLSID: a capture program's road to the filter.
TEST_F(RegistrationTest, TheRegisteredFilterIsMadeByItsClassAndCountedTillReleased) {
  // Written before the filter is created, since its engine finds device and camera through this
  // entry.
  WriteConfig(kTestCamera, 64, 32);
  ASSERT_EQ(Export("DllRegisterServer")(), S_OK);
  CLSID lClsid{};
  // The class ID is taken from the category entry instead of the constant, so the entry itself is
  // proved usable.
  ASSERT_TRUE(tbcom::GuidFromText(
      Text("CLSID\\{860BB310-5D01-11D0-BD3B-00A0C911CE86}\\Instance\\Vidlet Source Filter", "CLSID").c_str(), lClsid));
  IUnknown* lFilter = nullptr;
  ASSERT_EQ(CoCreateInstance(lClsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, reinterpret_cast<void**>(&lFilter)),
            S_OK);
  ASSERT_NE(lFilter, nullptr);
  // The living filter keeps the module in use; after the release the count has to be back at zero.
  EXPECT_EQ(Export("DllCanUnloadNow")(), S_FALSE);
  lFilter->Release();
  EXPECT_EQ(Export("DllCanUnloadNow")(), S_OK);
  CoFreeUnusedLibraries();
}

// A property frame makes the page by the CLSID the filter names: the page's class is a server of
// the module too, and the page it makes shows its title.
TEST_F(RegistrationTest, ThePageTheFilterNamesIsMadeByItsClass) {
  WriteConfig(kTestCamera, 64, 32);
  ASSERT_EQ(Export("DllRegisterServer")(), S_OK);
  const std::string lClass = "CLSID\\{77A7001D-8C7D-470B-BE3D-1F8CEC5269E1}";
  // The page's template carries the same name as the filter's, so both classes show the same text.
  EXPECT_EQ(Text(lClass, nullptr), "Vidlet Source Filter");
  EXPECT_EQ(Text(lClass + "\\InprocServer32", "ThreadingModel"), "Both");
  IUnknown* lFilter = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_VidletSourceFilter, nullptr, CLSCTX_INPROC_SERVER, IID_ISpecifyPropertyPages,
                             reinterpret_cast<void**>(&lFilter)),
            S_OK);
  CAUUID lPages{};
  // The cast is valid because the pointer was requested as ISpecifyPropertyPages and only stored
  // as IUnknown.
  ASSERT_EQ(static_cast<ISpecifyPropertyPages*>(lFilter)->GetPages(&lPages), S_OK);
  ASSERT_EQ(lPages.cElems, 1u);
  IPropertyPage* lPage = nullptr;
  ASSERT_EQ(CoCreateInstance(lPages.pElems[0], nullptr, CLSCTX_INPROC_SERVER, IID_IPropertyPage,
                             reinterpret_cast<void**>(&lPage)),
            S_OK);
  // The array belongs to the caller and is freed once its class ID has been used.
  CoTaskMemFree(lPages.pElems);
  PROPPAGEINFO lInfo{};
  ASSERT_EQ(lPage->GetPageInfo(&lInfo), S_OK);
  EXPECT_STREQ(lInfo.pszTitle, "VEXLOR");
  EXPECT_GT(lInfo.size.cx, 0);
  CoTaskMemFree(lInfo.pszTitle);
  IUnknown* lObjects[] = {lFilter};
  EXPECT_EQ(lPage->SetObjects(1, lObjects), S_OK);
  // Handing over no objects makes the page let go of the filter; a reference still held would keep
  // the module in use at the check below.
  EXPECT_EQ(lPage->SetObjects(0, nullptr), S_OK);
  lPage->Release();
  lFilter->Release();
  EXPECT_EQ(Export("DllCanUnloadNow")(), S_OK);
  ASSERT_EQ(Export("DllUnregisterServer")(), S_OK);
  EXPECT_EQ(Text(lClass, nullptr), "<no key>");
  CoFreeUnusedLibraries();
}

}  // namespace
