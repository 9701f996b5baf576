// The program's window and save step: the report shown once gathered, saved unchanged, a save
// that fails told to the user, and a window closed early.
#include <string>
#include <vector>

#include "Mfc.h"
#include "MfcDriver.h"
#include "ReportDialog.h"
#include "ReportFixture.h"
#include "SupportSnap.h"
#include "TbBuildPath.h"
#include "Win32Clock.h"

namespace {

class SupportSnapTest : public ReportTest {
 protected:
  void TearDown() override {
    TbUi::Reset();
    ReportTest::TearDown();
  }
  tbplatform::VirtualClockScope mClock{tbplatform::ClockMode::Virtual};
};

ReportDialog& DialogOf(TbDialogDriver& aDriver) {
  return *static_cast<ReportDialog*>(CWnd::FromHandlePermanent(aDriver.Window()));
}

// Until the report thread has returned (a body that ends within the start's probe leaves no
// handle to wait on: it is over by then).
bool AwaitThread(ReportDialog& aDialog) {
  const ULONG lWait = aDialog.mThread->WaitUntilSignaled();
  return (lWait == 0 || lWait == 8) && aDialog.IsDone();
}

// The report complete and shown.
void AwaitReport(TbDialogDriver& aDialog) {
  EXPECT_TRUE(AwaitThread(DialogOf(aDialog)));
  TbUi::AdvanceTime(kReportTimerMs);
}

}  // namespace

// The window asks for a configuration file, shows the report once gathered, and the save step
// writes it unchanged.
TEST_F(SupportSnapTest, TheWindowShowsTheReportAndTheSaveWritesItUnchanged) {
  FillRegistry();
  InjectedFacts lFacts;
  FillKit(lFacts);
  const std::string lSaved = ::testing::TempDir() + "support-" + std::to_string(getpid()) + ".txt";
  std::remove(lSaved.c_str());
  TbUi::Script().AnswerMessageBox(IDYES);
  TbUi::Script().AnswerFile("/cfg/last_config.xml");
  TbUi::Script().OnDialog([&](TbDialogDriver& aDialog) {
    ReportDialog& lDialog = DialogOf(aDialog);
    EXPECT_EQ(aDialog.Caption(), "SupportSnap");
    EXPECT_FALSE(aDialog.IsEnabled(IDOK));
    EXPECT_FALSE(aDialog.IsEnabled(IDC_REPORT_VIEW));
    ASSERT_TRUE(AwaitThread(lDialog));
    EXPECT_FALSE(aDialog.IsEnabled(IDOK));  // until the timer has seen it
    TbUi::AdvanceTime(kReportTimerMs);
    EXPECT_TRUE(aDialog.IsEnabled(IDOK));
    EXPECT_TRUE(aDialog.IsEnabled(IDC_REPORT_VIEW));
    EXPECT_EQ(aDialog.FocusId(), IDOK);
    EXPECT_EQ(aDialog.Text(IDC_REPORT_VIEW), lDialog.CopyReport());
    EXPECT_FALSE(TbUi::HasTimer(aDialog.Window(), kReportTimer));
    EXPECT_TRUE(aDialog.Ok());
  });
  TbUi::Script().AnswerFile(lSaved);
  TbRunSupportSnap(lFacts);

  EXPECT_EQ(ReadWhole(lSaved), ReadWhole(std::string(TB_REPORT_FIXTURES) + "/kit-report.txt"));
  std::remove(lSaved.c_str());
  std::vector<TbPrompt> lPrompts = TbUi::TakePrompts();
  ASSERT_EQ(lPrompts.size(), 4u);
  EXPECT_EQ(lPrompts[0].mText, "Add XML configuration file?");
  EXPECT_EQ(lPrompts[0].mCaption, "SupportSnap");
  EXPECT_EQ(lPrompts[0].mType & MB_TYPEMASK, static_cast<UINT>(MB_YESNO));
  EXPECT_EQ(lPrompts[1].mKind, TbPromptKind::OpenFile);
  EXPECT_EQ(lPrompts[1].mFilter, "Configuration Files (*.xml)|*.xml|All files (*.*)|*.*||");
  EXPECT_EQ(lPrompts[3].mKind, TbPromptKind::SaveFile);
  EXPECT_EQ(lPrompts[3].mFilter, "Text Files (*.txt)|*.txt|All files (*.*)|*.*||");
}

// A report that cannot be written is told, not lost in silence; a cancelled save writes nothing.
TEST_F(SupportSnapTest, AReportThatCannotBeSavedIsTold) {
  InjectedFacts lFacts;
  FillKit(lFacts);
  // A folder that cannot be written even by root: its parent is a file.
  const std::string lFile = ::testing::TempDir() + "not-a-folder-" + std::to_string(getpid());
  std::ofstream(lFile) << "x";
  const std::string lPath = lFile + "/report.txt";
  TbUi::Script().AnswerMessageBox(IDNO);
  TbUi::Script().OnDialog([](TbDialogDriver& aDialog) {
    AwaitReport(aDialog);
    aDialog.Ok();
  });
  TbUi::Script().AnswerFile(lPath);
  TbRunSupportSnap(lFacts);
  std::vector<TbPrompt> lPrompts = TbUi::TakePrompts();
  ASSERT_FALSE(lPrompts.empty());
  EXPECT_EQ(lPrompts.back().mKind, TbPromptKind::MessageBox);
  EXPECT_EQ(lPrompts.back().mText.rfind("The report could not be saved as\n" + lPath + "\n\n", 0), 0u)
      << lPrompts.back().mText;
  std::remove(lFile.c_str());

  // A device that takes no bytes: the write fails, not only the opening.
  std::string lError;
  EXPECT_FALSE(TbSaveReport("/dev/full", "text", lError));
  EXPECT_FALSE(lError.empty());

  TbUi::Script().AnswerMessageBox(IDNO);
  TbUi::Script().OnDialog([](TbDialogDriver& aDialog) { aDialog.Ok(); });
  TbUi::Script().CancelFile();
  TbRunSupportSnap(lFacts);
  lPrompts = TbUi::TakePrompts();
  EXPECT_EQ(lPrompts.back().mKind, TbPromptKind::SaveFile);  // and no message
}

// Closed before the report is complete: what was gathered is saved, and the window's end
// waits for the report thread.
TEST_F(SupportSnapTest, ClosingEarlySavesWhatWasGathered) {
  InjectedFacts lFacts;
  FillKit(lFacts);
  const std::string lSaved = ::testing::TempDir() + "support-early-" + std::to_string(getpid()) + ".txt";
  TbUi::Script().AnswerMessageBox(IDNO);
  TbUi::Script().OnDialog([](TbDialogDriver& aDialog) { EXPECT_TRUE(aDialog.Close()); });
  TbUi::Script().AnswerFile(lSaved);
  TbRunSupportSnap(lFacts);
  std::string lFull;
  TbSupportReport lReport(lFacts, [&](const std::string& aPiece) { lFull += aPiece; }, "");
  lReport.Write();
  const std::string lText = ReadWhole(lSaved);
  EXPECT_EQ(lFull.substr(0, lText.size()), lText);
  std::remove(lSaved.c_str());
}
