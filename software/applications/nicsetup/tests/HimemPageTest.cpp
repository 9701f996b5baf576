/*
 * Drives the high-memory page through a scripted property sheet and checks its status text,
 * enabled controls, message boxes and the registry values it leaves. A test prepares the service
 * or package, and Run then starts the tool, selects the page and hands the sheet to the test's
 * script. The scripts click buttons and compare the page with the service key. Running state is
 * kept apart from that key, so a clean start needs both cleared. Message boxes are collected by
 * draining the prompt list, which makes each comparison cover only what happened since the last
 * one.
 */
#include <functional>

#include "HimemDriver.h"
#include "HimemPage.h"
#include "MfcDriver.h"
#include "NicSetupFixture.h"
#include "NicSetupPages.h"
#include "Win32Clock.h"
#include "Win32Files.h"
#include "Win32Services.h"

namespace {

constexpr const char* SERVICE_KEY = "SYSTEM\\CurrentControlSet\\Services\\VidletHimem";
constexpr const char* INSTALLED = "C:\\Windows\\system32\\drivers\\VidletHimem.sys";
// The order is part of the tests: Enabled writes one digit per entry, and the expected strings are
// read by position.
constexpr int CONTROLS[] = {IDC_HIMEM_START,      IDC_HIMEM_STOP,    IDC_HIMEM_RESTART,  IDC_HIMEM_APPLY,
                            IDC_HIMEM_START_TYPE, IDC_HIMEM_INSTALL, IDC_HIMEM_UNINSTALL};

class HimemPageTest : public NicSetupTest {
 protected:
  void SetUp() override {
    NicSetupTest::SetUp();
    tbsetup::ResetServiceStates();
    // With no PCI device the tool closes after failing to enumerate hardware, and the page would
    // not be reached.
    tbsetup::AddPciDevice("VEN_8086&DEV_1076&SUBSYS_00000000&REV_05", "1", true, {});
  }
  void TearDown() override {
    tbsetup::ResetServiceStates();
    NicSetupTest::TearDown();
  }
  // Runs the tool with aScript working the high-memory page, then closes it.
  void Run(std::function<void(TbDialogDriver&)> aScript) {
    // The answer has to be queued before InitInstance, which shows the warning ahead of the sheet.
    TbUi::Script().AnswerMessageBox(IDOK);  // the scan warning
    TbUi::Script().OnDialog([aScript](TbDialogDriver& aSheet) {
      if (aSheet.SelectPage(NicSetupApp::PAGE_HIMEM)) aScript(aSheet);
      // An ASSERT that fails inside aScript returns from that script alone, so the sheet is still
      // cancelled and InitInstance can return.
      aSheet.Cancel();
    });
    // FALSE is the normal result here: in MFC it ends a dialog-based program without entering the
    // message loop.
    EXPECT_FALSE(mApp->InitInstance());
  }
  // The page again, activated anew.
  static TbDialogDriver Reactivate(TbDialogDriver& aSheet) {
    // Selecting a page that is already active would not activate it again, so the script leaves
    // for another page first.
    aSheet.SelectPage(NicSetupApp::PAGE_DRIVERS);
    aSheet.SelectPage(NicSetupApp::PAGE_HIMEM);
    return aSheet.Page();
  }
  // Gives "1" for enabled and "0" for disabled in the order of CONTROLS. For example "1000101"
  // means that Start, the start type list and Uninstall are enabled.
  static std::string Enabled(const TbDialogDriver& aPage) {
    std::string lText;
    for (int lId : CONTROLS) lText += aPage.IsEnabled(lId) ? '1' : '0';
    return lText;
  }
  static void CreateService(DWORD aStart, bool aRunning) {
    SC_HANDLE lManager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    SC_HANDLE lService = CreateServiceA(lManager, "VidletHimem", "VidletHimem", SERVICE_ALL_ACCESS, SERVICE_KERNEL_DRIVER,
                                        aStart, SERVICE_ERROR_NORMAL, INSTALLED, "Extended Base", nullptr, nullptr,
                                        nullptr, nullptr);
    ASSERT_NE(lService, nullptr);
    if (aRunning) {
      // Started while manual, as the system may have done at boot; the start type is set after.
      HKEY lKey = nullptr;
      RegOpenKeyEx(HKEY_LOCAL_MACHINE, SERVICE_KEY, 0, KEY_ALL_ACCESS, &lKey);
      // StartService refuses a disabled service, so a case such as disabled but running can only
      // be built by this detour. With aStart as SERVICE_DISABLED the key holds 3 during the start
      // and 4 afterwards, while the service keeps running.
      const DWORD lManual = SERVICE_DEMAND_START;
      RegSetValueEx(lKey, "Start", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&lManual), sizeof lManual);
      EXPECT_TRUE(StartServiceA(lService, 0, nullptr));
      RegSetValueEx(lKey, "Start", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&aStart), sizeof aStart);
      RegCloseKey(lKey);
    }
    CloseServiceHandle(lService);
    CloseServiceHandle(lManager);
  }
  // Returns 98 when the key is missing and 99 when the value cannot be read; both lie outside the
  // valid start types 0 to 4, so neither passes for a real one.
  DWORD StartValue() {
    HKEY lKey = nullptr;
    DWORD lValue = 99;
    DWORD lSize = sizeof lValue;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, SERVICE_KEY, 0, KEY_READ, &lKey) != ERROR_SUCCESS) return 98;
    RegQueryValueEx(lKey, "Start", nullptr, nullptr, reinterpret_cast<BYTE*>(&lValue), &lSize);
    RegCloseKey(lKey);
    return lValue;
  }
  // Takes the prompts out of the list, so a second call returns only newer boxes. Calling it for
  // no result discards the scan warning.
  static std::vector<std::string> MessageBoxes() {
    std::vector<std::string> lTexts;
    for (const TbPrompt& lPrompt : TbUi::TakePrompts()) {
      if (lPrompt.mKind == TbPromptKind::MessageBox) lTexts.push_back(lPrompt.mText);
    }
    return lTexts;
  }
};

TEST_F(HimemPageTest, ControlsFollowServiceStateAndStartType) {
  struct Case {
    bool mService;
    DWORD mStart;
    bool mRunning;
    const char* mStatus;
    const char* mSelection;
    const char* mEnabled;  // Start Stop Restart Apply List Install Uninstall
  };
  // Boot and system start both show as Automatic. A running service can be stopped but not
  // uninstalled, and a disabled one that runs loses Restart too, as it could not be started again
  // after the stop.
  const Case lCases[] = {
      {false, 0, false, "High-Memory Driver is not installed", "", "0000010"},
      {true, SERVICE_DEMAND_START, false, "Stopped", "Manual", "1000101"},
      {true, SERVICE_DISABLED, false, "Stopped", "Disabled", "0000101"},
      {true, SERVICE_AUTO_START, true, "Started", "Automatic", "0110100"},
      {true, SERVICE_DISABLED, true, "Started", "Disabled", "0100100"},
      {true, SERVICE_BOOT_START, false, "Stopped", "Automatic", "1000101"},
      {true, SERVICE_SYSTEM_START, true, "Started", "Automatic", "0110100"},
  };
  // Capturing by reference is sound because the script runs inside InitInstance, before Run
  // returns and lCases goes away.
  Run([&](TbDialogDriver& aSheet) {
    for (const Case& lCase : lCases) {
      RegDeleteTree(HKEY_LOCAL_MACHINE, SERVICE_KEY);
      tbsetup::ResetServiceStates();
      if (lCase.mService) CreateService(lCase.mStart, lCase.mRunning);
      TbDialogDriver lPage = Reactivate(aSheet);
      EXPECT_EQ(lPage.Text(IDC_HIMEM_STATUS), lCase.mStatus) << lCase.mStart << lCase.mRunning;
      // Without a service the selection is left unchecked, since the list is disabled then.
      if (lCase.mService) {
        EXPECT_EQ(lPage.SelectedText(IDC_HIMEM_START_TYPE), lCase.mSelection);
      }
      EXPECT_EQ(Enabled(lPage), lCase.mEnabled) << lCase.mStart << " running " << lCase.mRunning;
    }
  });
}

TEST_F(HimemPageTest, ApplyWritesTheSelectedStartType) {
  // System start shows as Automatic, so the loop begins with Disabled and each item differs from
  // the one before; that change is what enables Apply. Automatic comes last and must write 2, not
  // the original 1.
  CreateService(SERVICE_SYSTEM_START, false);
  Run([this](TbDialogDriver& aSheet) {
    TbDialogDriver lPage = aSheet.Page();
    EXPECT_FALSE(lPage.IsEnabled(IDC_HIMEM_APPLY));
    struct Case {
      const char* mItem;
      DWORD mValue;
      bool mStart;
    };
    for (const Case& lCase : {Case{"Disabled", 4, false}, Case{"Manual", 3, true}, Case{"Automatic", 2, true}}) {
      ASSERT_TRUE(lPage.Select(IDC_HIMEM_START_TYPE, std::string(lCase.mItem)));
      EXPECT_TRUE(lPage.IsEnabled(IDC_HIMEM_APPLY));
      ASSERT_TRUE(lPage.Click(IDC_HIMEM_APPLY));
      EXPECT_EQ(StartValue(), lCase.mValue) << lCase.mItem;
      EXPECT_FALSE(lPage.IsEnabled(IDC_HIMEM_APPLY));
      // Start has to follow the applied type at once, without the page being activated again.
      EXPECT_EQ(lPage.IsEnabled(IDC_HIMEM_START), lCase.mStart) << lCase.mItem;
    }
  });
}

TEST_F(HimemPageTest, StartWaitsWhileStartPendingAndGivesUpAfterTenSeconds) {
  // The simulated clock must be in place before the click, since the test measures the page's wait
  // with GetTickCount64.
  tbplatform::VirtualClockScope lClock(tbplatform::ClockMode::VirtualAuto);
  CreateService(SERVICE_DEMAND_START, false);
  Run([](TbDialogDriver& aSheet) {
    TbDialogDriver lPage = aSheet.Page();
    MessageBoxes();
    tbsetup::WriteModel("start-pending-ms=forever\n");
    const ULONGLONG lBegin = GetTickCount64();
    ASSERT_TRUE(lPage.Click(IDC_HIMEM_START));
    const ULONGLONG lWaited = GetTickCount64() - lBegin;
    // The wait must pass the full ten seconds, and up to 200 ms of overshoot is accepted for the
    // last check.
    EXPECT_GT(lWaited, 10000u);
    EXPECT_LE(lWaited, 10200u);
    EXPECT_EQ(MessageBoxes(), std::vector<std::string>{"Could not start the service!"});
    EXPECT_EQ(lPage.Text(IDC_HIMEM_STATUS), "Stopped");
    EXPECT_EQ(Enabled(lPage), "1000101");

    // Started anew after the time-out is seen as still pending: a service that comes up in 9.9 s.
    tbsetup::ResetServiceStates();
    // 9900 ms is just inside the ten-second limit, so the same wait now ends with a started
    // service and no message.
    tbsetup::WriteModel("start-pending-ms=9900\n");
    ASSERT_TRUE(lPage.Click(IDC_HIMEM_START));
    EXPECT_TRUE(MessageBoxes().empty());
    EXPECT_EQ(lPage.Text(IDC_HIMEM_STATUS), "Started");
    EXPECT_EQ(Enabled(lPage), "0110100");

    // The failed stop must leave the service running and the page saying so; the restart below
    // depends on that state.
    tbsetup::WriteModel("scm-fail=ControlService\n");
    ASSERT_TRUE(lPage.Click(IDC_HIMEM_STOP));
    EXPECT_EQ(MessageBoxes(), std::vector<std::string>{"Could not stop the service!"});
    EXPECT_EQ(lPage.Text(IDC_HIMEM_STATUS), "Started");
    // The empty model lifts the ControlService failure, so the stop within the restart can
    // succeed.
    tbsetup::WriteModel("");
    ASSERT_TRUE(lPage.Click(IDC_HIMEM_RESTART));
    EXPECT_TRUE(MessageBoxes().empty());
    EXPECT_EQ(lPage.Text(IDC_HIMEM_STATUS), "Started");
    ASSERT_TRUE(lPage.Click(IDC_HIMEM_STOP));
    EXPECT_EQ(lPage.Text(IDC_HIMEM_STATUS), "Stopped");
    EXPECT_EQ(Enabled(lPage), "1000101");
  });
}

TEST_F(HimemPageTest, InstallCreatesTheKernelDriverAndUninstallKeepsTheFile) {
  Run([this](TbDialogDriver& aSheet) {
    TbDialogDriver lPage = aSheet.Page();
    MessageBoxes();
    // The package holds no driver file yet. Even after Yes the install stops at the copy, and the
    // missing key proves that no service was created before it.
    TbUi::Script().AnswerMessageBox(IDYES);
    ASSERT_TRUE(lPage.Click(IDC_HIMEM_INSTALL));
    EXPECT_EQ(MessageBoxes(), (std::vector<std::string>{"Are you sure you want to install the High Memory Driver",
                                                        "Could not copy driver file to system directory!"}));
    EXPECT_EQ(ReadString(SERVICE_KEY, "Group"), "<no key>");
    tbsetup::WriteVersionedFile((mPackage / "Windows 2000" / "VidletHimem.sys").string(), "040904b0", "2.3.0.1");
    // Answering No with the file now available shows that the refusal alone prevents the copy.
    TbUi::Script().AnswerMessageBox(IDNO);
    ASSERT_TRUE(lPage.Click(IDC_HIMEM_INSTALL));
    EXPECT_EQ(GetFileAttributesA(INSTALLED), INVALID_FILE_ATTRIBUTES);
    TbUi::Script().AnswerMessageBox(IDYES);
    ASSERT_TRUE(lPage.Click(IDC_HIMEM_INSTALL));
    EXPECT_EQ(ReadString(SERVICE_KEY, "Group"), "Extended Base");
    EXPECT_EQ(ReadString(SERVICE_KEY, "ImagePath"), INSTALLED);
    // Installing registers the service for automatic start but does not start it, hence 2 here and
    // "Stopped" below.
    EXPECT_EQ(StartValue(), 2u);
    EXPECT_EQ(lPage.Text(IDC_HIMEM_STATUS), "Stopped");
    EXPECT_EQ(Enabled(lPage), "1000101");
    // The entry is taken by position, so the name is checked first to be sure the last one is this
    // driver.
    const DriverEntry& lInUse = *mApp->GetDriverEntries().back();
    EXPECT_EQ(lInUse.GetName(), TbString("High Memory Driver"));
    EXPECT_TRUE(lInUse.HasParameter(TbString("Instance Count")));

    TbUi::Script().AnswerMessageBox(IDYES);
    ASSERT_TRUE(lPage.Click(IDC_HIMEM_UNINSTALL));
    EXPECT_EQ(ReadString(SERVICE_KEY, "Group"), "<no key>");
    EXPECT_NE(GetFileAttributesA(INSTALLED), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(lPage.Text(IDC_HIMEM_STATUS), "High-Memory Driver is not installed");
    // Fetched from the application again, so the check does not lean on the reference taken before
    // the uninstall. The file without a service is what permits removal.
    const DriverEntry& lLeft = *mApp->GetDriverEntries().back();
    EXPECT_FALSE(lLeft.HasParameter(TbString("Instance Count")));
    EXPECT_TRUE(lLeft.HasParameter(TbString("Remove Permitted")));
  });
}

}  // namespace
