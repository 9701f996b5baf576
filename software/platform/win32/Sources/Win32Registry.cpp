/*
 * Implements the registry calls over one text file, held in memory as a map from lowercased full
 * paths to key data. A call that works on keys or values takes the store's lock, lets Refresh
 * reload the file if it changed on disk, resolves its handle and subkey with PathOf, and uses the
 * map. Calls that change the map write the whole file back through Save. Handles carry a path, not
 * a pointer to key data, so they survive reloads.
 */
#include "Win32Registry.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <unordered_set>

#include "Win32RegistryFile.h"
#include "Win32Trace.h"

// What an HKEY points to, except for the predefined roots: those are plain numbers and must not be
// dereferenced.
struct TbRegistryKey {
  std::string mPath;  // full path with the root, as first written
};

namespace {

struct Store {
  std::mutex mLock;
  // Empty means that DefaultLocation decides.
  std::string mOverride;
  // Together with the time and size below, this tells which state of which file mContent holds.
  std::string mLoadedFrom;
  struct timespec mLoadedTime = {0, 0};
  // -1 stands for a file that did not exist, which keeps it apart from an empty file of size 0.
  off_t mLoadedSize = -1;
  tbplatform::RegistryContent mContent;
  // The open handles. A pointer is looked up here before it is dereferenced or deleted, so one
  // that is not in the set is refused unread.
  std::unordered_set<const TbRegistryKey*> mHandles;
};

Store& TheStore() {
  static Store sStore;
  return sStore;
}

// Null means that the value is no root. The constants are unsigned, so a root widened to 64 bits
// has to be zero-extended to match.
const char* RootName(ULONG_PTR aValue) {
  switch (aValue) {
    case 0x80000000u:
      return "HKEY_CLASSES_ROOT";
    case 0x80000001u:
      return "HKEY_CURRENT_USER";
    case 0x80000002u:
      return "HKEY_LOCAL_MACHINE";
    case 0x80000003u:
      return "HKEY_USERS";
    default:
      return nullptr;
  }
}

// The first variable names the file itself, the other two only a folder; an empty variable counts
// as unset. With just HOME=/home/u the result is /home/u/.config/vexlor/registry.reg.
std::string DefaultLocation() {
  if (const char* lPath = std::getenv("VEXLOR_REGISTRY"); lPath != nullptr && *lPath != '\0') return lPath;
  std::string lFolder;
  if (const char* lConfig = std::getenv("XDG_CONFIG_HOME"); lConfig != nullptr && *lConfig != '\0') {
    lFolder = lConfig;
  } else if (const char* lHome = std::getenv("HOME"); lHome != nullptr && *lHome != '\0') {
    lFolder = std::string(lHome) + "/.config";
  } else {
    lFolder = "/tmp";
  }
  return lFolder + "/vexlor/registry.reg";
}

std::string Location(const Store& aStore) { return aStore.mOverride.empty() ? DefaultLocation() : aStore.mOverride; }

// Reads the file again when it is not the one loaded or has changed since.
void Refresh(Store& aStore) {
  std::string lPath = Location(aStore);
  struct stat lInfo{};
  bool lExists = ::stat(lPath.c_str(), &lInfo) == 0;
  if (lPath == aStore.mLoadedFrom &&
      (lExists ? lInfo.st_size == aStore.mLoadedSize && lInfo.st_mtim.tv_sec == aStore.mLoadedTime.tv_sec &&
                     lInfo.st_mtim.tv_nsec == aStore.mLoadedTime.tv_nsec
               : aStore.mLoadedSize == -1)) {
    return;
  }
  aStore.mLoadedFrom = lPath;
  aStore.mLoadedSize = -1;
  // Pointers from an earlier KeyOf die here, so callers refresh first and look keys up afterwards.
  aStore.mContent.clear();
  if (!lExists) return;
  std::ifstream lFile(lPath, std::ios::binary);
  std::stringstream lText;
  lText << lFile.rdbuf();
  std::string lError;
  // A failed parse leaves mContent as it was, which is empty after the clear above. The size and
  // time are still recorded below, so a damaged file is not parsed again until it changes.
  if (!tbplatform::ParseRegistryFile(lText.str(), aStore.mContent, &lError)) {
    OutputDebugString(("registry: " + lPath + " is damaged (" + lError + "); starting empty\n").c_str());
  }
  aStore.mLoadedSize = lInfo.st_size;
  aStore.mLoadedTime = lInfo.st_mtim;
}

bool MakeFolders(const std::string& aPath) {
  // The search starts at 1 to skip the leading slash. For "/a/b/c.reg" it makes "/a" and "/a/b";
  // the last part is the file and is left alone.
  for (size_t lAt = aPath.find('/', 1); lAt != std::string::npos; lAt = aPath.find('/', lAt + 1)) {
    std::string lFolder = aPath.substr(0, lAt);
    if (::mkdir(lFolder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return true;
}

LONG Save(Store& aStore) {
  std::string lPath = Location(aStore);
  if (!MakeFolders(lPath)) return ERROR_CANTWRITE;
  std::string lTemporary = lPath + ".tmp";
  {
    std::ofstream lFile(lTemporary, std::ios::binary | std::ios::trunc);
    lFile << tbplatform::FormatRegistryFile(aStore.mContent);
    if (!lFile) return ERROR_CANTWRITE;
  }
  // The temporary file sits in the same folder, so the rename stays on one file system and
  // replaces the old file in one step.
  if (std::rename(lTemporary.c_str(), lPath.c_str()) != 0) return ERROR_CANTWRITE;
  struct stat lInfo{};
  if (::stat(lPath.c_str(), &lInfo) == 0) {
    // Recording the new file's size and time keeps the next Refresh from parsing what was just
    // written.
    aStore.mLoadedFrom = lPath;
    aStore.mLoadedSize = lInfo.st_size;
    aStore.mLoadedTime = lInfo.st_mtim;
  }
  return ERROR_SUCCESS;
}

// The full path of aSubKey below aKey; false for an unknown handle.
bool PathOf(Store& aStore, HKEY aKey, const char* aSubKey, std::string& aPath) {
  ULONG_PTR lValue = reinterpret_cast<ULONG_PTR>(aKey);
  // Roots are tested first, since they are numbers and have no TbRegistryKey behind them.
  if (const char* lRoot = RootName(lValue)) {
    aPath = lRoot;
  } else if (aStore.mHandles.count(aKey) != 0) {
    aPath = aKey->mPath;
  } else {
    return false;
  }
  std::string lSub = aSubKey != nullptr ? aSubKey : "";
  // Empty parts ("a\\\\b", a leading or trailing backslash) are dropped.
  std::string lPart;
  // Running one step past the end flushes the last part: HKEY_USERS with "A\B" becomes
  // HKEY_USERS\A\B.
  for (size_t lAt = 0; lAt <= lSub.size(); ++lAt) {
    if (lAt == lSub.size() || lSub[lAt] == '\\') {
      if (!lPart.empty()) aPath += "\\" + lPart;
      lPart.clear();
    } else {
      lPart += lSub[lAt];
    }
  }
  return true;
}

// PathOf joins each part below a root with a backslash, so a path without one is the root alone.
bool IsRootPath(const std::string& aPath) { return aPath.find('\\') == std::string::npos; }

bool KeyExists(Store& aStore, const std::string& aPath) {
  // Roots exist even when the map has no entry for them.
  return IsRootPath(aPath) || aStore.mContent.count(tbplatform::RegistryLower(aPath)) != 0;
}

// The handle belongs to the store until RegCloseKey deletes it. The caller must hold mLock.
HKEY NewHandle(Store& aStore, const std::string& aPath) {
  auto* lKey = new TbRegistryKey{aPath};
  aStore.mHandles.insert(lKey);
  return lKey;
}

// Null covers both an unknown handle and a path with no entry in the map. The pointer is good only
// until the lock is released or the key is erased.
tbplatform::RegistryKeyData* KeyOf(Store& aStore, HKEY aKey) {
  std::string lPath;
  if (!PathOf(aStore, aKey, nullptr, lPath)) return nullptr;
  auto lAt = aStore.mContent.find(tbplatform::RegistryLower(lPath));
  return lAt == aStore.mContent.end() ? nullptr : &lAt->second;
}

// With a null aData only the size is reported. If the buffer has room for 4 bytes and the value
// has 10, *aSize becomes 10, nothing is copied and the result is ERROR_MORE_DATA.
LONG CopyOut(const void* aSource, DWORD aSourceSize, BYTE* aData, DWORD* aSize) {
  if (aSize == nullptr) return aData == nullptr ? ERROR_SUCCESS : ERROR_INVALID_PARAMETER;
  if (aData == nullptr) {
    *aSize = aSourceSize;
    return ERROR_SUCCESS;
  }
  DWORD lRoom = *aSize;
  *aSize = aSourceSize;
  if (lRoom < aSourceSize) return ERROR_MORE_DATA;
  if (aSourceSize > 0) std::memcpy(aData, aSource, aSourceSize);
  return ERROR_SUCCESS;
}

}  // namespace

HKEY TbPredefinedKey(ULONG_PTR aValue) { return reinterpret_cast<HKEY>(aValue); }

LONG RegOpenKeyEx(HKEY aKey, const char* aSubKey, DWORD, REGSAM, HKEY* aResult) {
  if (aResult == nullptr) return ERROR_INVALID_PARAMETER;
  *aResult = nullptr;
  Store& lStore = TheStore();
  std::lock_guard<std::mutex> lHold(lStore.mLock);
  Refresh(lStore);
  std::string lPath;
  if (!PathOf(lStore, aKey, aSubKey, lPath)) return ERROR_INVALID_HANDLE;
  if (!KeyExists(lStore, lPath)) return ERROR_FILE_NOT_FOUND;
  *aResult = NewHandle(lStore, lPath);
  return ERROR_SUCCESS;
}

LONG RegCreateKeyEx(HKEY aKey, const char* aSubKey, DWORD, char*, DWORD, REGSAM, void*, HKEY* aResult,
                    DWORD* aDisposition) {
  if (aResult == nullptr) return ERROR_INVALID_PARAMETER;
  *aResult = nullptr;
  Store& lStore = TheStore();
  std::lock_guard<std::mutex> lHold(lStore.mLock);
  Refresh(lStore);
  std::string lPath;
  if (!PathOf(lStore, aKey, aSubKey, lPath)) return ERROR_INVALID_HANDLE;
  bool lExisted = KeyExists(lStore, lPath);
  if (!lExisted) {
    // Every missing key on the way is created too.
    for (size_t lAt = lPath.find('\\'); ; lAt = lPath.find('\\', lAt + 1)) {
      // For HKEY_USERS\A\B the parts are HKEY_USERS, HKEY_USERS\A and the full path; the root
      // itself gets no entry.
      std::string lPart = lAt == std::string::npos ? lPath : lPath.substr(0, lAt);
      if (!IsRootPath(lPart)) {
        tbplatform::RegistryKeyData& lData = lStore.mContent[tbplatform::RegistryLower(lPart)];
        // Only a fresh entry has an empty path, so an existing key keeps its spelling.
        if (lData.mPath.empty()) lData.mPath = lPart;
      }
      if (lAt == std::string::npos) break;
    }
    if (LONG lResult = Save(lStore); lResult != ERROR_SUCCESS) return lResult;
  }
  if (aDisposition != nullptr) *aDisposition = lExisted ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
  *aResult = NewHandle(lStore, lPath);
  return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY aKey) {
  // Roots were never allocated, so closing one succeeds and does nothing.
  if (RootName(reinterpret_cast<ULONG_PTR>(aKey)) != nullptr) return ERROR_SUCCESS;
  Store& lStore = TheStore();
  std::lock_guard<std::mutex> lHold(lStore.mLock);
  // Only a pointer found in the set goes on to delete.
  if (lStore.mHandles.erase(aKey) == 0) return ERROR_INVALID_HANDLE;
  delete aKey;
  return ERROR_SUCCESS;
}

LONG RegQueryValueEx(HKEY aKey, const char* aName, DWORD*, DWORD* aType, BYTE* aData, DWORD* aSize) {
  Store& lStore = TheStore();
  std::lock_guard<std::mutex> lHold(lStore.mLock);
  Refresh(lStore);
  tbplatform::RegistryKeyData* lKey = KeyOf(lStore, aKey);
  if (lKey == nullptr) return ERROR_FILE_NOT_FOUND;
  // A null name means the same as an empty one: the key's default value.
  auto lAt = lKey->mValues.find(tbplatform::RegistryLower(aName != nullptr ? aName : ""));
  if (lAt == lKey->mValues.end()) return ERROR_FILE_NOT_FOUND;
  // Set before the size check, so the caller learns the type even when its buffer is too small.
  if (aType != nullptr) *aType = lAt->second.mType;
  const std::vector<BYTE>& lData = lAt->second.mData;
  return CopyOut(lData.data(), static_cast<DWORD>(lData.size()), aData, aSize);
}

LONG RegSetValueEx(HKEY aKey, const char* aName, DWORD, DWORD aType, const BYTE* aData, DWORD aSize) {
  if (aData == nullptr && aSize != 0) return ERROR_INVALID_PARAMETER;
  if (aType == REG_DWORD && aSize != 4) return ERROR_INVALID_PARAMETER;
  Store& lStore = TheStore();
  std::lock_guard<std::mutex> lHold(lStore.mLock);
  Refresh(lStore);
  tbplatform::RegistryKeyData* lKey = KeyOf(lStore, aKey);
  if (lKey == nullptr) return ERROR_INVALID_HANDLE;
  tbplatform::RegistryValue lValue;
  lValue.mName = aName != nullptr ? aName : "";
  lValue.mType = aType;
  if (aSize > 0) lValue.mData.assign(aData, aData + aSize);
  // A string always ends with its NUL, whatever size the caller gave.
  if ((aType == REG_SZ || aType == REG_EXPAND_SZ) && (lValue.mData.empty() || lValue.mData.back() != 0)) {
    lValue.mData.push_back(0);
  }
  // std::move is only a cast here; the move happens in the assignment, after the index has read
  // mName. Since the map key is lowercased, setting "PATH" replaces "Path" along with its
  // spelling.
  lKey->mValues[tbplatform::RegistryLower(lValue.mName)] = std::move(lValue);
  return Save(lStore);
}

// RegSetValueEx and the other changing calls save at once, so nothing is waiting to be written.
LONG RegFlushKey(HKEY aKey) { return aKey != nullptr ? ERROR_SUCCESS : ERROR_INVALID_HANDLE; }

LONG RegDeleteValue(HKEY aKey, const char* aName) {
  Store& lStore = TheStore();
  std::lock_guard<std::mutex> lHold(lStore.mLock);
  Refresh(lStore);
  tbplatform::RegistryKeyData* lKey = KeyOf(lStore, aKey);
  if (lKey == nullptr) return ERROR_INVALID_HANDLE;
  if (lKey->mValues.erase(tbplatform::RegistryLower(aName != nullptr ? aName : "")) == 0) return ERROR_FILE_NOT_FOUND;
  return Save(lStore);
}

LONG RegDeleteKey(HKEY aKey, const char* aSubKey) {
  Store& lStore = TheStore();
  std::lock_guard<std::mutex> lHold(lStore.mLock);
  Refresh(lStore);
  std::string lPath;
  if (!PathOf(lStore, aKey, aSubKey, lPath)) return ERROR_INVALID_HANDLE;
  if (IsRootPath(lPath)) return ERROR_ACCESS_DENIED;
  std::string lLower = tbplatform::RegistryLower(lPath);
  auto lAt = lStore.mContent.find(lLower);
  if (lAt == lStore.mContent.end()) return ERROR_FILE_NOT_FOUND;
  auto lNext = std::next(lAt);
  if (lNext != lStore.mContent.end() && lNext->first.compare(0, lLower.size() + 1, lLower + "\\") == 0) {
    return ERROR_ACCESS_DENIED;
  }
  lStore.mContent.erase(lAt);
  return Save(lStore);
}

LONG RegDeleteTree(HKEY aKey, const char* aSubKey) {
  Store& lStore = TheStore();
  std::lock_guard<std::mutex> lHold(lStore.mLock);
  Refresh(lStore);
  std::string lPath;
  if (!PathOf(lStore, aKey, aSubKey, lPath)) return ERROR_INVALID_HANDLE;
  // Without a subkey the handle's own key stays and loses only its values and subkeys.
  bool lKeepTop = aSubKey == nullptr || *aSubKey == '\0';
  // Reached when a root is given with a subkey made only of backslashes, which resolves to the
  // root itself.
  if (!lKeepTop && IsRootPath(lPath)) return ERROR_ACCESS_DENIED;
  if (!KeyExists(lStore, lPath)) return ERROR_FILE_NOT_FOUND;
  std::string lLower = tbplatform::RegistryLower(lPath);
  std::string lPrefix = lLower + "\\";
  // Keys sort by path, so the subtree follows its top.
  for (auto lAt = lStore.mContent.lower_bound(lLower); lAt != lStore.mContent.end();) {
    if (lAt->first == lLower) {
      if (lKeepTop) {
        lAt->second.mValues.clear();
        ++lAt;
      } else {
        lAt = lStore.mContent.erase(lAt);
      }
    } else if (lAt->first.compare(0, lPrefix.size(), lPrefix) == 0) {
      lAt = lStore.mContent.erase(lAt);
    } else if (lAt->first.compare(0, lLower.size(), lLower) == 0) {
      // Digits sort before the backslash, so the order can be "key", "key2", "key\sub"; stopping
      // at "key2" would leave the real subkeys behind.
      ++lAt;  // a sibling whose name starts with this one's ("Key" and "Key2")
    } else {
      // No later key can share the prefix once one sorts past it.
      break;
    }
  }
  return Save(lStore);
}

LONG RegEnumKeyEx(HKEY aKey, DWORD aIndex, char* aName, DWORD* aNameSize, DWORD*, char*, DWORD*, void*) {
  if (aName == nullptr || aNameSize == nullptr) return ERROR_INVALID_PARAMETER;
  Store& lStore = TheStore();
  std::lock_guard<std::mutex> lHold(lStore.mLock);
  Refresh(lStore);
  std::string lPath;
  if (!PathOf(lStore, aKey, nullptr, lPath)) return ERROR_INVALID_HANDLE;
  std::string lPrefix = tbplatform::RegistryLower(lPath) + "\\";
  DWORD lIndex = 0;
  for (const auto& [lLower, lData] : lStore.mContent) {
    // Only direct children count: below "hkey_users\a" the key "hkey_users\a\b" does,
    // "hkey_users\a\b\c" does not.
    if (lLower.compare(0, lPrefix.size(), lPrefix) != 0 || lLower.find('\\', lPrefix.size()) != std::string::npos) continue;
    if (lIndex++ != aIndex) continue;
    // Lowercasing keeps the length, so the prefix's size also fits the path in its original
    // spelling.
    std::string lName = lData.mPath.substr(lPrefix.size());
    // The size includes the NUL on the way in and when too small, but not on success: "Video"
    // needs 6 and then reports 5.
    if (*aNameSize <= lName.size()) {
      *aNameSize = static_cast<DWORD>(lName.size() + 1);
      return ERROR_MORE_DATA;
    }
    std::memcpy(aName, lName.c_str(), lName.size() + 1);
    *aNameSize = static_cast<DWORD>(lName.size());
    return ERROR_SUCCESS;
  }
  return ERROR_NO_MORE_ITEMS;
}

LONG RegEnumValue(HKEY aKey, DWORD aIndex, char* aName, DWORD* aNameSize, DWORD*, DWORD* aType, BYTE* aData,
                  DWORD* aDataSize) {
  if (aName == nullptr || aNameSize == nullptr) return ERROR_INVALID_PARAMETER;
  Store& lStore = TheStore();
  std::lock_guard<std::mutex> lHold(lStore.mLock);
  Refresh(lStore);
  tbplatform::RegistryKeyData* lKey = KeyOf(lStore, aKey);
  if (lKey == nullptr) return ERROR_NO_MORE_ITEMS;
  if (aIndex >= lKey->mValues.size()) return ERROR_NO_MORE_ITEMS;
  // The index is a position in the map, so adding or deleting values between calls shifts what it
  // refers to.
  const tbplatform::RegistryValue& lValue = std::next(lKey->mValues.begin(), aIndex)->second;
  if (*aNameSize <= lValue.mName.size()) {
    *aNameSize = static_cast<DWORD>(lValue.mName.size() + 1);
    return ERROR_MORE_DATA;
  }
  std::memcpy(aName, lValue.mName.c_str(), lValue.mName.size() + 1);
  *aNameSize = static_cast<DWORD>(lValue.mName.size());
  if (aType != nullptr) *aType = lValue.mType;
  // Without a size pointer the data is left out, even if aData is given.
  if (aDataSize == nullptr) return ERROR_SUCCESS;
  // The name and type are already filled in if this reports ERROR_MORE_DATA.
  return CopyOut(lValue.mData.data(), static_cast<DWORD>(lValue.mData.size()), aData, aDataSize);
}

namespace tbplatform {

void Registry::SetLocation(const std::string& aPath) {
  Store& lStore = TheStore();
  std::lock_guard<std::mutex> lHold(lStore.mLock);
  lStore.mOverride = aPath;
  // Location never returns an empty path, so the next Refresh is bound to reload. Open handles
  // stay valid and then resolve in the new file.
  lStore.mLoadedFrom.clear();
}

std::string Registry::GetLocation() {
  Store& lStore = TheStore();
  std::lock_guard<std::mutex> lHold(lStore.mLock);
  return Location(lStore);
}

}  // namespace tbplatform
