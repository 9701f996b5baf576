/*
 * Builds a system folder for the setup code to work on: its directories, model file, registry keys
 * and files with a version record. CreateSystem has to come first, since it sets the environment
 * through which the other writers find the folder and the registry. Files go through HostPath, so
 * callers name them in Windows form. Registry values go through the registry calls.
 */
#include "SetupSystemWriter.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <vector>

#include "SetupSystem.h"
#include "Win32Registry.h"

namespace tbsetup {

namespace {

// Appends the low aCount bytes of the value, lowest first, whatever the host's byte order: 0x1234
// in 2 bytes becomes 34 12.
void Put(std::string& aBytes, std::uint64_t aValue, std::size_t aCount) {
  for (std::size_t i = 0; i < aCount; ++i) aBytes += static_cast<char>((aValue >> (8 * i)) & 0xFF);
}

// A section header of 64 bytes: name, type, flags, address, offset, size, and zeros.
void SectionHeader(std::string& aBytes, std::uint32_t aName, std::uint32_t aType, std::uint64_t aOffset,
                   std::uint64_t aSize) {
  Put(aBytes, aName, 4);
  Put(aBytes, aType, 4);
  Put(aBytes, 0, 8);
  Put(aBytes, 0, 8);
  Put(aBytes, aOffset, 8);
  Put(aBytes, aSize, 8);
  Put(aBytes, 0, 4);
  Put(aBytes, 0, 4);
  // The alignment field: 1 means the section may start at any offset, which suits data packed
  // without padding.
  Put(aBytes, 1, 8);
  Put(aBytes, 0, 8);
}

}  // namespace

// Lays out the folders and files that SystemIsReady asks for. An existing root is kept and its
// model replaced.
void CreateSystem(const std::string& aRoot, const std::string& aModel) {
  std::filesystem::create_directories(std::filesystem::path(aRoot) / "Windows" / "system32" / "drivers");
  std::filesystem::create_directories(std::filesystem::path(aRoot) / "Windows" / "inf");
  // This must precede WriteModel, which takes its folder from the environment.
  setenv("VEXLOR_SYSTEM", aRoot.c_str(), 1);
  const std::string lRegistry = (std::filesystem::path(aRoot) / "registry.reg").string();
  // Opening for append creates the file if it is missing but keeps the keys of an existing one.
  std::ofstream(lRegistry, std::ios::app).flush();
  setenv("VEXLOR_REGISTRY", lRegistry.c_str(), 1);
  tbplatform::Registry::SetLocation(lRegistry);
  WriteModel(aModel);
}

void WriteModel(const std::string& aModel) {
  std::ofstream(std::filesystem::path(SystemFolder()) / MODEL_FILE, std::ios::trunc) << aModel;
}

// Writes a minimal ELF object: a 64-byte header, the section names, the version record, then three
// section headers. With an empty version the file holds plain text instead, so no record can be
// found in it.
void WriteVersionedFile(const std::string& aPath, const std::string& aBlock, const std::string& aVersion) {
  std::string lFile;
  if (!aVersion.empty()) {
    // The length is given because the text holds NULs, at which the plain constructor would stop.
    // The names start at offsets 1 and 11, the numbers used in the section headers below.
    const std::string lNames = std::string("\0.shstrtab\0tb_version\0", 22);
    std::string lRecord = std::string("TbVersionRecord\0", 16);
    lRecord += "\\StringFileInfo\\" + aBlock + "\\ProductVersion";
    lRecord += '\0';
    lRecord += aVersion;
    lRecord += '\0';
    const std::uint64_t lNamesAt = 64;
    // The names take 22 bytes, so the record starts at 64 + 22 = 86.
    const std::uint64_t lRecordAt = lNamesAt + lNames.size();
    const std::uint64_t lTableAt = lRecordAt + lRecord.size();
    // The literal is split after \x7F because the E would otherwise be read as another hex digit.
    // The bytes after "ELF" mean 64-bit, little-endian, version 1.
    lFile = std::string("\x7F" "ELF\x02\x01\x01", 7);
    lFile.resize(16, '\0');
    Put(lFile, 1, 2);   // relocatable
    Put(lFile, 62, 2);  // x86-64
    Put(lFile, 1, 4);
    Put(lFile, 0, 8);
    Put(lFile, 0, 8);
    // The section table comes last in the file, so its offset depends on the lengths of the names
    // and the record.
    Put(lFile, lTableAt, 8);
    Put(lFile, 0, 4);
    Put(lFile, 64, 2);
    Put(lFile, 0, 2);
    Put(lFile, 0, 2);
    Put(lFile, 64, 2);
    // Three section headers follow, and the one with index 1 holds their names; both numbers must
    // match the calls below.
    Put(lFile, 3, 2);
    Put(lFile, 1, 2);
    lFile += lNames;
    lFile += lRecord;
    // ELF reserves section index 0 for an empty header.
    SectionHeader(lFile, 0, 0, 0, 0);
    SectionHeader(lFile, 1, 3, lNamesAt, lNames.size());
    SectionHeader(lFile, 11, 1, lRecordAt, lRecord.size());
  } else {
    lFile = "no version record";
  }
  WriteTextFile(aPath, lFile);
}

void WriteTextFile(const std::string& aPath, const std::string& aText) {
  const std::filesystem::path lPath = HostPath(aPath);
  // The parent folders are made after the path is mapped, so existing folders are reused whatever
  // case the caller wrote.
  std::filesystem::create_directories(lPath.parent_path());
  std::ofstream(lPath, std::ios::binary | std::ios::trunc) << aText;
}

// Creates the key if needed and sets the given values, leaving others alone. If the key cannot be
// created, nothing is written and the caller is not told.
void WriteKey(const std::string& aPath, const std::map<std::string, std::string>& aValues) {
  HKEY lKey = nullptr;
  if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, aPath.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &lKey, nullptr) !=
      ERROR_SUCCESS) {
    return;
  }
  for (const auto& [lName, lValue] : aValues) {
    // This value is stored as a number, so its text must be one that std::stoul accepts.
    if (lName == "UINumber") {
      const DWORD lNumber = static_cast<DWORD>(std::stoul(lValue));
      RegSetValueEx(lKey, lName.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&lNumber), sizeof lNumber);
    } else {
      // The stored size counts the closing NUL, as REG_SZ data requires.
      RegSetValueEx(lKey, lName.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(lValue.c_str()),
                    static_cast<DWORD>(lValue.size() + 1));
    }
  }
  RegCloseKey(lKey);
}

void AddPciDevice(const std::string& aDeviceKey, const std::string& aInstance, bool aPresent,
                  const std::map<std::string, std::string>& aValues) {
  const std::string lPath = "SYSTEM\\CurrentControlSet\\Enum\\PCI\\" + aDeviceKey + "\\" + aInstance;
  WriteKey(lPath, aValues);
  // The Control subkey marks a device as present: SetupDiOpenDeviceInfoA refuses an instance
  // without it.
  if (aPresent) WriteKey(lPath + "\\Control", {});
}

}  // namespace tbsetup
