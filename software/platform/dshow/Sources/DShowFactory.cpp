/*
 * Serves a module's classes from its template table: it hands out class factories, answers whether
 * the module may unload, and writes or removes the registry entries. SetModuleTemplates must run
 * first, since the other functions read the table, its count and the module path from globals it
 * sets. A factory wraps one table row and calls that row's creation function for each new object.
 */
#include "DShowFactory.h"

#include <dlfcn.h>

#include <atomic>
#include <string>

#include "ComGuid.h"
#include "ComRuntime.h"
#include "Win32Registry.h"

const CLSID CLSID_VideoInputDeviceCategory = {0x860BB310, 0x5D01, 0x11D0, {0xBD, 0x3B, 0x00, 0xA0, 0xC9, 0x11, 0xCE, 0x86}};

namespace {

// Counts live factories and LockServer calls together; CanUnloadNow needs it at zero.
std::atomic<LONG> gLocks{0};
// Points at the module's own table without copying it. Factories also keep references to its rows,
// so the table must outlive them all.
const CFactoryTemplate* gTemplates = nullptr;
int gTemplateCount = 0;
std::string gModulePath;

class ClassFactory final : public IClassFactory {
 public:
  explicit ClassFactory(const CFactoryTemplate& aTemplate) : mTemplate(aTemplate) { ++gLocks; }
  HRESULT QueryInterface(REFIID aIid, void** aObject) override {
    if (aObject == nullptr) return E_POINTER;
    if (aIid == IID_IUnknown || aIid == IID_IClassFactory) return GetInterface(this, aObject);
    *aObject = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return static_cast<ULONG>(++mReferences); }
  ULONG Release() override {
    // A local, because mReferences is gone once the object has deleted itself.
    const LONG lLeft = --mReferences;
    if (lLeft == 0) {
      --gLocks;
      delete this;
    }
    return static_cast<ULONG>(lLeft);
  }
  HRESULT CreateInstance(IUnknown* aOuter, REFIID aIid, void** aObject) override {
    if (aObject == nullptr) return E_POINTER;
    *aObject = nullptr;
    // COM's aggregation rule: an outer object may ask only for IUnknown, since it needs the inner
    // object's own, non-delegating one.
    if (aOuter != nullptr && !(aIid == IID_IUnknown)) return E_NOINTERFACE;
    HRESULT lResult = S_OK;
    // The creation function reports failure in two ways, by a null object or by a bad lResult
    // beside a real one, and both are handled below.
    CUnknown* lObject = mTemplate.m_lpfnNew(aOuter, &lResult);
    if (lObject == nullptr) return FAILED(lResult) ? lResult : E_OUTOFMEMORY;
    // Counted once so that a failed construction or query destroys it again.
    lObject->NonDelegatingAddRef();
    // On success the query adds the caller's reference, which is the one left after the release
    // below.
    if (SUCCEEDED(lResult)) lResult = lObject->NonDelegatingQueryInterface(aIid, aObject);
    lObject->NonDelegatingRelease();
    return lResult;
  }
  HRESULT LockServer(BOOL aLock) override {
    if (aLock != 0) {
      ++gLocks;
    } else {
      --gLocks;
    }
    return S_OK;
  }

 private:
  const CFactoryTemplate& mTemplate;
  std::atomic<LONG> mReferences{0};
};

std::string KeyOf(REFCLSID aClsid) { return "CLSID\\" + tbcom::GuidToText(aClsid); }

// A null name sets the key's default value. The size counts the closing zero, as REG_SZ data
// should: "Both" is written as 5 bytes.
LONG SetText(HKEY aKey, const char* aName, const std::string& aValue) {
  return RegSetValueEx(aKey, aName, 0, REG_SZ, reinterpret_cast<const BYTE*>(aValue.c_str()),
                       static_cast<DWORD>(aValue.size() + 1));
}

}  // namespace

namespace tbdshow {

// aAnchor is an address inside the module, from which dladdr finds the file to register. Each row
// with an init function is then called once, with 1 and its class id.
void SetModuleTemplates(const CFactoryTemplate* aTemplates, int aCount, const void* aAnchor) {
  gTemplates = aTemplates;
  gTemplateCount = aCount;
  Dl_info lInfo{};
  // If the lookup fails the path stays empty, and registration later refuses with E_FAIL.
  gModulePath = dladdr(aAnchor, &lInfo) != 0 && lInfo.dli_fname != nullptr ? lInfo.dli_fname : "";
  for (int i = 0; i < aCount; ++i) {
    if (aTemplates[i].m_lpfnInit != nullptr) aTemplates[i].m_lpfnInit(1, aTemplates[i].m_ClsID);
  }
}

// Finds the first table row with this class id. Other interface ids are turned down before a
// factory is made, so the query at the end gets an id the factory knows.
HRESULT GetClassObject(REFCLSID aClsid, REFIID aIid, void** aObject) {
  if (aObject == nullptr) return E_POINTER;
  *aObject = nullptr;
  if (!(aIid == IID_IUnknown) && !(aIid == IID_IClassFactory)) return E_NOINTERFACE;
  for (int i = 0; i < gTemplateCount; ++i) {
    if (*gTemplates[i].m_ClsID == aClsid) {
      auto* lFactory = new (std::nothrow) ClassFactory(gTemplates[i]);
      if (lFactory == nullptr) return E_OUTOFMEMORY;
      return GetInterface(lFactory, aObject);
    }
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

// Both counts matter: an object can outlive the factory that made it.
HRESULT CanUnloadNow() { return gLocks == 0 && LiveObjectCount() == 0 ? S_OK : S_FALSE; }

}  // namespace tbdshow

// Registering writes the class keys first and then tells the mapper; unregistering goes the other
// way round. An error from the mapper returns early, so on unregistering the class keys are then
// still there.
HRESULT AMovieDllRegisterServer2(BOOL aRegister) {
  if (gTemplates == nullptr || gModulePath.empty()) return E_FAIL;
  if (aRegister != 0) {
    for (int i = 0; i < gTemplateCount; ++i) {
      const CFactoryTemplate& t = gTemplates[i];
      HKEY lKey = nullptr;
      if (RegCreateKeyEx(HKEY_CLASSES_ROOT, KeyOf(*t.m_ClsID).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &lKey,
                         nullptr) != ERROR_SUCCESS) {
        return SELFREG_E_CLASS;
      }
      SetText(lKey, nullptr, t.m_Name);
      HKEY lServer = nullptr;
      const LONG lResult = RegCreateKeyEx(lKey, "InprocServer32", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &lServer, nullptr);
      // Closed before the result is checked, so success and failure both release the key.
      RegCloseKey(lKey);
      if (lResult != ERROR_SUCCESS) return SELFREG_E_CLASS;
      SetText(lServer, nullptr, gModulePath);
      // Lets COM load the class directly into either kind of apartment.
      SetText(lServer, "ThreadingModel", "Both");
      RegCloseKey(lServer);
    }
  }
  // The filters' setup data through the mapper.
  bool lHasFilters = false;
  // The mapper is created only if some row has filter data, so a module of plain classes registers
  // without one.
  for (int i = 0; i < gTemplateCount; ++i) lHasFilters = lHasFilters || gTemplates[i].m_pAMovieSetup_Filter != nullptr;
  if (lHasFilters) {
    IFilterMapper2* lMapper = nullptr;
    HRESULT lResult = CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                                       reinterpret_cast<void**>(&lMapper));
    if (FAILED(lResult)) return lResult;
    // Stops at the first failure, but still reaches the mapper's Release before the error is
    // returned.
    for (int i = 0; i < gTemplateCount && SUCCEEDED(lResult); ++i) {
      const AMOVIESETUP_FILTER* f = gTemplates[i].m_pAMovieSetup_Filter;
      if (f == nullptr) continue;
      if (aRegister != 0) {
        const REGFILTER2 lData{1, f->dwMerit, f->nPins, f->lpPin};
        lResult = lMapper->RegisterFilter(*f->clsID, f->strName, nullptr, &CLSID_LegacyAmFilterCategory, nullptr, &lData);
      } else {
        lResult = lMapper->UnregisterFilter(&CLSID_LegacyAmFilterCategory, nullptr, *f->clsID);
      }
    }
    lMapper->Release();
    if (FAILED(lResult)) return lResult;
  }
  if (aRegister == 0) {
    // Results are ignored, so removing a class that was never registered still succeeds.
    for (int i = 0; i < gTemplateCount; ++i) RegDeleteTree(HKEY_CLASSES_ROOT, KeyOf(*gTemplates[i].m_ClsID).c_str());
  }
  return S_OK;
}
