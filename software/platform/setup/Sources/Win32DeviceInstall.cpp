/*
 * Carries out the SetupDi device installation calls on registry keys and files of the system
 * folder. A caller creates a set, opens a device into it, stores a driver path in its parameters,
 * builds the list of matching drivers, selects one and then asks the class installer to install
 * it. Each step leaves its result in the Device record that the next step reads, so the order
 * matters. The caller's SP_DEVINFO_DATA holds only an index into the set. Removal needs just an
 * opened device.
 */
#include "Win32DeviceInstall.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "SetupSystem.h"
#include "Win32Files.h"
#include "Win32Handle.h"
#include "Win32Registry.h"

namespace {

// These prefixes end in a backslash so that a subkey name can be appended directly.
constexpr const char* ENUM_KEY = "SYSTEM\\CurrentControlSet\\Enum\\";
constexpr const char* CLASS_KEY = "SYSTEM\\CurrentControlSet\\Control\\Class\\";
constexpr const char* SERVICES_KEY = "SYSTEM\\CurrentControlSet\\Services\\";

// Changes ASCII letters only. Section names, hardware IDs and GUIDs are compared in this form.
std::string Upper(std::string aText) {
  for (char& lCharacter : aText) {
    if (lCharacter >= 'a' && lCharacter <= 'z') lCharacter = static_cast<char>(lCharacter - 'a' + 'A');
  }
  return aText;
}

// Carriage returns count as blanks, so INF files with CR LF line ends read like the others. Text
// of blanks alone gives an empty string.
std::string Trim(const std::string& aText) {
  const std::size_t lFirst = aText.find_first_not_of(" \t\r");
  if (lFirst == std::string::npos) return {};
  return aText.substr(lFirst, aText.find_last_not_of(" \t\r") - lFirst + 1);
}

// One usable line of a [Devices] section. It keeps the path of its INF because InstallDevice reads
// that file again.
struct InfDriver {
  std::string mInfPath;  // Windows form, as the caller named the folder
  std::string mHardwareId;
  // Becomes the name of a subkey below the Services key.
  std::string mService;
  // Relative to system32 and possibly with a folder, as in "drivers\card.sys".
  std::string mImage;
  std::string mDescription;
};

// What the installer uses from one INF. Fields without a line in the file stay empty.
struct InfFile {
  std::string mClassGuid;  // upper case, braced; empty: the INF names no class
  std::string mClassName;
  std::string mManufacturer;
  bool mInstallsClass = false;  // a [ClassInstall32] section
  std::vector<InfDriver> mDrivers;
};

// Reads line by line and remembers the section it is in; entries outside [Version] and [Devices]
// are ignored. False means that the file could not be opened, so a readable file without useful
// entries still returns true.
bool ReadInf(const std::string& aPath, InfFile& aInf) {
  std::ifstream lStream(tbsetup::HostPath(aPath));
  if (!lStream) return false;
  std::string lLine;
  std::string lSection;
  while (std::getline(lStream, lLine)) {
    // A semicolon starts a comment anywhere in the line. Without one, find returns npos and substr
    // keeps the whole line.
    lLine = Trim(lLine.substr(0, lLine.find(';')));
    if (lLine.empty()) continue;
    if (lLine.front() == '[') {
      // The brackets stay part of the section name, so the comparisons below include them.
      lSection = Upper(lLine);
      if (lSection == "[CLASSINSTALL32]") aInf.mInstallsClass = true;
      continue;
    }
    const std::size_t lEqual = lLine.find('=');
    if (lEqual == std::string::npos) continue;
    const std::string lName = Trim(lLine.substr(0, lEqual));
    const std::string lValue = Trim(lLine.substr(lEqual + 1));
    if (lSection == "[VERSION]") {
      if (Upper(lName) == "CLASSGUID") aInf.mClassGuid = Upper(lValue);
      if (Upper(lName) == "CLASS") aInf.mClassName = lValue;
      if (Upper(lName) == "PROVIDER") aInf.mManufacturer = lValue;
    } else if (lSection == "[DEVICES]") {
      InfDriver lDriver;
      lDriver.mInfPath = aPath;
      // Upper case here lets SetupDiBuildDriverInfoList compare it directly with the upper-cased
      // instance ID.
      lDriver.mHardwareId = Upper(lName);
      const std::size_t lFirst = lValue.find(',');
      // Only the first two commas divide the value: "card, drivers\card.sys, Card, rev 2" gives
      // the description "Card, rev 2".
      const std::size_t lSecond = lFirst == std::string::npos ? lFirst : lValue.find(',', lFirst + 1);
      // With fewer than two commas the line is dropped and reading goes on.
      if (lSecond == std::string::npos) continue;
      lDriver.mService = Trim(lValue.substr(0, lFirst));
      lDriver.mImage = Trim(lValue.substr(lFirst + 1, lSecond - lFirst - 1));
      lDriver.mDescription = Trim(lValue.substr(lSecond + 1));
      aInf.mDrivers.push_back(lDriver);
    }
  }
  return true;
}

// A missing value, a failed read and a type other than REG_SZ all give an empty string, so callers
// cannot tell them from an empty value.
std::string ReadString(HKEY aKey, const char* aName) {
  char lBuffer[1024] = {};
  // The last byte of the zeroed buffer is held back, so text stored without its NUL still ends.
  DWORD lSize = sizeof lBuffer - 1;
  DWORD lType = 0;
  if (RegQueryValueEx(aKey, aName, nullptr, &lType, reinterpret_cast<BYTE*>(lBuffer), &lSize) != ERROR_SUCCESS ||
      lType != REG_SZ) {
    return {};
  }
  return std::string(lBuffer);
}

void WriteString(HKEY aKey, const char* aName, const std::string& aValue) {
  RegSetValueEx(aKey, aName, 0, REG_SZ, reinterpret_cast<const BYTE*>(aValue.c_str()),
                static_cast<DWORD>(aValue.size() + 1));
}

// Opens the key if it exists already. The caller closes the returned key; null means failure.
HKEY CreateKey(const std::string& aPath) {
  HKEY lKey = nullptr;
  if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, aPath.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &lKey, nullptr) !=
      ERROR_SUCCESS) {
    return nullptr;
  }
  return lKey;
}

// Creates nothing, so it also serves as a test for whether a key exists. The caller closes the key
// it gets.
HKEY OpenKey(const std::string& aPath) {
  HKEY lKey = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, aPath.c_str(), 0, KEY_ALL_ACCESS, &lKey) != ERROR_SUCCESS) return nullptr;
  return lKey;
}

// The state of one opened device, carried from call to call.
struct Device {
  std::string mInstanceId;
  SP_DEVINSTALL_PARAMS_A mParams{};
  // Filled by SetupDiBuildDriverInfoList, which empties it first.
  std::vector<InfDriver> mCompatible;
  // Null until a driver is selected. It is a copy of its own, so rebuilding the list above does
  // not leave it dangling.
  std::unique_ptr<InfDriver> mSelected;
};

// The object behind an HDEVINFO. Devices are only ever appended, so an index handed to a caller
// keeps naming the same device.
class DeviceSet : public tbplatform::HandleObject {
 public:
  // False means that devices of any class may be opened; mClass then has no meaning.
  bool mHasClass = false;
  GUID mClass{};
  // Held by pointer so that a Device keeps its address when the vector grows.
  std::vector<std::unique_ptr<Device>> mDevices;

  Device* Find(const SP_DEVINFO_DATA* aData) {
    // The size is checked before Reserved is used as an index, which turns away a structure the
    // caller did not initialise.
    if (aData == nullptr || aData->cbSize != sizeof(SP_DEVINFO_DATA) || aData->Reserved >= mDevices.size()) return nullptr;
    return mDevices[aData->Reserved].get();
  }
};

// The raw pointer returned belongs to the set, so the caller must keep aHolder for as long as it
// uses the device. An unknown set and an unknown device give the same error.
Device* Lookup(HDEVINFO aSet, SP_DEVINFO_DATA* aData, std::shared_ptr<DeviceSet>& aHolder) {
  aHolder = tbplatform::LookupHandleAs<DeviceSet>(aSet);
  Device* lDevice = aHolder != nullptr ? aHolder->Find(aData) : nullptr;
  if (lDevice == nullptr) SetLastError(ERROR_INVALID_PARAMETER);
  return lDevice;
}

// The first free "oemN.inf" of the Windows inf folder.
std::string FreeOemName() {
  for (int lNumber = 0;; ++lNumber) {
    const std::string lName = "oem" + std::to_string(lNumber) + ".inf";
    if (GetFileAttributesA(("C:\\Windows\\inf\\" + lName).c_str()) == INVALID_FILE_ATTRIBUTES) return lName;
  }
}

// The first free four-digit driver key below the class key.
std::string FreeDriverKey(const std::string& aClassGuid) {
  // Takes the lowest gap: with 0000 and 0002 present the answer is 0001. An empty string means
  // that all 10000 are taken.
  for (int lNumber = 0; lNumber < 10000; ++lNumber) {
    char lName[16];
    std::snprintf(lName, sizeof lName, "%04d", lNumber);
    if (HKEY lKey = OpenKey(CLASS_KEY + aClassGuid + "\\" + lName)) {
      RegCloseKey(lKey);
      continue;
    }
    return lName;
  }
  return {};
}

// Works on the driver chosen by SetupDiSelectBestCompatDrv. It copies the INF and the image, then
// writes the service, class and driver keys, and ties the device to them last.
bool InstallDevice(Device& aDevice) {
  if (aDevice.mSelected == nullptr) {
    SetLastError(ERROR_NO_DRIVER_SELECTED);
    return false;
  }
  const InfDriver& lDriver = *aDevice.mSelected;
  InfFile lInf;
  // The INF is read again because the selected driver does not carry the class fields. The class
  // GUID is required, as it names the key for the class and the driver.
  if (!ReadInf(lDriver.mInfPath, lInf) || lInf.mClassGuid.empty()) {
    SetLastError(ERROR_INVALID_CLASS);
    return false;
  }
  const std::string lOem = FreeOemName();
  // TRUE makes the copy fail if the target exists, so another device's INF is not overwritten.
  if (!CopyFileA(lDriver.mInfPath.c_str(), ("C:\\Windows\\inf\\" + lOem).c_str(), TRUE)) return false;
  // Keeps the closing separator: "D:\card\a.inf" gives "D:\card\". Without a separator, npos + 1
  // wraps to 0 and the folder is empty.
  const std::string lFolder = lDriver.mInfPath.substr(0, lDriver.mInfPath.find_last_of("\\/") + 1);
  // The source image lies beside the INF whatever its target folder: "drivers\card.sys" is looked
  // up as "card.sys".
  const std::string lImageName = lDriver.mImage.substr(lDriver.mImage.find_last_of("\\/") + 1);
  // An INF without an image beside it can still be installed; just the copy is left out.
  if (GetFileAttributesA((lFolder + lImageName).c_str()) != INVALID_FILE_ATTRIBUTES) {
    CopyFileA((lFolder + lImageName).c_str(), ("C:\\Windows\\system32\\" + lDriver.mImage).c_str(), FALSE);
  }
  if (HKEY lService = CreateKey(SERVICES_KEY + lDriver.mService)) {
    WriteString(lService, "ImagePath", "system32\\" + lDriver.mImage);
    RegCloseKey(lService);
  }
  if (HKEY lClass = CreateKey(CLASS_KEY + lInf.mClassGuid)) {
    if (!lInf.mClassName.empty()) WriteString(lClass, "Class", lInf.mClassName);
    RegCloseKey(lClass);
  }
  const std::string lDriverKey = FreeDriverKey(lInf.mClassGuid);
  if (HKEY lKey = CreateKey(CLASS_KEY + lInf.mClassGuid + "\\" + lDriverKey)) {
    // Only the file name is stored; the copy lies in the Windows inf folder.
    WriteString(lKey, "InfPath", lOem);
    WriteString(lKey, "DriverDesc", lDriver.mDescription);
    RegCloseKey(lKey);
  }
  // Opened, not created: installing must not bring into being a device that is not listed under
  // Enum.
  HKEY lInstance = OpenKey(ENUM_KEY + aDevice.mInstanceId);
  if (lInstance == nullptr) {
    SetLastError(ERROR_NO_SUCH_DEVINST);
    return false;
  }
  WriteString(lInstance, "Service", lDriver.mService);
  // The path is relative to the Class key, as in "{...}\0000". RemoveDevice appends it to that key
  // to find what to delete.
  WriteString(lInstance, "Driver", lInf.mClassGuid + "\\" + lDriverKey);
  WriteString(lInstance, "ClassGUID", lInf.mClassGuid);
  if (!lInf.mClassName.empty()) WriteString(lInstance, "Class", lInf.mClassName);
  if (!lInf.mManufacturer.empty()) WriteString(lInstance, "Mfg", lInf.mManufacturer);
  WriteString(lInstance, "DeviceDesc", lDriver.mDescription);
  RegFlushKey(lInstance);
  RegCloseKey(lInstance);
  return true;
}

// Undoes the link between device and driver. The instance key stays, as do its description, the
// service key and the copied files, so the device can be installed again.
bool RemoveDevice(Device& aDevice) {
  HKEY lInstance = OpenKey(ENUM_KEY + aDevice.mInstanceId);
  if (lInstance == nullptr) {
    SetLastError(ERROR_NO_SUCH_DEVINST);
    return false;
  }
  // Must be read before the values are deleted below, as nothing else leads to the driver key.
  const std::string lDriver = ReadString(lInstance, "Driver");
  // Without the check for an empty value the path would be the Class key itself, and every class
  // would be deleted.
  if (!lDriver.empty()) RegDeleteTree(HKEY_LOCAL_MACHINE, (CLASS_KEY + lDriver).c_str());
  for (const char* lName : {"Service", "Driver", "ClassGUID", "Class", "Mfg"}) RegDeleteValue(lInstance, lName);
  RegCloseKey(lInstance);
  // The model file lists busy devices in "inuse" lines. The flag reaches the caller through
  // SetupDiGetDeviceInstallParamsA.
  for (const std::string& lInUse : tbsetup::ModelValues("inuse")) {
    if (Upper(lInUse) == Upper(aDevice.mInstanceId)) aDevice.mParams.Flags |= DI_NEEDREBOOT;
  }
  return true;
}

}  // namespace

namespace tbsetup {

// Accepts the braced form only: 32 digits, 4 hyphens and 2 braces make 38 characters. aGuid is
// unchanged on failure.
bool ParseGuid(const char* aText, GUID& aGuid) {
  if (aText == nullptr || std::strlen(aText) != 38) return false;
  unsigned lData1 = 0, lData2 = 0, lData3 = 0, lBytes[8] = {};
  int lEnd = 0;
  // %n is not counted among the 11 conversions. It is reached only after the closing brace has
  // matched, so lEnd stays 0 if the brace is missing.
  if (std::sscanf(aText, "{%8x-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x}%n", &lData1, &lData2, &lData3, &lBytes[0],
                  &lBytes[1], &lBytes[2], &lBytes[3], &lBytes[4], &lBytes[5], &lBytes[6], &lBytes[7], &lEnd) != 11 ||
      lEnd != 38) {
    return false;
  }
  aGuid.Data1 = lData1;
  aGuid.Data2 = static_cast<USHORT>(lData2);
  aGuid.Data3 = static_cast<USHORT>(lData3);
  for (int lIndex = 0; lIndex < 8; ++lIndex) aGuid.Data4[lIndex] = static_cast<UCHAR>(lBytes[lIndex]);
  return true;
}

}  // namespace tbsetup

// A null class gives a set that takes devices of any class; otherwise opening a device compares
// its class with this one.
HDEVINFO SetupDiCreateDeviceInfoList(const GUID* aClass, void*) {
  auto lSet = std::make_shared<DeviceSet>();
  if (aClass != nullptr) {
    lSet->mHasClass = true;
    lSet->mClass = *aClass;
  }
  return tbplatform::InsertHandle(lSet);
}

BOOL SetupDiOpenDeviceInfoA(HDEVINFO aSet, const char* aInstanceId, void*, DWORD, SP_DEVINFO_DATA* aDevice) {
  auto lSet = tbplatform::LookupHandleAs<DeviceSet>(aSet);
  if (lSet == nullptr || aInstanceId == nullptr || aDevice == nullptr || aDevice->cbSize != sizeof(SP_DEVINFO_DATA)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A device counts as present only while its Control subkey exists; the instance key alone is not
  // enough.
  HKEY lControl = OpenKey(ENUM_KEY + std::string(aInstanceId) + "\\Control");
  if (lControl == nullptr) {
    SetLastError(ERROR_NO_SUCH_DEVINST);
    return FALSE;
  }
  RegCloseKey(lControl);
  HKEY lInstance = OpenKey(ENUM_KEY + std::string(aInstanceId));
  const std::string lClass = lInstance != nullptr ? ReadString(lInstance, "ClassGUID") : std::string();
  if (lInstance != nullptr) RegCloseKey(lInstance);
  GUID lGuid{};
  // A device with no class yet keeps the all-zero GUID, so a set made for a real class refuses it.
  if (!lClass.empty()) tbsetup::ParseGuid(lClass.c_str(), lGuid);
  if (lSet->mHasClass && lSet->mClass != lGuid) {
    SetLastError(ERROR_NO_SUCH_DEVINST);
    return FALSE;
  }
  auto lDevice = std::make_unique<Device>();
  lDevice->mInstanceId = aInstanceId;
  lDevice->mParams.cbSize = sizeof(SP_DEVINSTALL_PARAMS_A);
  aDevice->ClassGuid = lGuid;
  // The first device gets DevInst 1 and Reserved 0. Both are taken before push_back, while the
  // size still equals the new index.
  aDevice->DevInst = static_cast<DWORD>(lSet->mDevices.size() + 1);
  aDevice->Reserved = lSet->mDevices.size();
  lSet->mDevices.push_back(std::move(lDevice));
  return TRUE;
}

// The caller must set cbSize before the call, although the structure is only written to.
BOOL SetupDiGetDeviceInstallParamsA(HDEVINFO aSet, SP_DEVINFO_DATA* aDevice, SP_DEVINSTALL_PARAMS_A* aParams) {
  std::shared_ptr<DeviceSet> lHolder;
  Device* lDevice = Lookup(aSet, aDevice, lHolder);
  if (lDevice == nullptr || aParams == nullptr || aParams->cbSize != sizeof(SP_DEVINSTALL_PARAMS_A)) return FALSE;
  *aParams = lDevice->mParams;
  return TRUE;
}

BOOL SetupDiSetDeviceInstallParamsA(HDEVINFO aSet, SP_DEVINFO_DATA* aDevice, const SP_DEVINSTALL_PARAMS_A* aParams) {
  std::shared_ptr<DeviceSet> lHolder;
  Device* lDevice = Lookup(aSet, aDevice, lHolder);
  if (lDevice == nullptr || aParams == nullptr || aParams->cbSize != sizeof(SP_DEVINSTALL_PARAMS_A)) return FALSE;
  // Replaces the whole record, flags included, so a caller that wants to change one field should
  // get the parameters first.
  lDevice->mParams = *aParams;
  // SetupDiBuildDriverInfoList reads the path as a C string, so the last byte is forced to end it.
  lDevice->mParams.DriverPath[sizeof lDevice->mParams.DriverPath - 1] = '\0';
  return TRUE;
}

// DriverPath may name a folder, whose INF files are all read, or a single INF. Finding no match
// still returns TRUE; the selection step reports that.
BOOL SetupDiBuildDriverInfoList(HDEVINFO aSet, SP_DEVINFO_DATA* aDevice, DWORD aType) {
  std::shared_ptr<DeviceSet> lHolder;
  Device* lDevice = Lookup(aSet, aDevice, lHolder);
  if (lDevice == nullptr || aType != SPDIT_COMPATDRIVER) return FALSE;
  // Building twice must not list a driver twice.
  lDevice->mCompatible.clear();
  const std::string lPath = lDevice->mParams.DriverPath;
  std::vector<std::string> lInfs;
  std::error_code lError;
  if (std::filesystem::is_directory(tbsetup::HostPath(lPath), lError)) {
    for (const auto& lEntry : std::filesystem::directory_iterator(tbsetup::HostPath(lPath), lError)) {
      const std::string lName = lEntry.path().filename().string();
      // The Windows form of the path is kept, since ReadInf and the later copy both expect it. The
      // length test leaves out a file named just ".inf".
      if (lName.size() > 4 && Upper(lName.substr(lName.size() - 4)) == ".INF") lInfs.push_back(lPath + "\\" + lName);
    }
  } else if (!lPath.empty()) {
    lInfs.push_back(lPath);
  }
  const std::string lInstance = Upper(lDevice->mInstanceId);
  for (const std::string& lInfPath : lInfs) {
    InfFile lInf;
    // An INF that cannot be opened does not stop the search through the others.
    if (!ReadInf(lInfPath, lInf)) continue;
    for (const InfDriver& lDriver : lInf.mDrivers) {
      // A hardware ID matches as a prefix: "PCI\VEN_1234" fits the instance
      // "PCI\VEN_1234&DEV_0001\0".
      if (lInstance.compare(0, lDriver.mHardwareId.size(), lDriver.mHardwareId) == 0) lDevice->mCompatible.push_back(lDriver);
    }
  }
  return TRUE;
}

// Needs a list built beforehand; an empty one fails with ERROR_NO_COMPAT_DRIVERS and leaves an
// earlier selection in place.
BOOL SetupDiSelectBestCompatDrv(HDEVINFO aSet, SP_DEVINFO_DATA* aDevice) {
  std::shared_ptr<DeviceSet> lHolder;
  Device* lDevice = Lookup(aSet, aDevice, lHolder);
  if (lDevice == nullptr) return FALSE;
  if (lDevice->mCompatible.empty()) {
    SetLastError(ERROR_NO_COMPAT_DRIVERS);
    return FALSE;
  }
  // The longest hardware ID is the closest match.
  const InfDriver* lBest = &lDevice->mCompatible.front();
  for (const InfDriver& lDriver : lDevice->mCompatible) {
    // "PCI\VEN_1234&DEV_0001" with 21 characters beats "PCI\VEN_1234" with 12. On a tie the entry
    // listed first stays.
    if (lDriver.mHardwareId.size() > lBest->mHardwareId.size()) lBest = &lDriver;
  }
  lDevice->mSelected = std::make_unique<InfDriver>(*lBest);
  return TRUE;
}

// Two functions are supported, and any other is refused as an invalid parameter.
BOOL SetupDiCallClassInstaller(DWORD aFunction, HDEVINFO aSet, SP_DEVINFO_DATA* aDevice) {
  std::shared_ptr<DeviceSet> lHolder;
  Device* lDevice = Lookup(aSet, aDevice, lHolder);
  if (lDevice == nullptr) return FALSE;
  if (aFunction == DIF_INSTALLDEVICE) return InstallDevice(*lDevice) ? TRUE : FALSE;
  if (aFunction == DIF_REMOVE) return RemoveDevice(*lDevice) ? TRUE : FALSE;
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

// Registers a class without any device, so it needs no set. The INF must name a class GUID and
// have a [ClassInstall32] section.
BOOL SetupDiInstallClassA(void*, const char* aInfPath, DWORD, void*) {
  InfFile lInf;
  if (aInfPath == nullptr || !ReadInf(aInfPath, lInf)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  if (lInf.mClassGuid.empty() || !lInf.mInstallsClass) {
    SetLastError(ERROR_INVALID_CLASS);
    return FALSE;
  }
  HKEY lClass = CreateKey(CLASS_KEY + lInf.mClassGuid);
  if (lClass == nullptr) return FALSE;
  if (!lInf.mClassName.empty()) {
    // The empty name stands for the key's default value.
    WriteString(lClass, "", lInf.mClassName);
    WriteString(lClass, "Class", lInf.mClassName);
  }
  RegCloseKey(lClass);
  return TRUE;
}

BOOL SetupDiGetClassDevPropertySheetsA(HDEVINFO aSet, SP_DEVINFO_DATA* aDevice, PROPSHEETHEADERA* aHeader,
                                       DWORD aPageCount, DWORD* aRequired, DWORD aFlags) {
  std::shared_ptr<DeviceSet> lHolder;
  Device* lDevice = Lookup(aSet, aDevice, lHolder);
  if (lDevice == nullptr || aHeader == nullptr || (aFlags & DIGCDP_FLAG_ADVANCED) == 0) return FALSE;
  // Set before the space check, so a caller refused for lack of room learns how many pages to
  // provide.
  if (aRequired != nullptr) *aRequired = 1;
  if (aPageCount < 1 || aHeader->phpage == nullptr) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  // The General page: a token the sheet below knows.
  aHeader->phpage[aHeader->nPages++] = reinterpret_cast<HPROPSHEETPAGE>(static_cast<ULONG_PTR>(0x6E00));
  return TRUE;
}

// Shows nothing and returns the number in the model file's "sheet" line, or 1 without one. A
// header with no pages gives -1.
INT_PTR PropertySheetA(const PROPSHEETHEADERA* aHeader) {
  if (aHeader == nullptr || aHeader->nPages == 0) return -1;
  return std::stoi(tbsetup::ModelValue("sheet", "1"));
}
