/*
 * Creates COM objects from in-process servers found through the registry. A CLSID leads to a
 * library path, the library is loaded once and kept in a table by path, and its DllGetClassObject
 * supplies the factory that makes the object. CoFreeUnusedLibraries later closes the servers that
 * agree to be unloaded. The table is shared by all threads and guarded by its own mutex.
 */
#include "ComRuntime.h"

#include <dlfcn.h>

#include <cstdlib>

#include <map>
#include <mutex>
#include <vector>

#include "ComBstr.h"
#include "ComGuid.h"
#include "Win32Registry.h"

namespace {

using GetClassObjectFunction = HRESULT (*)(REFCLSID, REFIID, void**);
using CanUnloadNowFunction = HRESULT (*)();

struct Servers {
  std::mutex mLock;
  std::map<std::string, void*> mLoaded;  // by path
};

Servers& TheServers() {
  // Built on first use, so it is ready even if another static's constructor activates a class.
  static Servers sServers;
  return sServers;
}

// The default value of HKEY_CLASSES_ROOT\aPath; false when there is none.
bool ReadDefault(const std::string& aPath, std::string& aValue) {
  HKEY lKey = nullptr;
  if (RegOpenKeyEx(HKEY_CLASSES_ROOT, aPath.c_str(), 0, KEY_READ, &lKey) != ERROR_SUCCESS) return false;
  DWORD lType = 0;
  DWORD lSize = 0;
  // The first query passes no buffer and only learns type and size. Values that are not REG_SZ
  // count as not found.
  bool lFound = RegQueryValueEx(lKey, "", nullptr, &lType, nullptr, &lSize) == ERROR_SUCCESS && lType == REG_SZ;
  if (lFound) {
    // The extra zero byte ends the text even if the stored value has no terminator.
    std::vector<BYTE> lData(lSize + 1, 0);
    lFound = RegQueryValueEx(lKey, "", nullptr, &lType, lData.data(), &lSize) == ERROR_SUCCESS;
    aValue = reinterpret_cast<const char*>(lData.data());
  }
  RegCloseKey(lKey);
  return lFound;
}

std::string Narrow(const char16_t* aText) {
  std::string lText;
  // Characters outside ASCII become '?', one for each UTF-16 unit. Null gives an empty string.
  for (; aText != nullptr && *aText != 0; ++aText) lText += *aText < 0x80 ? static_cast<char>(*aText) : '?';
  return lText;
}

}  // namespace

// Nothing has to be set up per thread here, so these calls succeed without effect and need no
// pairing.
HRESULT CoInitialize(void*) { return S_OK; }
HRESULT CoInitializeEx(void*, DWORD) { return S_OK; }
void CoUninitialize() {}

HRESULT CoGetClassObject(REFCLSID aClsid, DWORD aContext, COSERVERINFO*, REFIID aIid, void** aObject) {
  if (aObject == nullptr) return E_POINTER;
  *aObject = nullptr;
  // Only in-process servers are supported; a context without that flag is reported as an
  // unregistered class.
  if ((aContext & CLSCTX_INPROC_SERVER) == 0) return REGDB_E_CLASSNOTREG;
  std::string lPath;
  if (!ReadDefault("CLSID\\" + tbcom::GuidToText(aClsid) + "\\InprocServer32", lPath) || lPath.empty()) {
    return REGDB_E_CLASSNOTREG;
  }
  Servers& lServers = TheServers();
  void* lLibrary = nullptr;
  {
    // Held across both the lookup and dlopen, so threads asking for the same path share one table
    // entry and one dlopen reference.
    std::lock_guard<std::mutex> lHold(lServers.mLock);
    auto lAt = lServers.mLoaded.find(lPath);
    if (lAt != lServers.mLoaded.end()) {
      lLibrary = lAt->second;
    } else {
      lLibrary = ::dlopen(lPath.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (lLibrary == nullptr) return CO_E_DLLNOTFOUND;
      lServers.mLoaded[lPath] = lLibrary;
    }
  }
  auto lGet = reinterpret_cast<GetClassObjectFunction>(::dlsym(lLibrary, "DllGetClassObject"));
  if (lGet == nullptr) return CO_E_ERRORINDLL;
  // Called after the lock is released, so server code that activates another class here doesn't
  // block on the table.
  return lGet(aClsid, aIid, aObject);
}

HRESULT CoCreateInstance(REFCLSID aClsid, IUnknown* aOuter, DWORD aContext, REFIID aIid, void** aObject) {
  if (aObject == nullptr) return E_POINTER;
  *aObject = nullptr;
  void* lFactory = nullptr;
  HRESULT lResult = CoGetClassObject(aClsid, aContext, nullptr, IID_IClassFactory, &lFactory);
  if (FAILED(lResult)) return lResult;
  auto* lClassFactory = static_cast<IClassFactory*>(lFactory);
  lResult = lClassFactory->CreateInstance(aOuter, aIid, aObject);
  // The factory is needed only for this one call; its reference is dropped whether or not creation
  // succeeded.
  lClassFactory->Release();
  return lResult;
}

// Creates one object and asks it for several interfaces. Each entry gets its own result and, on
// success, its own reference for the caller to release.
HRESULT CoCreateInstanceEx(REFCLSID aClsid, IUnknown* aOuter, DWORD aContext, COSERVERINFO*, ULONG aCount,
                           MULTI_QI* aResults) {
  if (aCount == 0 || aResults == nullptr) return E_INVALIDARG;
  for (ULONG lAt = 0; lAt < aCount; ++lAt) {
    aResults[lAt].pItf = nullptr;
    aResults[lAt].hr = E_NOINTERFACE;
  }
  void* lFirst = nullptr;
  // The first entry's interface is the one requested at creation, and the others are queried from
  // it. If creation fails, its code goes into every entry.
  HRESULT lResult = CoCreateInstance(aClsid, aOuter, aContext, *aResults[0].pIID, &lFirst);
  if (FAILED(lResult)) {
    for (ULONG lAt = 0; lAt < aCount; ++lAt) aResults[lAt].hr = lResult;
    return lResult;
  }
  auto* lObject = static_cast<IUnknown*>(lFirst);
  aResults[0].pItf = lObject;
  aResults[0].hr = S_OK;
  ULONG lFound = 1;
  for (ULONG lAt = 1; lAt < aCount; ++lAt) {
    void* lInterface = nullptr;
    aResults[lAt].hr = lObject->QueryInterface(*aResults[lAt].pIID, &lInterface);
    aResults[lAt].pItf = static_cast<IUnknown*>(lInterface);
    if (SUCCEEDED(aResults[lAt].hr)) ++lFound;
  }
  // With three interfaces asked and one of the later two refused, lFound is 2 and the result is
  // CO_S_NOTALLINTERFACES. That is a success code, so callers must check each hr.
  return lFound == aCount ? S_OK : CO_S_NOTALLINTERFACES;
}

void CoFreeUnusedLibraries() {
  Servers& lServers = TheServers();
  std::lock_guard<std::mutex> lHold(lServers.mLock);
  for (auto lAt = lServers.mLoaded.begin(); lAt != lServers.mLoaded.end();) {
    auto lCanUnload = reinterpret_cast<CanUnloadNowFunction>(::dlsym(lAt->second, "DllCanUnloadNow"));
    // A server that doesn't export DllCanUnloadNow stays loaded. The function runs under the
    // table's lock, so it must not call back into functions here that take it.
    if (lCanUnload != nullptr && lCanUnload() == S_OK) {
      ::dlclose(lAt->second);
      // erase returns the next entry, which keeps the loop valid after a removal.
      lAt = lServers.mLoaded.erase(lAt);
    } else {
      ++lAt;
    }
  }
}

HRESULT CLSIDFromProgID(const char16_t* aProgId, CLSID* aClsid) {
  if (aProgId == nullptr || aClsid == nullptr) return E_INVALIDARG;
  return tbcom::ClsidFromProgId(Narrow(aProgId).c_str(), *aClsid);
}

namespace tbcom {

HRESULT ClsidFromProgId(const char* aProgId, CLSID& aClsid) {
  std::string lText;
  // An empty ProgID is refused before it could form the path "\CLSID".
  if (aProgId == nullptr || *aProgId == '\0' || !ReadDefault(std::string(aProgId) + "\\CLSID", lText)) {
    return CO_E_CLASSSTRING;
  }
  return GuidFromText(lText.c_str(), aClsid) ? S_OK : CO_E_CLASSSTRING;
}

std::string ProgIdOfClsid(REFCLSID aClsid) {
  std::string lText;
  // The result isn't needed: when there is no such value, lText stays empty and says so.
  ReadDefault("CLSID\\" + GuidToText(aClsid) + "\\ProgID", lText);
  return lText;
}

size_t LoadedServerCount() {
  Servers& lServers = TheServers();
  std::lock_guard<std::mutex> lHold(lServers.mLock);
  return lServers.mLoaded.size();
}

}  // namespace tbcom

// A zero-byte request still gets one byte, so null means only that memory ran out.
void* CoTaskMemAlloc(std::size_t aSize) { return std::malloc(aSize == 0 ? 1 : aSize); }

void CoTaskMemFree(void* aBlock) { std::free(aBlock); }
