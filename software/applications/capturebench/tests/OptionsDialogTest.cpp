// The options dialog: packet-size stepping, the buffer identifier checks, the restart messages
// and the start-up blink.
#include "TbOptionsDialog.h"
#include "TrabonResources.h"
#include "TrabonTestSupport.h"

namespace {

// Drives the options dialog with scripted input, then checks what it left in the application
// object, the message boxes and the stored settings. A test builds a TbApp, presets its settings
// where needed, and hands RunOptions a script that types, clicks and ends the dialog with Ok or
// Cancel. A refused Ok keeps the dialog open, so such a script must still cancel it. Checks on
// controls belong inside the script, while the dialog exists; checks on the copied settings follow
// once RunOptions has returned.
class OptionsDialogTest : public TrabonTest {
 protected:
  // Runs the options dialog of aApp on its own (as Tools > Options does) with aScript.
  void RunOptions(TbApp& aApp, TbDialogScript aScript) {
    // The script has to be queued first, because RunOptionsDialog runs the whole dialog before it
    // returns.
    TbUi::Script().OnDialog(std::move(aScript));
    aApp.RunOptionsDialog();
    // If the dialog never opened, the script's own expectations would not have run; this makes
    // that a failure.
    EXPECT_TRUE(TbUi::Script().IsUsedUp());
  }
};

TEST_F(OptionsDialogTest, PacketSizeStepsByMultiplesOf32WithinItsRange) {
  struct Case {
    const char* mText;
    int mSteps;
    const char* mResult;
  };
  // The results fit a step that divides by 32, drops the remainder, adds the steps and holds the
  // result to 32..16224. So 1500 counts as 46: one up gives 47 * 32 = 1504, one down gives 45 * 32
  // = 1440 and not 1472. Empty text counts as 0.
  const Case kCases[] = {
      {"1500", +1, "1504"}, {"1500", -1, "1440"}, {"32", -1, "32"},  {"16224", +1, "16224"},
      {"", +1, "32"},       {"99999", +1, "16224"}, {"64", -3, "32"}, {"8128", +2, "8192"},
  };
  TbApp lApp;
  for (const Case& lCase : kCases) {
    RunOptions(lApp, [&](TbDialogDriver& aDialog) {
      EXPECT_TRUE(aDialog.Type(IDC_PACKET_SIZE, lCase.mText));
      EXPECT_TRUE(aDialog.Spin(IDC_PACKET_SIZE_SPIN, lCase.mSteps));
      EXPECT_EQ(aDialog.Text(IDC_PACKET_SIZE), lCase.mResult) << lCase.mText << " " << lCase.mSteps;
      // Cancel keeps the shared application unchanged for the next case.
      aDialog.Cancel();
    });
  }
}

TEST_F(OptionsDialogTest, ValuesAreCheckedBeforeTheDialogCloses) {
  struct Case {
    int mControl;
    const char* mText;
    const char* mMessage;  // null: accepted
    int mFocus;
  };
  // With a first identifier of 10 the count is last - 10 + 1: 13 gives 4 buffers and is refused,
  // 14 gives 5 and passes. An equal or lower identifier gets the message about order, not the one
  // about the count.
  const Case kCases[] = {
      {IDC_PACKET_SIZE, "1500", "Packet size must be a multiple of 32", IDC_PACKET_SIZE},
      {IDC_LAST_BUFFER_ID, "13", "There must be at least 5 buffers!", IDC_LAST_BUFFER_ID},
      {IDC_LAST_BUFFER_ID, "10", "Last buffer ID must be higher that first buffer ID!", IDC_LAST_BUFFER_ID},
      {IDC_LAST_BUFFER_ID, "4", "Last buffer ID must be higher that first buffer ID!", IDC_LAST_BUFFER_ID},
      {IDC_LAST_BUFFER_ID, "14", nullptr, 0},
  };
  for (const Case& lCase : kCases) {
    // Each case needs a new application, since an accepted value is copied into its settings.
    TbApp lApp;
    lApp.mSettings.mHighMemoryFirstID = 10;
    lApp.mSettings.mHighMemoryLastID = 255;
    RunOptions(lApp, [&](TbDialogDriver& aDialog) {
      // The identifiers are checked whichever manager is chosen; their edits are disabled
      // without the high-memory driver, as a program would set them.
      ::SetWindowText(aDialog.Item(lCase.mControl), lCase.mText);
      aDialog.Ok();
      if (lCase.mMessage == nullptr) {
        EXPECT_TRUE(aDialog.HasEnded()) << lCase.mText;
        return;
      }
      EXPECT_FALSE(aDialog.HasEnded()) << lCase.mText;
      EXPECT_EQ(aDialog.FocusId(), lCase.mFocus) << lCase.mText;
      // Calling back() on an empty list is undefined, hence the ASSERT; it leaves only this
      // lambda, not the test.
      ASSERT_FALSE(TbUi::Prompts().empty());
      EXPECT_EQ(TbUi::Prompts().back().mOwner, aDialog.Window()) << "the message shows over the dialog: " << lCase.mText;
      aDialog.Cancel();
    });
    // Accepted, the changed identifier is a memory setting for the next start.
    const std::vector<std::string> lExpected{
        lCase.mMessage != nullptr ? lCase.mMessage
                                  : "The High Memory Manager settings will take effect after the application is "
                                    "restarted!"};
    EXPECT_EQ(MessageBoxTexts(), lExpected) << lCase.mText;
    EXPECT_EQ(lApp.mSettings.mHighMemoryLastID, lCase.mMessage == nullptr ? 14u : 255u) << lCase.mText;
  }
}

TEST_F(OptionsDialogTest, RangesRefuseValuesOutsideThemAndNothingIsCopied) {
  TbApp lApp;
  RunOptions(lApp, [](TbDialogDriver& aDialog) {
    EXPECT_TRUE(aDialog.Type(IDC_COMMAND_RETRY_COUNT, "256"));
    EXPECT_TRUE(aDialog.Type(IDC_ANSWER_TIMEOUT, "1"));
    aDialog.Ok();
    EXPECT_FALSE(aDialog.HasEnded());
    // Two edits were changed, yet one message appears and the focus goes to the retry count.
    // Neither value may reach the settings.
    EXPECT_EQ(aDialog.FocusId(), IDC_COMMAND_RETRY_COUNT);
    aDialog.Cancel();
  });
  EXPECT_EQ(MessageBoxTexts().size(), 1u);
  EXPECT_EQ(lApp.mSettings.mDefaultCommandRetryCount, TbConfig::DEFAULT_COMMAND_RETRY_COUNT);
  EXPECT_EQ(lApp.mSettings.mDefaultAnswerTimeout, TbConfig::DEFAULT_ANSWER_TIMEOUT);
}

TEST_F(OptionsDialogTest, ChangesAfterStartUpTakeEffectAtTheNextStart) {
  {
    // The enclosing block ends the application's life before the last two checks, which therefore
    // read what is stored after its destruction.
    TbApp lApp;
    // Unchanged: no message, values copied.
    RunOptions(lApp, [](TbDialogDriver& aDialog) {
      EXPECT_TRUE(aDialog.Type(IDC_ANSWER_TIMEOUT, "750"));
      EXPECT_TRUE(aDialog.Click(IDC_DETECT_ON_STARTUP));
      aDialog.Ok();
    });
    EXPECT_TRUE(MessageBoxTexts().empty());
    EXPECT_EQ(lApp.mSettings.mDefaultAnswerTimeout, 750u);
    EXPECT_TRUE(lApp.mSettings.mDetectOnStartup);

    RunOptions(lApp, [](TbDialogDriver& aDialog) {
      EXPECT_TRUE(aDialog.Click(IDC_MEDIUM_MODE));
      EXPECT_TRUE(aDialog.Type(IDC_BUFFER_COUNT, "32"));
      aDialog.Ok();
    });
    EXPECT_EQ(MessageBoxTexts(),
              (std::vector<std::string>{"The new Camera Link Medium mode will take effect after the application is "
                                        "restarted!",
                                        "The High Memory Manager settings will take effect after the application is "
                                        "restarted!"}));
    EXPECT_FALSE(lApp.IsMediumMode()) << "the grabber kind stays for this run";
    EXPECT_EQ(ReadSetting("Medium Mode"), 1u) << "written at once";
    EXPECT_EQ(lApp.mSettings.mSimpleMemoryManagerMaxCount, 32u);
  }
  // The application ran with medium mode off to its end, so writing that running state back would
  // have turned the stored 1 into 0.
  EXPECT_EQ(ReadSetting("Medium Mode"), 1u) << "not overwritten at the end";
  EXPECT_EQ(ReadSetting("Simple Memory Manager Max Count"), 32u);
}

TEST_F(OptionsDialogTest, WithoutTheHighMemoryDriverItsChoiceIsDisabledButKept) {
  TbApp lApp;
  lApp.mSettings.mHighMemoryManager = true;
  RunOptions(lApp, [](TbDialogDriver& aDialog) {
    EXPECT_FALSE(aDialog.IsEnabled(IDC_HIGH_MEMORY_MANAGER));
    EXPECT_TRUE(aDialog.IsChecked(IDC_HIGH_MEMORY_MANAGER));
    EXPECT_FALSE(aDialog.IsEnabled(IDC_FIRST_BUFFER_ID));
    EXPECT_TRUE(aDialog.IsEnabled(IDC_BUFFER_COUNT));
    // Until this click the disabled choice is still checked; picking the simple manager before Ok
    // is what clears the setting.
    EXPECT_TRUE(aDialog.Click(IDC_SIMPLE_MEMORY_MANAGER));
    EXPECT_FALSE(aDialog.IsEnabled(IDC_RELEASE_MEMORY));
    aDialog.Ok();
  });
  EXPECT_FALSE(lApp.mSettings.mHighMemoryManager);
}

TEST_F(OptionsDialogTest, AtStartUpTheTwoStartUpChecksBlinkElevenTimes) {
  TbApp lApp;
  // Must be set before the dialog runs, as the blink and the missing restart message depend on it.
  lApp.mStartup = true;
  RunOptions(lApp, [](TbDialogDriver& aDialog) {
    std::vector<bool> lShown;
    for (int lTick = 0; lTick < 12; ++lTick) {
      TbUi::AdvanceTime(TbOptionsDialog::kBlinkPeriod);
      lShown.push_back(aDialog.IsVisible(IDC_MEDIUM_MODE));
      EXPECT_EQ(aDialog.IsVisible(IDC_MEDIUM_MODE), aDialog.IsVisible(IDC_SHOW_OPTIONS_ON_STARTUP));
    }
    // Up to the tenth tick, odd ticks hide and even ticks show. The eleventh would hide again but
    // leaves both checks shown, and the twelfth changes nothing.
    EXPECT_EQ(lShown, (std::vector<bool>{false, true, false, true, false, true, false, true, false, true, true, true}));
    EXPECT_FALSE(TbUi::HasTimer(aDialog.Window(), TbOptionsDialog::kBlinkTimer));
    EXPECT_TRUE(aDialog.Click(IDC_MEDIUM_MODE));
    aDialog.Ok();
  });
  EXPECT_TRUE(MessageBoxTexts().empty()) << "no restart message at start-up";
  EXPECT_EQ(ReadSetting("Medium Mode"), 1u);
}

}  // namespace
