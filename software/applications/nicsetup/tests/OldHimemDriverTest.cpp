/*
 * Tests finding and removing an older high memory driver. The fixture writes a fake installation
 * into the registry and the Windows folder; a test then lets the application rescan or builds an
 * entry directly, acts on it, and reads the registry and files back. The entry is built after the
 * installation is in place, because the tests expect it to describe what is there at that moment.
 * A failed removal is expected to leave a state from which a new entry can carry on.
 */
#include "HimemPage.h"
#include "MfcDriver.h"
#include "NicSetupFixture.h"
#include "OldHimemDriver.h"
#include "Win32Files.h"

namespace {

constexpr const char* CLASS_KEY = "SYSTEM\\CurrentControlSet\\Control\\Class\\{ff646f81-8def-11d2-9449-00105a075f6b}";
constexpr const char* SERVICE_KEY = "SYSTEM\\CurrentControlSet\\Services\\nLoopHighMem";
constexpr const char* INSTANCE = "ROOT\\LEGACY_NLOOPHIGHMEM\\0000";
constexpr const char* DRIVER_FILE = "C:\\Windows\\system32\\drivers\\nLoopHighMem.sys";
constexpr const char* INSTALLER_FILE = "C:\\Windows\\system32\\nLoopMM.dll";

class OldHimemEntry : public NicSetupTest {
 protected:
  // The older driver as its installation left it.
  void InstallOldDriver(const std::string& aInstanceId = INSTANCE) {
    tbsetup::WriteKey(std::string(CLASS_KEY) + "\\0000", {{"DriverDesc", "High Memory"}});
    // The installer DLL is the part before the comma; the tests expect it to resolve to
    // C:\Windows\system32\nLoopMM.dll.
    tbsetup::WriteKey(CLASS_KEY, {{"Class", "nLoop Memory"}, {"Installer32", "nLoopMM.dll,Installer"}});
    tbsetup::WriteKey(std::string("SYSTEM\\CurrentControlSet\\Enum\\") + INSTANCE,
                      {{"ClassGUID", "{FF646F81-8DEF-11D2-9449-00105A075F6B}"}, {"Service", "nLoopHighMem"}});
    // Unregistering the device depends on this empty key: a test below deletes it and then expects
    // the removal to fail.
    tbsetup::WriteKey(std::string("SYSTEM\\CurrentControlSet\\Enum\\") + INSTANCE + "\\Control", {});
    tbsetup::WriteKey(SERVICE_KEY, {{"ImagePath", "system32\\drivers\\nLoopHighMem.sys"}});
    // aInstanceId goes here and nowhere else; the device key itself keeps INSTANCE, so a test can
    // make the service name a wrong device.
    tbsetup::WriteKey(std::string(SERVICE_KEY) + "\\Enum", {{"0", aInstanceId}});
    tbsetup::WriteVersionedFile(DRIVER_FILE, "040904b0", "2.1.4.0");
    tbsetup::WriteTextFile(INSTALLER_FILE, "installer");
  }
  static std::string Message(const DriverEntry& aEntry) {
    TbErrorInfo lInfo;
    aEntry.GetErrorInfo(&lInfo);
    return lInfo.mMessage;
  }
};

TEST_F(OldHimemEntry, FactsAndItsPlaceInTheDriversList) {
  // Rescan fails without an Enum\PCI key, so one adapter is needed even though the test is about
  // the memory driver.
  tbsetup::AddPciDevice("VEN_8086&DEV_1076&SUBSYS_00000000&REV_05", "1", true, {});
  ASSERT_EQ(mApp->Rescan(nullptr), 0u);
  EXPECT_EQ(mApp->GetOldHimemEntry(), nullptr);
  EXPECT_EQ(mApp->GetDriverEntries().back()->GetName(), TbString("High Memory Driver"));
  InstallOldDriver();
  ASSERT_EQ(mApp->Rescan(nullptr), 0u);
  ASSERT_NE(mApp->GetOldHimemEntry(), nullptr);
  const DriverEntry& lEntry = *mApp->GetDriverEntries().back();
  EXPECT_EQ(&lEntry, mApp->GetOldHimemEntry());
  EXPECT_EQ(lEntry.GetName(), TbString("High Memory Driver v2.1.4"));
  EXPECT_EQ(Text(lEntry, "Installed Version"), "2.1.4.0");
  EXPECT_EQ(Text(lEntry, "Class Installer Path"), INSTALLER_FILE);
  EXPECT_EQ(Text(lEntry, "Device Instance ID"), INSTANCE);
  EXPECT_EQ(Text(lEntry, "Status"), "This version should be removed and replaced with the new High memory Driver!");
  EXPECT_TRUE(lEntry.HasParameter(TbString("Remove Permitted")));
  EXPECT_FALSE(lEntry.HasParameter(TbString("Update Recommended")));
  EXPECT_EQ(OldHimemDriver().Update(nullptr), 26u);
}

TEST_F(OldHimemEntry, RemovalTakesDeviceServiceFileClassAndInstance) {
  InstallOldDriver();
  OldHimemDriver lEntry;
  ASSERT_EQ(lEntry.Remove(nullptr), 0u) << Message(lEntry);
  EXPECT_EQ(ReadString(SERVICE_KEY, "ImagePath"), "<no key>");
  EXPECT_EQ(ReadString(CLASS_KEY, "Class"), "<no key>");
  EXPECT_EQ(ReadString(std::string("SYSTEM\\CurrentControlSet\\Enum\\") + INSTANCE, "Service"), "<no key>");
  EXPECT_EQ(GetFileAttributesA(DRIVER_FILE), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetFileAttributesA(INSTALLER_FILE), INVALID_FILE_ATTRIBUTES);
  EXPECT_FALSE(OldHimemDriver().HasParameter(TbString("Instance Count")));
}

TEST_F(OldHimemEntry, AFailedStepIsReportedAndARetryFinishes) {
  struct Case {
    const char* mReadOnly;  // the file that cannot be deleted
    const char* mMessage;
  };
  const Case lCases[] = {
      {DRIVER_FILE, "Could not remove the driver file from the system!"},
      {INSTALLER_FILE, "Could not remove the driver class installer file from the system!"},
  };
  for (const Case& lCase : lCases) {
    InstallOldDriver();
    // The attribute makes the deletion of this one file fail, and it must be cleared again before
    // the retry can succeed.
    ASSERT_TRUE(SetFileAttributesA(lCase.mReadOnly, FILE_ATTRIBUTE_READONLY));
    OldHimemDriver lEntry;
    EXPECT_EQ(lEntry.Remove(nullptr), 17u);
    EXPECT_EQ(Message(lEntry), lCase.mMessage);
    ASSERT_TRUE(SetFileAttributesA(lCase.mReadOnly, FILE_ATTRIBUTE_NORMAL));
    // The device and service are gone now; the next scan's entry finishes the removal.
    OldHimemDriver lRetry;
    EXPECT_EQ(lRetry.Remove(nullptr), 0u) << Message(lRetry);
    EXPECT_EQ(GetFileAttributesA(lCase.mReadOnly), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(ReadString(CLASS_KEY, "Class"), "<no key>");
  }
  // A device that cannot be unregistered stops the removal before anything is deleted.
  InstallOldDriver("ROOT\\LEGACY_NLOOPHIGHMEM\\0000");
  // Just this subkey goes, so the service key is still there for the last check to find.
  RegDeleteTree(HKEY_LOCAL_MACHINE, (std::string("SYSTEM\\CurrentControlSet\\Enum\\") + INSTANCE + "\\Control").c_str());
  OldHimemDriver lEntry;
  EXPECT_EQ(lEntry.Remove(nullptr), 17u);
  EXPECT_EQ(Message(lEntry), "Cannot unregister the driver from the system!");
  EXPECT_NE(ReadString(SERVICE_KEY, "ImagePath"), "<no key>");
}

TEST_F(OldHimemEntry, AMissingFileIsSkipped) {
  InstallOldDriver();
  std::filesystem::remove(tbsetup::HostPath(DRIVER_FILE));
  OldHimemDriver lEntry;
  // The entry still gives the path when no file is there, so the removal really meets a missing
  // file and has to go on to the class key.
  EXPECT_EQ(Text(lEntry, "Driver File Path"), DRIVER_FILE);
  EXPECT_EQ(lEntry.Remove(nullptr), 0u) << Message(lEntry);
  EXPECT_EQ(ReadString(CLASS_KEY, "Class"), "<no key>");
}

TEST_F(OldHimemEntry, OnlyARealInstanceIdIsDeletedWithItsTree) {
  struct Case {
    const char* mId;
    bool mValid;
  };
  // The cases ask for exactly three parts, none empty, with a backslash between them: ROOT\A\B\C
  // has four, and ROOT\\0000 has an empty middle one.
  const Case lCases[] = {{"ROOT\\LEGACY_NLOOPHIGHMEM\\0000", true}, {"ROOT", false},
                         {"ROOT\\LEGACY_NLOOPHIGHMEM", false},    {"ROOT\\A\\B\\C", false},
                         {"\\\\", false},                         {"ROOT\\\\0000", false},
                         {"", false}};
  for (const Case& lCase : lCases) EXPECT_EQ(IsDeviceInstanceId(lCase.mId), lCase.mValid) << lCase.mId;
  // An Enum value naming the whole ROOT enumerator leaves it alone.
  InstallOldDriver("ROOT");
  // This second device sits below ROOT as well, so it would vanish if the value ROOT were taken
  // for a device and deleted with its tree.
  tbsetup::WriteKey("SYSTEM\\CurrentControlSet\\Enum\\ROOT\\OTHER\\0000", {{"Service", "other"}});
  OldHimemDriver lEntry;
  EXPECT_EQ(lEntry.Remove(nullptr), 0u) << Message(lEntry);
  EXPECT_EQ(ReadString("SYSTEM\\CurrentControlSet\\Enum\\ROOT\\OTHER\\0000", "Service"), "other");
}

TEST_F(OldHimemEntry, TheHighMemoryPageWaitsForItsRemoval) {
  InstallOldDriver();
  tbsetup::AddPciDevice("VEN_8086&DEV_1076&SUBSYS_00000000&REV_05", "1", true, {});
  // The answers are queued before InitInstance because the dialog runs inside that call, which
  // returns after the script cancels it.
  TbUi::Script().AnswerMessageBox(IDOK);
  TbUi::Script().OnDialog([](TbDialogDriver& aSheet) {
    ASSERT_TRUE(aSheet.SelectPage(NicSetupApp::PAGE_HIMEM));
    TbDialogDriver lPage = aSheet.Page();
    EXPECT_EQ(lPage.Text(IDC_HIMEM_STATUS),
              "An older version of the High-Memory Driver is currently installed! Go in the \"Drivers\" tab to remove it.");
    for (int lId : {IDC_HIMEM_START, IDC_HIMEM_STOP, IDC_HIMEM_RESTART, IDC_HIMEM_APPLY, IDC_HIMEM_START_TYPE,
                    IDC_HIMEM_INSTALL, IDC_HIMEM_UNINSTALL}) {
      EXPECT_FALSE(lPage.IsEnabled(lId)) << lId;
    }
    aSheet.Cancel();
  });
  EXPECT_FALSE(mApp->InitInstance());
}

}  // namespace
