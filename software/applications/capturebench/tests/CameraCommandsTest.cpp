// What the current camera brings to the main window: its menu commands, the Configure button
// and its element in saved configurations.
#include "TbCameraInterface.h"
#include "TbCameraLimits.h"
#include "TrabonResources.h"
#include "TrabonTestSupport.h"

namespace {

// A camera whose dialog and update answer as the test says.
class TbScriptedCamera : public TbCameraInterface {
 public:
  // The counter may be null. When it is given, it must outlive the camera, because the destructor
  // writes to it.
  TbScriptedCamera(TbGrabber* aGrabber, int* aDestroyed) : TbCameraInterface(aGrabber, TbCameraLimits()), mDestroyed(aDestroyed) {}
  ~TbScriptedCamera() override {
    if (mDestroyed != nullptr) ++*mDestroyed;
  }
  ULONG ShowDialog(void*) override {
    ++mDialogs;
    return mDialogResult;
  }
  // The attempt is counted before the result is decided, so a failing update raises mUpdates too.
  // The text passed to SetErrorInfo is the one the Configure test expects at the end of its
  // message box.
  ULONG UpdateToCamera(bool) const override {
    ++mUpdates;
    if (mUpdateResult == 0) return 0;
    return SetErrorInfo("the camera does not answer", mUpdateResult, __FILE__, __LINE__, 0);
  }
  ULONG ResetCamera() override {
    ++mResets;
    return 0;
  }

  ULONG mDialogResult = 0;
  ULONG mUpdateResult = 0;
  int mDialogs = 0;
  // Mutable because UpdateToCamera is const and still has to count its calls.
  mutable int mUpdates = 0;
  int mResets = 0;

 private:
  int* mDestroyed;
};

class CameraCommandsTest : public TrabonTest {
 protected:
  void SetUp() override {
    TrabonTest::SetUp();
    WriteSetting("ShowOotionsOnStartup", 0);
  }
  // Popup entries are skipped even when their id matches. A command that is not in the menu reads
  // as disabled, so a false result does not tell the two apart.
  static bool Enabled(HWND aSheet, UINT aCommand) {
    for (const TbMenuEntry& lEntry : TbMenuEntries(aSheet->mMenu)) {
      if (lEntry.mId == aCommand && !lEntry.mPopup) return lEntry.mEnabled;
    }
    return false;
  }
};

TEST_F(CameraCommandsTest, ACameraEnablesItsCommandsAndIsReplacedWhole) {
  // Declared before lApp, so that it still exists when a camera left in the application is
  // destroyed.
  int lDestroyed = 0;
  TbTestApp lApp(mFolder);
  // The script is only registered here. It runs inside InitInstance below, once the main sheet
  // opens.
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    auto* lFirst = new TbScriptedCamera(lApp.GetGrabber(), &lDestroyed);
    lApp.SetCamera(lFirst);
    EXPECT_TRUE(Enabled(aSheet.Window(), ID_DEVICE_CAMERA_RESET));
    EXPECT_TRUE(Enabled(aSheet.Window(), ID_DEVICE_DEVICE_RESET));
    EXPECT_FALSE(Enabled(aSheet.Window(), ID_DEVICE_SAVE_TO_FLASH)) << "the device is not connected";
    EXPECT_TRUE(aSheet.MenuCommand(ID_DEVICE_CAMERA_RESET));
    EXPECT_EQ(lFirst->mResets, 1);

    // Device Reset answered No: nothing else happens.
    TbUi::Script().AnswerMessageBox(IDNO);
    EXPECT_TRUE(aSheet.MenuCommand(ID_DEVICE_DEVICE_RESET));
    const std::vector<std::string> lAsked = MessageBoxTexts();
    ASSERT_EQ(lAsked.size(), 1u);
    // Searching backwards from position 0 can only match at the start, so this checks the first
    // sentence and leaves the rest of the text open.
    EXPECT_EQ(lAsked[0].rfind("Resetting the device is equivalent to powering it off then on!", 0), 0u);

    lApp.SetCamera(new TbScriptedCamera(lApp.GetGrabber(), &lDestroyed));
    EXPECT_EQ(lDestroyed, 1) << "the previous camera is deleted";
    lApp.SetCamera(nullptr);
    EXPECT_EQ(lDestroyed, 2);
    EXPECT_FALSE(Enabled(aSheet.Window(), ID_DEVICE_CAMERA_RESET));
    // This third camera is still set when the sheet exits, which gives the count after
    // InitInstance its meaning.
    lApp.SetCamera(new TbScriptedCamera(lApp.GetGrabber(), &lDestroyed));
    aSheet.MenuCommand(ID_APP_EXIT);
  });
  lApp.InitInstance();
  // Two cameras were replaced and the third is still alive: InitInstance returning does not delete
  // the current camera.
  EXPECT_EQ(lDestroyed, 2);
}

TEST_F(CameraCommandsTest, ConfigureSendsTheSettingsAndReportsAFailedUpdate) {
  int lDestroyed = 0;
  TbTestApp lApp(mFolder);
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    auto* lCamera = new TbScriptedCamera(lApp.GetGrabber(), &lDestroyed);
    lApp.SetCamera(lCamera);
    lApp.mPropertySheet.EnableConfigure(true);
    // The camera's dialog cancelled: nothing is sent.
    lCamera->mDialogResult = TB_RESULT_ABORTED;
    EXPECT_TRUE(aSheet.Click(ID_CONFIGURE));
    EXPECT_EQ(lCamera->mUpdates, 0);
    EXPECT_FALSE(lApp.mConfigurationChanged);

    lCamera->mDialogResult = 0;
    lCamera->mUpdateResult = TB_RESULT_TIMEOUT;
    EXPECT_TRUE(aSheet.Click(ID_CONFIGURE));
    EXPECT_EQ(lCamera->mUpdates, 1);
    // The changed flag follows the accepted dialog, not the outcome of the update: it is set
    // although the camera timed out.
    EXPECT_TRUE(lApp.mConfigurationChanged);
    EXPECT_EQ(MessageBoxTexts(), std::vector<std::string>{"Could not update camera because the camera does not answer"});
    // The failing path must also leave the wait cursor balanced.
    EXPECT_EQ(TbUi::WaitCursorDepth(), 0);

    lCamera->mUpdateResult = 0;
    EXPECT_TRUE(aSheet.Click(ID_CONFIGURE));
    EXPECT_EQ(lCamera->mUpdates, 2);
    // Reading the texts also removes them, so the failure reported above does not show up here
    // again.
    EXPECT_TRUE(MessageBoxTexts().empty());
    aSheet.MenuCommand(ID_APP_EXIT);
  });
  lApp.InitInstance();
}

TEST_F(CameraCommandsTest, SavedConfigurationsCarryTheCamerasElement) {
  TbGrabber lGrabber(true, 0);  // outlives the application, which deletes the camera
  TbTestApp lApp(mFolder);
  lApp.SetCamera(new TbScriptedCamera(&lGrabber, nullptr));
  // With a name set and mTempFile false, the save goes straight to this file without a dialog, so
  // no sheet has to run.
  lApp.mFileName = mFolder + "with-camera.xml";
  lApp.mTempFile = false;
  ASSERT_TRUE(lApp.SaveConfiguration());
  const std::string lText = ReadFile(mFolder + "with-camera.xml");
  EXPECT_NE(lText.find("<Capture_Bench>"), std::string::npos);
  EXPECT_NE(lText.find("<DeviceList"), std::string::npos);
  EXPECT_NE(lText.find("<camera"), std::string::npos);
}

}  // namespace
