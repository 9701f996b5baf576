/*
 * Scans the PCI branch of the registry for supported network chips and turns each present device
 * into a set of read-only parameters. RebuildAdapters walks device keys and their instances and
 * constructs a PciAdapter for the matches. The constructor reads the instance key, counts the
 * driver by family through gStatistics, and deletes the driver's OEM INF copy, so a scan also
 * changes files on disk. CountPresentPciDevices walks the same branch on its own and just counts
 * devices of one service.
 */
#include "PciAdapter.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <strings.h>

#include "NicSetupPaths.h"
#include "RegistryText.h"
#include "TbChipTable.h"
#include "TbParameterTypes.h"
#include "TbResultCodes.h"
#include "Win32Files.h"

namespace {

constexpr ULONG ATTRIBUTE_RAW = 0x2;
constexpr DWORD NAME_SIZE = 1024;

// What the scan needs from a chip table row: a fallback description and whether the chip's family
// is PCI Express.
struct ChipEntry {
  TbString mDescription;
  bool mPciExpress = false;
};

const std::map<USHORT, ChipEntry>& ChipMap() {
  // Built once, on first use, and then shared. The key is the device ID alone, so if two table
  // rows have the same ID the later one replaces the earlier.
  static const std::map<USHORT, ChipEntry> sMap = [] {
    std::map<USHORT, ChipEntry> lMap;
    for (const TbChipRecord& lRow : TB_CHIP_TABLE) {
      lMap[static_cast<USHORT>(lRow.mDeviceId)] = ChipEntry{TbString(lRow.mDescription), TbChipIsPciExpress(lRow.mFamily)};
    }
    return lMap;
  }();
  return sMap;
}

// Clears the read-only attribute and deletes; failures are of no interest to the scan.
void ForceDelete(const TbString& aPath) {
  // DeleteFileA refuses a read-only file, so the attributes have to be reset first.
  SetFileAttributesA(aPath.c_str_ascii(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileA(aPath.c_str_ascii());
}

// Links RebuildAdapters to the constructors it runs. It is set just for the length of a scan; an
// adapter constructed at another time finds null and is not counted. Being shared, it allows one
// scan at a time.
DriverStatistics* gStatistics = nullptr;

}  // namespace

bool IsOemInfName(const char* aName) {
  if (aName == nullptr || (aName[0] != 'o' && aName[0] != 'O') || (aName[1] != 'e' && aName[1] != 'E') ||
      (aName[2] != 'm' && aName[2] != 'M')) {
    return false;
  }
  const char* lText = aName + 3;
  if (*lText < '0' || *lText > '9') return false;
  while (*lText >= '0' && *lText <= '9') ++lText;
  const char* lExtension = ".inf";
  for (int i = 0; i < 4; ++i) {
    // A name that ends early fails the comparison at its terminating zero, so nothing beyond the
    // end is read.
    const char lCharacter = lText[i];
    const char lLower = lCharacter >= 'A' && lCharacter <= 'Z' ? static_cast<char>(lCharacter - 'A' + 'a') : lCharacter;
    if (lLower != lExtension[i]) return false;
  }
  return lText[4] == '\0';
}

// Both the vendor and the device ID must be known. aPciExpress is written on success alone, so
// callers set it to false beforehand.
bool IsSupportedChip(USHORT aDeviceId, USHORT aVendorId, bool& aPciExpress) {
  if (aVendorId != TB_INTEL_VENDOR_ID && aVendorId != TB_MAKER_VENDOR_ID) return false;
  const auto lEntry = ChipMap().find(aDeviceId);
  if (lEntry == ChipMap().end()) return false;
  aPciExpress = lEntry->second.mPciExpress;
  return true;
}

// aInstanceKey must be open for the length of the call. aIndex is the position of the device key,
// so two instances of the same device key get the same Index parameter.
PciAdapter::PciAdapter(HKEY aInstanceKey, ULONG aIndex, const char* aDeviceKeyName, const char* aInstanceKeyName,
                       USHORT aDeviceId, USHORT aVendorId)
    : TbParameterRepository("GrabNic Network Adapter", DEFAULT_AUTOMATIC_ID) {
  char lHex[8];
  AddParameter("Index", TB_PARAMETER_INT, LONGLONG{0}, LONGLONG{2147483647}, DEFAULT_AUTOMATIC_ID, LONGLONG{aIndex});
  // Rebuilds the ID that Windows uses for the device: PCI, the device key's name and the instance
  // key's name, joined by backslashes. The install, uninstall and properties commands pass it on.
  TbString lInstanceId("PCI\\");
  lInstanceId += aDeviceKeyName;
  lInstanceId += "\\";
  lInstanceId += aInstanceKeyName;
  AddParameter("Device Instance ID", TB_PARAMETER_STRING, DEFAULT_AUTOMATIC_ID, lInstanceId);
  // The lower and upper limits are both the ID itself, so the range holds a single value.
  AddParameter("Device ID (Int)", TB_PARAMETER_INT, LONGLONG{aDeviceId}, LONGLONG{aDeviceId}, DEFAULT_AUTOMATIC_ID,
               LONGLONG{aDeviceId});
  SetAttributesByIndex(GetIndex(TbString("Device ID (Int)")), ATTRIBUTE_RAW);
  // Pads to four upper-case digits: 4110 becomes 100E and 66 becomes 0042. Four digits and the
  // terminating zero fit in the eight bytes of lHex.
  std::snprintf(lHex, sizeof lHex, "%04X", aDeviceId);
  AddParameter("Device ID", TB_PARAMETER_STRING, DEFAULT_AUTOMATIC_ID, TbString(lHex));
  AddParameter("Vendor ID (Int)", TB_PARAMETER_INT, LONGLONG{aVendorId}, LONGLONG{aVendorId}, DEFAULT_AUTOMATIC_ID,
               LONGLONG{aVendorId});
  SetAttributesByIndex(GetIndex(TbString("Vendor ID (Int)")), ATTRIBUTE_RAW);
  std::snprintf(lHex, sizeof lHex, "%04X", aVendorId);
  AddParameter("Vendor ID", TB_PARAMETER_STRING, DEFAULT_AUTOMATIC_ID, TbString(lHex));

  TbString lText;
  // A missing or merely generic description is replaced by the chip table's text, or by an empty
  // one if the device ID is not in the table.
  if (ReadRegistryText(aInstanceKey, "DeviceDesc", lText) && lText != "Ethernet Controller") {
    AddParameter("Device Description", TB_PARAMETER_STRING, DEFAULT_AUTOMATIC_ID, lText);
  } else {
    const auto lEntry = ChipMap().find(aDeviceId);
    AddParameter("Device Description", TB_PARAMETER_STRING, DEFAULT_AUTOMATIC_ID,
                 lEntry != ChipMap().end() ? lEntry->second.mDescription : TbString());
  }
  if (!ReadRegistryText(aInstanceKey, "Class", lText)) lText = "Ethernet Controller";
  AddParameter("Device Class", TB_PARAMETER_STRING, DEFAULT_AUTOMATIC_ID, lText);
  TbString lClassGuid;
  const bool lHasClassGuid = ReadRegistryText(aInstanceKey, "ClassGUID", lClassGuid);
  if (lHasClassGuid) {
    // Lower-casing the GUID makes the comparison with GRABNIC_CLASS_GUID below independent of how
    // the registry writes its letters.
    std::string lLower = lClassGuid.c_str_ascii();
    for (char& lCharacter : lLower) {
      if (lCharacter >= 'A' && lCharacter <= 'Z') lCharacter = static_cast<char>(lCharacter - 'A' + 'a');
    }
    lClassGuid = lLower.c_str();
    AddParameter("Device Class GUID", TB_PARAMETER_STRING, DEFAULT_AUTOMATIC_ID, lClassGuid);
  }
  if (ReadRegistryText(aInstanceKey, "LocationInformation", lText)) {
    AddParameter("Location Information", TB_PARAMETER_STRING, DEFAULT_AUTOMATIC_ID, lText);
  }
  if (ReadRegistryText(aInstanceKey, "Mfg", lText)) AddParameter("Manufacturer", TB_PARAMETER_STRING, DEFAULT_AUTOMATIC_ID, lText);
  // Added just when the value exists, because ExpressPage takes the presence of this parameter as
  // the sign of an installed driver.
  if (ReadRegistryText(aInstanceKey, "Service", lText)) AddParameter("Service", TB_PARAMETER_STRING, DEFAULT_AUTOMATIC_ID, lText);
  DWORD lSlot = 0;
  DWORD lSize = sizeof lSlot;
  DWORD lType = 0;
  // The size passed in limits the read to four bytes, and the type check refuses other data of
  // that size. Without a usable value no Slot parameter is added.
  if (RegQueryValueEx(aInstanceKey, "UINumber", nullptr, &lType, reinterpret_cast<BYTE*>(&lSlot), &lSize) == ERROR_SUCCESS &&
      lType == REG_DWORD) {
    // A number beyond the range is stored as 0, the repository's rule for such defaults.
    AddParameter("Slot", TB_PARAMETER_INT, LONGLONG{0}, LONGLONG{0xFFFF}, DEFAULT_AUTOMATIC_ID, LONGLONG{lSlot});
  }

  TbString lDriver;
  if (ReadRegistryText(aInstanceKey, "Driver", lDriver)) {
    if (gStatistics != nullptr) {
      bool lPciExpress = false;
      IsSupportedChip(aDeviceId, aVendorId, lPciExpress);
      // The class GUID is tested first, so a GrabNic adapter is counted there whatever its bus
      // type. The others are split by the PCI Express flag, which stays false for an unknown chip.
      DriverFamilyCount& lFamily = lHasClassGuid && lClassGuid == GRABNIC_CLASS_GUID ? gStatistics->mGrabNic
                                   : lPciExpress                                   ? gStatistics->mE1Express
                                                                                   : gStatistics->mE1000;
      if (lFamily.mCount++ == 0) {
        const std::string lValue = lDriver.c_str_ascii();
        // Keeps the part after the last separator, so a driver value ending in \0003 gives 0003.
        // Without a separator the search result plus 1 wraps to 0 and the whole value is kept.
        lFamily.mFirstInstance = lValue.substr(lValue.find_last_of("\\/") + 1).c_str();
      }
    }
    TbString lClassKey("SYSTEM\\CurrentControlSet\\Control\\Class\\");
    lClassKey += lDriver;
    RegistryKey lKey(HKEY_LOCAL_MACHINE, lClassKey.c_str_ascii());
    TbString lInfName;
    // The scan takes the INF copy of the driver away, so that Windows does not offer that
    // package again when another driver goes on the adapter; only a plain OEM copy in the INF
    // folder is ever deleted, whatever the registry names.
    if (lKey.IsOpen() && ReadRegistryText(lKey.Get(), "InfPath", lInfName) && IsOemInfName(lInfName.c_str_ascii())) {
      TbString lInf("inf\\");
      lInf += lInfName;
      // For oem12.inf this names inf\oem12.inf below the Windows folder.
      const TbString lPath = JoinPath(PATH_WINDOWS, lInf.c_str_ascii());
      ForceDelete(lPath);
      std::string lPnf = lPath.c_str_ascii();
      lPnf = lPnf.substr(0, lPnf.find(".inf")) + ".pnf";
      ForceDelete(TbString(lPnf.c_str()));
    }
  }
  // Runs after the last AddParameter so that it covers all parameters. The flag is combined with
  // the existing attributes, which keeps ATTRIBUTE_RAW on the two numeric IDs.
  for (ULONG lIndex = 0; lIndex < GetParameterCount(); ++lIndex) {
    SetAttributesByIndex(lIndex, GetAttributesByIndex(lIndex) | TB_ATTRIBUTE_READ_ONLY);
  }
}

// Replaces the whole adapter list, so pointers and references to the old adapters end here.
// Returns 0 on success; on an error the list is empty or holds the adapters found up to then.
ULONG RebuildAdapters(std::vector<std::unique_ptr<PciAdapter>>& aAdapters, DriverStatistics& aStatistics) {
  aAdapters.clear();
  aStatistics = DriverStatistics{};
  gStatistics = &aStatistics;
  // Clears gStatistics on every way out, including the early returns and an exception from a
  // constructor, so it never points to statistics that no longer exist.
  struct Reset {
    ~Reset() { gStatistics = nullptr; }
  } lReset;
  RegistryKey lPci(HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Enum\\PCI");
  if (!lPci.IsOpen()) return TB_RESULT_INTERNAL_ERROR;
  char lName[NAME_SIZE];
  for (DWORD lIndex = 0;; ++lIndex) {
    DWORD lNameSize = NAME_SIZE - 1;
    if (RegEnumKeyEx(lPci.Get(), lIndex, lName, &lNameSize, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    unsigned lVendor = 0, lDevice = 0, lSubsystem = 0, lRevision = 0;
    // All four fields must be read from the name; a key of another form is skipped and does not
    // end the scan.
    if (std::sscanf(lName, "VEN_%04X&DEV_%04X&SUBSYS_%08X&REV_%02X", &lVendor, &lDevice, &lSubsystem, &lRevision) != 4) {
      continue;
    }
    bool lPciExpress = false;
    if (!IsSupportedChip(static_cast<USHORT>(lDevice), static_cast<USHORT>(lVendor), lPciExpress)) continue;
    RegistryKey lDeviceKey(lPci.Get(), lName);
    // Unlike a device that is not supported, a supported one whose key does not open ends the scan
    // with an error.
    if (!lDeviceKey.IsOpen()) return TB_RESULT_INTERNAL_ERROR;
    char lInstance[NAME_SIZE];
    for (DWORD lInstanceIndex = 0;; ++lInstanceIndex) {
      DWORD lInstanceSize = NAME_SIZE - 1;
      if (RegEnumKeyEx(lDeviceKey.Get(), lInstanceIndex, lInstance, &lInstanceSize, nullptr, nullptr, nullptr, nullptr) !=
          ERROR_SUCCESS) {
        break;
      }
      RegistryKey lInstanceKey(lDeviceKey.Get(), lInstance);
      if (!lInstanceKey.IsOpen()) return TB_RESULT_INTERNAL_ERROR;
      RegistryKey lControl(lInstanceKey.Get(), "Control");
      // Windows has the Control subkey for devices that are present, while the instance key also
      // remains for hardware taken out. Testing for it keeps such old entries out of the list.
      if (lControl.IsOpen()) {
        aAdapters.push_back(std::make_unique<PciAdapter>(lInstanceKey.Get(), lIndex, lName, lInstance,
                                                         static_cast<USHORT>(lDevice), static_cast<USHORT>(lVendor)));
      }
    }
  }
  return 0;
}

// Counts device instances, so two cards of the same kind count as 2. No chip check is made, and
// the service name is compared without regard to case. A result of 0 can also mean that the PCI
// key did not open.
ULONG CountPresentPciDevices(const char* aService) {
  ULONG lCount = 0;
  RegistryKey lPci(HKEY_LOCAL_MACHINE, "System\\CurrentControlSet\\Enum\\PCI");
  if (!lPci.IsOpen()) return 0;
  char lName[NAME_SIZE];
  for (DWORD lIndex = 0;; ++lIndex) {
    DWORD lNameSize = NAME_SIZE - 1;
    if (RegEnumKeyEx(lPci.Get(), lIndex, lName, &lNameSize, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    RegistryKey lDeviceKey(lPci.Get(), lName);
    // Keys that do not open are passed over here, where RebuildAdapters would stop, so the count
    // covers what could be read.
    if (!lDeviceKey.IsOpen()) continue;
    char lInstance[NAME_SIZE];
    for (DWORD lInstanceIndex = 0;; ++lInstanceIndex) {
      DWORD lInstanceSize = NAME_SIZE - 1;
      if (RegEnumKeyEx(lDeviceKey.Get(), lInstanceIndex, lInstance, &lInstanceSize, nullptr, nullptr, nullptr, nullptr) !=
          ERROR_SUCCESS) {
        break;
      }
      RegistryKey lInstanceKey(lDeviceKey.Get(), lInstance);
      if (!lInstanceKey.IsOpen()) continue;
      RegistryKey lControl(lInstanceKey.Get(), "Control");
      TbString lService;
      if (lControl.IsOpen() && ReadRegistryText(lInstanceKey.Get(), "Service", lService) &&
          strcasecmp(lService.c_str_ascii(), aService) == 0) {
        ++lCount;
      }
    }
  }
  return lCount;
}
