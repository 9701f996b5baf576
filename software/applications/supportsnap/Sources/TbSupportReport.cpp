/*
 * Writes a plain text support report, section by section, from the facts object and the registry.
 * Write fixes the order of the sections; text leaves through the mAppend callback as it is
 * produced, so a reader can show a part of it early. If VEXLOR_ROOT, WINDIR or the chosen
 * configuration file cannot be had, Write stops with kNoReport, and what was appended before
 * stays. Other gaps, such as an unreadable folder or key, leave an empty listing.
 */
#include "TbSupportReport.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "TbResultCodes.h"

namespace {

constexpr size_t kRootLimit = 4095;  // the root is read into 4096 bytes with its NUL
constexpr DWORD kNameSize = 4096;
constexpr DWORD kDataSize = 8192;
constexpr DWORD kTypeDwordBigEndian = 5;
constexpr DWORD kTypeResourceList = 8;
constexpr ULONG kNoReport = TB_RESULT_NOT_FOUND;

std::string Printf(const char* aFormat, ...) __attribute__((format(printf, 1, 2)));
std::string Printf(const char* aFormat, ...) {
  va_list lArguments;
  va_start(lArguments, aFormat);
  char lSmall[512];
  // The first vsnprintf uses up the copy; the original list must stay unread for the second pass,
  // which runs when the text needs 512 bytes or more.
  va_list lCopy;
  va_copy(lCopy, lArguments);
  const int lLength = std::vsnprintf(lSmall, sizeof(lSmall), aFormat, lCopy);
  va_end(lCopy);
  std::string lText;
  if (lLength >= 0 && static_cast<size_t>(lLength) < sizeof(lSmall)) {
    lText.assign(lSmall, static_cast<size_t>(lLength));
  } else if (lLength >= 0) {
    // One byte more for the NUL that vsnprintf writes; the next resize cuts it off again.
    lText.resize(static_cast<size_t>(lLength) + 1);
    std::vsnprintf(lText.data(), lText.size(), aFormat, lArguments);
    lText.resize(static_cast<size_t>(lLength));
  }
  va_end(lArguments);
  return lText;
}

std::string Join(const std::string& aFolder, const std::string& aName) {
  // Avoids a double slash when the folder is "/" or already ends in one.
  return !aFolder.empty() && aFolder.back() == '/' ? aFolder + aName : aFolder + "/" + aName;
}

std::string Time(const char* aWhat, const TbFileTime& aTime) {
  return Printf("        %s %04d/%02d/%02d %02d:%02d:%02d\r\n", aWhat, aTime.mYear, aTime.mMonth, aTime.mDay,
                aTime.mHour, aTime.mMinute, aTime.mSecond);
}

std::string Bytes(const BYTE* aData, DWORD aSize) {
  std::string lText;
  for (DWORD lAt = 0; lAt < aSize; ++lAt) lText += Printf("%02X ", aData[lAt]);
  return lText;
}

// Text up to its NUL, never past the data.
std::string Text(const BYTE* aData, DWORD aSize) {
  DWORD lLength = 0;
  while (lLength < aSize && aData[lLength] != 0) ++lLength;
  return std::string(reinterpret_cast<const char*>(aData), lLength);
}

bool IsLibrary(const std::string& aName) {
  const size_t lAt = aName.find(".so");
  // Accepts libfoo.so and libfoo.so.1, but not libfoo.sock.
  return lAt != std::string::npos && (lAt + 3 == aName.size() || aName[lAt + 3] == '.');
}

const char* ModeName(ULONG aMode) {
  static const char* const kNames[] = {"Express Driver", "Windows Network Stack", "Unused", "Omnex IP Filter"};
  return aMode < 4 ? kNames[aMode] : "Unused";
}

}  // namespace

TbSupportReport::TbSupportReport(TbSystemFacts& aFacts, Append aAppend, std::string aConfigurationFile)
    : mFacts(aFacts), mAppend(std::move(aAppend)), mConfigurationFile(std::move(aConfigurationFile)) {}

void TbSupportReport::Title(const std::string& aTitle, bool aFirst, bool aEmptyLine) {
  if (!aFirst) mAppend("\r\n\r\n");
  mAppend(aTitle + "\r\n");
  mAppend(std::string(aTitle.size(), '=') + "\r\n");
  if (aEmptyLine) mAppend("\r\n");
}

ULONG TbSupportReport::Write() {
  Title("SYSTEM INFO", true);
  SystemSection();

  Title("VEXLOR_ROOT");
  std::string lRoot;
  // A root of 4095 characters still passes; one more, or an unset variable, ends the report here
  // with SYSTEM INFO and this title already written.
  if (!mFacts.GetEnvironment("VEXLOR_ROOT", lRoot) || lRoot.size() > kRootLimit) return kNoReport;
  mAppend(lRoot + "\r\n");

  Title("NETWORK INFORMATION");
  std::string lNetwork;
  // A failed read leaves the section empty but does not end the report.
  if (mFacts.ReadNetworkConfiguration(lNetwork)) mAppend(lNetwork);

  Title("VEXLOR_ROOT FILE LIST");
  ListFiles(lRoot);

  Title("SOFTWARE VERSIONS");
  const std::string lBinaries = Join(lRoot, "Binaries");
  ListVersions(lBinaries, true);
  ListVersions(lBinaries, false);
  std::string lWindows;
  // TbLinuxFacts falls back to "/" when WINDIR is unset, which gives /system32 and
  // /system32/drivers below.
  if (!mFacts.GetEnvironment("WINDIR", lWindows)) return kNoReport;
  const std::string lSystem = Join(lWindows, "system32");
  const std::string lDrivers = Join(lSystem, "drivers");
  for (const char* lFile : {"GrabNic.sys", "nLoopFilter.sys", "nLoopHighMem.sys"}) ListFileVersion(lDrivers, lFile);
  for (const char* lFile : {"GrabNic.dll", "nLoopMM.dll"}) ListFileVersion(lSystem, lFile);

  Title("CURRENT DEVICES");
  DevicesSection();

  Title("EXPRESS DRIVER SETTINGS");
  DumpKey(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\GrabNic\\Parameters", 0);

  Title("ENUMERATING PCI DEVICES");
  // Its values one tab in and its sub-keys at level 1: the form of a level-0 dump.
  DumpKey(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Enum\\PCI", 0);

  Title("CONFIGURATION FILE", false, false);
  // An empty path means no file was chosen, which is fine; a chosen file that cannot be read is a
  // failure, and the closing blank lines are then left out.
  if (!mConfigurationFile.empty()) {
    std::string lContent;
    if (!mFacts.ReadFile(mConfigurationFile, lContent)) return kNoReport;
    mAppend(lContent);
  }
  mAppend("\r\n\r\n");
  return 0;
}

void TbSupportReport::SystemSection() {
  const TbSystemInfo lInfo = mFacts.GetSystemInfo();
  mAppend(Printf("Computer name              : %s\r\n", lInfo.mComputerName.c_str()));
  mAppend(Printf("User name                  : %s\r\n", lInfo.mUserName.c_str()));
  mAppend(Printf("Windows directory          : %s\r\n", lInfo.mWindowsDirectory.c_str()));
  mAppend(Printf("Windows Version            : %u.%u.%04u %s  Platform Id %u\r\n", lInfo.mMajorVersion,
                 lInfo.mMinorVersion, lInfo.mBuildNumber, lInfo.mServicePack.c_str(), lInfo.mPlatformId));
  const std::pair<const char*, ULONGLONG> lMemory[] = {
      {"Total Physical Memory      : ", lInfo.mTotalPhysical},
      {"Available Physical Memory  : ", lInfo.mAvailablePhysical},
      {"Total Page File            : ", lInfo.mTotalPageFile},
      {"Available Page File        : ", lInfo.mAvailablePageFile},
      {"Total Virtual Memory       : ", lInfo.mTotalVirtual},
      {"Available Virtual Memory   : ", lInfo.mAvailableVirtual},
      {"AvailableEx Virtual Memory : ", lInfo.mAvailableExtendedVirtual},
  };
  for (const auto& [lLabel, lValue] : lMemory) mAppend(Printf("%s%" PRIu64 " bytes\r\n", lLabel, lValue));
  mAppend(Printf("Memory Load                : %u%%\r\n", lInfo.mMemoryLoad));
  mAppend(Printf("OEM ID                     : %u\r\n", lInfo.mOemId));
  mAppend(Printf("Page Size                  : %u\r\n", lInfo.mPageSize));
  // The low 16 bits of the OEM ID hold the architecture, so an ID of 9 prints as 9 here too.
  mAppend(Printf("Processor Architecture     : %u\r\n", lInfo.mOemId & 0xFFFFu));
  mAppend(Printf("Processor Level            : %u\r\n", lInfo.mProcessorLevel));
  mAppend(Printf("Processor Revision         : %u\r\n", lInfo.mProcessorRevision));
  mAppend(Printf("Processor Count            : %u\r\n", lInfo.mProcessorCount));
  mAppend(Printf("Active Processor Mask      : %u\r\n", lInfo.mActiveProcessorMask));
}

// Goes depth first: a subfolder's whole listing, with its own heading, appears among the files of
// its parent, at the place where ListFolder returned it.
void TbSupportReport::ListFiles(const std::string& aFolder) {
  mAppend(Join(aFolder, "*.*") + "\r\n");
  std::vector<TbFolderEntry> lEntries;
  // The result is not checked: when TbLinuxFacts cannot open the folder, lEntries stays empty and
  // just the heading remains.
  mFacts.ListFolder(aFolder, lEntries);
  for (const TbFolderEntry& lEntry : lEntries) {
    if (lEntry.mFolder) {
      ListFiles(Join(aFolder, lEntry.mName));
      continue;
    }
    mAppend("    " + lEntry.mName + "\r\n");
    mAppend(Time("Created", lEntry.mCreated));
    mAppend(Time("Modified", lEntry.mModified));
    mAppend(Time("Accessed", lEntry.mAccessed));
    mAppend("\r\n");
  }
  mAppend("\r\n");
}

// Programs (files the system may run, libraries aside), then shared libraries.
void TbSupportReport::ListVersions(const std::string& aFolder, bool aPrograms) {
  mAppend(Join(aFolder, aPrograms ? "*" : "*.so") + ":\r\n");
  std::vector<TbFolderEntry> lEntries;
  mFacts.ListFolder(aFolder, lEntries);
  for (const TbFolderEntry& lEntry : lEntries) {
    if (lEntry.mFolder) continue;
    const bool lLibrary = IsLibrary(lEntry.mName);
    // A library with its execute bit set would also count as a program, so it is kept out of the
    // first pass and left for the second.
    if (aPrograms ? (!lEntry.mProgram || lLibrary) : !lLibrary) continue;
    std::string lVersion;
    if (!mFacts.GetFileVersion(Join(aFolder, lEntry.mName), lVersion)) lVersion = "No Version";
    mAppend("\t" + lEntry.mName + "\t " + lVersion + "\r\n");
  }
  mAppend("\r\n");
}

// Looks the name up in the folder listing, so a missing file gives a heading with nothing below
// it. The comparison is exact, including case.
void TbSupportReport::ListFileVersion(const std::string& aFolder, const std::string& aFile) {
  mAppend(Join(aFolder, aFile) + ":\r\n");
  std::vector<TbFolderEntry> lEntries;
  mFacts.ListFolder(aFolder, lEntries);
  for (const TbFolderEntry& lEntry : lEntries) {
    if (lEntry.mFolder || lEntry.mName != aFile) continue;
    std::string lVersion;
    if (!mFacts.GetFileVersion(Join(aFolder, aFile), lVersion)) lVersion = "No Version";
    mAppend("\t" + aFile + "\t " + lVersion + "\r\n");
  }
  mAppend("\r\n");
}

void TbSupportReport::DevicesSection() {
  TbDeviceFinder::DeviceList lList;
  mFacts.FindDevices(lList);
  for (auto lEntry = lList.begin(); lEntry != lList.end(); ++lEntry) {
    std::string lText = Printf(
        "Device %s on %s (%s):\r\n\tDevice ID %u, Module ID %u.%u, Version %u.%u, Vendor ID %u\r\n\tIP Address %s\r\n",
        lEntry->mAddressMAC.c_str_ascii(), ModeName(lEntry->mAccessMode),
        lEntry->mAdapterID.GetIdentifier().c_str_ascii(), lEntry->mDeviceID, lEntry->mModuleID, lEntry->mSubID,
        lEntry->mSoftVerMaj, lEntry->mSoftVerMin, lEntry->mVendorID, lEntry->mAddressIP.c_str_ascii());
    if (!lEntry->mMulticastAddress.empty()) {
      lText += Printf("\tMulticast Address %s\r\n", lEntry->mMulticastAddress.c_str_ascii());
    }
    mAppend(lText + "\r\n");
  }
}

// Turns a registry value into its type name and readable data. It never relies on a closing NUL or
// on a full-size number, as aSize bounds what is read in each case. A type without a name here is
// shown by its number and raw bytes.
std::string TbSupportReport::FormatValue(DWORD aType, const BYTE* aData, DWORD aSize) {
  switch (aType) {
    case REG_NONE: return "NONE " + Bytes(aData, aSize);
    case REG_SZ: return "SZ " + Text(aData, aSize);
    case REG_EXPAND_SZ: return "EXPAND_SZ " + Text(aData, aSize);
    case REG_BINARY: return "BINARY " + Bytes(aData, aSize);
    case REG_DWORD:
    case kTypeDwordBigEndian: {
      // Only the bytes there are; a big-endian number has its first byte highest.
      const DWORD lCount = aSize < 4 ? aSize : 4;
      ULONG lValue = 0;
      for (DWORD lAt = 0; lAt < lCount; ++lAt) {
        // The bytes 01 02 00 00 give 513 as REG_DWORD, while the big-endian form takes 00 00 02 01
        // for the same number.
        lValue = aType == REG_DWORD ? lValue | (static_cast<ULONG>(aData[lAt]) << (8 * lAt))
                                    : (lValue << 8) | aData[lAt];
      }
      return Printf(aType == REG_DWORD ? "DWORD %u" : "DWORD_BIG_ENDIAN %u", lValue);
    }
    case REG_MULTI_SZ: {
      std::string lText(reinterpret_cast<const char*>(aData), aSize);
      // Drops just one NUL, so the list a, b, stored as "a\0b\0\0", comes out as "a,b,".
      if (!lText.empty() && lText.back() == '\0') lText.pop_back();
      for (char& lCharacter : lText) {
        if (lCharacter == '\0') lCharacter = ',';
      }
      return "MULTI_SZ " + lText;
    }
    case kTypeResourceList: return "RESOURCE_LIST " + Bytes(aData, aSize);
    default: return Printf("Type %u ", aType) + Bytes(aData, aSize);
  }
}

void TbSupportReport::DumpKey(HKEY aRoot, const std::string& aPath, int aLevel) {
  HKEY lKey = nullptr;
  // A key that cannot be opened adds nothing, so its section is left with the title alone.
  if (RegOpenKeyEx(aRoot, aPath.c_str(), 0, KEY_READ, &lKey) != ERROR_SUCCESS) return;
  DumpOpenKey(lKey, aPath, aLevel);
  RegCloseKey(lKey);
}

// Appends the key's values and then its sub-keys, each one level deeper. The top key is named by
// its full path, the ones below by their own name; the indent shows where they belong. The caller
// keeps ownership of aKey and closes it.
void TbSupportReport::DumpOpenKey(HKEY aKey, const std::string& aPath, int aLevel) {
  const std::string lIndent(static_cast<size_t>(aLevel), '\t');
  mAppend(lIndent + "KEY " + aPath + "\r\n");
  // Each level of the recursion has its own buffers, and they live on the heap, so a deep tree
  // does not fill the stack with them.
  std::vector<char> lName(kNameSize);
  std::vector<BYTE> lData(kDataSize);
  for (DWORD lIndex = 0;; ++lIndex) {
    // Both sizes go in as the buffer size and come back as the used length, so they must be set
    // again for each value.
    DWORD lNameSize = kNameSize;
    DWORD lDataSize = kDataSize;
    DWORD lType = 0;
    // A value that does not fit the buffers ends the listing of this key's values.
    if (RegEnumValue(aKey, lIndex, lName.data(), &lNameSize, nullptr, &lType, lData.data(), &lDataSize) !=
        ERROR_SUCCESS) {
      break;
    }
    mAppend(lIndent + "\tVALUE " + std::string(lName.data(), lNameSize) + ": " +
            FormatValue(lType, lData.data(), lDataSize) + "\r\n");
  }
  mAppend("\r\n");
  for (DWORD lIndex = 0;; ++lIndex) {
    DWORD lNameSize = kNameSize;
    if (RegEnumKeyEx(aKey, lIndex, lName.data(), &lNameSize, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    const std::string lSubKey(lName.data(), lNameSize);
    HKEY lChild = nullptr;
    // A sub-key that cannot be opened is skipped and the ones after it are still listed.
    if (RegOpenKeyEx(aKey, lSubKey.c_str(), 0, KEY_READ, &lChild) != ERROR_SUCCESS) continue;
    DumpOpenKey(lChild, lSubKey, aLevel + 1);
    RegCloseKey(lChild);
  }
}
