// The simulated system: the folder that VEXLOR_SYSTEM names stands for drive C. It holds the
// Windows tree ("Windows\system32", "Windows\system32\drivers", "Windows\inf"; names match
// without regard to letter case, as on Windows), the registry file (VEXLOR_REGISTRY must name
// a file inside the folder) and the model file "vexlor-system.model", whose "name=value" lines
// give the facts a real machine would:
//
//   architecture=0          processor architecture (9 = 64-bit x86)
//   shutdown=granted        or refused: the shutdown privilege
//   reenumerate=ok          or fail: the device tree's re-enumeration
//   appear=PCI\VEN_...\inst a device instance that a re-enumeration makes present
//   inuse=PCI\VEN_...\inst  a device whose removal needs a reboot
//   sheet=1                 what a device property sheet returns (0 to 3)
//
// Every accepted ExitWindowsEx is appended to "shutdown.log" in the folder.
#pragma once

#include <string>
#include <vector>

namespace tbsetup {

inline constexpr const char* MODEL_FILE = "vexlor-system.model";
inline constexpr const char* SHUTDOWN_LOG = "shutdown.log";

// The folder standing for drive C (VEXLOR_SYSTEM); empty when the variable is not set.
std::string SystemFolder();
// True when the folder, its Windows tree, the model file and a registry file inside the folder
// are all there; otherwise false with the missing piece in aWhy.
bool SystemIsReady(std::string* aWhy = nullptr);

// A Windows path as a path of this machine: "C:\..." below the system folder, any other path
// with its '\' turned to '/'. Each existing component is matched without regard to case, so
// "C:\WINDOWS\System32\Drivers" finds "Windows/system32/drivers".
std::string HostPath(const std::string& aWindowsPath);

// The model file's values for aName, in file order (empty when absent or unreadable).
std::vector<std::string> ModelValues(const std::string& aName);
std::string ModelValue(const std::string& aName, const std::string& aDefault);

}  // namespace tbsetup
