/*
 * Covers the application object outside its pages: the checks that make a start end early, the
 * reboot prompt with its answers, and the rescan. The simulated system's model settings choose the
 * architecture, the shutdown privilege and enumeration failures. Results are read from message
 * boxes, the scan generation, the shutdown log and the wait cursor depth.
 */
#include <filesystem>
#include <fstream>

#include "NicSetupFixture.h"
#include "NicSetupPages.h"
#include "MfcDriver.h"
#include "Win32Files.h"

namespace {

using NicSetupStart = NicSetupTest;

// Empties the prompt list as it reads, so the box counts below apply to one start each.
std::vector<TbPrompt> MessageBoxes() {
  std::vector<TbPrompt> lBoxes;
  for (TbPrompt& lPrompt : TbUi::TakePrompts()) {
    if (lPrompt.mKind == TbPromptKind::MessageBox) lBoxes.push_back(lPrompt);
  }
  return lBoxes;
}

// A file that cannot be opened gives an empty string, which then fails the comparison.
std::string ReadFile(const std::filesystem::path& aPath) {
  std::ifstream lStream(aPath, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(lStream)), std::istreambuf_iterator<char>());
}

TEST_F(NicSetupStart, RefusesWithoutTheSystemOn64BitOrWithoutHardware) {
  tbsetup::WriteModel("architecture=9\n");
  EXPECT_FALSE(mApp->InitInstance());
  auto lBoxes = MessageBoxes();
  // One box only: the wrong architecture is refused before the scan warning appears.
  ASSERT_EQ(lBoxes.size(), 1u);
  EXPECT_EQ(lBoxes[0].mText, "Please run NicSetup64.exe on this system!");
  EXPECT_EQ(lBoxes[0].mCaption, "Driver Installation Tool (x86)");

  tbsetup::WriteModel("architecture=0\n");
  EXPECT_FALSE(mApp->InitInstance());
  lBoxes = MessageBoxes();
  ASSERT_EQ(lBoxes.size(), 2u);
  // rfind with position 0 tests for a prefix, so the rest of the warning may vary.
  EXPECT_EQ(lBoxes[0].mText.rfind("The Driver Installation Tool is about to scan for new hardware.", 0), 0u);
  EXPECT_EQ(lBoxes[1].mText, "Could not enumerate hardware!\nThis application will now close");

  // Without the inf folder the start is refused ahead of the scan warning, so a single box
  // remains.
  std::filesystem::remove_all(mRoot / "Windows" / "inf");
  EXPECT_FALSE(mApp->InitInstance());
  lBoxes = MessageBoxes();
  ASSERT_EQ(lBoxes.size(), 1u);
  EXPECT_NE(lBoxes[0].mText.find("This application will now close."), std::string::npos);
}

TEST_F(NicSetupStart, RebootPromptAnswers) {
  tbsetup::AddPciDevice("VEN_8086&DEV_1076&SUBSYS_00000000&REV_05", "1", true, {});
  const std::string lTail =
      "It is strongly recommended that you reboot the system!\nClick Yes to reboot now, or click no to reboot manually later.";
  // No: pending, and the lists are rebuilt at once.
  TbUi::Script().AnswerMessageBox(IDNO);
  // Read before the prompt, so that exactly one rescan shows as an increase of one.
  const ULONG lGeneration = mApp->GetScanGeneration();
  EXPECT_FALSE(mApp->PromptReboot(nullptr, ""));
  EXPECT_TRUE(mApp->IsRebootPending());
  EXPECT_EQ(mApp->GetScanGeneration(), lGeneration + 1);
  EXPECT_EQ(MessageBoxes().at(0).mText, lTail);
  // Yes with the privilege refused: nothing, no rescan.
  tbsetup::WriteModel("shutdown=refused\n");
  TbUi::Script().AnswerMessageBox(IDYES);
  mApp->PromptIgnoredReboot(nullptr);
  EXPECT_EQ(MessageBoxes().at(0).mText, "A previous request for a system reboot was ignored!\n\n" + lTail);
  EXPECT_EQ(mApp->GetScanGeneration(), lGeneration + 1);
  EXPECT_FALSE(std::filesystem::exists(mRoot / tbsetup::SHUTDOWN_LOG));
  // Yes with the privilege: a planned hardware reboot.
  tbsetup::WriteModel("shutdown=granted\n");
  TbUi::Script().AnswerMessageBox(IDYES);
  EXPECT_TRUE(mApp->PromptReboot(nullptr, "prefix\n"));
  // 2 is EWX_REBOOT, and 80010000 joins the planned flag 80000000 with the hardware reason
  // 00010000. The single line also shows that the refused attempt logged nothing.
  EXPECT_EQ(ReadFile(mRoot / tbsetup::SHUTDOWN_LOG), "2 80010000\n");
}

TEST_F(NicSetupStart, RescanEndsItsWaitCursorOnEveryWayOut) {
  CWnd lParent;
  EXPECT_EQ(mApp->Rescan(&lParent), 17u);  // no PCI key
  EXPECT_EQ(TbUi::WaitCursorDepth(), 0);
  tbsetup::WriteModel("reenumerate=fail\n");
  tbsetup::AddPciDevice("VEN_8086&DEV_1076&SUBSYS_00000000&REV_05", "1", true, {});
  // A failed re-enumeration does not fail the rescan: the adapters already in the registry are
  // still read.
  EXPECT_EQ(mApp->Rescan(&lParent), 0u);
  EXPECT_EQ(TbUi::WaitCursorDepth(), 0);
  EXPECT_EQ(mApp->GetAdapters().size(), 1u);
}

}  // namespace
