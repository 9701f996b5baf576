// The About dialog's list of installed files, and the outside programs the Help menu starts.
#include <sys/stat.h>

#include "TbAboutDlg.h"
#include "TbBuildPath.h"
#include "TbProgramStarter.h"
#include "TrabonResources.h"
#include "TrabonTestSupport.h"
#include "Win32Clock.h"

namespace {

namespace fs = std::filesystem;

// Lets a test put a small script where a real program would be started. The script's output file
// then shows how it was started, so a check compares text instead of watching a process.
class AboutAndProgramsTest : public TrabonTest {
 protected:
  // An executable shell script at aPath that writes its arguments and folder to aOutput.
  static void WriteRecorder(const std::string& aPath, const std::string& aOutput) {
    // The script writes its argument count and its own path, then its current folder. Started as
    // /t/Tool in /t/work it leaves "0 /t/Tool" and "/t/work" on two lines. The first redirection
    // truncates the file, so a second start replaces the earlier record. The single quotes let the
    // output path hold spaces, but not a quote.
    std::ofstream(aPath) << "#!/bin/sh\necho \"$# $0\" > '" << aOutput << "'\npwd >> '" << aOutput << "'\n";
    ::chmod(aPath.c_str(), 0755);
  }
};

TEST_F(AboutAndProgramsTest, AboutListsProgramsThenLibrariesThatCarryAVersion) {
  const std::string lRoot = mFolder + "root";
  const std::string lBinaries = lRoot + "/Binaries/";
  fs::create_directories(lBinaries);
  fs::copy_file(std::string(TB_BINARIES) + "/Trabon", lBinaries + "Trabon");
  fs::copy_file(std::string(TB_BINARIES) + "/libTbPlatformWin32.so", lBinaries + "libTbPlatformWin32.so");
  // Three files that must stay out of the list: one with a library's name but no version, one
  // plain text, and one executable script. Being executable or being named like a library is
  // therefore not enough.
  std::ofstream(lBinaries + "libplain.so") << "not a library of ours";
  std::ofstream(lBinaries + "readme.txt") << "text";
  WriteRecorder(lBinaries + "script", mFolder + "unused");
  const std::vector<std::pair<std::string, std::string>> lExpected{{"Trabon", TB_FILE_VERSION},
                                                                   {"libTbPlatformWin32.so", TB_FILE_VERSION}};
  EXPECT_EQ(TbAboutDlg::ListVersions(lBinaries), lExpected);

  setenv("VEXLOR_ROOT", lRoot.c_str(), 1);
  // The handler is queued before DoModal, which runs it and returns only after Ok has closed the
  // dialog. That is why capturing locals by reference works here.
  TbUi::Script().OnDialog([&](TbDialogDriver& aDialog) {
    EXPECT_EQ(aDialog.Caption(), "About Trabon");
    // The program's icon, shown as an icon at an icon's size.
    const TbWindow* lIcon = nullptr;
    for (const auto& lChild : aDialog.Window()->mChildren) {
      if (lChild->mKind == TbWindowKind::Static && lChild->mIcon == AfxLoadIcon(IDR_MAINFRAME)) lIcon = lChild.get();
    }
    // A failed ASSERT returns from this lambda only, so the checks below and the closing Ok would
    // be skipped.
    ASSERT_NE(lIcon, nullptr);
    EXPECT_EQ(lIcon->mRect.Height(), 32);
    EXPECT_GE(lIcon->mRect.Width(), 32);
    EXPECT_EQ(aDialog.Text(IDC_ABOUT_COMPANY), "Vexlor Systems");
    EXPECT_EQ(aDialog.Text(IDC_ABOUT_ROOT), "VEXLOR_ROOT = " + lRoot);
    EXPECT_NE(aDialog.Text(IDC_ABOUT_VERSION).find("Version"), std::string::npos);
    EXPECT_EQ(aDialog.Columns(IDC_ABOUT_LIST), (std::vector<std::string>{"Library", "Version"}));
    EXPECT_EQ(aDialog.Rows(IDC_ABOUT_LIST),
              (std::vector<std::vector<std::string>>{{"Trabon", TB_FILE_VERSION},
                                                     {"libTbPlatformWin32.so", TB_FILE_VERSION}}));
    aDialog.Ok();
  });
  TbAboutDlg().DoModal();

  unsetenv("VEXLOR_ROOT");
  TbUi::Script().OnDialog([](TbDialogDriver& aDialog) {
    EXPECT_EQ(aDialog.Text(IDC_ABOUT_ROOT), "VEXLOR_ROOT = not defined");
    EXPECT_TRUE(aDialog.Rows(IDC_ABOUT_LIST).empty());
    aDialog.Ok();
  });
  TbAboutDlg().DoModal();
  // Shows that both queued handlers ran. Without this check a dialog that never opened would leave
  // its expectations untested.
  EXPECT_TRUE(TbUi::Script().IsUsedUp());
}

TEST_F(AboutAndProgramsTest, ProgramsStartByFullPathWithoutAShell) {
  // A name a shell would split and run as two commands.
  const std::string lFolder = mFolder + "odd folder;touch " + mFolder + "injected/";
  // With mFolder "/t/" the name is "/t/odd folder;touch /t/injected/". Its slashes make it several
  // nested folders, so the whole chain has to be created.
  fs::create_directories(lFolder);
  fs::create_directories(mFolder + "work");
  const std::string lOutput = mFolder + "started.txt";
  WriteRecorder(lFolder + "Tool", lOutput);
  EXPECT_TRUE(TbStartProgram(lFolder + "Tool", mFolder + "work", true));
  EXPECT_EQ(ReadFile(lOutput), "0 " + lFolder + "Tool\n" + mFolder + "work\n") << "no arguments, its folder";
  EXPECT_FALSE(fs::exists(mFolder + "injected"));
  EXPECT_FALSE(TbStartProgram(mFolder + "missing", "", true));
  // A missing working folder makes the start fail, even though the program itself exists.
  EXPECT_FALSE(TbStartProgram(lFolder + "Tool", mFolder + "no-such-folder", true));

  // A relative path is taken from the current folder, not from the working folder.
  const fs::path lCurrent = fs::current_path();
  fs::current_path(mFolder);
  // Removes the record of the first start, so the file found below can only come from the start by
  // relative path.
  fs::remove(lOutput);
  EXPECT_TRUE(TbStartProgram("odd folder;touch " + mFolder + "injected/Tool", mFolder + "work", true));
  // The current folder belongs to the whole process, so it is put back before anything else
  // resolves a relative path.
  fs::current_path(lCurrent);
  EXPECT_TRUE(fs::exists(lOutput));

  EXPECT_EQ(TbInstallationRoot(), "..");
  setenv("VEXLOR_ROOT", "/opt/vexlor", 1);
  EXPECT_EQ(TbInstallationRoot(), "/opt/vexlor");
}

TEST_F(AboutAndProgramsTest, SupportSnapBesideTheProgramRunsUntilItEnds) {
  // With the options dialog switched off, the first dialog to open is the main sheet, which is the
  // one the queued handler expects.
  WriteSetting("ShowOotionsOnStartup", 0);
  const std::string lOutput = mFolder + "supportsnap.txt";
  WriteRecorder(mFolder + "SupportSnap", lOutput);
  TbTestApp lApp(mFolder);
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    EXPECT_TRUE(aSheet.MenuCommand(ID_HELP_SUPPORTSNAP));
    EXPECT_EQ(ReadFile(lOutput), "0 " + mFolder + "SupportSnap\n" + fs::current_path().string() + "\n")
        << "waited for, in the current folder";
    // The driver tools are missing here: nothing is said.
    setenv("VEXLOR_ROOT", mFolder.c_str(), 1);
    EXPECT_TRUE(aSheet.MenuCommand(ID_HELP_DRIVER_STATISTICS));
    EXPECT_TRUE(aSheet.MenuCommand(ID_HELP_DRIVER_INSTALLATION));
    aSheet.MenuCommand(ID_APP_EXIT);
  });
  lApp.InitInstance();
  EXPECT_TRUE(MessageBoxTexts().empty());
}

// The driver tools start from the installation root's Drivers folder, in that folder, and the
// program does not wait for them.
TEST_F(AboutAndProgramsTest, DriverToolsStartFromTheDriversFolderInThatFolder) {
  // The tools run as separate processes in real time. The limit of the poll below must therefore
  // pass in real time too, or it could run out before a script has written its lines.
  tbplatform::VirtualClockScope lRealTime(tbplatform::ClockMode::Real);
  WriteSetting("ShowOotionsOnStartup", 0);
  const std::string lDrivers = mFolder + "Drivers";
  fs::create_directories(lDrivers);
  struct Case {
    UINT mCommand;
    const char* mProgram;
  };
  const Case kCases[] = {{ID_HELP_DRIVER_STATISTICS, "NicStats"}, {ID_HELP_DRIVER_INSTALLATION, "NicSetup"}};
  for (const Case& lCase : kCases) {
    WriteRecorder(lDrivers + "/" + lCase.mProgram, mFolder + lCase.mProgram + ".txt");
  }
  // mFolder ends with '/', which is cut off here: "/t/" becomes "/t". The recorder repeats its
  // path exactly as it was started, so a doubled slash before Drivers would fail the comparison.
  setenv("VEXLOR_ROOT", mFolder.substr(0, mFolder.size() - 1).c_str(), 1);
  TbTestApp lApp(mFolder);
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    for (const Case& lCase : kCases) {
      EXPECT_TRUE(aSheet.MenuCommand(lCase.mCommand)) << lCase.mProgram;
      const std::string lOutput = mFolder + lCase.mProgram + ".txt";
      const std::string lExpected = "0 " + lDrivers + "/" + lCase.mProgram + "\n" + lDrivers + "\n";
      // Not waited for: the recorder has written its two lines when they read whole.
      EXPECT_TRUE(tbplatform::Clock::PollUntil([&] { return ReadFile(lOutput) == lExpected; },
                                               120 * tbplatform::kSecond))
          << lCase.mProgram << ": " << ReadFile(lOutput);
    }
    aSheet.MenuCommand(ID_APP_EXIT);
  });
  lApp.InitInstance();
  EXPECT_TRUE(MessageBoxTexts().empty());
}

}  // namespace
