// The filter mapper's server: one class, CLSID_FilterMapper2, keeping registered filters in the
// registry by category (DShowFactory.h gives the rows).
#include <dlfcn.h>

#include <atomic>
#include <new>
#include <string>

#include "ComGuid.h"
#include "DShowFactory.h"
#include "Win32Registry.h"

namespace {

// Living mappers plus LockServer calls; the module may unload at 0. References to the class
// factory are not counted here.
std::atomic<LONG> gLocks{0};

LONG SetText(HKEY aKey, const char* aName, const std::string& aValue) {
  // The size written includes the terminating null.
  return RegSetValueEx(aKey, aName, 0, REG_SZ, reinterpret_cast<const BYTE*>(aValue.c_str()),
                       static_cast<DWORD>(aValue.size() + 1));
}
LONG SetNumber(HKEY aKey, const char* aName, DWORD aValue) {
  return RegSetValueEx(aKey, aName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&aValue), sizeof aValue);
}
// Path of a filter's row under HKEY_CLASSES_ROOT. A null or empty instance name falls back to the
// filter's CLSID. Registering and unregistering both build the path here, so a row is found again
// only with the same category and instance.
std::string InstanceKey(const CLSID* aCategory, const char* aInstance, REFCLSID aFilter) {
  const std::string lName = aInstance != nullptr && *aInstance != '\0' ? aInstance : tbcom::GuidToText(aFilter);
  return "CLSID\\" + tbcom::GuidToText(*aCategory) + "\\Instance\\" + lName;
}

class FilterMapper final : public IFilterMapper2 {
 public:
  FilterMapper() { ++gLocks; }
  HRESULT QueryInterface(REFIID aIid, void** aObject) override {
    if (aObject == nullptr) return E_POINTER;
    if (aIid == IID_IUnknown || aIid == IID_IFilterMapper2) {
      *aObject = static_cast<IFilterMapper2*>(this);
      AddRef();
      return S_OK;
    }
    *aObject = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return static_cast<ULONG>(++mReferences); }
  ULONG Release() override {
    // The count is kept in a local because the member is gone after the delete.
    const LONG lLeft = --mReferences;
    if (lLeft == 0) {
      --gLocks;
      delete this;
    }
    return static_cast<ULONG>(lLeft);
  }
  HRESULT CreateCategory(REFCLSID aCategory, DWORD aMerit, const char* aDescription) override {
    HKEY lKey = nullptr;
    // An existing key is opened, not emptied, so filters already registered below it stay when a
    // category is created again.
    if (RegCreateKeyEx(HKEY_CLASSES_ROOT, ("CLSID\\" + tbcom::GuidToText(aCategory) + "\\Instance").c_str(), 0, nullptr, 0,
                       KEY_ALL_ACCESS, nullptr, &lKey, nullptr) != ERROR_SUCCESS) {
      return E_FAIL;
    }
    SetText(lKey, "FriendlyName", aDescription != nullptr ? aDescription : "");
    SetNumber(lKey, "Merit", aMerit);
    RegCloseKey(lKey);
    return S_OK;
  }
  HRESULT UnregisterFilter(const CLSID* aCategory, const char* aInstance, REFCLSID aFilter) override {
    // A null category is refused here, whereas RegisterFilter falls back to the DirectShow filter
    // category.
    if (aCategory == nullptr) return E_POINTER;
    const LONG lResult = RegDeleteTree(HKEY_CLASSES_ROOT, InstanceKey(aCategory, aInstance, aFilter).c_str());
    // The registry's error code goes into the low bits of a Win32 HRESULT: code 5 becomes
    // 0x80070005.
    return lResult == ERROR_SUCCESS ? S_OK : TbHr(0x80070000u | static_cast<ULONG>(lResult));
  }
  HRESULT RegisterFilter(REFCLSID aFilter, const char* aName, void** aMoniker, const CLSID* aCategory,
                         const char* aInstance, const REGFILTER2* aData) override {
    // No moniker is made; the caller's pointer is cleared before the checks, so it is null on
    // failure too.
    if (aMoniker != nullptr) *aMoniker = nullptr;
    if (aName == nullptr || aData == nullptr) return E_POINTER;
    if (aData->dwVersion != 1) return E_INVALIDARG;
    const CLSID* lCategory = aCategory != nullptr ? aCategory : &CLSID_LegacyAmFilterCategory;
    const std::string lPath = InstanceKey(lCategory, aInstance, aFilter);
    // The old row goes first, so nothing stale survives: a filter that had three pins and now has
    // one keeps no Pins\1 or Pins\2. The result is ignored because there may be no old row.
    RegDeleteTree(HKEY_CLASSES_ROOT, lPath.c_str());
    HKEY lKey = nullptr;
    if (RegCreateKeyEx(HKEY_CLASSES_ROOT, lPath.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &lKey, nullptr) !=
        ERROR_SUCCESS) {
      return E_FAIL;
    }
    SetText(lKey, "FriendlyName", aName);
    SetText(lKey, "CLSID", tbcom::GuidToText(aFilter));
    SetNumber(lKey, "Merit", aData->dwMerit);
    for (ULONG i = 0; i < aData->cPins; ++i) {
      const AMOVIESETUP_PIN& p = aData->rgPins[i];
      HKEY lPin = nullptr;
      if (RegCreateKeyEx(lKey, ("Pins\\" + std::to_string(i)).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &lPin,
                         nullptr) != ERROR_SUCCESS) {
        // A pin whose key cannot be made is left out; the others keep their own index as key name.
        continue;
      }
      SetText(lPin, "Name", p.strName != nullptr ? p.strName : "");
      // Any non-zero BOOL is stored as 1.
      SetNumber(lPin, "Output", p.bOutput != 0);
      SetNumber(lPin, "Rendered", p.bRendered != 0);
      SetNumber(lPin, "Zero", p.bZero != 0);
      SetNumber(lPin, "Many", p.bMany != 0);
      SetText(lPin, "ConnectsToFilter", p.clsConnectsToFilter != nullptr ? tbcom::GuidToText(*p.clsConnectsToFilter) : "");
      std::string lTypes;
      // Each type is written as major/minor with a semicolon between types, so two types give
      // major/minor;major/minor and none gives an empty text. Both GUID pointers of each entry
      // must be set.
      for (UINT t = 0; t < p.nMediaTypes; ++t) {
        if (!lTypes.empty()) lTypes += ";";
        lTypes += tbcom::GuidToText(*p.lpMediaType[t].clsMajorType) + "/" + tbcom::GuidToText(*p.lpMediaType[t].clsMinorType);
      }
      SetText(lPin, "MediaTypes", lTypes);
      RegCloseKey(lPin);
    }
    RegCloseKey(lKey);
    return S_OK;
  }

 private:
  std::atomic<LONG> mReferences{0};
};

// The one factory lives as long as the module, so its reference counts are fixed numbers and
// QueryInterface hands it out without an AddRef.
class MapperFactory final : public IClassFactory {
 public:
  HRESULT QueryInterface(REFIID aIid, void** aObject) override {
    if (aObject == nullptr) return E_POINTER;
    if (aIid == IID_IUnknown || aIid == IID_IClassFactory) {
      *aObject = static_cast<IClassFactory*>(this);
      return S_OK;
    }
    *aObject = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return 2; }  // static
  ULONG Release() override { return 1; }
  HRESULT CreateInstance(IUnknown* aOuter, REFIID aIid, void** aObject) override {
    if (aObject == nullptr) return E_POINTER;
    *aObject = nullptr;
    // FilterMapper answers IUnknown itself and has no way to delegate to an outer object.
    if (aOuter != nullptr) return CLASS_E_NOAGGREGATION;
    auto* lMapper = new (std::nothrow) FilterMapper;
    if (lMapper == nullptr) return E_OUTOFMEMORY;
    // This reference holds the new mapper during the query. On success the count goes 1, 2, then 1
    // for the caller; if the interface is refused, the Release below brings it to 0 and deletes
    // the mapper.
    lMapper->AddRef();
    const HRESULT lResult = lMapper->QueryInterface(aIid, aObject);
    lMapper->Release();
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
};

MapperFactory gFactory;

}  // namespace

TB_DSHOW_EXPORT HRESULT DllGetClassObject(REFCLSID aClsid, REFIID aIid, void** aObject) {
  if (aObject == nullptr) return E_POINTER;
  *aObject = nullptr;
  if (!(aClsid == CLSID_FilterMapper2)) return CLASS_E_CLASSNOTAVAILABLE;
  return gFactory.QueryInterface(aIid, aObject);
}

TB_DSHOW_EXPORT HRESULT DllCanUnloadNow() { return gLocks == 0 ? S_OK : S_FALSE; }

TB_DSHOW_EXPORT HRESULT DllRegisterServer() {
  Dl_info lInfo{};
  // The function's own address lets dladdr find the file this server was loaded from, which is
  // then registered as the server's path.
  if (dladdr(reinterpret_cast<const void*>(&DllRegisterServer), &lInfo) == 0 || lInfo.dli_fname == nullptr) {
    return SELFREG_E_CLASS;
  }
  HKEY lKey = nullptr;
  if (RegCreateKeyEx(HKEY_CLASSES_ROOT, ("CLSID\\" + tbcom::GuidToText(CLSID_FilterMapper2) + "\\InprocServer32").c_str(),
                     0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &lKey, nullptr) != ERROR_SUCCESS) {
    return SELFREG_E_CLASS;
  }
  // A null name writes the key's default value, where COM looks for the server's file.
  SetText(lKey, nullptr, lInfo.dli_fname);
  SetText(lKey, "ThreadingModel", "Both");
  RegCloseKey(lKey);
  return S_OK;
}

TB_DSHOW_EXPORT HRESULT DllUnregisterServer() {
  // Removes the mapper's class key with everything below it. The result is not looked at, so
  // unregistering a mapper that was never registered also gives S_OK.
  RegDeleteTree(HKEY_CLASSES_ROOT, ("CLSID\\" + tbcom::GuidToText(CLSID_FilterMapper2)).c_str());
  return S_OK;
}
