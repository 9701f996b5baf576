// Facts that a test chooses, for reports that come out the same on every machine.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "TbAddressText.h"
#include "TbSystemFacts.h"

// Answers the report's questions from public members that a test fills beforehand, so none of the
// answers depend on the machine. Lookups match the whole string exactly, so a path the report
// builds must equal the key letter for letter. A missing key is the failure answer: a test
// provokes a failed step by erasing an entry or never adding it. FillKit loads a complete set,
// which a test then alters before the report runs.
class InjectedFacts : public TbSystemFacts {
 public:
  TbSystemInfo GetSystemInfo() override { return mInfo; }
  // A variable stored with empty text still counts as set; only a missing key returns false, and
  // then aValue keeps what it held.
  bool GetEnvironment(const char* aName, std::string& aValue) override {
    auto lAt = mEnvironment.find(aName);
    if (lAt == mEnvironment.end()) return false;
    aValue = lAt->second;
    return true;
  }
  // The text is handed over even when the result is false, so a caller has to go by the result and
  // not by whether aText is empty.
  bool ReadNetworkConfiguration(std::string& aText) override {
    aText = mNetwork;
    return mNetworkStarts;
  }
  // A key with an empty vector is a readable, empty folder; no key is an unreadable one. Listing a
  // sub-folder as an entry does not make it readable, it needs a key of its own.
  bool ListFolder(const std::string& aFolder, std::vector<TbFolderEntry>& aEntries) override {
    auto lAt = mFolders.find(aFolder);
    if (lAt == mFolders.end()) return false;
    aEntries = lAt->second;
    return true;
  }
  bool GetFileVersion(const std::string& aPath, std::string& aVersion) override {
    auto lAt = mVersions.find(aPath);
    if (lAt == mVersions.end()) return false;
    aVersion = lAt->second;
    return true;
  }
  bool ReadFile(const std::string& aPath, std::string& aContent) override {
    auto lAt = mFiles.find(aPath);
    if (lAt == mFiles.end()) return false;
    aContent = lAt->second;
    return true;
  }
  // Clearing first keeps devices of an earlier call out of a list that is used again.
  void FindDevices(TbDeviceFinder::DeviceList& aList) override {
    aList.clear();
    for (const TbDeviceFinder::DeviceEntry& lEntry : mDevices) aList.push_back(lEntry);
  }

  // aDay sets the creation and modification day only: File("readme.txt", 2) is created on 2 March
  // 2024 at 08:05:09 and modified that day at 17:45:00, while the access time is the same for
  // every file.
  static TbFolderEntry File(const std::string& aName, int aDay, bool aProgram = false) {
    TbFolderEntry lEntry;
    lEntry.mName = aName;
    lEntry.mProgram = aProgram;
    lEntry.mCreated = {2024, 3, aDay, 8, 5, 9};
    lEntry.mModified = {2024, 3, aDay, 17, 45, 0};
    lEntry.mAccessed = {2025, 11, 30, 23, 59, 59};
    return lEntry;
  }
  static TbFolderEntry Folder(const std::string& aName) {
    TbFolderEntry lEntry;
    lEntry.mName = aName;
    lEntry.mFolder = true;
    return lEntry;
  }

  TbSystemInfo mInfo;
  std::map<std::string, std::string> mEnvironment;
  std::string mNetwork;
  bool mNetworkStarts = true;
  std::map<std::string, std::vector<TbFolderEntry>> mFolders;
  std::map<std::string, std::string> mVersions;
  std::map<std::string, std::string> mFiles;
  std::vector<TbDeviceFinder::DeviceEntry> mDevices;
};

// A kit installed under /opt/vexlor on a machine with more than 4 GB of memory, two devices,
// and a configuration file.
inline void FillKit(InjectedFacts& aFacts) {
  TbSystemInfo& lInfo = aFacts.mInfo;
  lInfo.mComputerName = "BENCH-PC";
  lInfo.mUserName = "operator";
  lInfo.mWindowsDirectory = "/windows";
  lInfo.mMajorVersion = 6;
  lInfo.mMinorVersion = 1;
  lInfo.mBuildNumber = 7;
  lInfo.mServicePack = "Linux #1 SMP";
  lInfo.mPlatformId = 0;
  // Sizes are in bytes and exceed 32 bits: 16 GiB of memory with 9 GiB free. The load of 44
  // percent below agrees with them, as 7 of 16 GiB in use is 43.75 percent.
  lInfo.mTotalPhysical = 17179869184ULL;
  lInfo.mAvailablePhysical = 9663676416ULL;
  lInfo.mTotalPageFile = 19327352832ULL;
  lInfo.mAvailablePageFile = 11811160064ULL;
  lInfo.mTotalVirtual = 140737488355328ULL;
  lInfo.mAvailableVirtual = 140737354137600ULL;
  lInfo.mAvailableExtendedVirtual = 0;
  lInfo.mMemoryLoad = 44;
  lInfo.mOemId = 0x00010009;  // the architecture is the low half
  lInfo.mPageSize = 4096;
  lInfo.mProcessorLevel = 6;
  lInfo.mProcessorRevision = 0x5504;
  lInfo.mProcessorCount = 8;
  lInfo.mActiveProcessorMask = 255;
  // The folder keys below start with these two values, so changing a variable alone leaves the
  // report looking for folders that have no entry.
  aFacts.mEnvironment = {{"VEXLOR_ROOT", "/opt/vexlor"}, {"WINDIR", "/windows"}};
  aFacts.mNetwork = "1: lo: <LOOPBACK,UP> mtu 65536\n    inet 127.0.0.1/8 scope host lo\n";
  aFacts.mFolders["/opt/vexlor"] = {InjectedFacts::Folder("Binaries"), InjectedFacts::File("readme.txt", 2)};
  // One file of each kind: a program, a library with a version, a library without one in
  // mVersions, which is reported as "No Version", and a file that is neither.
  aFacts.mFolders["/opt/vexlor/Binaries"] = {InjectedFacts::File("SupportSnap", 4, true),
                                             InjectedFacts::File("libTbComLib.so.2.4", 5),
                                             InjectedFacts::File("libTbUtilsLib.so", 6), InjectedFacts::File("notes.txt", 7)};
  aFacts.mFolders["/windows/system32/drivers"] = {InjectedFacts::File("GrabNic.sys", 1)};
  aFacts.mFolders["/windows/system32"] = {InjectedFacts::Folder("drivers"), InjectedFacts::File("nLoopMM.dll", 1)};
  aFacts.mVersions = {{"/opt/vexlor/Binaries/SupportSnap", "3.1.0.7"},
                      {"/opt/vexlor/Binaries/libTbComLib.so.2.4", "2.4"},
                      {"/windows/system32/nLoopMM.dll", "1.0.0.2"}};
  aFacts.mFiles["/cfg/last_config.xml"] = "<Capture_Bench load=\"100%\"/>\n";

  TbDeviceFinder::DeviceEntry lCam;
  lCam.mAccessMode = TbDeviceFinder::MODE_UDP;
  const UCHAR lAdapter[6] = {0x00, 0x1B, 0x21, 0x0A, 0x0B, 0x0C};
  lCam.mAdapterID = TbAdapterID(lAdapter);
  lCam.mAddressIP = "[192.168.7.20]";
  lCam.mAddressMAC = "00-0C-8D-00-00-05";
  lCam.mDeviceID = 1;
  lCam.mModuleID = 4;
  lCam.mSubID = 2;
  lCam.mVendorID = 18;
  lCam.mSoftVerMaj = 3;
  lCam.mSoftVerMin = 7;
  aFacts.mDevices.push_back(lCam);
  // push_back stored a copy, so lCam can be changed into the second device, which differs only in
  // access mode and multicast address. Devices are appended, so filling the same facts twice would
  // give four.
  lCam.mAccessMode = TbDeviceFinder::MODE_FILTER;
  lCam.mMulticastAddress = "[224.64.1.2]";
  aFacts.mDevices.push_back(lCam);
}
