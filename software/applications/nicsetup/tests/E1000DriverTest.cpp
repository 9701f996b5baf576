/*
 * Checks the entries of the two Intel driver families: how the installed file is found, where
 * versions come from, when removal is allowed, and that updating only shows instructions. The
 * third constructor argument picks the family, false for E1000 and true for E1Express, and with it
 * the service key and the packaged file. The tests write the service key, files and PCI devices
 * first and then build an entry, which reports the state it finds. The last test goes through a
 * full rescan and checks the list the application builds.
 */
#include "E1000Driver.h"
#include "NicSetupFixture.h"
#include "Win32Files.h"

namespace {

using E1000Entry = NicSetupTest;

constexpr const char* E1000_SERVICE = "SYSTEM\\CurrentControlSet\\Services\\e1000";
constexpr const char* E1EXPRESS_SERVICE = "SYSTEM\\CurrentControlSet\\Services\\e1express";

bool Exists(const char* aPath) { return GetFileAttributesA(aPath) != INVALID_FILE_ATTRIBUTES; }

TEST_F(E1000Entry, ImagePathFormsGiveTheInstalledFile) {
  struct Case {
    const char* mImagePath;
    const char* mPath;
  };
  const Case lCases[] = {
      {"system32\\DRIVERS\\E1000325.sys", "C:\\Windows\\system32\\DRIVERS\\E1000325.sys"},
      {"D:\\Drivers\\E1000325.sys", "D:\\Drivers\\E1000325.sys"},
      {"\\SystemRoot\\System32\\drivers\\E1000325.sys", "C:\\Windows\\System32\\drivers\\E1000325.sys"},
      {"\\systemroot\\System32\\drivers\\E1000325.sys", "C:\\Windows\\System32\\drivers\\E1000325.sys"},
      {"\\??\\C:\\Intel\\E1000325.sys", "C:\\Intel\\E1000325.sys"},
  };
  for (const Case& lCase : lCases) {
    EXPECT_EQ(std::string(ResolveImagePath(lCase.mImagePath).c_str_ascii()), lCase.mPath) << lCase.mImagePath;
    // The same key is overwritten in each round, so the entry built next sees only this row's
    // path.
    tbsetup::WriteKey(E1000_SERVICE, {{"ImagePath", lCase.mImagePath}});
    E1000Driver lEntry("", 0, false);
    EXPECT_EQ(Text(lEntry, "Driver File Path"), lCase.mPath) << lCase.mImagePath;
  }
}

// Versions count only when they stand in the 000004B0 block. The E1000 files have it and the
// express files use 040904b0 instead, so the same steps give versions for one family and none for
// the other.
TEST_F(E1000Entry, FactsComeFromTheNeutralVersionBlockOnly) {
  tbsetup::WriteVersionedFile((mPackage / "Intel" / "E1000325.sys").string(), "000004B0", "8.10.3.0");
  tbsetup::WriteVersionedFile((mPackage / "Intel" / "E1e5032.SYS").string(), "040904b0", "9.0.0.0");
  {
    // No service: nothing installed, nothing to remove.
    E1000Driver lEntry("", 0, false);
    // This is Windows' own network adapter class, not the grabber's class.
    EXPECT_EQ(Text(lEntry, "Device Class GUID"), "{4D36E972-E325-11CE-BFC1-08002BE10318}");
    EXPECT_EQ(Text(lEntry, "Status"), "Not installed!");
    // Without a service the path is present but empty, unlike the versions below that are reported
    // as absent.
    EXPECT_EQ(Text(lEntry, "Driver File Path"), "");
    EXPECT_EQ(Text(lEntry, "New Version"), "8.10.3.0");
    EXPECT_FALSE(lEntry.HasParameter(TbString("Remove Permitted")));
  }
  tbsetup::WriteKey(E1000_SERVICE, {{"ImagePath", "system32\\DRIVERS\\E1000325.sys"}});
  tbsetup::WriteKey(E1EXPRESS_SERVICE, {{"ImagePath", "system32\\DRIVERS\\E1e5032.sys"}});
  // The express driver's records are in the English block: neither is read.
  tbsetup::WriteVersionedFile("C:\\Windows\\system32\\drivers\\E1e5032.sys", "040904b0", "9.0.0.0");
  tbsetup::WriteVersionedFile("C:\\Windows\\system32\\drivers\\E1000325.sys", "000004B0", "8.9.1.0");
  E1000Driver lE1000("", 0, false);
  EXPECT_EQ(lE1000.GetName(), TbString("E1000"));
  EXPECT_EQ(Text(lE1000, "Installed Version"), "8.9.1.0");
  EXPECT_EQ(Text(lE1000, "Status"), "OK, but update to newer version is recommended!");
  EXPECT_TRUE(lE1000.HasParameter(TbString("Update Recommended")));
  EXPECT_TRUE(lE1000.HasParameter(TbString("Remove Permitted")));
  E1000Driver lExpress("", 0, true);
  EXPECT_EQ(lExpress.GetName(), TbString("E1Express"));
  // The service and its file exist, but without a readable version the driver counts as not
  // installed. The path is still reported, since it comes from the service key alone.
  EXPECT_EQ(Text(lExpress, "Installed Version"), "<absent>");
  EXPECT_EQ(Text(lExpress, "New Version"), "<absent>");
  EXPECT_EQ(Text(lExpress, "Status"), "Not installed!");
  EXPECT_EQ(Text(lExpress, "Driver File Path"), "C:\\Windows\\system32\\DRIVERS\\E1e5032.sys");
}

// The result 1 means that nothing was done and the user was told why, so callers must not treat it
// as a recorded error.
TEST_F(E1000Entry, UpdateOnlyExplainsTheProcedure) {
  E1000Driver lEntry("", 0, false);
  EXPECT_EQ(lEntry.Update(nullptr), 1u);
  // Exactly one prompt is expected, so the whole procedure has to appear in a single message box.
  const std::vector<TbPrompt> lPrompts = TbUi::TakePrompts();
  ASSERT_EQ(lPrompts.size(), 1u);
  EXPECT_EQ(lPrompts[0].mKind, TbPromptKind::MessageBox);
  EXPECT_EQ(lPrompts[0].mText,
            "To update the original Intel driver for GrabNic adapters, you have to:\n\n"
            "     1) Go to the \"Express IP Device Driver\" tab.\n\n"
            "     2) Uninstall all GrabNic adapters using the Intel driver.\n\n"
            "     3) Come back to \"Drivers\" tab.\n\n"
            "     4) Right click the E1000 driver.\n\n"
            "     5) Select the \"Remove...\" option.\n\n"
            "     6) Go back to the \"Express IP Device Driver\" tab.\n\n"
            "     7) Install the Intel driver for each required adapters.\n\n"
            "     8) Reboot the system");
  // The low four bits of the type hold the button set; masking them leaves an icon flag out of the
  // comparison.
  EXPECT_EQ(lPrompts[0].mType & 0xF, static_cast<UINT>(MB_OK));
}

// Use is tested in two ways, by the count of supported adapters passed in and by a search of
// present PCI devices. Only when both find nothing are the service and then the file deleted.
TEST_F(E1000Entry, RemoveDeletesServiceAndFileUnlessADeviceUsesTheDriver) {
  const char* lFile = "C:\\Windows\\System32\\drivers\\E1e5032.sys";
  tbsetup::WriteKey(E1EXPRESS_SERVICE, {{"ImagePath", "\\SystemRoot\\System32\\drivers\\E1e5032.sys"}});
  tbsetup::WriteVersionedFile(lFile, "000004B0", "9.1.0.0");
  TbErrorInfo lInfo;
  {
    // A supported adapter runs it.
    E1000Driver lEntry("0003", 1, true);
    // The missing parameter withholds the command, and Remove also refuses by itself with 28 when
    // called anyway.
    EXPECT_FALSE(lEntry.HasParameter(TbString("Remove Permitted")));
    EXPECT_EQ(lEntry.Remove(nullptr), 28u);
    lEntry.GetErrorInfo(&lInfo);
    EXPECT_STREQ(lInfo.mMessage, "Driver is still in use!");
  }
  // The PC's own adapter, a chip the tool does not support, runs it too; an absent one does not count.
  tbsetup::AddPciDevice("VEN_8086&DEV_10D3&SUBSYS_00000000&REV_00", "onboard", true, {{"Service", "E1Express"}});
  // This device names the same service but is not present, and its key stays to the end of the
  // test, so the later successful removal shows that it is ignored.
  tbsetup::AddPciDevice("VEN_8086&DEV_1099&SUBSYS_00000000&REV_00", "gone", false, {{"Service", "e1express"}});
  {
    // The count is 0 here, so the refusal comes from the present onboard device alone. Its
    // "E1Express" matches the service name whatever the case.
    E1000Driver lEntry("", 0, true);
    EXPECT_FALSE(lEntry.HasParameter(TbString("Remove Permitted")));
    EXPECT_EQ(lEntry.Remove(nullptr), 28u);
    // A refused removal leaves both the service key and the file as they were.
    EXPECT_EQ(ReadString(E1EXPRESS_SERVICE, "ImagePath"), "\\SystemRoot\\System32\\drivers\\E1e5032.sys");
    EXPECT_TRUE(Exists(lFile));
    // The other family's entry is not held by it.
    tbsetup::WriteKey(E1000_SERVICE, {{"ImagePath", "system32\\drivers\\E1000325.sys"}});
    EXPECT_TRUE(E1000Driver("", 0, false).HasParameter(TbString("Remove Permitted")));
  }
  // Deleting the onboard device's key takes away the last present user of the driver.
  ASSERT_EQ(RegDeleteTree(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Enum\\PCI\\VEN_8086&DEV_10D3&SUBSYS_00000000&REV_00"),
            ERROR_SUCCESS);
  // A new entry is built after the device is gone, because the earlier one was made while the
  // driver was in use.
  E1000Driver lEntry("", 0, true);
  ASSERT_TRUE(lEntry.HasParameter(TbString("Remove Permitted")));
  // The read-only file makes the second step fail after the service has been deleted, so the next
  // checks find the file error and no service key.
  ASSERT_TRUE(SetFileAttributesA(lFile, FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(lEntry.Remove(nullptr), 17u);
  lEntry.GetErrorInfo(&lInfo);
  EXPECT_STREQ(lInfo.mMessage, "Could not remove the driver file from the system!");
  EXPECT_EQ(ReadString(E1EXPRESS_SERVICE, "ImagePath"), "<no key>");
  ASSERT_TRUE(SetFileAttributesA(lFile, FILE_ATTRIBUTE_NORMAL));
  // The repeated call on the same entry accepts the missing service and goes on to delete the
  // file.
  EXPECT_EQ(lEntry.Remove(nullptr), 0u);
  EXPECT_FALSE(Exists(lFile));
  // The E1000 service written earlier is untouched: removal stays within its own family.
  EXPECT_EQ(ReadString(E1000_SERVICE, "ImagePath"), "system32\\drivers\\E1000325.sys");
}

// Order matters here, since the checks use positions: the grabber driver is first and the Intel
// families follow.
TEST_F(E1000Entry, TheDriversListShowsBothFamiliesAfterTheGrabberDriver) {
  // The device has a Driver value in the network class and no Service value, so its count of 1 for
  // E1000 rests on the driver key and the chip being a PCI one.
  tbsetup::AddPciDevice("VEN_8086&DEV_1076&SUBSYS_00000000&REV_05", "1", true, {{"Driver", "{4D36E972-E325-11CE-BFC1-08002BE10318}\\0007"}});
  ASSERT_EQ(mApp->Rescan(nullptr), 0u);
  const auto& lEntries = mApp->GetDriverEntries();
  // At least three entries are required, not exactly three, because other drivers may follow these
  // in the list.
  ASSERT_GE(lEntries.size(), 3u);
  EXPECT_EQ(lEntries[0]->GetName(), TbString("GrabNic"));
  EXPECT_EQ(lEntries[1]->GetName(), TbString("E1000"));
  EXPECT_EQ(lEntries[2]->GetName(), TbString("E1Express"));
  EXPECT_EQ(Text(*lEntries[1], "Instance Count"), "<absent>");  // a number, not a text
  // The count is read through the numeric form of GetParameter, which returns 0 on success.
  LONGLONG lCount = 0;
  EXPECT_EQ(lEntries[1]->GetParameter(TbString("Instance Count"), lCount), 0u);
  EXPECT_EQ(lCount, 1);
  // No adapter runs the express driver, and a count of zero is left out of the entry.
  EXPECT_FALSE(lEntries[2]->HasParameter(TbString("Instance Count")));
}

}  // namespace
