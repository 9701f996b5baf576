/*
 * Exercises a simulated Windows setup system through the Win32-style calls that an installer
 * makes: files, version records, devices, services, registry and shutdown. The fixture builds a
 * private directory tree for each test and removes it afterwards. A test usually writes a short
 * model text that decides how the simulation behaves, makes the calls, then checks return codes,
 * the last error and what landed in the registry or the tree. The model, the registry location and
 * the virtual clock are state shared with the code under test, so the order of steps inside a test
 * matters.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "SetupSystem.h"
#include "SetupSystemWriter.h"
#include "Win32Clock.h"
#include "Win32DeviceInstall.h"
#include "Win32Files.h"
#include "Win32Registry.h"
#include "Win32Services.h"
#include "Win32SystemInfo.h"
#include "Win32Version.h"

namespace {

class SimulatedSystem : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps parallel runs apart and the test name keeps tests of one process apart,
    // so no two live fixtures share a tree.
    mRoot = std::filesystem::temp_directory_path() / ("tb-setup-" + std::to_string(::getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A crashed run may have left a tree under the same name; it has to go before the new system
    // is created.
    std::filesystem::remove_all(mRoot);
    tbsetup::CreateSystem(mRoot.string());
  }
  void TearDown() override {
    // The registry location and the environment belong to the whole process, so both are reset
    // before the tree they could refer to is deleted.
    tbplatform::Registry::SetLocation("");
    unsetenv("VEXLOR_SYSTEM");
    unsetenv("VEXLOR_REGISTRY");
    std::filesystem::remove_all(mRoot);
  }
  // Returns a marker instead of failing, so one comparison tells a missing key ("<no key>") from a
  // missing value ("<no value>"). Tests use the second marker to prove that a key exists.
  std::string ReadString(const std::string& aKey, const char* aName) {
    HKEY lKey = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, aKey.c_str(), 0, KEY_READ, &lKey) != ERROR_SUCCESS) return "<no key>";
    // Zero filled, so a shorter value stored without its terminator still ends correctly. A value
    // that makes the query fail, for instance by not fitting 512 bytes, reads as "<no value>".
    char lBuffer[512] = {};
    DWORD lSize = sizeof lBuffer;
    const LONG lResult = RegQueryValueEx(lKey, aName, nullptr, nullptr, reinterpret_cast<BYTE*>(lBuffer), &lSize);
    RegCloseKey(lKey);
    return lResult == ERROR_SUCCESS ? std::string(lBuffer) : "<no value>";
  }
  std::filesystem::path mRoot;
};

TEST_F(SimulatedSystem, ReadyOnlyWithTreeModelAndRegistryInside) {
  std::string lWhy;
  EXPECT_TRUE(tbsetup::SystemIsReady(&lWhy)) << lWhy;
  // A registry file outside the tree must make the system not ready, even though the tree and the
  // model are intact.
  tbplatform::Registry::SetLocation((std::filesystem::temp_directory_path() / "elsewhere.reg").string());
  EXPECT_FALSE(tbsetup::SystemIsReady(&lWhy));
  // Puts the registry back inside the tree first, so that the next refusal can come from the
  // missing model alone; the exact reason text checks that.
  tbplatform::Registry::SetLocation((mRoot / "registry.reg").string());
  std::filesystem::remove(mRoot / tbsetup::MODEL_FILE);
  EXPECT_FALSE(tbsetup::SystemIsReady(&lWhy));
  EXPECT_EQ(lWhy, "no vexlor-system.model");
}

TEST_F(SimulatedSystem, WindowsPathsMatchWithoutCaseAndStayInside) {
  // Drive C: maps to the tree's root, and directories are found whatever their case:
  // WINDOWS\System32\Drivers resolves to Windows/system32/drivers as it is spelled on disk.
  EXPECT_EQ(tbsetup::HostPath("C:\\WINDOWS\\System32\\Drivers\\GrabNic.sys"),
            (mRoot / "Windows" / "system32" / "drivers" / "GrabNic.sys").string());
  EXPECT_EQ(tbsetup::HostPath("c:\\..\\..\\etc"), (mRoot / "etc").string());
  tbsetup::WriteTextFile("C:\\Windows\\inf\\oem3.inf", "x");
  EXPECT_EQ(GetFileAttributesA("c:\\windows\\INF\\OEM3.INF"), FILE_ATTRIBUTE_NORMAL);
  ASSERT_TRUE(SetFileAttributesA("C:\\Windows\\inf\\oem3.inf", FILE_ATTRIBUTE_READONLY));
  // A read-only file refuses deletion, as on Windows, until its attribute is set back to normal.
  EXPECT_FALSE(DeleteFileA("C:\\Windows\\inf\\oem3.inf"));
  ASSERT_TRUE(SetFileAttributesA("C:\\Windows\\inf\\oem3.inf", FILE_ATTRIBUTE_NORMAL));
  EXPECT_TRUE(DeleteFileA("C:\\Windows\\inf\\oem3.inf"));
}

TEST_F(SimulatedSystem, VersionRecordsOfTheWriterAreRead) {
  tbsetup::WriteVersionedFile("C:\\Windows\\system32\\drivers\\GrabNic.sys", "040904b0", "1, 4, 0, 12");
  const std::string lPath = tbsetup::HostPath("C:\\Windows\\system32\\drivers\\GrabNic.sys");
  DWORD lHandle = 0;
  // The size call comes first because the caller supplies the block; a size of 0 would mean that
  // no version record was found.
  const DWORD lSize = GetFileVersionInfoSize(lPath.c_str(), &lHandle);
  ASSERT_GT(lSize, 0u);
  std::string lBlock(lSize, '\0');
  ASSERT_TRUE(GetFileVersionInfo(lPath.c_str(), 0, lSize, lBlock.data()));
  void* lText = nullptr;
  UINT lLength = 0;
  // The language and code page in this path must equal the "040904b0" given to the writer, or the
  // lookup finds nothing.
  ASSERT_TRUE(VerQueryValue(lBlock.data(), "\\StringFileInfo\\040904b0\\ProductVersion", &lText, &lLength));
  EXPECT_STREQ(static_cast<const char*>(lText), "1, 4, 0, 12");
}

TEST_F(SimulatedSystem, ShutdownNeedsTheGrantedPrivilege) {
  for (const bool lGranted : {false, true}) {
    tbsetup::WriteModel(lGranted ? "shutdown=granted\n" : "shutdown=refused\n");
    HANDLE lToken = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &lToken));
    TOKEN_PRIVILEGES lPrivileges{};
    lPrivileges.PrivilegeCount = 1;
    ASSERT_TRUE(LookupPrivilegeValueA(nullptr, SE_SHUTDOWN_NAME, &lPrivileges.Privileges[0].Luid));
    lPrivileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    ASSERT_TRUE(AdjustTokenPrivileges(lToken, FALSE, &lPrivileges, 0, nullptr, nullptr));
    // AdjustTokenPrivileges reports success even when it could not enable the privilege, so the
    // last error is what tells the two cases apart. It must be read before another call changes
    // it.
    EXPECT_EQ(GetLastError(), lGranted ? 0u : ERROR_NOT_ALL_ASSIGNED);
    EXPECT_EQ(ExitWindowsEx(EWX_REBOOT, SHTDN_REASON_FLAG_PLANNED | SHTDN_REASON_MAJOR_HARDWARE) != 0, lGranted);
  }
  std::ifstream lLog(mRoot / tbsetup::SHUTDOWN_LOG);
  std::string lLine;
  std::getline(lLog, lLine);
  // EWX_REBOOT is 2, and the planned flag 0x80000000 combined with the hardware reason 0x00010000
  // gives 80010000 in hexadecimal.
  EXPECT_EQ(lLine, "2 80010000");
}

TEST_F(SimulatedSystem, ReenumerationMakesModelDevicesPresentOrFails) {
  const std::string lDevice = "PCI\\VEN_8086&DEV_1076&SUBSYS_00000000&REV_05\\3&1";
  tbsetup::WriteModel("appear=" + lDevice + "\n");
  DEVINST lRoot = 1;
  ASSERT_EQ(CM_Locate_DevNodeA(&lRoot, nullptr, 0), CR_SUCCESS);
  ASSERT_EQ(CM_Reenumerate_DevNode(lRoot, 0), CR_SUCCESS);
  // The value "x" is not expected to exist. Getting "<no value>" and not "<no key>" shows that the
  // device's Control key is there, which is the sign of presence checked here.
  EXPECT_EQ(ReadString("SYSTEM\\CurrentControlSet\\Enum\\" + lDevice + "\\Control", "x"), "<no value>");
  tbsetup::WriteModel("reenumerate=fail\n");
  EXPECT_EQ(CM_Reenumerate_DevNode(lRoot, 0), CR_FAILURE);
}

TEST_F(SimulatedSystem, InstallsAndRemovesADriverFromAnInf) {
  const std::string lInstance = "PCI\\VEN_8086&DEV_1076&SUBSYS_00000000&REV_05\\3&1";
  // The hardware id and the instance part "3&1" together form lInstance, the name by which the
  // device is opened below.
  tbsetup::AddPciDevice("VEN_8086&DEV_1076&SUBSYS_00000000&REV_05", "3&1", true, {{"DeviceDesc", "Ethernet Controller"}});
  tbsetup::WriteTextFile((mRoot / "pkg" / "GrabNic.inf").string(),
                         "[Version]\nClassGUID={ff646f80-8def-11d2-9449-00105a075f6b}\nClass=PRO/1000 Grabber Devices\n"
                         "Provider=Vexlor Systems\n[ClassInstall32]\n[Devices]\nPCI\\VEN_8086&DEV_1076=GrabNic,drivers\\GrabNic.sys,Grabber\n");
  tbsetup::WriteTextFile((mRoot / "pkg" / "GrabNic.sys").string(), "driver");
  const std::string lInf = (mRoot / "pkg" / "GrabNic.inf").string();
  // Registers the device class from the INF before any device is installed. The INF spells the
  // GUID in lower case, while the registry key is expected in upper case.
  ASSERT_TRUE(SetupDiInstallClassA(nullptr, lInf.c_str(), DI_FORCECOPY | DI_QUIETINSTALL | DI_NOBROWSE, nullptr));
  EXPECT_EQ(ReadString("SYSTEM\\CurrentControlSet\\Control\\Class\\{FF646F80-8DEF-11D2-9449-00105A075F6B}", "Class"),
            "PRO/1000 Grabber Devices");

  HDEVINFO lSet = SetupDiCreateDeviceInfoList(nullptr, nullptr);
  SP_DEVINFO_DATA lDevice{sizeof(SP_DEVINFO_DATA), {}, 0, 0};
  ASSERT_TRUE(SetupDiOpenDeviceInfoA(lSet, lInstance.c_str(), nullptr, 0, &lDevice));
  SP_DEVINSTALL_PARAMS_A lParams{};
  lParams.cbSize = sizeof lParams;
  ASSERT_TRUE(SetupDiGetDeviceInstallParamsA(lSet, &lDevice, &lParams));
  // Points the driver search at the package directory. The parameters are fetched, changed and set
  // back so that their other fields keep their values, and this must happen before the driver list
  // is built.
  std::snprintf(lParams.DriverPath, sizeof lParams.DriverPath, "%s", (mRoot / "pkg").c_str());
  ASSERT_TRUE(SetupDiSetDeviceInstallParamsA(lSet, &lDevice, &lParams));
  ASSERT_TRUE(SetupDiBuildDriverInfoList(lSet, &lDevice, SPDIT_COMPATDRIVER));
  ASSERT_TRUE(SetupDiSelectBestCompatDrv(lSet, &lDevice));
  // Installing works on the driver selected for this device, so the list has to be built and the
  // best match selected first.
  ASSERT_TRUE(SetupDiCallClassInstaller(DIF_INSTALLDEVICE, lSet, &lDevice));
  const std::string lKey = "SYSTEM\\CurrentControlSet\\Enum\\" + lInstance;
  EXPECT_EQ(ReadString(lKey, "Service"), "GrabNic");
  EXPECT_EQ(ReadString(lKey, "ClassGUID"), "{FF646F80-8DEF-11D2-9449-00105A075F6B}");
  EXPECT_EQ(ReadString(lKey, "Driver"), "{FF646F80-8DEF-11D2-9449-00105A075F6B}\\0000");
  // Driver holds the class GUID and a four-digit number, here 0000; appended to the Class key it
  // leads to the driver's own key, where the copied INF's new name is recorded.
  EXPECT_EQ(ReadString("SYSTEM\\CurrentControlSet\\Control\\Class\\" + ReadString(lKey, "Driver"), "InfPath"), "oem0.inf");
  EXPECT_EQ(ReadString("SYSTEM\\CurrentControlSet\\Services\\GrabNic", "ImagePath"), "system32\\drivers\\GrabNic.sys");
  EXPECT_NE(GetFileAttributesA("C:\\Windows\\inf\\oem0.inf"), INVALID_FILE_ATTRIBUTES);
  EXPECT_NE(GetFileAttributesA("C:\\Windows\\system32\\drivers\\GrabNic.sys"), INVALID_FILE_ATTRIBUTES);
  ASSERT_TRUE(SetupDiDestroyDeviceInfoList(lSet));

  // Marks the device as in use: removal then still succeeds but must ask for a reboot through the
  // install parameters.
  tbsetup::WriteModel("inuse=" + lInstance + "\n");
  GUID lClass{};
  ASSERT_TRUE(tbsetup::ParseGuid("{ff646f80-8def-11d2-9449-00105a075f6b}", lClass));
  lSet = SetupDiCreateDeviceInfoList(&lClass, nullptr);
  ASSERT_TRUE(SetupDiOpenDeviceInfoA(lSet, lInstance.c_str(), nullptr, 0, &lDevice));
  ASSERT_TRUE(SetupDiCallClassInstaller(DIF_REMOVE, lSet, &lDevice));
  ASSERT_TRUE(SetupDiGetDeviceInstallParamsA(lSet, &lDevice, &lParams));
  EXPECT_EQ(lParams.Flags & DI_NEEDREBOOT, DI_NEEDREBOOT);
  // The marker for a missing value shows that removal clears Service while the device's key itself
  // stays.
  EXPECT_EQ(ReadString(lKey, "Service"), "<no value>");
  SetupDiDestroyDeviceInfoList(lSet);
}

TEST_F(SimulatedSystem, ServicesAreTheirRegistryKeysAndStartOnTheClock) {
  tbplatform::VirtualClockScope lClock(tbplatform::ClockMode::Virtual);
  // Clears run states left by earlier tests, so that the service below begins as not started.
  tbsetup::ResetServiceStates();
  SC_HANDLE lManager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  ASSERT_NE(lManager, nullptr);
  EXPECT_EQ(OpenServiceA(lManager, "VidletHimem", SERVICE_ALL_ACCESS), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_DOES_NOT_EXIST);
  SC_HANDLE lService = CreateServiceA(lManager, "VidletHimem", "VidletHimem", SERVICE_ALL_ACCESS, SERVICE_KERNEL_DRIVER,
                                      SERVICE_AUTO_START, SERVICE_ERROR_NORMAL, "C:\\Windows\\system32\\drivers\\VidletHimem.sys",
                                      "Extended Base", nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(lService, nullptr);
  EXPECT_EQ(ReadString("SYSTEM\\CurrentControlSet\\Services\\VidletHimem", "Group"), "Extended Base");
  // The name differs from the existing one only in case and must still clash. The numbers 1, 3, 1
  // are kernel driver, demand start and normal error control.
  EXPECT_EQ(CreateServiceA(lManager, "vidlethimem", "x", 0, 1, 3, 1, "x", nullptr, nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_EXISTS);

  // The start type written into the key is the configuration's.
  HKEY lKey = nullptr;
  ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\VidletHimem", 0, KEY_ALL_ACCESS, &lKey), ERROR_SUCCESS);
  const DWORD lDisabled = SERVICE_DISABLED;
  RegSetValueEx(lKey, "Start", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&lDisabled), sizeof lDisabled);
  // The structure sits at the front of this raw buffer and its strings need room too, hence the
  // alignment and the generous size.
  alignas(QUERY_SERVICE_CONFIGA) char lBuffer[1024];
  auto* lConfig = reinterpret_cast<QUERY_SERVICE_CONFIGA*>(lBuffer);
  DWORD lNeeded = 0;
  // Eight bytes cannot hold even the structure, so the call must fail with the insufficient-buffer
  // error.
  EXPECT_FALSE(QueryServiceConfigA(lService, lConfig, 8, &lNeeded));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  ASSERT_TRUE(QueryServiceConfigA(lService, lConfig, sizeof lBuffer, &lNeeded));
  EXPECT_EQ(lConfig->dwStartType, SERVICE_DISABLED);
  EXPECT_EQ(lConfig->dwServiceType, SERVICE_KERNEL_DRIVER);
  EXPECT_STREQ(lConfig->lpBinaryPathName, "C:\\Windows\\system32\\drivers\\VidletHimem.sys");
  EXPECT_STREQ(lConfig->lpLoadOrderGroup, "Extended Base");
  EXPECT_FALSE(StartServiceA(lService, 0, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_DISABLED);
  const DWORD lManual = SERVICE_DEMAND_START;
  RegSetValueEx(lKey, "Start", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&lManual), sizeof lManual);
  RegCloseKey(lKey);

  // Start-pending as long as the model says, then running; stop, and start again.
  tbsetup::WriteModel("start-pending-ms=250\n");
  SERVICE_STATUS lStatus{};
  EXPECT_FALSE(ControlService(lService, SERVICE_CONTROL_STOP, &lStatus));
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_NOT_ACTIVE);
  ASSERT_TRUE(StartServiceA(lService, 0, nullptr));
  ASSERT_TRUE(QueryServiceStatus(lService, &lStatus));
  EXPECT_EQ(lStatus.dwCurrentState, SERVICE_START_PENDING);
  // A service that is still starting already counts as running for a second start.
  EXPECT_FALSE(StartServiceA(lService, 0, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_SERVICE_ALREADY_RUNNING);
  // One millisecond short of the 250 in the model, so the state must still be pending; the next
  // single millisecond reaches 250 exactly and the service runs. The virtual clock makes this
  // boundary exact.
  tbplatform::Clock::Advance(249 * tbplatform::kMillisecond);
  ASSERT_TRUE(QueryServiceStatus(lService, &lStatus));
  EXPECT_EQ(lStatus.dwCurrentState, SERVICE_START_PENDING);
  tbplatform::Clock::Advance(tbplatform::kMillisecond);
  ASSERT_TRUE(QueryServiceStatus(lService, &lStatus));
  EXPECT_EQ(lStatus.dwCurrentState, SERVICE_RUNNING);
  ASSERT_TRUE(ControlService(lService, SERVICE_CONTROL_STOP, &lStatus));
  EXPECT_EQ(lStatus.dwCurrentState, SERVICE_STOPPED);
  tbsetup::WriteModel("start-pending-ms=forever\n");
  ASSERT_TRUE(StartServiceA(lService, 0, nullptr));
  tbplatform::Clock::Advance(3600 * tbplatform::kSecond);
  ASSERT_TRUE(QueryServiceStatus(lService, &lStatus));
  EXPECT_EQ(lStatus.dwCurrentState, SERVICE_START_PENDING);

  // A chosen call fails; deleting removes the key.
  tbsetup::WriteModel("scm-fail=DeleteService\n");
  EXPECT_FALSE(DeleteService(lService));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  // An empty model lifts the chosen failure, so the same call on the same handle now succeeds.
  tbsetup::WriteModel("");
  ASSERT_TRUE(DeleteService(lService));
  EXPECT_EQ(ReadString("SYSTEM\\CurrentControlSet\\Services\\VidletHimem", "Group"), "<no key>");
  // The handle is still open, but the service's key is gone, so a query fails while closing the
  // handle must still work.
  EXPECT_FALSE(QueryServiceStatus(lService, &lStatus));
  EXPECT_TRUE(CloseServiceHandle(lService));
  EXPECT_TRUE(CloseServiceHandle(lManager));
}

}  // namespace
