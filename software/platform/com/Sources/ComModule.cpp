/*
 * Serves and registers the COM classes of one server library. GetClassObject finds a class by its
 * CLSID, makes its factory on first use and keeps it in mFactories until the module is destroyed.
 * The factory creates objects through the class's mCreate function and forwards LockServer to the
 * module's lock count. Register writes the registry rows for the classes, the type library and its
 * interfaces from the same tables, and Unregister removes those trees.
 */
#include <dlfcn.h>
#include <stdlib.h>

#include <climits>
#include <cstring>

#include "ComGuid.h"
#include "ComServer.h"
#include "Win32Registry.h"

namespace tbcom {

// One per class; lives as long as the module. References on it do not keep the server
// loaded: LockServer does.
class Module::Factory final : public IClassFactory {
 public:
  Factory(Module& aModule, const ClassInfo& aClass) : mModule(aModule), mClass(aClass) {}

  HRESULT QueryInterface(REFIID aIid, void** aObject) override {
    if (aObject == nullptr) return E_POINTER;
    if (aIid != IID_IUnknown && aIid != IID_IClassFactory) {
      *aObject = nullptr;
      return E_NOINTERFACE;
    }
    *aObject = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++mCount; }
  // Reaching zero deletes nothing: the module owns the factory and its destructor deletes it.
  ULONG Release() override { return --mCount; }
  HRESULT CreateInstance(IUnknown* aOuter, REFIID aIid, void** aObject) override {
    if (aObject == nullptr) return E_POINTER;
    *aObject = nullptr;
    if (aOuter != nullptr) return CLASS_E_NOAGGREGATION;
    // mCreate receives the requested interface directly, so no intermediate reference has to be
    // released here.
    return mClass.mCreate(aIid, aObject);
  }
  HRESULT LockServer(BOOL aLock) override {
    if (aLock) {
      mModule.Lock();
    } else {
      mModule.Unlock();
    }
    return S_OK;
  }

 private:
  Module& mModule;
  // Refers to an element of the module's mClasses, so that vector must not grow, shrink or be
  // reordered once a factory exists.
  const ClassInfo& mClass;
  std::atomic<ULONG> mCount{1};  // the module's
};

// mFactories gets one empty slot per class and shares its index with mClasses. Its size is read
// from mClasses, not from the moved-from argument, so mClasses must be declared before mFactories
// in the class.
Module::Module(const char* aName, const GUID& aLibid, const char* aLibraryHelp, std::vector<ClassInfo> aClasses,
               std::vector<InterfaceInfo> aInterfaces)
    : mName(aName),
      mLibid(aLibid),
      mLibraryHelp(aLibraryHelp),
      mClasses(std::move(aClasses)),
      mInterfaces(std::move(aInterfaces)),
      mFactories(mClasses.size(), nullptr) {}

Module::~Module() {
  for (Factory* lFactory : mFactories) delete lFactory;
}

// The result points into mClasses and is valid as long as the module. Null means the CLSID is not
// served here.
const ClassInfo* Module::FindClass(REFCLSID aClsid) const {
  for (const ClassInfo& lClass : mClasses) {
    if (*lClass.mClsid == aClsid) return &lClass;
  }
  return nullptr;
}

HRESULT Module::GetClassObject(REFCLSID aClsid, REFIID aIid, void** aObject) {
  if (aObject == nullptr) return E_POINTER;
  *aObject = nullptr;
  for (size_t lAt = 0; lAt < mClasses.size(); ++lAt) {
    if (*mClasses[lAt].mClsid != aClsid) continue;
    Factory* lFactory = nullptr;
    {
      // Two threads asking for the same class at once must end up with one factory, so the test
      // and the creation share the lock.
      std::lock_guard<std::mutex> lHold(mFactoryLock);
      if (mFactories[lAt] == nullptr) mFactories[lAt] = new (std::nothrow) Factory(*this, mClasses[lAt]);
      lFactory = mFactories[lAt];
    }
    // A failed allocation leaves the slot null, so the next request tries again.
    if (lFactory == nullptr) return E_OUTOFMEMORY;
    // Adds the caller's reference to the module's own. An unsupported interface returns
    // E_NOINTERFACE, but the factory stays for later calls.
    return lFactory->QueryInterface(aIid, aObject);
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

namespace {

// An empty aName writes the key's default value; a null aName only creates the key. The key is
// made if it doesn't exist yet.
bool WriteText(const std::string& aKey, const char* aName, const std::string& aValue) {
  HKEY lKey = nullptr;
  if (RegCreateKeyEx(HKEY_CLASSES_ROOT, aKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                     &lKey, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  bool lDone = aName == nullptr ||
               RegSetValueEx(lKey, aName, 0, REG_SZ, reinterpret_cast<const BYTE*>(aValue.c_str()),
                             static_cast<DWORD>(aValue.size() + 1)) == ERROR_SUCCESS;
  RegCloseKey(lKey);
  return lDone;
}

// An empty key of its own.
bool WriteKey(const std::string& aKey) { return WriteText(aKey, nullptr, ""); }

// The result is dropped, so a key that isn't there does not count as a failure.
void RemoveTree(const std::string& aKey) { RegDeleteTree(HKEY_CLASSES_ROOT, aKey.c_str()); }

// The file of the library holding aAddress, as a full path.
std::string ModulePath(const void* aAddress) {
  Dl_info lInfo{};
  // Asks the dynamic loader which library contains the address. If the path can't be resolved, the
  // loader's own name is used; an empty result means no library was found.
  if (::dladdr(aAddress, &lInfo) == 0 || lInfo.dli_fname == nullptr) return {};
  char lPath[PATH_MAX];
  if (::realpath(lInfo.dli_fname, lPath) == nullptr) return lInfo.dli_fname;
  return lPath;
}

// The marshaler of dual interfaces for automation; named in each interface row.
constexpr const char* AUTOMATION_PROXY = "{00020424-0000-0000-C000-000000000046}";

}  // namespace

// aAddress must lie inside the server library, because its file path becomes the InprocServer32
// value that activation loads. Rows are not rolled back: after a failure, those already written
// stay. SELFREG_E_CLASS reports a missing path or a failed class row, SELFREG_E_TYPELIB a failed
// library or interface row.
HRESULT Module::Register(const void* aAddress) {
  std::string lPath = ModulePath(aAddress);
  if (lPath.empty()) return SELFREG_E_CLASS;
  std::string lLibid = GuidToText(mLibid);
  for (const ClassInfo& lClass : mClasses) {
    std::string lClsid = GuidToText(*lClass.mClsid);
    std::string lVersioned = lClass.mProgId;
    std::string lIndependent = lClass.mVersionIndependentProgId;
    std::string lKey = "CLSID\\" + lClsid;
    // The class's key is replaced whole, so no row of an older registration stays behind.
    RemoveTree(lKey);
    // The chain stops at the first row that can't be written. Both ProgIDs lead to the same CLSID,
    // and CurVer leads from the independent one to the versioned one.
    bool lDone = WriteText(lVersioned, "", lClass.mDescription) && WriteText(lVersioned + "\\CLSID", "", lClsid) &&
                 WriteText(lIndependent, "", lClass.mDescription) && WriteText(lIndependent + "\\CLSID", "", lClsid) &&
                 WriteText(lIndependent + "\\CurVer", "", lVersioned) && WriteText(lKey, "", lClass.mDescription) &&
                 WriteText(lKey + "\\ProgID", "", lVersioned) &&
                 WriteText(lKey + "\\VersionIndependentProgID", "", lIndependent) && WriteKey(lKey + "\\Programmable") &&
                 WriteText(lKey + "\\InprocServer32", "", lPath) &&
                 WriteText(lKey + "\\InprocServer32", "ThreadingModel", "Free") &&
                 WriteText(lKey + "\\TypeLib", "", lLibid);
    if (!lDone) return SELFREG_E_CLASS;
  }
  // The type library's rows and those of its dual interfaces.
  std::string lLibrary = "TypeLib\\" + lLibid + "\\1.0";
  // Keeps the last slash: "/opt/app/server.so" gives "/opt/app/". Without a slash, npos + 1 wraps
  // to 0 and the folder is empty.
  std::string lFolder = lPath.substr(0, lPath.find_last_of('/') + 1);
  bool lDone = WriteText(lLibrary, "", mLibraryHelp) && WriteText(lLibrary + "\\0\\win32", "", lPath) &&
               WriteText(lLibrary + "\\FLAGS", "", "0") && WriteText(lLibrary + "\\HELPDIR", "", lFolder);
  for (const InterfaceInfo& lInterface : mInterfaces) {
    std::string lKey = "Interface\\" + GuidToText(*lInterface.mIid);
    // Once lDone is false, the remaining interfaces are passed over without writing.
    lDone = lDone && WriteText(lKey, "", lInterface.mName) && WriteText(lKey + "\\ProxyStubClsid", "", AUTOMATION_PROXY) &&
            WriteText(lKey + "\\ProxyStubClsid32", "", AUTOMATION_PROXY) && WriteText(lKey + "\\TypeLib", "", lLibid) &&
            WriteText(lKey + "\\TypeLib", "Version", "1.0");
  }
  return lDone ? S_OK : SELFREG_E_TYPELIB;
}

// Removal results are not looked at, so this returns S_OK even when nothing was registered and can
// be called repeatedly.
HRESULT Module::Unregister() {
  for (const ClassInfo& lClass : mClasses) {
    RemoveTree(lClass.mProgId);
    RemoveTree(lClass.mVersionIndependentProgId);
    // The class's key with its subtree; the CLSID key itself stays.
    RemoveTree("CLSID\\" + GuidToText(*lClass.mClsid));
  }
  for (const InterfaceInfo& lInterface : mInterfaces) RemoveTree("Interface\\" + GuidToText(*lInterface.mIid));
  // Removes the library's key with all versions below it, not only the 1.0 branch that Register
  // writes.
  RemoveTree("TypeLib\\" + GuidToText(mLibid));
  return S_OK;
}

}  // namespace tbcom
