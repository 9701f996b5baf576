// Start and end of the application object: the settings table, the command line, the start-up
// options dialog, the grabber and memory manager, and the start-up configuration.
#include "TbCameraInterface.h"
#include "TbChannel.h"
#include "TbImageBuffer.h"
#include "TbMemoryManager.h"
#include "TrabonResources.h"
#include "TrabonTestSupport.h"

namespace {

struct Default {
  const char* mName;
  DWORD mValue;
};

// Every value name byte for byte, with its default.
const Default kDefaults[] = {
    {"ShowOotionsOnStartup", 1},
    {"DetectOnStartup", 0},
    {"SelectCameraAfterDetect", 0},
    {"ConnectAfterCameraSelection", 0},
    {"AcquisitionAfterConnect", 0},
    {"ReuseLastSettings", 0},
    {"DefaultCommandRetryCount", TbConfig::DEFAULT_COMMAND_RETRY_COUNT},
    {"DefaultAnswerTimeout", TbConfig::DEFAULT_ANSWER_TIMEOUT},
    {"DefaultFirstPacketTimeout", TbConfig::DEFAULT_FIRST_PACKET_TIMEOUT},
    {"DefaultPacketTimeout", TbConfig::DEFAULT_PACKET_TIMEOUT},
    {"DefaultRequestTimeout", TbConfig::DEFAULT_REQUEST_TIMEOUT},
    {"DefaultPacketSize", TbConfig::DEFAULT_PACKET_SIZE_DRV},
    {"SaveAdapterAsIndex", 0},
    {"IgnoreConnectivity", 0},
    {"Medium Mode", 0},
    {"RGB Mode", 0},
    {"Buffer Queue Size", 1},
    {"Buffer Queue Mode", 0},
    {"High Memory First ID", 0},
    {"High Memory Last ID", 255},
    {"High Memory Manager", 0},
    {"High Memory Manager Delete Buffers", 1},
    {"Simple Memory Manager Max Count", 16},
};

const char* kDeviceList =
    "<?xml version=\"1.0\"?>\n<Capture_Bench><DeviceList current=\"0\">"
    "<Device><Name>Line 4</Name><Address>[127.0.0.9]</Address></Device>"
    "<Device><Name>Default</Name><Address>[127.0.0.8]</Address></Device>"
    "</DeviceList></Capture_Bench>\n";

// Closes the main sheet; aInspect first looks at it.
void CloseSheet(std::function<void(TbDialogDriver&)> aInspect = {}) {
  // The handler runs later, inside InitInstance, when CloseSheet has already returned. It must
  // hold its own copy of aInspect, since a reference to the parameter would dangle.
  TbUi::Script().OnDialog([aInspect](TbDialogDriver& aSheet) {
    // The default argument is an empty function, and calling one throws std::bad_function_call.
    if (aInspect) aInspect(aSheet);
    EXPECT_TRUE(aSheet.MenuCommand(ID_APP_EXIT));
  });
}

// Queue this before CloseSheet: the options dialog opens ahead of the sheet, and the handlers are
// meant for the dialogs in that order.
void AcceptOptions() {
  TbUi::Script().OnDialog([](TbDialogDriver& aDialog) {
    EXPECT_EQ(aDialog.Caption(), "Application Options");
    aDialog.Ok();
  });
}

class AppStartTest : public TrabonTest {};

TEST_F(AppStartTest, WithoutSettingsEveryValueTakesItsDefaultAndIsWrittenAtTheEnd) {
  {
    // The inner scope matters, because the settings are written when the application object is
    // destroyed. Reading them back is only meaningful after the closing brace.
    TbTestApp lApp(mFolder);
    EXPECT_TRUE(lApp.mSettings.mShowOptionsOnStartup);
    AcceptOptions();  // the default asks for the options dialog at start-up
    CloseSheet();
    // False is also the result of a normal run: the sheet has already been shown and closed inside
    // InitInstance, so no message loop has to follow. The return value alone does not tell success
    // from failure.
    EXPECT_FALSE(lApp.InitInstance());
    EXPECT_TRUE(TbUi::Script().IsUsedUp());
    EXPECT_EQ(lApp.mTempFileName, mFolder + "last_config.xml");
    EXPECT_TRUE(lApp.mFileName.empty());
  }
  for (const Default& lDefault : kDefaults) EXPECT_EQ(ReadSetting(lDefault.mName), lDefault.mValue) << lDefault.mName;
}

TEST_F(AppStartTest, StoredSettingsAreReadAndWrittenBack) {
  WriteSetting("ShowOotionsOnStartup", 0);
  WriteSetting("RGB Mode", 7);
  WriteSetting("Buffer Queue Size", 4);
  WriteSetting("High Memory Last ID", 1000);
  {
    TbTestApp lApp(mFolder);
    EXPECT_FALSE(lApp.mSettings.mShowOptionsOnStartup);
    EXPECT_EQ(lApp.GetDisplay().GetRGBMode(), 1u) << "any non-zero RGB mode is 1";
    EXPECT_EQ(lApp.mSettings.mHighMemoryLastID, 1000u);
    // The stored value was 7 and was read as 1. Setting 0 on the display gives a third value, so
    // finding 0 afterwards proves that the display's state is written and not the value that was
    // read.
    lApp.GetDisplay().SetRGBMode(0);
  }
  EXPECT_EQ(ReadSetting("RGB Mode"), 0u) << "written back from the display";
  EXPECT_EQ(ReadSetting("Buffer Queue Size"), 4u);
  EXPECT_EQ(ReadSetting("ShowOotionsOnStartup"), 0u);
}

// The word "options" counts only in exact lower case, bare or after "-", "--" or "/". "Options" is
// taken as a file name, "-optionsx" is a switch that changes nothing, and of two file names the
// first is kept.
TEST_F(AppStartTest, CommandLineAsksForTheOptionsOrNamesAFile) {
  TbApp lApp;
  struct Case {
    std::vector<std::string> mArguments;
    bool mOptions;
    const char* mFile;
  };
  const Case kCases[] = {
      {{"options"}, true, ""},          {{"-options"}, true, ""},
      {{"--options"}, true, ""},        {{"/options"}, true, ""},
      {{"Options"}, false, "Options"},  {{"-optionsx"}, false, ""},
      {{"setup.xml"}, false, "setup.xml"}, {{"/options", "a.xml", "b.xml"}, true, "a.xml"},
  };
  for (const Case& lCase : kCases) {
    AfxSetCommandLine(lCase.mArguments);
    // A fresh object for each case, so that neither the flag nor the file name of the previous
    // case carries over.
    TbCommandLine lLine;
    lApp.ParseCommandLine(lLine);
    EXPECT_EQ(lLine.mOptions, lCase.mOptions) << lCase.mArguments[0];
    EXPECT_EQ(std::string(lLine.m_strFileName.GetString()), lCase.mFile) << lCase.mArguments[0];
  }
}

TEST_F(AppStartTest, OptionsOpenAtStartForTheLeftControlKeyOrTheCommandLine) {
  WriteSetting("ShowOotionsOnStartup", 0);
  {
    TbTestApp lApp(mFolder);
    CloseSheet();
    lApp.InitInstance();
    // The options dialog would have counted as a second prompt.
    EXPECT_EQ(TbUi::TakePrompts().size(), 1u) << "only the sheet";
  }
  {
    TbTestApp lApp(mFolder);
    // The key has to be down before InitInstance, which decides there whether to show the options.
    tbplatform::Keyboard::SetKeyDown(VK_LCONTROL, true);
    AcceptOptions();
    CloseSheet();
    lApp.InitInstance();
    EXPECT_TRUE(TbUi::Script().IsUsedUp());
    // The keyboard state outlives the application object. Left down, the key would open the
    // options in the next block too, and that block could no longer show that the command line
    // does it.
    tbplatform::Keyboard::ReleaseAll();
  }
  {
    TbTestApp lApp(mFolder);
    AfxSetCommandLine({"--options"});
    AcceptOptions();
    CloseSheet();
    lApp.InitInstance();
    EXPECT_TRUE(TbUi::Script().IsUsedUp());
  }
}

TEST_F(AppStartTest, MediumModeChosenAtStartUpIsUsedAtOnceWithoutAMessage) {
  {
    TbTestApp lApp(mFolder);
    // No setting is written beforehand: the default of "ShowOotionsOnStartup" is 1, so the options
    // dialog opens first and the box can be ticked there.
    TbUi::Script().OnDialog([](TbDialogDriver& aDialog) {
      EXPECT_TRUE(aDialog.Click(IDC_MEDIUM_MODE));
      aDialog.Ok();
    });
    // The caption already names the mode when the sheet opens, so the choice made in the options
    // dialog was applied before the sheet was shown.
    CloseSheet([](TbDialogDriver& aSheet) { EXPECT_EQ(aSheet.Caption(), "Trabon - Camera Link Medium Mode"); });
    lApp.InitInstance();
    EXPECT_EQ(lApp.mGrabberMedium, true);
    EXPECT_TRUE(lApp.IsMediumMode());
    EXPECT_TRUE(MessageBoxTexts().empty());
  }
  // The settings are written back when the application object goes: the choice must survive
  // that, so the next start is in medium mode with the box ticked.
  EXPECT_EQ(ReadSetting("Medium Mode"), 1u);
  // Makes sure that the options dialog opens again, since the second run reads the stored mode
  // from its check box.
  WriteSetting("ShowOotionsOnStartup", 1);
  {
    TbTestApp lApp(mFolder);
    TbUi::Script().OnDialog([](TbDialogDriver& aDialog) {
      EXPECT_TRUE(aDialog.IsChecked(IDC_MEDIUM_MODE));
      aDialog.Ok();
    });
    CloseSheet();
    lApp.InitInstance();
    EXPECT_TRUE(lApp.IsMediumMode());
  }
  EXPECT_EQ(ReadSetting("Medium Mode"), 1u);
}

TEST_F(AppStartTest, HighMemoryManagerThatCannotStartIsReportedAndTheProgramGoesOn) {
  WriteSetting("ShowOotionsOnStartup", 0);
  WriteSetting("High Memory Manager", 1);
  {
    TbTestApp lApp(mFolder);
    CloseSheet([](TbDialogDriver& aSheet) {
      EXPECT_EQ(aSheet.Caption(), "Trabon");
      // No manager limits the queue sizes then.
      for (const TbMenuEntry& lEntry : TbMenuEntries(aSheet.Window()->mMenu)) {
        // The range test relies on the queue size commands having consecutive identifiers from
        // ID_QUEUE_SIZE_1 to ID_QUEUE_SIZE_8.
        if (lEntry.mId >= ID_QUEUE_SIZE_1 && lEntry.mId <= ID_QUEUE_SIZE_8) {
          EXPECT_TRUE(lEntry.mEnabled) << lEntry.mText;
        }
      }
    });
    lApp.InitInstance();
    // The message is compared letter for letter, spelling and line break included, so a change to
    // the program's wording needs the same change here.
    EXPECT_EQ(MessageBoxTexts(),
              std::vector<std::string>{"The High Memory Manager could not be started!\nit will be disabled "
                                       "temporalily, please check the High Memory Driver status."});
    // After the failure there is no replacement manager: the application and its image buffers
    // both return null, and code that asks for the manager has to expect that.
    EXPECT_EQ(lApp.GetMemoryManager(), nullptr);
    EXPECT_EQ(lApp.GetImageBuffer(TbChannel(0)).GetMemoryManager(), nullptr);
    EXPECT_EQ(lApp.mGrabberMedium, false);
  }
  EXPECT_EQ(ReadSetting("High Memory Manager"), 1u) << "the setting stays on for the next start";
}

TEST_F(AppStartTest, AGrabberThatCannotBeCreatedIsReportedAndTheProgramEndsCleanly) {
  WriteSetting("ShowOotionsOnStartup", 0);
  {
    TbTestApp lApp(mFolder);
    // Set between construction and InitInstance, because the grabber is created during
    // InitInstance. No sheet handler is queued, as the program ends before the sheet would open.
    lApp.mGrabberFails = true;
    EXPECT_FALSE(lApp.InitInstance());
    EXPECT_EQ(MessageBoxTexts(), std::vector<std::string>{"The grabber could not be created: not enough memory."});
    EXPECT_EQ(lApp.GetGrabber(), nullptr);
  }
  EXPECT_EQ(ReadSetting("ShowOotionsOnStartup"), 0u) << "the settings are still written at the end";
}

TEST_F(AppStartTest, CommandLineFileLoadsWithoutAQuestionAndReuseWritesTheLastConfiguration) {
  WriteSetting("ShowOotionsOnStartup", 0);
  WriteSetting("ReuseLastSettings", 1);
  const std::string lFile = WriteFile("setup.xml", kDeviceList);
  {
    TbTestApp lApp(mFolder);
    // "ReuseLastSettings" is on, yet no answer is queued: a file named on the command line is
    // loaded without the question about the last configuration.
    AfxSetCommandLine({lFile});
    CloseSheet();
    lApp.InitInstance();
    // The Device page connects the current entry at once, and that entry names no camera.
    EXPECT_EQ(MessageBoxTexts(), std::vector<std::string>{"Invalid Camera Name"});
    EXPECT_EQ(lApp.GetConfig().GetCount(), 2u);
    TbString lName;
    lApp.GetConfig().GetParameter(TbConfig::ID_NAME, lName);
    EXPECT_EQ(lName, "Default") << "the entry named Default is current";
    // The run began with setup.xml, so the name has changed by the time InitInstance returns: the
    // closing save goes to last_config.xml and leaves the user's own file alone.
    EXPECT_EQ(lApp.mFileName, mFolder + "last_config.xml") << "saved there at the end";
  }
  EXPECT_NE(ReadFile(mFolder + "last_config.xml").find("<Name>Line 4</Name>"), std::string::npos);

  // The next starts offer the last configuration: Yes loads it, No starts with an empty list
  // (which the end of that run saves, so the start after asks nothing).
  AfxSetCommandLine({});
  // The order of the answers matters, since each run saves what the next one finds. Yes loads two
  // entries and saves them again, No starts empty and saves an empty list, and the last run then
  // has nothing to offer. The 0 stands for "no question expected", so no answer is queued.
  for (const int lAnswer : {IDYES, IDNO, 0}) {
    TbTestApp lApp(mFolder);
    if (lAnswer != 0) TbUi::Script().AnswerMessageBox(lAnswer);
    // 99 is a count that none of the runs can give, so it would reveal that the sheet's handler
    // never ran.
    ULONG lCount = 99;
    CloseSheet([&](TbDialogDriver&) { lCount = lApp.GetConfig().GetCount(); });
    lApp.InitInstance();
    std::vector<std::string> lAsked{"Do you want to re-use the most recently used configuration?"};
    // Only Yes brings a second message: the loaded entry is connected at once and names no camera.
    if (lAnswer == IDYES) lAsked.push_back("Invalid Camera Name");
    EXPECT_EQ(MessageBoxTexts(), lAnswer != 0 ? lAsked : std::vector<std::string>{}) << lAnswer;
    EXPECT_EQ(lCount, lAnswer == IDYES ? 2u : 0u) << lAnswer;
  }
}

TEST_F(AppStartTest, StartUpFilesThatDoNotLoadAreSkippedOrReported) {
  WriteSetting("ShowOotionsOnStartup", 0);
  struct Case {
    const char* mName;
    const char* mText;  // null: no such file
    std::vector<std::string> mMessages;
  };
  // A missing file and one that is not well-formed XML are passed over silently. A file that
  // parses but holds no device list is reported, as it may have been saved without connectivity
  // information.
  const Case kCases[] = {
      {"missing.xml", nullptr, {}},
      {"broken.xml", "<Capture_Bench><DeviceList>", {}},
      {"nolist.xml", "<Capture_Bench><camera name=\"a\" type=\"b\"/></Capture_Bench>",
       {"Could not read camera information because The configuration holds no device list\nMaybe file was saved "
        "without connectivity information!"}},
  };
  for (const Case& lCase : kCases) {
    const std::string lPath = lCase.mText != nullptr ? WriteFile(lCase.mName, lCase.mText) : mFolder + lCase.mName;
    TbTestApp lApp(mFolder);
    AfxSetCommandLine({lPath});
    CloseSheet();
    lApp.InitInstance();
    EXPECT_EQ(MessageBoxTexts(), lCase.mMessages) << lCase.mName;
    // The name of a file that did not load is not kept, so the program goes on as if none had been
    // given.
    EXPECT_TRUE(lApp.mFileName.empty()) << lCase.mName;
    EXPECT_EQ(lApp.GetConfig().GetCount(), 0u) << lCase.mName;
  }
}

TEST_F(AppStartTest, LastConfigurationWithoutDevicesIsNotOffered) {
  WriteSetting("ShowOotionsOnStartup", 0);
  WriteSetting("ReuseLastSettings", 1);
  // An existing file is not enough for the question to be asked: its device list must have
  // entries. Without that check the question would appear among the message texts below.
  WriteFile("last_config.xml", "<Capture_Bench><DeviceList current=\"-1\"/></Capture_Bench>");
  TbTestApp lApp(mFolder);
  CloseSheet();
  lApp.InitInstance();
  EXPECT_TRUE(MessageBoxTexts().empty());
  EXPECT_EQ(lApp.GetConfig().GetCount(), 0u);
}

TEST_F(AppStartTest, ChannelBuffersAreMadeOnceWithTheQueueSettings) {
  WriteSetting("Buffer Queue Size", 4);
  WriteSetting("Buffer Queue Mode", 1);
  WriteSetting("Simple Memory Manager Max Count", 8);
  WriteSetting("ShowOotionsOnStartup", 0);
  // The settings are read when the application object is constructed, so they all have to be
  // written above this line.
  TbTestApp lApp(mFolder);
  CloseSheet();
  lApp.InitInstance();
  TbImageBuffer& lFirst = lApp.GetImageBuffer(TbChannel(1));
  // Buffers are found by channel number alone: the same number under another name gives the same
  // object, and another number gives a different one.
  EXPECT_EQ(&lApp.GetImageBuffer(TbChannel(1, "again")), &lFirst);
  EXPECT_NE(&lApp.GetImageBuffer(TbChannel(0)), &lFirst);
  EXPECT_EQ(lFirst.GetQueueSize(), 4u);
  EXPECT_TRUE(lFirst.GetQueueMode());
  // No image has been acquired yet, and a new buffer starts with a width of 1 rather than 0.
  EXPECT_EQ(lFirst.GetSizeX(), 1u);
  ASSERT_NE(lFirst.GetMemoryManager(), nullptr);
  EXPECT_EQ(lFirst.GetMemoryManager(), lApp.GetMemoryManager());
}

TEST_F(AppStartTest, GpioInterruptsKeepTheLastOneAndTheCountResetsWithoutTheNumber) {
  TbApp lApp;
  TbInterruptState& lState = TbApp::Interrupts();
  // The interrupt state is static and shared by all application objects, so a count left by
  // earlier code has to be cleared first.
  lState.mCount = 0;
  EXPECT_EQ(TbApp::OnGpioInterrupt(&lApp, TbDevice::CB_ON_INTERRUPT_GPIO, 100, 0x0312'0000), 0u);
  // The last argument packs the number into bits 24 to 27 and the mask into bits 16 to 23.
  // 0xF5A7'0000 gives number 5 and mask 0xA7; the top four bits, here F, are dropped. The argument
  // before it is the time, so 250 replaces the 100 of the first call.
  EXPECT_EQ(TbApp::OnGpioInterrupt(&lApp, TbDevice::CB_ON_INTERRUPT_GPIO, 250, 0xF5A7'0000), 0u);
  EXPECT_EQ(lState.mCount.load(), 2u);
  EXPECT_EQ(lState.mNumber.load(), 5u);
  EXPECT_EQ(lState.mMask.load(), 0xA7u);
  EXPECT_EQ(lState.mTime.load(), 250u);
  // The command is passed straight to the application object, without a window or menu. It clears
  // count, mask and time but leaves the number, so 5 is still there at the end.
  lApp.OnCmdMsg(ID_TOOLS_RESET_INTERRUPT_COUNT, CN_COMMAND, nullptr, nullptr);
  EXPECT_EQ(lState.mCount.load(), 0u);
  EXPECT_EQ(lState.mMask.load(), 0u);
  EXPECT_EQ(lState.mTime.load(), 0u);
  EXPECT_EQ(lState.mNumber.load(), 5u);
}

}  // namespace
