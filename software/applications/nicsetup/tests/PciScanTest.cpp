/*
 * Tests the scan that turns PCI device keys in the registry into adapter entries. Each test writes
 * the fake devices it needs, with class keys and INF files where they matter, runs Rescan once,
 * and then checks the adapters, the driver counts or the files left on disk. Results follow
 * registry order, so a device's key name decides its index and which driver instance counts as the
 * first. Rescan also deletes files, so it is not a read-only operation.
 */
#include <filesystem>

#include "NicSetupFixture.h"
#include "PciAdapter.h"
#include "Win32Files.h"

namespace {

using NicSetupScan = NicSetupTest;

// Six devices go in and two come out; the four rejected ones each fail for the reason noted beside
// them.
TEST_F(NicSetupScan, ListsPresentSupportedAdaptersOnly) {
  tbsetup::AddPciDevice("VEN_8086&DEV_1076&SUBSYS_00000000", "1", true, {});                        // no REV_
  tbsetup::AddPciDevice("VEN_8086&DEV_10B9&SUBSYS_00000000&REV_01", "1", true, {});                 // not on the table
  tbsetup::AddPciDevice("VEN_10EC&DEV_1076&SUBSYS_00000000&REV_01", "1", true, {});                 // other vendor
  tbsetup::AddPciDevice("VEN_8086&DEV_107C&SUBSYS_00000000&REV_05", "2", false, {});                // not present
  tbsetup::AddPciDevice("VEN_8086&DEV_107C&SUBSYS_00000000&REV_05", "3", true,
                        {{"DeviceDesc", "Ethernet Controller"}, {"UINumber", "70000"}});
  tbsetup::AddPciDevice("VEN_1D5A&DEV_1076&SUBSYS_00000000&REV_01", "4", true,
                        {{"DeviceDesc", "Vexlor Grabber"}, {"Class", "PRO/1000 Grabber Devices"},
                         {"ClassGUID", "{FF646F80-8DEF-11D2-9449-00105A075F6B}"}, {"Service", "GrabNic"},
                         {"Driver", "{FF646F80-8DEF-11D2-9449-00105A075F6B}\\0003"}, {"UINumber", "2"},
                         {"LocationInformation", "PCI bus 2, device 1, function 0"}, {"Mfg", "Vexlor Systems"}});
  ASSERT_EQ(mApp->Rescan(nullptr), 0u);
  const auto& lAdapters = mApp->GetAdapters();
  // Registry order: the maker's device key sorts first.
  ASSERT_EQ(lAdapters.size(), 2u);
  // This text is not the stored DeviceDesc, which is "Ethernet Controller"; that one shows up as
  // the device class, no Class value having been given.
  EXPECT_EQ(Text(*lAdapters[1], "Device Description"), "Intel PRO/1000 Grabber Adapter (82541 PI)");
  EXPECT_EQ(Text(*lAdapters[1], "Device Class"), "Ethernet Controller");
  EXPECT_EQ(Text(*lAdapters[1], "Device Instance ID"), "PCI\\VEN_8086&DEV_107C&SUBSYS_00000000&REV_05\\3");
  EXPECT_EQ(Text(*lAdapters[1], "Device ID"), "107C");
  EXPECT_EQ(Text(*lAdapters[1], "Service"), "<absent>");
  // Starting at -1 shows that the call writes the slot: the UINumber of 70000 is not taken over
  // but read as 0.
  LONG lSlot = -1;
  EXPECT_EQ(lAdapters[1]->GetParameter(TbString("Slot"), lSlot), 0u);
  EXPECT_EQ(lSlot, 0);
  EXPECT_EQ(Text(*lAdapters[0], "Vendor ID"), "1D5A");
  EXPECT_EQ(Text(*lAdapters[0], "Device Class GUID"), "{ff646f80-8def-11d2-9449-00105a075f6b}");
  EXPECT_EQ(Text(*lAdapters[0], "Location Information"), "PCI bus 2, device 1, function 0");
  EXPECT_EQ(mApp->GetStatistics().mGrabNic.mCount, 1u);
  // The instance is the part of the Driver value after the backslash.
  EXPECT_STREQ(mApp->GetStatistics().mGrabNic.mFirstInstance.c_str_ascii(), "0003");
  // Every parameter is read-only.
  EXPECT_NE(lAdapters[0]->SetParameter(TbString("Service"), TbString("e1000"), false), 0u);
}

TEST_F(NicSetupScan, CountsDriverFamiliesInRegistryOrder) {
  // The two devices get the driver instances 0011 and 0012; instance key 1 comes first, so 0011 is
  // the one reported.
  for (const char* lInstance : {"1", "2"}) {
    tbsetup::AddPciDevice("VEN_8086&DEV_105E&SUBSYS_00000000&REV_06", lInstance, true,
                          {{"ClassGUID", "{4D36E972-E325-11CE-BFC1-08002BE10318}"}, {"Service", "e1express"},
                           {"Driver", std::string("{4D36E972-E325-11CE-BFC1-08002BE10318}\\001") + lInstance}});
  }
  tbsetup::AddPciDevice("VEN_8086&DEV_1076&SUBSYS_00000000&REV_05", "1", true,
                        {{"Service", "e1000"}, {"Driver", "{4D36E972-E325-11CE-BFC1-08002BE10318}\\0007"}});
  ASSERT_EQ(mApp->Rescan(nullptr), 0u);
  EXPECT_EQ(mApp->GetStatistics().mE1Express.mCount, 2u);
  EXPECT_STREQ(mApp->GetStatistics().mE1Express.mFirstInstance.c_str_ascii(), "0011");
  EXPECT_EQ(mApp->GetStatistics().mE1000.mCount, 1u);
  EXPECT_STREQ(mApp->GetStatistics().mE1000.mFirstInstance.c_str_ascii(), "0007");
  EXPECT_EQ(mApp->GetStatistics().mGrabNic.mCount, 0u);
}

TEST_F(NicSetupScan, DeletesOnlyPlainOemInfCopiesOfAdapterDrivers) {
  struct Case {
    const char* mInfPath;
    const char* mFile;  // below C:\Windows
    bool mDeleted;
  };
  // Paths are relative to C:\Windows\inf: the second climbs to system32, and the last begins like
  // an OEM name but ends at C:\Windows\x.inf.
  const Case lCases[] = {
      {"oem12.inf", "inf\\oem12.inf", true},
      {"..\\system32\\keep.inf", "system32\\keep.inf", false},
      {"netrtl.inf", "inf\\netrtl.inf", false},
      {"oem3.inf\\..\\..\\x.inf", "x.inf", false},
  };
  int lNumber = 0;
  for (const Case& lCase : lCases) {
    const std::string lKey = "{4D36E972-E325-11CE-BFC1-08002BE10318}\\000" + std::to_string(lNumber);
    tbsetup::AddPciDevice("VEN_8086&DEV_1076&SUBSYS_00000000&REV_05", std::to_string(lNumber), true, {{"Driver", lKey}});
    tbsetup::WriteKey("SYSTEM\\CurrentControlSet\\Control\\Class\\" + lKey, {{"InfPath", lCase.mInfPath}});
    // Every file really exists, so one that is still there after the scan was spared and not just
    // missing.
    tbsetup::WriteTextFile(std::string("C:\\Windows\\") + lCase.mFile, "inf");
    ++lNumber;
  }
  tbsetup::WriteTextFile("C:\\Windows\\inf\\oem12.pnf", "pnf");
  // Read-only copies must go too, along with the .pnf of the same name beside the .inf.
  ASSERT_TRUE(SetFileAttributesA("C:\\Windows\\inf\\oem12.inf", FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(SetFileAttributesA("C:\\Windows\\inf\\oem12.pnf", FILE_ATTRIBUTE_READONLY));
  ASSERT_EQ(mApp->Rescan(nullptr), 0u);
  for (const Case& lCase : lCases) {
    const bool lThere = GetFileAttributesA((std::string("C:\\Windows\\") + lCase.mFile).c_str()) != INVALID_FILE_ATTRIBUTES;
    EXPECT_EQ(lThere, !lCase.mDeleted) << lCase.mInfPath;
  }
  EXPECT_EQ(GetFileAttributesA("C:\\Windows\\inf\\oem12.pnf"), INVALID_FILE_ATTRIBUTES);
  // A number is required between oem and .inf, nothing may follow the extension, and case does not
  // matter.
  EXPECT_FALSE(IsOemInfName("oem.inf"));
  EXPECT_FALSE(IsOemInfName("oem1.inf.bak"));
  EXPECT_TRUE(IsOemInfName("OEM7.INF"));
}

TEST_F(NicSetupScan, WithoutThePciKeyTheScanFails) {
  // A fresh system has no Enum\PCI key at all.
  EXPECT_EQ(mApp->Rescan(nullptr), 17u);
}

}  // namespace
