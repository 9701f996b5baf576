// The facts of the machine the support tool runs on.
//
// - System: host and user names, the kernel's release numbers and version text in place of
//   the Windows version, memory and swap in place of the page file, the process's address
//   space as virtual memory; the processor from /proc/cpuinfo and the affinity mask.
// - Linux has no Windows folder: WINDIR when set, else the system root stands in, so the
//   report goes on past the driver files (which are not found there) to the devices.
// - The network configuration is the output of "ip address show", read through a pipe.
// - Files: the creation time is the birth time where the file system keeps one, else the
//   time of the last status change. A version is what a shared library's name carries after
//   ".so." ("libTbX.so.1.2" is 1.2).
// - Devices: the grabber driver, the network stack and the filter driver, 1000 ms each.
#pragma once

#include "TbSystemFacts.h"

class TbLinuxFacts : public TbSystemFacts {
 public:
  TbSystemInfo GetSystemInfo() override;
  bool GetEnvironment(const char* aName, std::string& aValue) override;
  bool ReadNetworkConfiguration(std::string& aText) override;
  bool ListFolder(const std::string& aFolder, std::vector<TbFolderEntry>& aEntries) override;
  bool GetFileVersion(const std::string& aPath, std::string& aVersion) override;
  bool ReadFile(const std::string& aPath, std::string& aContent) override;
  void FindDevices(TbDeviceFinder::DeviceList& aList) override;
};
