// What the support report tells about the machine, asked through one seam: tests hand the
// report facts of their own, the program reads the machine it runs on (TbLinuxFacts).
#pragma once

#include <string>
#include <vector>

#include "TbDeviceFinder.h"
#include "Win32Types.h"

struct TbFileTime {
  int mYear = 0;
  int mMonth = 0;
  int mDay = 0;
  int mHour = 0;
  int mMinute = 0;
  int mSecond = 0;
};

struct TbFolderEntry {
  std::string mName;
  bool mFolder = false;
  bool mProgram = false;  // a file the system may run
  TbFileTime mCreated;    // in UTC
  TbFileTime mModified;
  TbFileTime mAccessed;
};

struct TbSystemInfo {
  std::string mComputerName;
  std::string mUserName;
  std::string mWindowsDirectory;
  ULONG mMajorVersion = 0;
  ULONG mMinorVersion = 0;
  ULONG mBuildNumber = 0;
  std::string mServicePack;
  ULONG mPlatformId = 0;
  ULONGLONG mTotalPhysical = 0;
  ULONGLONG mAvailablePhysical = 0;
  ULONGLONG mTotalPageFile = 0;
  ULONGLONG mAvailablePageFile = 0;
  ULONGLONG mTotalVirtual = 0;
  ULONGLONG mAvailableVirtual = 0;
  ULONGLONG mAvailableExtendedVirtual = 0;
  ULONG mMemoryLoad = 0;  // percent
  ULONG mOemId = 0;       // its low 16 bits are the processor architecture
  ULONG mPageSize = 0;
  ULONG mProcessorLevel = 0;
  ULONG mProcessorRevision = 0;
  ULONG mProcessorCount = 0;
  ULONG mActiveProcessorMask = 0;
};

class TbSystemFacts {
 public:
  virtual ~TbSystemFacts() = default;

  virtual TbSystemInfo GetSystemInfo() = 0;
  // False when the variable is not set.
  virtual bool GetEnvironment(const char* aName, std::string& aValue) = 0;
  // The host's network configuration as its listing program prints it (adapters and their
  // addresses); false when the program cannot be started.
  virtual bool ReadNetworkConfiguration(std::string& aText) = 0;
  // The entries of a folder, "." and ".." left out; false when it cannot be read.
  virtual bool ListFolder(const std::string& aFolder, std::vector<TbFolderEntry>& aEntries) = 0;
  // The version of an installed component; false when it carries none.
  virtual bool GetFileVersion(const std::string& aPath, std::string& aVersion) = 0;
  // The whole content of a file; false when it cannot be opened.
  virtual bool ReadFile(const std::string& aPath, std::string& aContent) = 0;
  // The devices that answer: the three access modes in turn, into one list.
  virtual void FindDevices(TbDeviceFinder::DeviceList& aList) = 0;
};
