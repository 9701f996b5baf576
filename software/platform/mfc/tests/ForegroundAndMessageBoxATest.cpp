// The narrow message box and the foreground window, as adapters of other libraries use them:
// the box is answered by the script and recorded with its owner, also from another thread.
#include <thread>

#include "MfcTestSupport.h"

namespace {

enum : int { IDD_FOREGROUND = 7851 };

const TbResourceRegistration sForeground(AfxGetAppModuleState(),
                                         TbDialogTemplate{IDD_FOREGROUND, "Front", CSize(80, 40), {tbmfc::PushButton(IDOK, "OK")}});

class ForegroundAndMessageBoxATest : public TbUiTest {};

TEST_F(ForegroundAndMessageBoxATest, TheForegroundWindowIsTheOneMadeForegroundWhileItLives) {
  EXPECT_EQ(GetForegroundWindow(), nullptr);
  CDialog lDialog(IDD_FOREGROUND);
  // Create makes a modeless dialog and returns at once, so the test itself has to destroy the
  // window at the end.
  ASSERT_TRUE(lDialog.Create(IDD_FOREGROUND));
  EXPECT_EQ(GetForegroundWindow(), nullptr) << "made, not yet brought forward";
  EXPECT_TRUE(SetForegroundWindow(lDialog.m_hWnd));
  EXPECT_EQ(GetForegroundWindow(), lDialog.m_hWnd);
  // The handle is copied first because m_hWnd no longer holds it after DestroyWindow.
  HWND lGone = lDialog.m_hWnd;
  lDialog.DestroyWindow();
  EXPECT_FALSE(SetForegroundWindow(lGone));
  EXPECT_EQ(GetForegroundWindow(), nullptr) << "a destroyed window is forgotten";
}

TEST_F(ForegroundAndMessageBoxATest, MessageBoxAIsAnsweredByTheScriptAndRecordedWithItsOwner) {
  CDialog lDialog(IDD_FOREGROUND);
  ASSERT_TRUE(lDialog.Create(IDD_FOREGROUND));
  SetForegroundWindow(lDialog.m_hWnd);
  // The answer serves one box. Cancel is not the default button of MB_OKCANCEL, so getting
  // IDCANCEL back shows that the script decided.
  TbUi::Script().AnswerMessageBox(IDCANCEL);
  EXPECT_EQ(MessageBoxA(GetForegroundWindow(), "Text!", "Caption", MB_OKCANCEL | MB_ICONWARNING), IDCANCEL);
  EXPECT_EQ(MessageBoxA(nullptr, "Second", "Info", MB_OK), IDOK) << "unscripted: the default button";
  std::vector<TbPrompt> lPrompts = TbUi::TakePrompts();
  // Just the two boxes count: a dialog made with Create leaves no prompt, whereas one run by
  // DoModal does.
  ASSERT_EQ(lPrompts.size(), 2u);
  EXPECT_EQ(lPrompts[0].mText, "Text!");
  EXPECT_EQ(lPrompts[0].mCaption, "Caption");
  EXPECT_EQ(lPrompts[0].mType, MB_OKCANCEL | MB_ICONWARNING);
  EXPECT_EQ(lPrompts[0].mOwner, lDialog.m_hWnd);
  EXPECT_TRUE(lPrompts[0].mScripted);
  EXPECT_EQ(lPrompts[1].mOwner, nullptr);
  EXPECT_FALSE(lPrompts[1].mScripted);
  lDialog.DestroyWindow();
}

// The boxes have the same text, so the comparison does not depend on the order in which the
// threads run. Four equal entries show that no record was lost or doubled.
TEST_F(ForegroundAndMessageBoxATest, BoxesFromSeveralThreadsAreAllRecorded) {
  constexpr int kThreads = 4;
  std::vector<std::thread> lThreads;
  for (int lThread = 0; lThread < kThreads; ++lThread) {
    lThreads.emplace_back([] { MessageBoxA(GetForegroundWindow(), "From a worker", "Caption", MB_OK | MB_ICONWARNING); });
  }
  // Joining comes before reading the record, so that each worker has finished its box, and a
  // std::thread must be joined before it is destroyed.
  for (std::thread& lThread : lThreads) lThread.join();
  EXPECT_EQ(MessageBoxTexts(), std::vector<std::string>(kThreads, "From a worker"));
}

}  // namespace
