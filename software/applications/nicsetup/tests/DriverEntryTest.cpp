/*
 * Checks version comparison, the grabber driver's entry in the Drivers list, and installing,
 * removing and showing single devices, all against the simulated system. The fixture tests lay out
 * driver files, registry keys and PCI devices, then build an entry or call a device function. They
 * compare the returned code, the recorded message and what remains on disk and in the registry.
 * Files go in place before the entry that is to report them is built. Several tests repeat a call
 * after mending one cause of failure, so the order of their steps matters.
 */
#include "DeviceInstall.h"
#include "DriverEntry.h"
#include "GrabNicDriver.h"
#include "NicSetupFixture.h"
#include "Win32Files.h"

namespace {

TEST(CompareVersions, ReadsFourNumbersWithTheSpecialBuildRule) {
  struct Case {
    const char* mInstalled;
    const char* mNew;
    bool mSpecial;
    int mResult;
  };
  const Case lCases[] = {
      {"1, 4, 0, 12", "1.4.0.12", true, 0},
      {"1.2.3.4", "1.2.10.0", true, -1},
      {"1.3", "1.2.9.9", false, 1},
      {"1.2", "1.2.0.0", false, 0},
      {"", "0.0.0.1", false, -1},
      {"1.4.0.20001", "1.4.0.12", true, -1},
      {"1.4.0.20001", "1.4.0.12", false, 1},
      {"1.4.0.20000", "1.4.0.12", true, 1},
      {"99999999999.0", "4294967295.0", false, 0},  // saturates instead of overflowing
      {"1.x.3", "1.0.9", false, -1},  // reading stops at the x: 1.0.0.0
  };
  for (const Case& lCase : lCases) {
    EXPECT_EQ(CompareVersions(lCase.mInstalled, lCase.mNew, lCase.mSpecial), lCase.mResult)
        << lCase.mInstalled << " against " << lCase.mNew << " flag " << lCase.mSpecial;
  }
}

using GrabNicEntry = NicSetupTest;

// The status depends on which of the two files exist and then on their versions. A missing
// installed file is reported even though a package is there; a missing package is reported instead
// of a comparison.
TEST_F(GrabNicEntry, StatusFromInstalledAndPackagedVersions) {
  struct Case {
    const char* mInstalled;  // nullptr: no driver file
    const char* mPackaged;   // nullptr: no packaged file
    const char* mStatus;
    bool mUpdate;
  };
  const Case lCases[] = {
      {nullptr, "1.4.0.12", "Not installed!", false},
      {"1.4.0.12", nullptr, "A Driver version is not attached to driver tool!", false},
      {"1.2.3.4", "1.2.10.0", "OK, but update to newer version is recommended!", true},
      {"1.4.0.20001", "1.4.0.12", "OK, but update to newer version is recommended!", true},
      {"1.4.0.12", "1.4.0.12", "OK", false},
  };
  for (const Case& lCase : lCases) {
    // Both files are deleted at the start of each round, so a null in the table really means no
    // file and nothing is left from the previous row.
    std::filesystem::remove(tbsetup::HostPath("C:\\Windows\\system32\\drivers\\GrabNic.sys"));
    std::filesystem::remove(mPackage / "Windows 2000" / "GrabNic.sys");
    if (lCase.mInstalled) tbsetup::WriteVersionedFile("C:\\Windows\\system32\\drivers\\GrabNic.sys", "040904b0", lCase.mInstalled);
    if (lCase.mPackaged) tbsetup::WriteVersionedFile((mPackage / "Windows 2000" / "GrabNic.sys").string(), "040904b0", lCase.mPackaged);
    // The entry is built inside the loop, after the files are written, so that it reports this
    // row's versions.
    GrabNicDriver lEntry("", 0);
    EXPECT_EQ(Text(lEntry, "Status"), lCase.mStatus) << lCase.mInstalled << " " << lCase.mPackaged;
    EXPECT_EQ(lEntry.HasParameter(TbString("Update Recommended")), lCase.mUpdate);
    // Removal is offered whenever a driver file is installed, even with no package to compare it
    // with.
    EXPECT_EQ(lEntry.HasParameter(TbString("Remove Permitted")), lCase.mInstalled != nullptr);
    // The adapter count passed in is 0, and the entry then leaves the parameter out instead of
    // storing a zero.
    EXPECT_FALSE(lEntry.HasParameter(TbString("Instance Count")));
  }
}

// Removal first refuses a driver in use, then deletes the service, the driver file, and the class
// installer and class key. A failing step ends it without restoring what was already deleted, and
// a later call can finish the work.
TEST_F(GrabNicEntry, RemoveStopsAtTheFirstFailingStepAndKeepsEarlierOnes) {
  WritePackage("1.4.0.12");
  tbsetup::WriteVersionedFile("C:\\Windows\\system32\\drivers\\GrabNic.sys", "040904b0", "1.4.0.12");
  tbsetup::WriteTextFile("C:\\Windows\\system32\\GrabNic.dll", "installer");
  tbsetup::WriteKey("SYSTEM\\CurrentControlSet\\Services\\GrabNic", {{"ImagePath", "system32\\drivers\\GrabNic.sys"}});
  tbsetup::WriteKey("SYSTEM\\CurrentControlSet\\Control\\Class\\{ff646f80-8def-11d2-9449-00105a075f6b}", {{"Class", "x"}});
  {
    // A count of 1 means that an adapter runs the driver. Code 28 comes before any deletion, which
    // the intact service key shows.
    GrabNicDriver lInUse("0000", 1);
    EXPECT_EQ(lInUse.Remove(nullptr), 28u);
    TbErrorInfo lInfo;
    lInUse.GetErrorInfo(&lInfo);
    EXPECT_STREQ(lInfo.mMessage, "Driver is still in use!");
    EXPECT_EQ(ReadString("SYSTEM\\CurrentControlSet\\Services\\GrabNic", "ImagePath"), "system32\\drivers\\GrabNic.sys");
  }
  GrabNicDriver lEntry("", 0);
  // The read-only attribute makes deleting the file fail, which stops the removal in the middle.
  ASSERT_TRUE(SetFileAttributesA("C:\\Windows\\system32\\drivers\\GrabNic.sys", FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(lEntry.Remove(nullptr), 17u);
  TbErrorInfo lInfo;
  lEntry.GetErrorInfo(&lInfo);
  EXPECT_STREQ(lInfo.mMessage, "Could not remove the driver file from the system!");
  // The service was deleted before the file step failed, while the class key, which comes later in
  // the order, is still there.
  EXPECT_EQ(ReadString("SYSTEM\\CurrentControlSet\\Services\\GrabNic", "ImagePath"), "<no key>");
  EXPECT_NE(ReadString("SYSTEM\\CurrentControlSet\\Control\\Class\\{ff646f80-8def-11d2-9449-00105a075f6b}", "Class"), "<no key>");
  ASSERT_TRUE(SetFileAttributesA("C:\\Windows\\system32\\drivers\\GrabNic.sys", FILE_ATTRIBUTE_NORMAL));
  // The same entry is used again: the service that is already gone does not count as a failure,
  // and the remaining steps run to the end.
  EXPECT_EQ(lEntry.Remove(nullptr), 0u);
  EXPECT_EQ(GetFileAttributesA("C:\\Windows\\system32\\GrabNic.dll"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(ReadString("SYSTEM\\CurrentControlSet\\Control\\Class\\{ff646f80-8def-11d2-9449-00105a075f6b}", "Class"), "<no key>");
}

// Three calls go from an empty package to a full one, each getting one step further: no driver
// file, then no class installer file, then success.
TEST_F(GrabNicEntry, UpdateCopiesFromTheSourceFolderAndWritesTheClass) {
  // The class key starts without values, so the ones read below must come from Update.
  tbsetup::WriteKey("SYSTEM\\CurrentControlSet\\Control\\Class\\{ff646f80-8def-11d2-9449-00105a075f6b}", {});
  GrabNicDriver lEntry("", 0);
  EXPECT_EQ(lEntry.Update(nullptr), 17u);
  TbErrorInfo lInfo;
  lEntry.GetErrorInfo(&lInfo);
  EXPECT_STREQ(lInfo.mMessage, "Could not copy the new driver file to the system!");
  const std::string lClass = "SYSTEM\\CurrentControlSet\\Control\\Class\\{ff646f80-8def-11d2-9449-00105a075f6b}";
  // The class values are expected although this call returned 17: the failed file copy does not
  // keep them from being written.
  EXPECT_EQ(ReadString(lClass, "Installer32"), "GrabNic.dll,GrabNicGrabberClassInstaller");
  EXPECT_EQ(ReadString(lClass, "EnumPropPages32"), "GrabNic.dll,GrabNicGrabberPropPageProvider");
  tbsetup::WriteVersionedFile((mPackage / "Windows 2000" / "GrabNic.sys").string(), "040904b0", "1.5.0.0");
  EXPECT_EQ(lEntry.Update(nullptr), 17u);
  lEntry.GetErrorInfo(&lInfo);
  EXPECT_STREQ(lInfo.mMessage, "Could not copy the new class installer file to the system!");
  // The driver file copied before the installer step failed stays in the system; Update does not
  // take it back.
  EXPECT_NE(GetFileAttributesA("C:\\Windows\\system32\\drivers\\GrabNic.sys"), INVALID_FILE_ATTRIBUTES);
  WritePackage("1.5.0.0");
  EXPECT_EQ(lEntry.Update(nullptr), 0u);
  // A new entry is built to read the facts of the files just copied.
  GrabNicDriver lAfter("", 0);
  EXPECT_EQ(Text(lAfter, "Installed Version"), "1.5.0.0");
  EXPECT_EQ(Text(lAfter, "Status"), "OK");
}

using DeviceInstallation = NicSetupTest;

// One adapter goes through a missing package, an unknown maker, Intel's driver and then the
// grabber driver, so the last installation also shows a change from one driver to the other.
TEST_F(DeviceInstallation, InstallsThePackageOfTheAdaptersMaker) {
  const std::string lInstance = "PCI\\VEN_8086&DEV_1076&SUBSYS_00000000&REV_05\\1";
  tbsetup::AddPciDevice("VEN_8086&DEV_1076&SUBSYS_00000000&REV_05", "1", true, {});
  TbErrorInterface lErrors;
  TbErrorInfo lInfo;
  EXPECT_EQ(InstallDeviceDriver(lErrors, "Vexlor Systems", lInstance.c_str(), false), 17u);  // no GrabNic.inf
  lErrors.GetErrorInfo(&lInfo);
  EXPECT_STREQ(lInfo.mMessage, "Cannot register the driver in the system!");
  EXPECT_EQ(InstallDeviceDriver(lErrors, "Realtek", lInstance.c_str(), false), 17u);
  lErrors.GetErrorInfo(&lInfo);
  EXPECT_STREQ(lInfo.mMessage, "Adapter's vendor ID is not known!");
  WritePackage("1.4.0.12");
  // Intel's INF installs no class; the installation goes on.
  ASSERT_EQ(InstallDeviceDriver(lErrors, "Intel", lInstance.c_str(), false), 0u);
  // With aPciExpress false, the maker "Intel" leads to the e1000 service, not the express one.
  EXPECT_EQ(ReadString("SYSTEM\\CurrentControlSet\\Enum\\" + lInstance, "Service"), "e1000");
  ASSERT_EQ(InstallDeviceDriver(lErrors, "Vexlor Systems", lInstance.c_str(), false), 0u);
  EXPECT_EQ(ReadString("SYSTEM\\CurrentControlSet\\Enum\\" + lInstance, "Service"), "GrabNic");
  // The installation also moves the device to the grabber class. The text is compared exactly, so
  // the capitals matter here, unlike the lower-case spelling in GRABNIC_CLASS_GUID.
  EXPECT_EQ(ReadString("SYSTEM\\CurrentControlSet\\Enum\\" + lInstance, "ClassGUID"),
            "{FF646F80-8DEF-11D2-9449-00105A075F6B}");
  // The next scan sees the grabber driver and takes its INF copy away.
  ASSERT_EQ(mApp->Rescan(nullptr), 0u);
  EXPECT_EQ(mApp->GetStatistics().mGrabNic.mCount, 1u);
  EXPECT_EQ(GetFileAttributesA("C:\\Windows\\inf\\oem1.inf"), INVALID_FILE_ATTRIBUTES);
}

// The driver is installed first because both functions look the device up within the grabber
// class.
TEST_F(DeviceInstallation, RemovalAndPropertySheetReportTheRebootRequest) {
  const std::string lInstance = "PCI\\VEN_8086&DEV_1076&SUBSYS_00000000&REV_05\\1";
  tbsetup::AddPciDevice("VEN_8086&DEV_1076&SUBSYS_00000000&REV_05", "1", true, {});
  WritePackage("1.4.0.12");
  TbErrorInterface lErrors;
  ASSERT_EQ(InstallDeviceDriver(lErrors, "Vexlor Systems", lInstance.c_str(), false), 0u);
  bool lReboot = false;
  // The model's sheet value sets how the property sheet ends: 0 gives result 0 with no reboot, 1
  // gives result 1 with no reboot, and 2 and 3 give result 1 with a reboot request.
  for (int lSheet = 0; lSheet <= 3; ++lSheet) {
    tbsetup::WriteModel("sheet=" + std::to_string(lSheet) + "\n");
    EXPECT_EQ(ShowDeviceProperties(GRABNIC_CLASS_GUID, lInstance.c_str(), "Adapter", nullptr, lReboot), lSheet > 0 ? 1 : 0);
    EXPECT_EQ(lReboot, lSheet >= 2);
  }
  // No device has this instance ID, so opening it fails and the result is -1, distinct from the 0
  // of a sheet that was not shown.
  EXPECT_EQ(ShowDeviceProperties(GRABNIC_CLASS_GUID, "PCI\\VEN_8086&DEV_1076\\9", "Adapter", nullptr, lReboot), -1);
  // The device is marked as in use before the removal, the case in which Windows is expected to
  // ask for a reboot.
  tbsetup::WriteModel("inuse=" + lInstance + "\n");
  ASSERT_TRUE(RemoveAdapterDriver(GRABNIC_CLASS_GUID, lInstance.c_str(), lReboot));
  EXPECT_TRUE(lReboot);
  EXPECT_FALSE(RemoveAdapterDriver(GRABNIC_CLASS_GUID, lInstance.c_str(), lReboot));  // no longer of that class
}

}  // namespace
