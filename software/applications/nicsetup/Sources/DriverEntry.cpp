/*
 * Describes one driver as a table of named parameters and decides its status text. The base
 * constructor records what the registry knows about the device class and its first instance. The
 * constructors of the concrete drivers then add the version parameters, call ApplyStatusRule,
 * which reads them, and finish with MakeReadOnly. That last call is repeated there because the one
 * in the base constructor covers only the parameters present at that time.
 */
#include "DriverEntry.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "NicSetupPaths.h"
#include "RegistryText.h"
#include "SetupSystem.h"
#include "TbParameterTypes.h"
#include "Win32Files.h"
#include "Win32Version.h"

namespace {

constexpr ULONG ATTRIBUTE_RAW = 0x2;
constexpr DWORD VERSION_BLOCK_SIZE = 16384;

// Up to four dot-separated decimal numbers; missing ones are 0. A number is read with a bound
// so that digits beyond 32 bits saturate instead of overflowing.
void ReadNumbers(const TbString& aText, long long (&aNumbers)[4]) {
  std::string lText;
  for (const char* lCharacter = aText.c_str_ascii(); *lCharacter != '\0'; ++lCharacter) {
    if (*lCharacter == ' ') continue;
    lText += *lCharacter == ',' ? '.' : *lCharacter;
  }
  for (long long& lNumber : aNumbers) lNumber = 0;
  std::size_t lAt = 0;
  for (int lField = 0; lField < 4; ++lField) {
    if (lField > 0) {
      if (lAt >= lText.size() || lText[lAt] != '.') return;
      ++lAt;
    }
    bool lNegative = false;
    if (lAt < lText.size() && (lText[lAt] == '-' || lText[lAt] == '+')) lNegative = lText[lAt++] == '-';
    if (lAt >= lText.size() || lText[lAt] < '0' || lText[lAt] > '9') return;
    long long lValue = 0;
    while (lAt < lText.size() && lText[lAt] >= '0' && lText[lAt] <= '9') {
      // The test before multiplying keeps the sum within long long: the largest value let through
      // is 4294967294, which gives at most 42949672949 and is then cut to the limit. Further
      // digits are skipped but still consumed, so the next dot is found.
      if (lValue < 0xFFFFFFFFLL) lValue = lValue * 10 + (lText[lAt] - '0');
      if (lValue > 0xFFFFFFFFLL) lValue = 0xFFFFFFFFLL;
      ++lAt;
    }
    aNumbers[lField] = lNegative ? -lValue : lValue;
  }
}

}  // namespace

// Returns -1, 0 or 1 as the installed version is older than, equal to or newer than the new one;
// the first differing field decides.
int CompareVersions(const TbString& aInstalled, const TbString& aNew, bool aSpecialBuild) {
  long long lInstalled[4];
  long long lNew[4];
  ReadNumbers(aInstalled, lInstalled);
  ReadNumbers(aNew, lNew);
  // With aSpecialBuild, an installed fourth field of 20001 or more counts as older whatever the
  // new version is. Comparing 1.0.0.20001 with itself gives -1 here, but 0 without the flag.
  if (aSpecialBuild && lInstalled[3] >= 20001) return -1;
  for (int i = 0; i < 4; ++i) {
    if (lInstalled[i] != lNew[i]) return lInstalled[i] < lNew[i] ? -1 : 1;
  }
  return 0;
}

// aVersion is assigned only on success, so callers must use it only after true. aBlock names the
// language and code page block of the version resource, and a file without that block is reported
// as having no version.
bool ReadProductVersion(const TbString& aPath, const char* aBlock, TbString& aVersion) {
  const std::string lPath = tbsetup::HostPath(aPath.c_str_ascii());
  DWORD lHandle = 0;
  // The size serves only to tell whether the file has version data at all; the buffer below has a
  // fixed size.
  if (GetFileVersionInfoSize(lPath.c_str(), &lHandle) == 0) return false;
  std::vector<char> lBlock(VERSION_BLOCK_SIZE, '\0');
  if (!GetFileVersionInfo(lPath.c_str(), lHandle, VERSION_BLOCK_SIZE, lBlock.data())) return false;
  void* lText = nullptr;
  UINT lLength = 0;
  const std::string lName = std::string("\\StringFileInfo\\") + aBlock + "\\ProductVersion";
  if (!VerQueryValue(lBlock.data(), lName.c_str(), &lText, &lLength) || lText == nullptr) return false;
  aVersion = static_cast<const char*>(lText);
  return true;
}

// Registry facts that cannot be read are left out instead of being stored empty, so HasParameter
// tells whether they were found. An empty class GUID skips the registry part entirely, which
// HimemDriver uses.
DriverEntry::DriverEntry(const TbString& aName, const TbString& aClassGuid, const TbString& aInstanceKey, ULONG aCount)
    : TbParameterRepository(aName, DEFAULT_AUTOMATIC_ID) {
  if (!aClassGuid.empty()) {
    AddText("Device Class GUID", aClassGuid);
    TbString lPath("SYSTEM\\CurrentControlSet\\Control\\Class\\");
    lPath += aClassGuid;
    RegistryKey lClass(HKEY_LOCAL_MACHINE, lPath.c_str_ascii());
    if (lClass.IsOpen()) {
      TbString lText;
      if (ReadRegistryText(lClass.Get(), "Class", lText, 4096)) AddText("Class Description", lText);
      if (ReadRegistryText(lClass.Get(), "Installer32", lText, 4096)) AddText("Class Installer", lText);
      RegistryKey lInstance(lClass.Get(), aInstanceKey.c_str_ascii());
      // An empty instance key names no instance, so no INF path is looked up for it, whatever
      // opening the key returned.
      if (!aInstanceKey.empty() && lInstance.IsOpen() && ReadRegistryText(lInstance.Get(), "InfPath", lText, 4096)) {
        TbString lInf("inf\\");
        lInf += lText;
        const TbString lInfPath = JoinPath(PATH_WINDOWS, lInf.c_str_ascii());
        AddText("INF File Path", lInfPath);
        const bool lPresent = GetFileAttributesA(lInfPath.c_str_ascii()) != INVALID_FILE_ATTRIBUTES;
        AddParameter("INF File Present", TB_PARAMETER_BOOL, LONGLONG{0}, LONGLONG{1}, DEFAULT_AUTOMATIC_ID,
                     LONGLONG{lPresent ? 1 : 0});
      }
    }
  }
  // A count of zero adds no parameter. Other code relies on this: HimemDriver and the
  // application's RebuildDriverEntries take the mere presence of "Instance Count" as the sign that
  // the driver is in use.
  if (aCount != 0) {
    AddParameter("Instance Count", TB_PARAMETER_INT, LONGLONG{0}, LONGLONG{2147483647}, DEFAULT_AUTOMATIC_ID,
                 LONGLONG{aCount});
  }
  MakeReadOnly();
}

TbString DriverEntry::GetTextParameter(const char* aName) const {
  TbString lValue;
  GetParameter(TbString(aName), lValue);
  return lValue;
}

void DriverEntry::AddText(const char* aName, const TbString& aValue) {
  AddParameter(aName, TB_PARAMETER_STRING, DEFAULT_AUTOMATIC_ID, aValue);
}

// A flag carries its meaning by being present; its text stays empty. The attribute is set after
// adding, because the index exists only then.
void DriverEntry::AddFlag(const char* aName) {
  AddText(aName, TbString());
  SetAttributesByIndex(GetIndex(TbString(aName)), ATTRIBUTE_RAW);
}

// Must run after the version parameters were added, since a missing one is itself a status.
// "Update Recommended" is added only if the installed version compares as older; an equal or newer
// one gives plain "OK".
void DriverEntry::ApplyStatusRule(bool aSpecialBuild) {
  if (!HasParameter(TbString("Installed Version"))) {
    AddText("Status", "Not installed!");
  } else if (!HasParameter(TbString("New Version"))) {
    AddText("Status", "A Driver version is not attached to driver tool!");
  } else if (CompareVersions(GetTextParameter("Installed Version"), GetTextParameter("New Version"), aSpecialBuild) < 0) {
    AddText("Status", "OK, but update to newer version is recommended!");
    AddFlag("Update Recommended");
  } else {
    AddText("Status", "OK");
  }
}

void DriverEntry::MakeReadOnly() {
  for (ULONG lIndex = 0; lIndex < GetParameterCount(); ++lIndex) {
    // The read-only bit is merged into the existing attributes, so the raw marking set by AddFlag
    // is kept, and repeated calls change nothing more.
    SetAttributesByIndex(lIndex, GetAttributesByIndex(lIndex) | TB_ATTRIBUTE_READ_ONLY);
  }
}
