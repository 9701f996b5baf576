/*
 * Tests the application object: profile values kept in the registry, parsing of the command line,
 * and a start-up that runs a property sheet as its main window. The command line, the key states
 * and the scripts are set before the application code that reads them is called.
 */
#include "MfcTestSupport.h"

namespace {

class TbCommandLine : public CCommandLineInfo {
 public:
  bool mOptions = false;
  // A flag arrives without its first character, so "/options" comes as "options" and "--options"
  // as "-options". Returning early keeps a bare "options" from the base class, which would take it
  // for the file name.
  void ParseParam(const char* aParam, BOOL aFlag, BOOL aLast) override {
    std::string lParam = aParam;
    if (lParam == "options" || lParam == "-options" || lParam == "--options") {
      mOptions = true;
      return;
    }
    CCommandLineInfo::ParseParam(aParam, aFlag, aLast);
  }
};

class WinAppTest : public TbUiTest {};

TEST_F(WinAppTest, ProfileValuesLiveUnderTheApplicationKey) {
  CWinApp lApp("Trabon");
  lApp.SetRegistryKey("Vexlor Systems");
  EXPECT_EQ(AfxGetApp(), &lApp);
  EXPECT_EQ(lApp.GetProfileInt("", "ShowOotionsOnStartup", 1), 1u) << "missing: the default";
  EXPECT_TRUE(lApp.WriteProfileInt("", "ShowOotionsOnStartup", 0));
  EXPECT_TRUE(lApp.WriteProfileInt("", "High Memory Last ID", 255));
  EXPECT_TRUE(lApp.WriteProfileString("Device", "Name", "Vidlet"));
  EXPECT_EQ(lApp.GetProfileInt("", "ShowOotionsOnStartup", 1), 0u);
  EXPECT_EQ(lApp.GetProfileString("Device", "Name"), "Vidlet");
  HKEY lKey = nullptr;
  // The path joins the registry key and the application's name, and values written under the empty
  // section lie directly in that key.
  ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Vexlor Systems\\Trabon", 0, KEY_READ, &lKey), ERROR_SUCCESS);
  DWORD lValue = 0;
  DWORD lSize = sizeof(lValue);
  DWORD lType = 0;
  EXPECT_EQ(RegQueryValueEx(lKey, "High Memory Last ID", nullptr, &lType, reinterpret_cast<BYTE*>(&lValue), &lSize),
            ERROR_SUCCESS);
  EXPECT_EQ(lValue, 255u);
  RegCloseKey(lKey);
  // A text where a number is expected reads as the default.
  EXPECT_EQ(lApp.GetProfileInt("Device", "Name", 16), 16u);
}

TEST_F(WinAppTest, CommandLineFlagsLoseTheirLeadingCharacter) {
  CWinApp lApp("Trabon");
  struct Case {
    std::vector<std::string> mArguments;
    bool mOptions;
    const char* mFile;
  };
  // With two file names the first is kept, so "a.xml" stays when "b.xml" follows.
  for (const Case& lCase : {Case{{"options"}, true, ""}, Case{{"-options"}, true, ""}, Case{{"/options"}, true, ""},
                            Case{{"--options"}, true, ""}, Case{{"-optionsx"}, false, ""},
                            Case{{"/x", "a.xml", "b.xml"}, false, "a.xml"},
                            Case{{"/options", "/tmp/a.xml"}, true, "/tmp/a.xml"}}) {
    AfxSetCommandLine(lCase.mArguments);
    TbCommandLine lLine;
    lApp.ParseCommandLine(lLine);
    EXPECT_EQ(lLine.mOptions, lCase.mOptions) << lCase.mArguments[0];
    EXPECT_EQ(lLine.m_strFileName, lCase.mFile) << lCase.mArguments[0];
  }
  // The arguments are not part of lApp, so they are cleared here for the tests that follow.
  AfxSetCommandLine({});
}

TEST_F(WinAppTest, InitInstanceRunsTheModalSheetAndKeysAreQueried) {
  static const TbResourceRegistration sPage(AfxGetAppModuleState(),
                                            TbDialogTemplate{7301, "Device", CSize(100, 50), {tbmfc::Edit(1166)}});
  class TbApp : public CWinApp {
   public:
    TbApp() : CWinApp("Trabon") {}
    bool mControlHeld = false;
    INT_PTR mResult = 0;
    BOOL InitInstance() override {
      // A held key sets the top bit, which makes the result negative.
      mControlHeld = GetKeyState(VK_LCONTROL) < 0;
      CPropertySheet lSheet("Trabon");
      CPropertyPage lPage(7301);
      lSheet.AddPage(&lPage);
      m_pMainWnd = &lSheet;
      mResult = lSheet.DoModal();
      // The sheet is a local, so the pointer is cleared before it goes out of scope.
      m_pMainWnd = nullptr;
      // FALSE makes AfxWinMain leave without entering a message loop, since the sheet has already
      // done the work.
      return FALSE;
    }
  } lApp;
  tbplatform::Keyboard::SetKeyDown(VK_LCONTROL, true);
  TbUi::Script().OnDialog([](TbDialogDriver& aSheet) { aSheet.Ok(); });
  char lName[] = "capturebench";
  char* lArguments[] = {lName};
  EXPECT_EQ(AfxWinMain(1, lArguments), 0);
  EXPECT_TRUE(lApp.mControlHeld);
  EXPECT_EQ(lApp.mResult, IDOK);
  EXPECT_LT(GetKeyState(VK_CONTROL), 0) << "either control key counts";
}

}  // namespace
