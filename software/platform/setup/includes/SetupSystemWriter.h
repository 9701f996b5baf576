// Writes simulated systems (SetupSystem.h): for the tests and the demo system of
// tools/setup-demo. Nothing here is used by the tool itself.
#pragma once

#include <map>
#include <string>

namespace tbsetup {

// Lays out aRoot as drive C (Windows tree, model file with aModel's lines, an empty registry
// file "registry.reg") and points VEXLOR_SYSTEM and the registry at it.
void CreateSystem(const std::string& aRoot, const std::string& aModel = "architecture=0\nshutdown=granted\n");
// Replaces the model file's lines.
void WriteModel(const std::string& aModel);

// A file with a version record whose "\StringFileInfo\<aBlock>\ProductVersion" is aVersion
// (aVersion empty: a file without a record). aPath is a Windows path.
void WriteVersionedFile(const std::string& aPath, const std::string& aBlock, const std::string& aVersion);
void WriteTextFile(const std::string& aPath, const std::string& aText);

// A PCI device instance below HKLM "SYSTEM\CurrentControlSet\Enum\PCI": string values (a
// value "UINumber" is written as a DWORD) and, when present, its "Control" key.
void AddPciDevice(const std::string& aDeviceKey, const std::string& aInstance, bool aPresent,
                  const std::map<std::string, std::string>& aValues);
// A key below HKLM with string values.
void WriteKey(const std::string& aPath, const std::map<std::string, std::string>& aValues);

}  // namespace tbsetup
