/*
 * Checks how the high-memory driver's entry derives its facts from the installed file, the
 * packaged file and the service, and what its update and removal do to the file. Each check first
 * sets up files, registry keys or service-manager failures in the simulated system, then builds an
 * entry and reads its parameters. The packaged version stays the yardstick throughout: the status
 * text depends on how the installed version compares with it.
 */
#include "HimemDriver.h"
#include "NicSetupFixture.h"
#include "Win32Files.h"
#include "Win32Services.h"

namespace {

using HimemEntry = NicSetupTest;

constexpr const char* INSTALLED = "C:\\Windows\\system32\\drivers\\VidletHimem.sys";

TEST_F(HimemEntry, FactsFollowFileAndService) {
  struct Case {
    const char* mInstalled;  // nullptr: no file
    bool mService;
    const char* mStatus;
    bool mRemove;
  };
  const Case lCases[] = {
      {nullptr, false, "Not installed!", false},
      {"2.2.0.5", false, "OK, but update to newer version is recommended!", true},  // left by an uninstall
      {"2.3.0.1", true, "OK", false},
      {"2.3.0.20001", true, "OK, but update to newer version is recommended!", false},  // special build
  };
  tbsetup::WriteVersionedFile((mPackage / "Windows 2000" / "VidletHimem.sys").string(), "040904b0", "2.3.0.1");
  for (const Case& lCase : lCases) {
    // All rows share one simulated system, so the file and key of the row before must go first;
    // otherwise the service of row three would linger.
    std::filesystem::remove(tbsetup::HostPath(INSTALLED));
    RegDeleteTree(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\VidletHimem");
    if (lCase.mInstalled) tbsetup::WriteVersionedFile(INSTALLED, "040904b0", lCase.mInstalled);
    if (lCase.mService) tbsetup::WriteKey("SYSTEM\\CurrentControlSet\\Services\\VidletHimem", {{"ImagePath", INSTALLED}});
    HimemDriver lEntry;
    EXPECT_EQ(lEntry.GetName(), TbString("High Memory Driver"));
    EXPECT_EQ(Text(lEntry, "Status"), lCase.mStatus) << lCase.mInstalled;
    EXPECT_EQ(Text(lEntry, "Driver File Path"), lCase.mInstalled ? INSTALLED : "");
    EXPECT_EQ(Text(lEntry, "New Version"), "2.3.0.1");
    EXPECT_EQ(lEntry.HasParameter(TbString("Instance Count")), lCase.mService);
    EXPECT_EQ(lEntry.HasParameter(TbString("Remove Permitted")), lCase.mRemove) << lCase.mInstalled;
    EXPECT_FALSE(lEntry.HasParameter(TbString("Device Class GUID")));
  }
}

TEST_F(HimemEntry, RemoveDeletesTheFileAndUpdateCopiesThePackagedOne) {
  HimemDriver lEntry;
  TbErrorInfo lInfo;
  // Neither a packaged nor an installed file exists yet, so both operations fail with 17 and
  // differ only in their message.
  EXPECT_EQ(lEntry.Update(nullptr), 17u);
  lEntry.GetErrorInfo(&lInfo);
  EXPECT_STREQ(lInfo.mMessage, "Could not update the driver file!");
  EXPECT_EQ(lEntry.Remove(nullptr), 17u);
  lEntry.GetErrorInfo(&lInfo);
  EXPECT_STREQ(lInfo.mMessage, "Could not remove the driver file from the system!");
  tbsetup::WriteVersionedFile((mPackage / "Windows 2000" / "VidletHimem.sys").string(), "040904b0", "2.3.0.1");
  ASSERT_EQ(lEntry.Update(nullptr), 0u);
  EXPECT_EQ(Text(HimemDriver(), "Installed Version"), "2.3.0.1");
  ASSERT_EQ(lEntry.Remove(nullptr), 0u);
  EXPECT_EQ(GetFileAttributesA(INSTALLED), INVALID_FILE_ATTRIBUTES);
}

TEST_F(HimemEntry, TheServiceCountsWhenTheManagerOpensIt) {
  tbsetup::WriteKey("SYSTEM\\CurrentControlSet\\Services\\VidletHimem", {});
  EXPECT_TRUE(HimemServiceExists());
  // The key stays in place; only the simulated open fails, so the answer comes from the service
  // manager and not from the registry.
  tbsetup::WriteModel("scm-fail=OpenService\n");
  EXPECT_FALSE(HimemServiceExists());
  tbsetup::WriteModel("scm-fail=OpenSCManager\n");
  EXPECT_FALSE(HimemDriver().HasParameter(TbString("Instance Count")));
}

}  // namespace
