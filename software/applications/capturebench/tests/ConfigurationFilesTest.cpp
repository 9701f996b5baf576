// Configuration files: Save As and Open round trip, New, files that do not load, the camera
// choice of a file loaded without its device list.
#include "TbImageBuffer.h"
#include "TbXMLDocument.h"
#include "TrabonResources.h"
#include "TrabonTestSupport.h"

namespace {

// Two complete cameras, one without a type and one element with another name. Only the two
// complete ones are offered for selection. There is no DeviceList, so the same text also serves as
// a file whose device list cannot be loaded.
const char* kCameras =
    "<?xml version=\"1.0\"?>\n<Capture_Bench>"
    "<camera name=\"Line 4\" type=\"JAI CV-A33CL\"/>"
    "<camera name=\"No type\"/>"
    "<other name=\"x\" type=\"y\"/>"
    "<camera name=\"Line 5\" type=\"JAI CV-A33CL\"/>"
    "</Capture_Bench>\n";

class ConfigurationFilesTest : public TrabonTest {
 protected:
  void SetUp() override {
    TrabonTest::SetUp();
    WriteSetting("ShowOotionsOnStartup", 0);
  }
  // SetName and SetAddress act on the entry AddDevice has just made, so calling this twice gives
  // two separate entries. ASSERT_EQ needs a void function and leaves only this helper when it
  // fails, not the calling test.
  static void AddDevice(TbApp& aApp, const char* aName, const char* aAddress) {
    ASSERT_EQ(aApp.GetConfig().AddDevice(), 0u);
    aApp.GetConfig().SetName(aName);
    aApp.GetConfig().SetAddress(aAddress);
  }
  static std::string CurrentName(TbApp& aApp) {
    TbString lName;
    aApp.GetConfig().GetParameter(TbConfig::ID_NAME, lName);
    return lName.c_str_ascii();
  }
  // Runs the application with aScript on its main sheet.
  static void RunSheet(TbApp& aApp, std::function<void(TbDialogDriver&)> aScript) {
    // The script is captured by value, so the registered callback holds its own copy. Exit is sent
    // after it, also when an ASSERT inside aScript returns early. Without it the sheet would stay
    // open and InitInstance would not return, so scripts passed here need not close the sheet
    // themselves.
    TbUi::Script().OnDialog([aScript](TbDialogDriver& aSheet) {
      aScript(aSheet);
      aSheet.MenuCommand(ID_APP_EXIT);
    });
    aApp.InitInstance();
  }
};

TEST_F(ConfigurationFilesTest, SaveAsWritesTheDeviceListAndOpenReadsItBack) {
  const std::string lPath = mFolder + "bench.xml";
  TbTestApp lApp(mFolder);
  AddDevice(lApp, "Line 4", "[127.0.0.9]");
  AddDevice(lApp, "Line 5", "[127.0.0.10]");
  RunSheet(lApp, [&](TbDialogDriver& aSheet) {
    // Nothing chosen yet: Save asks for a name; cancelled, nothing is written.
    TbUi::Script().CancelFile();
    EXPECT_TRUE(aSheet.MenuCommand(ID_FILE_SAVE));
    EXPECT_FALSE(std::filesystem::exists(lPath));
    EXPECT_TRUE(lApp.mTempFile);

    TbUi::Script().AnswerFile(mFolder + "bench");  // the default extension is added
    EXPECT_TRUE(aSheet.MenuCommand(ID_FILE_SAVE));
    EXPECT_EQ(lApp.mFileName, mFolder + "bench.XML");
    EXPECT_FALSE(lApp.mTempFile);
    // The default extension is added in upper case. The rename puts the file at lPath, the
    // spelling that the Open step and the final checks use. Until Open runs, mFileName still holds
    // the old spelling.
    std::filesystem::rename(mFolder + "bench.XML", lPath);

    // New, saving nothing: the list empties.
    TbUi::Script().AnswerMessageBox(IDNO);
    EXPECT_TRUE(aSheet.MenuCommand(ID_FILE_NEW));
    EXPECT_EQ(lApp.GetConfig().GetCount(), 0u);
    EXPECT_TRUE(lApp.mTempFile);

    TbUi::Script().AnswerFile(lPath);
    EXPECT_TRUE(aSheet.MenuCommand(ID_FILE_OPEN));
    EXPECT_EQ(lApp.GetConfig().GetCount(), 2u);
    EXPECT_EQ(CurrentName(lApp), "Line 4") << "no entry named Default: entry 0";
    EXPECT_EQ(lApp.mFileName, lPath);
    EXPECT_EQ(aSheet.Page().Text(IDC_DEVICE_NAME), "Line 4");
    EXPECT_EQ(aSheet.Page().Items(IDC_DEVICE_ID), (std::vector<std::string>{"0", "1"}));
  });
  // Read after the sheet has closed. The file was written by Save and only opened since, so this
  // is the text that Save produced.
  const std::string lText = ReadFile(lPath);
  EXPECT_NE(lText.find("<Capture_Bench>"), std::string::npos);
  EXPECT_NE(lText.find("<Name>Line 5</Name>"), std::string::npos);
}

TEST_F(ConfigurationFilesTest, SavingIntoAFileKeepsWhatTheSaversDoNotReplace) {
  // The file starts with cameras and no device list, so after the save a DeviceList must have been
  // added and the cameras can only come from the old content.
  const std::string lPath = WriteFile("kept.xml", kCameras);
  TbTestApp lApp(mFolder);
  AddDevice(lApp, "Line 4", "[127.0.0.9]");
  lApp.mFileName = lPath;
  lApp.mTempFile = false;
  // Set by hand, so that finding it false afterwards shows that a successful save clears it.
  lApp.mConfigurationChanged = true;
  EXPECT_TRUE(lApp.SaveConfiguration());
  EXPECT_FALSE(lApp.mConfigurationChanged);
  std::string lText = ReadFile(lPath);
  EXPECT_NE(lText.find("<DeviceList"), std::string::npos);
  EXPECT_NE(lText.find("type=\"JAI CV-A33CL\""), std::string::npos) << "the cameras stay";

  // With connectivity ignored the device list is not written again.
  lApp.GetConfig().SetName("Renamed");
  lApp.mSettings.mIgnoreConnectivity = true;
  EXPECT_TRUE(lApp.SaveConfiguration());
  lText = ReadFile(lPath);
  EXPECT_NE(lText.find("<Name>Line 4</Name>"), std::string::npos);
  EXPECT_EQ(lText.find("Renamed"), std::string::npos);
}

TEST_F(ConfigurationFilesTest, FilesThatDoNotLoadChangeNothing) {
  struct Case {
    const char* mName;
    const char* mText;  // null: no such file
    // 0 means that any failure code will do; the result must still differ from 0.
    ULONG mCode;
    const char* mError;  // null: the document's own text
  };
  const Case kCases[] = {
      {"missing.xml", nullptr, TB_RESULT_CANNOT_OPEN_FILE, nullptr},
      {"broken.xml", "<Capture_Bench><DeviceList><Device>", TB_RESULT_CORRUPTED_FILE, nullptr},
      {"nolist.xml", kCameras, TB_RESULT_NOT_FOUND, "The configuration holds no device list"},
      {"badvalue.xml", "<Capture_Bench><DeviceList><Device><AnswerTimeout>x</AnswerTimeout></Device></DeviceList>"
                       "</Capture_Bench>", 0, nullptr},
  };
  // Each case gets a new application with one known device, so nothing a previous load did can
  // hide a change made by this one.
  for (const Case& lCase : kCases) {
    TbTestApp lApp(mFolder);
    AddDevice(lApp, "Line 4", "[127.0.0.9]");
    lApp.mFileName = "before.xml";
    lApp.mTempFile = false;
    // For a null text nothing is written, so the path names a file that does not exist.
    const std::string lPath = lCase.mText != nullptr ? WriteFile(lCase.mName, lCase.mText) : mFolder + lCase.mName;
    TbErrorInterface lError;
    TbString lName;
    TbString lType;
    const ULONG lResult = lApp.LoadConfiguration(lPath.c_str(), lError, lName, lType, false);
    EXPECT_NE(lResult, 0u) << lCase.mName << ": a failed load never reads as success";
    if (lCase.mCode != 0) {
      EXPECT_EQ(lResult, lCase.mCode) << lCase.mName;
    }
    TbErrorInfo lInfo;
    // The code is reported twice, as the return value and in lError, and both must agree. The same
    // call fills lInfo, whose message is compared with the message box below.
    EXPECT_EQ(lError.GetErrorInfo(&lInfo), lResult) << lCase.mName;
    if (lCase.mError != nullptr) {
      EXPECT_STREQ(lInfo.mMessage, lCase.mError) << lCase.mName;
    }
    const std::vector<std::string> lShown = MessageBoxTexts();
    // One failure gives exactly one message box. This is an ASSERT because the next check indexes
    // the first text.
    ASSERT_EQ(lShown.size(), 1u) << lCase.mName;
    EXPECT_EQ(lShown[0], lInfo.mMessage) << lCase.mName;
    EXPECT_EQ(lApp.GetConfig().GetCount(), 1u) << lCase.mName;
    // The count alone would not be enough: badvalue.xml also holds one Device, so a list replaced
    // by it would still count 1. The name shows that the old entry is still there.
    EXPECT_EQ(CurrentName(lApp), "Line 4") << lCase.mName;
    EXPECT_EQ(lApp.mFileName, "before.xml") << lCase.mName;
  }
}

TEST_F(ConfigurationFilesTest, UnsavedCameraChangesAskFirst) {
  const std::string lPath = WriteFile("cameras.xml", kCameras);
  TbTestApp lApp(mFolder);
  lApp.mConfigurationChanged = true;
  TbUi::Script().AnswerMessageBox(IDNO);
  TbErrorInterface lError;
  TbString lName;
  TbString lType;
  // The last argument is true because no device is set up here; with false the load could be
  // refused for that reason. No to "Continue without saving?" ends the load as aborted, and the
  // changed flag stays set.
  EXPECT_EQ(lApp.LoadConfiguration(lPath.c_str(), lError, lName, lType, true), TB_RESULT_ABORTED);
  TbErrorInfo lInfo;
  lError.GetErrorInfo(&lInfo);
  EXPECT_STREQ(lInfo.mMessage, "User aborted");
  EXPECT_TRUE(lApp.mConfigurationChanged);
  EXPECT_EQ(MessageBoxTexts(), std::vector<std::string>{"Camera configuration has changed, but the changes are not "
                                                        "saved!\nContinue without saving?"});
}

// Leaving a changed Device page reloads the camera from the current file: unsaved Configure
// changes are asked about whatever that file is, the temporary last_config.xml included (the
// re-use answer at start, or File > New, make it current).
TEST_F(ConfigurationFilesTest, LeavingTheDevicePageAsksAboutUnsavedCameraChangesWhateverTheFile) {
  struct Case {
    const char* mName;
    bool mTempFile;
  };
  for (const Case& lCase : {Case{"last_config.xml", true}, Case{"a named file", false}}) {
    TbTestApp lApp(mFolder);
    AddDevice(lApp, "Line 4", "[127.0.0.9]");
    RunSheet(lApp, [&](TbDialogDriver& aSheet) {
      // The file state is set inside the script, after the application has done its own loading at
      // start, so that it holds when the page is left.
      lApp.mTempFile = lCase.mTempFile;
      lApp.mFileName = lCase.mTempFile ? lApp.mTempFileName : mFolder + "bench.xml";
      lApp.mConfigurationChanged = true;
      MessageBoxTexts();  // the entry without a camera, loaded at start
      // Typing a new name is what makes the page changed, and leaving it then leads to the reload
      // and its question.
      ASSERT_TRUE(aSheet.Page().Type(IDC_DEVICE_NAME, "Line 9"));
      TbUi::Script().AnswerMessageBox(IDNO);
      // The switch is attempted but refused by the answer No, so page 0 stays active and the
      // unsaved changes are kept.
      aSheet.SelectPage(1);
      EXPECT_EQ(aSheet.ActivePage(), 0) << lCase.mName << ": No keeps the page";
      EXPECT_TRUE(lApp.mConfigurationChanged) << lCase.mName;
      EXPECT_EQ(MessageBoxTexts(),
                std::vector<std::string>{"Camera configuration has changed, but the changes are not saved to file.\nBy "
                                         "continuing, the previous settings will be reloaded from the file!\n\n"
                                         "Continue without saving?"})
          << lCase.mName;
    });
  }
}

TEST_F(ConfigurationFilesTest, IgnoringConnectivityPicksOneCameraOfTheFile) {
  const std::string lPath = WriteFile("cameras.xml", kCameras);
  TbTestApp lApp(mFolder);
  // With connectivity ignored, a load takes one camera from the file and leaves the device list
  // alone.
  lApp.mSettings.mIgnoreConnectivity = true;
  TbErrorInterface lError;
  TbString lName;
  TbString lType;
  // No device set up: refused unless the caller needs none.
  EXPECT_EQ(lApp.LoadConfiguration(lPath.c_str(), lError, lName, lType, false), TB_RESULT_STATE_ERROR);
  EXPECT_EQ(MessageBoxTexts(), std::vector<std::string>{"You need a currently set-up device in order to load a "
                                                        "camera\nconfiguration from a configuration file!"});

  TbUi::Script().OnDialog([](TbDialogDriver& aDialog) {
    EXPECT_EQ(aDialog.Caption(), "Select camera configuration");
    EXPECT_EQ(aDialog.Items(IDC_CONFIG_LIST), (std::vector<std::string>{"Line 4", "Line 5"}));
    // With more than one camera nothing is preselected, so OK is refused until the user chooses.
    EXPECT_EQ(aDialog.Selection(IDC_CONFIG_LIST), -1);
    aDialog.Ok();
    EXPECT_FALSE(aDialog.HasEnded()) << "nothing selected";
    EXPECT_EQ(aDialog.FocusId(), IDC_CONFIG_LIST);
    EXPECT_TRUE(aDialog.Select(IDC_CONFIG_LIST, 1));
    // A double click on a selected entry ends the dialog as OK does.
    EXPECT_TRUE(aDialog.DoubleClick(IDC_CONFIG_LIST));
    EXPECT_TRUE(aDialog.HasEnded());
  });
  EXPECT_EQ(lApp.LoadConfiguration(lPath.c_str(), lError, lName, lType, true), 0u);
  EXPECT_EQ(MessageBoxTexts(), std::vector<std::string>{"You need to select a configuration!"});
  EXPECT_EQ(lName, "Line 5");
  EXPECT_EQ(lType, "JAI CV-A33CL");
  EXPECT_EQ(lApp.GetConfig().GetCount(), 0u) << "the device list is not changed";
  EXPECT_EQ(lApp.mFileName, lPath);

  // One camera element: it is selected already.
  const std::string lOne = WriteFile("one.xml", "<Capture_Bench><camera name=\"A\" type=\"B\"/></Capture_Bench>");
  TbUi::Script().OnDialog([](TbDialogDriver& aDialog) {
    EXPECT_EQ(aDialog.Selection(IDC_CONFIG_LIST), 0);
    aDialog.Ok();
  });
  EXPECT_EQ(lApp.LoadConfiguration(lOne.c_str(), lError, lName, lType, true), 0u);
  EXPECT_EQ(lName, "A");
  // The same file with its camera already selected: cancelling still ends the load as aborted.
  TbUi::Script().OnDialog([](TbDialogDriver& aDialog) { aDialog.Cancel(); });
  EXPECT_EQ(lApp.LoadConfiguration(lOne.c_str(), lError, lName, lType, true), TB_RESULT_ABORTED);
}

TEST_F(ConfigurationFilesTest, NewKeepsEverythingWhenTheSaveFailsOrIsCancelled) {
  TbTestApp lApp(mFolder);
  AddDevice(lApp, "Line 4", "[127.0.0.9]");
  RunSheet(lApp, [&](TbDialogDriver& aSheet) {
    // Yes, then the Save As dialog is cancelled: nothing is lost.
    TbUi::Script().AnswerMessageBox(IDYES);
    TbUi::Script().CancelFile();
    EXPECT_TRUE(aSheet.MenuCommand(ID_FILE_NEW));
    EXPECT_EQ(lApp.GetConfig().GetCount(), 1u);
    // Yes, and a save that fails (its folder does not exist): nothing is lost either.
    TbUi::Script().AnswerMessageBox(IDYES);
    // Although the write fails, the chosen name is kept and mTempFile is cleared. That is why the
    // later Yes saves without asking for a name.
    TbUi::Script().AnswerFile(mFolder + "no/such/folder/x.xml");
    EXPECT_TRUE(aSheet.MenuCommand(ID_FILE_NEW));
    EXPECT_EQ(lApp.GetConfig().GetCount(), 1u);
    // Takes away the texts collected so far, so they cannot be mistaken for later ones.
    MessageBoxTexts();
    // Cancel stops at once.
    TbUi::Script().AnswerMessageBox(IDCANCEL);
    EXPECT_TRUE(aSheet.MenuCommand(ID_FILE_NEW));
    EXPECT_EQ(lApp.GetConfig().GetCount(), 1u);
    // Yes with a good save (Save As named a file, now one that can be written): saved, then
    // emptied.
    EXPECT_FALSE(lApp.mTempFile);
    // Replaces the name in the folder that does not exist, which would make this save fail too.
    lApp.mFileName = mFolder + "saved.xml";
    TbUi::Script().AnswerMessageBox(IDYES);
    EXPECT_TRUE(aSheet.MenuCommand(ID_FILE_NEW));
    EXPECT_EQ(lApp.GetConfig().GetCount(), 0u);
    EXPECT_NE(ReadFile(mFolder + "saved.xml").find("Line 4"), std::string::npos);
    // After New the current file is the temporary one again, so a later save does not go to
    // saved.xml by default.
    EXPECT_EQ(lApp.mFileName, lApp.mTempFileName);
    // An empty list: nothing happens, not even the question.
    MessageBoxTexts();
    EXPECT_TRUE(aSheet.MenuCommand(ID_FILE_NEW));
    EXPECT_TRUE(MessageBoxTexts().empty());
  });
}

}  // namespace
