// The class factories of the servers: each adds the rows that make its class a control a
// container offers, or a property page it can make.
#include <dlfcn.h>

#include <climits>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "ComGuid.h"
#include "MfcOleControl.h"
#include "Win32Registry.h"

namespace {

// The lock and the list are local statics, built on first use, because factories can be static
// objects of other source files whose constructors run in no fixed order.
std::mutex& FactoryLock() {
  static std::mutex sLock;
  return sLock;
}
std::vector<COleObjectFactory*>& Factories() {
  static std::vector<COleObjectFactory*> sFactories;
  return sFactories;
}

// A null aName only creates the key; an empty one names the key's default value. The size written
// counts the terminating zero.
bool Write(const std::string& aKey, const char* aName, const std::string& aValue) {
  HKEY lKey = nullptr;
  if (RegCreateKeyEx(HKEY_CLASSES_ROOT, aKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                     &lKey, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  bool lDone = aName == nullptr || RegSetValueEx(lKey, aName, 0, REG_SZ, reinterpret_cast<const BYTE*>(aValue.c_str()),
                                                 static_cast<DWORD>(aValue.size() + 1)) == ERROR_SUCCESS;
  RegCloseKey(lKey);
  return lDone;
}

// The path of the library that holds aAddress, or empty when there is none. Links are resolved so
// that two routes to one library compare equal.
std::string LibraryPath(const void* aAddress) {
  Dl_info lInfo{};
  if (::dladdr(aAddress, &lInfo) == 0 || lInfo.dli_fname == nullptr) return {};
  char lPath[PATH_MAX];
  return ::realpath(lInfo.dli_fname, lPath) != nullptr ? std::string(lPath) : std::string(lInfo.dli_fname);
}

}  // namespace

COleObjectFactory::COleObjectFactory(REFCLSID aClsid, const char* aProgId, Control aControl)
    : mClsid(aClsid), mProgId(aProgId), mControl(aControl) {
  std::lock_guard<std::mutex> lGuard(FactoryLock());
  Factories().push_back(this);
}

COleObjectFactory::COleObjectFactory(REFCLSID aClsid, const char* aProgId, const char* aTypeName,
                                     PageMaker aPageMaker)
    : mClsid(aClsid), mProgId(aProgId), mPageMaker(aPageMaker) {
  // A page factory has just a type name; the other control fields keep their defaults. Its
  // non-null mPageMaker is what marks it as a page.
  mControl.mTypeName = aTypeName;
  std::lock_guard<std::mutex> lGuard(FactoryLock());
  Factories().push_back(this);
}

// A factory takes itself off the list, or the list would keep a dangling pointer once its library
// is unloaded.
COleObjectFactory::~COleObjectFactory() {
  std::lock_guard<std::mutex> lGuard(FactoryLock());
  auto& lFactories = Factories();
  std::erase(lFactories, this);
}

BOOL COleObjectFactory::UpdateRegistry(BOOL aRegister, const void* aAddress) {
  const std::string lKey = "CLSID\\" + tbcom::GuidToText(mClsid);
  if (!aRegister) {
    // The rows below each key go first, then the key itself. Rows that are already absent do not
    // count as a failure.
    RegDeleteTree(HKEY_CLASSES_ROOT, lKey.c_str());
    RegDeleteKey(HKEY_CLASSES_ROOT, lKey.c_str());
    RegDeleteTree(HKEY_CLASSES_ROOT, mProgId.c_str());
    RegDeleteKey(HKEY_CLASSES_ROOT, mProgId.c_str());
    return TRUE;
  }
  const std::string lPath = LibraryPath(aAddress);
  if (lPath.empty()) return FALSE;
  const std::string lTypeName = mControl.mTypeName != nullptr ? mControl.mTypeName : "";
  // A page is made in the container's process by its factory: it names no server of its own.
  bool lDone = Write(lKey, "", lTypeName) && Write(lKey + "\\ProgID", "", mProgId) && Write(mProgId, "", lTypeName) &&
               Write(mProgId + "\\CLSID", "", tbcom::GuidToText(mClsid));
  if (!lDone || mPageMaker != nullptr) return lDone ? TRUE : FALSE;
  // The chain stops at the first write that fails. Numbers are written as decimal text: a status
  // of 0x20191 becomes "131473".
  lDone = Write(lKey + "\\InprocServer32", "", lPath) &&
          Write(lKey + "\\InprocServer32", "ThreadingModel", mControl.mThreadingModel) &&
          Write(lKey + "\\Control", nullptr, "") &&
          Write(lKey + "\\MiscStatus", "", "0") &&
          Write(lKey + "\\MiscStatus\\1", "", std::to_string(mControl.mMiscStatus)) &&
          Write(lKey + "\\ToolboxBitmap32", "", lPath + ", " + std::to_string(mControl.mToolboxBitmap)) &&
          Write(lKey + "\\Version", "", mControl.mTypeLibraryVersion);
  if (lDone && mControl.mInsertable) {
    lDone = Write(lKey + "\\Insertable", nullptr, "") && Write(mProgId + "\\Insertable", nullptr, "");
  }
  if (lDone && mControl.mTypeLibrary != nullptr) {
    lDone = Write(lKey + "\\TypeLib", "", tbcom::GuidToText(*mControl.mTypeLibrary));
  }
  return lDone ? TRUE : FALSE;
}

BOOL COleObjectFactory::UpdateRegistryAll(BOOL aRegister, const void* aAddress) {
  const std::string lLibrary = LibraryPath(aAddress);
  // Gathered under the lock but registered after it is released, so the slow registry work does
  // not hold up other users of the list.
  std::vector<COleObjectFactory*> lMine;
  {
    std::lock_guard<std::mutex> lGuard(FactoryLock());
    for (COleObjectFactory* lFactory : Factories()) {
      // The factory object's own address tells its library, which works for factories that are
      // static objects there.
      if (LibraryPath(lFactory) == lLibrary) lMine.push_back(lFactory);
    }
  }
  BOOL lDone = TRUE;
  for (COleObjectFactory* lFactory : lMine) {
    // One failure does not stop the rest; it only makes the overall result FALSE.
    if (!lFactory->UpdateRegistry(aRegister, aAddress)) lDone = FALSE;
  }
  return lDone;
}

COlePropertyPage* COleObjectFactory::CreatePage(REFCLSID aClsid) {
  PageMaker lMaker = nullptr;
  {
    std::lock_guard<std::mutex> lGuard(FactoryLock());
    for (COleObjectFactory* lFactory : Factories()) {
      // The test on mPageMaker makes a control's class id give null. With several matches the last
      // one registered wins.
      if (lFactory->mClsid == aClsid && lFactory->mPageMaker != nullptr) lMaker = lFactory->mPageMaker;
    }
  }
  // Called outside the lock, which is not recursive, so a page's constructor may itself use the
  // factories. The caller owns the page.
  return lMaker != nullptr ? lMaker() : nullptr;
}
