// The container without a screen: the control made by its ProgID in the container's window,
// entries by name, the pattern reaching the display, the state file and the script.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "Mfc.h"
#include "TbBuildPath.h"
#include "TbContainerScript.h"
#include "TbControlContainer.h"
#include "Win32Clock.h"
#include "Win32Registry.h"

namespace {

// Gives each test its own registry file, a virtual clock and a started container. Time passes just
// when a test advances it, so pattern timers fire without real waiting.
class ControlContainerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side from sharing a registry file.
    mRegistry = ::testing::TempDir() + "control-container-" + std::to_string(::getpid()) + ".reg";
    std::remove(mRegistry.c_str());
    // Must come before Start, which registers the server and then looks its ProgID up.
    tbplatform::Registry::SetLocation(mRegistry);
    std::string lMessage;
    ASSERT_TRUE(mContainer->Start(TB_DISPLAY_SERVER, lMessage)) << lMessage;
  }
  void TearDown() override {
    // The container goes first, as its destructor still calls the control and the window layer
    // that the next line resets.
    mContainer.reset();
    TbUi::Reset();
    tbplatform::Registry::SetLocation("");
    std::remove(mRegistry.c_str());
  }
  std::string Get(const std::string& aName, std::vector<std::string> aArguments = {}) {
    std::string lResult;
    EXPECT_EQ(mContainer->Call("get", aName, aArguments, lResult), S_OK) << lResult;
    return lResult;
  }
  // Pattern images at 25 a second until aCount more were written.
  void Images(ULONG aCount) {
    const ULONG lUntil = mContainer->PatternImages() + aCount;
    // The limit of 1000 rounds ends the loop when no images come, as when the pattern is not
    // running; the test's own checks then fail instead of hanging.
    for (int lRound = 0; lRound < 1000 && mContainer->PatternImages() < lUntil; ++lRound) {
      TbUi::AdvanceTime(tbtools::TbControlContainer::PATTERN_PERIOD);
    }
  }

  // Declared before mContainer, so the virtual clock is in force before the container is made and
  // until after it is gone.
  tbplatform::VirtualClockScope mClock{tbplatform::ClockMode::Virtual};
  std::string mRegistry;
  std::unique_ptr<tbtools::TbControlContainer> mContainer = std::make_unique<tbtools::TbControlContainer>();
};

TEST_F(ControlContainerTest, CallsEntriesByNameAndReportsTheirErrors) {
  EXPECT_EQ(Get("ColumnCount", {"4"}), "2");
  std::string lResult;
  // 0x80020009 is DISP_E_EXCEPTION: the entry was found and ran, but raised an error, as nothing
  // has called Initialize yet. The control's own code is in the text.
  EXPECT_EQ(mContainer->Call("method", "Close", {}, lResult), static_cast<HRESULT>(0x80020009u));
  EXPECT_EQ(lResult, "error 0x8004001c: Object is not initialized");
  // Fails earlier than the call above, at the name lookup, so the text comes from the container
  // and not from the control.
  EXPECT_FALSE(SUCCEEDED(mContainer->Call("method", "NoSuchEntry", {}, lResult)));
  EXPECT_EQ(lResult, "no entry NoSuchEntry");
}

TEST_F(ControlContainerTest, ThePatternReachesTheDisplayInEachPixelType) {
  for (const char* lType : {"mono8", "rgb24", "bayer"}) {
    ASSERT_TRUE(mContainer->SetPattern(lType));
    std::string lMessage;
    ASSERT_TRUE(mContainer->StartPattern(lMessage)) << lType << ": " << lMessage;
    Images(5);
    // The display thread hands each image to this thread: wait for the condition itself.
    for (int lRound = 0; lRound < 1000 && Get("LastImageID", {"0"}) == "0"; ++lRound) {
      TbUi::AdvanceTime(tbtools::TbControlContainer::PATTERN_PERIOD);
    }
    EXPECT_NE(Get("LastImageID", {"0"}), "0") << lType;
    mContainer->StopPattern();
    // Compares the two answers with each other, so the test does not depend on how a true value is
    // spelled.
    EXPECT_NE(Get("IsStopped"), Get("IsStarted")) << lType;
  }
}

TEST_F(ControlContainerTest, TheStateFileCarriesDialogBased) {
  const std::string lPath = ::testing::TempDir() + "control-state-" + std::to_string(::getpid()) + ".txt";
  std::string lResult;
  ASSERT_EQ(mContainer->Call("put", "DialogBased", {"true"}, lResult), S_OK);
  ASSERT_TRUE(mContainer->SaveState(lPath));
  // Changes the value after saving, so that the true read at the end can come just from the file.
  ASSERT_EQ(mContainer->Call("put", "DialogBased", {"false"}, lResult), S_OK);
  ASSERT_TRUE(mContainer->LoadState(lPath));
  std::ifstream lFile(lPath);
  std::string lText((std::istreambuf_iterator<char>(lFile)), std::istreambuf_iterator<char>());
  EXPECT_NE(lText.find("DialogBased=1"), std::string::npos);
  std::remove(lPath.c_str());
  const std::string lDialogBased = Get("DialogBased");
  // The text of a boolean depends on the conversion to a string, so the three spellings of true
  // are accepted.
  EXPECT_TRUE(lDialogBased == "True" || lDialogBased == "-1" || lDialogBased == "true") << lDialogBased;
}

TEST_F(ControlContainerTest, AScriptDrivesTheControlAndStopsAtAFailingLine) {
  tbtools::ContainerScript lScript;
  std::string lMessage;
  EXPECT_FALSE(lScript.Parse("start\nbogus 1\n", lMessage));
  // The message gives the script's own count: "start" is the first line, "bogus 1" the second.
  EXPECT_EQ(lMessage, "line 2: bogus 1");
  // "frames 3" splits the run: the first step carries out the four lines up to it, and the rest
  // waits for three images. The 1000.5 is passed as a real number and is there to be refused.
  ASSERT_TRUE(lScript.Parse("design\nrun\nstart\nframes 3\nmenu 100 100 40004\nget IsStarted\n"
                            "call ZoomRatio 0 1000.5\nget SubDisplayCount\n",
                            lMessage));
  std::vector<std::string> lShots;
  std::string lLog;
  bool lGoing = true;
  for (int lRound = 0; lRound < 1000 && lGoing && !lScript.Done(); ++lRound) {
    // The comma expression stores the name and then yields true, so a screenshot would count as
    // taken.
    lGoing = lScript.Step(*mContainer, [&](const std::string& aName) { return lShots.emplace_back(aName), true; }, lLog);
    TbUi::AdvanceTime(tbtools::TbControlContainer::PATTERN_PERIOD);
  }
  // Tells the two ways out of the loop apart: a script that ran to its end would leave lGoing
  // true.
  EXPECT_FALSE(lGoing) << lLog;
  EXPECT_NE(lLog.find("line 6: get IsStarted -> "), std::string::npos) << lLog;
  EXPECT_NE(lLog.find("line 7: call ZoomRatio 0 1000.5 -> error 0x80040012: Invalid zoom ratio FAILED"),
            std::string::npos)
      << lLog;
  EXPECT_EQ(lLog.find("line 8"), std::string::npos) << "the script stops at the failing line";
  EXPECT_NE(lLog.find("line 5: menu 100 100 40004\n"), std::string::npos) << lLog;
}

}  // namespace
