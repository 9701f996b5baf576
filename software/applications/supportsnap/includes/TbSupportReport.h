// The support report: what support needs to know about a PC's installation, as one text with
// lines ended by CR LF, in sections (system, installation root, network, installed files,
// versions, devices, the grabber driver's registry settings, PCI devices, and optionally a
// configuration file).
#pragma once

#include <functional>
#include <string>

#include "TbSystemFacts.h"
#include "Win32Registry.h"

class TbSupportReport {
 public:
  using Append = std::function<void(const std::string& aText)>;

  // aConfigurationFile empty: none chosen.
  TbSupportReport(TbSystemFacts& aFacts, Append aAppend, std::string aConfigurationFile);

  // Appends every section; 25 when a section the rest depends on fails (installation root not
  // set or longer than 4095 characters, WINDIR not set, configuration file not readable):
  // the report ends there with what was written.
  ULONG Write();

  // The registry dump of aPath under aRoot at aLevel (nothing when the key cannot be opened).
  void DumpKey(HKEY aRoot, const std::string& aPath, int aLevel);
  // One value's data as the dump writes it.
  static std::string FormatValue(DWORD aType, const BYTE* aData, DWORD aSize);

 private:
  void Title(const std::string& aTitle, bool aFirst = false, bool aEmptyLine = true);
  void SystemSection();
  void ListFiles(const std::string& aFolder);
  void ListVersions(const std::string& aFolder, bool aPrograms);
  void ListFileVersion(const std::string& aFolder, const std::string& aFile);
  void DevicesSection();
  void DumpOpenKey(HKEY aKey, const std::string& aPath, int aLevel);

  TbSystemFacts& mFacts;
  Append mAppend;
  std::string mConfigurationFile;
};
