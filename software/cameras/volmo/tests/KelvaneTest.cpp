// The Kelvane against its camera model: the read-back of the dump, the update's commands, the
// eight settings by name, the element, the page, and the device set-up on the device stand-in.
#include <unistd.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "CameraTestSupport.h"
#include "MfcPropertySheet.h"
#include "TbConfig.h"
#include "TbDevice.h"
#include "TbParameterAccess.h"
#include "TbResultCodes.h"
#include "TbVolmoKelvane.h"
#include "TbVolmoKelvanePage.h"
#include "TbXMLDocument.h"
#include "VidletSerialFaults.h"
#include "VidletUnit.h"
#include "VidletVolmoKelvaneModel.h"
#include "VolmoTestSupport.h"

namespace {

using tbhardware::VidletSerialFault;
using K = TbVolmoKelvane;
using P = TbVolmoKelvanePage;

// Gains are held in tenths of a decibel: 25 stands for 2.5 dB and -12 for -1.2 dB. The getter's
// result is not checked here, so a failed call could show up as a gain of 0.
SHORT Gain(const K& aCamera, USHORT aChannel) {
  SHORT lValue = 0;
  aCamera.GetGain(aChannel, lValue);
  return lValue;
}
LONGLONG PixelType(const K& aCamera) {
  LONGLONG lValue = 0;
  aCamera.GetPixelType(lValue);
  return lValue;
}
// The start value 0xEE is none of the values these tests expect, so a getter that succeeds without
// writing anything is noticed. The check inside is non-fatal because the helper has to return a
// value.
UCHAR ByName(const K& aCamera, const char* aName) {
  UCHAR lValue = 0xEE;
  EXPECT_EQ(aCamera.GetParameter(TbString(aName), lValue), 0u) << aName;
  return lValue;
}

// A whole dump as the camera gives it, with some lines replaced (an empty value drops the line).
std::string Dump(const std::map<std::string, std::string>& aChanges = {}) {
  // A vector and not a map, because the lines have to keep this order in the dump; a map would
  // sort them by key.
  const std::vector<std::pair<std::string, std::string>> lLines = {
      {"Analog Gain (dB)", "0.00    0.00    0.00    0.00"},
      {"Analog Offset", "100     100     100     100"},
      {"Video Mode", "normal"},
      {"Data Mode", "0"},
      {"Frame Size", "48"},
      {"LVAL PRE & POST Trigger", "0 0"},
      {"FVAL PRE & POST Trigger", "0 0"},
      {"PRIN Active Edge (Int. Start)", "FALLING EDGE"},
      {"SYNC Active Edge", "RISING EDGE"}};
  std::string lDump;
  for (const auto& [lKey, lValue] : lLines) {
    // Changes are looked up by the exact key, so a key that is not in the list above has no
    // effect, and a misspelt one silently leaves the base dump as it is.
    const auto lChange = aChanges.find(lKey);
    const std::string lShown = lChange == aChanges.end() ? lValue : lChange->second;
    if (!lShown.empty()) lDump += lKey + ": " + lShown + "\r\n";
  }
  return lDump + "OK>";
}

class KelvaneTest : public CameraModelTest<tbhardware::VidletVolmoKelvaneModel> {
 protected:
  // Replaces the answer to "gcp" for the length of one construction. Faults are cleared before, so
  // that no earlier reply is used instead, and after, so that later commands reach the model's own
  // handling.
  std::unique_ptr<K> MakeWithDump(const std::string& aDump) {
    mCamera.ClearFaults();
    mCamera.AddFault(VidletSerialFault::On("gcp").ReplyWith(aDump));
    auto lCamera = std::make_unique<K>(&mGrabber);
    mCamera.ClearFaults();
    return lCamera;
  }
};

// What the constructor takes from the camera's own dump.
TEST_F(KelvaneTest, ConstructorReadsTheDump) {
  // Presets put the values into the model before the camera object exists, so whatever the getters
  // show below must have come through the dump. The last argument picks the tap or the position
  // within a pair: "sg" 2.5 at 1 is read as 25, and "slt" 12 and 2 become the LVAL pre and post
  // trigger.
  mCamera.Preset("sg", 2.5, 1);
  mCamera.Preset("sg", -1.2, 2);
  mCamera.Preset("sao", 300, 2);
  // One data mode carries two settings: its low bit picks the pixel type and the next bit the
  // processor configuration. Mode 3 therefore gives 0x1410002 together with configuration 1.
  mCamera.Preset("sdm", 3);
  mCamera.Preset("sfs", 24);
  mCamera.Preset("slt", 12, 1);
  mCamera.Preset("slt", 2, 2);
  mCamera.Preset("spe", 1);
  K lCamera(&mGrabber);
  EXPECT_EQ(lCamera.GetErrorInfo(nullptr), 0u) << ErrorText(lCamera);
  // An empty command goes out first, then a single "gcp" fetches everything; no setting is asked
  // for on its own.
  EXPECT_EQ(TakeCommands(), (std::vector<std::string>{"", "gcp"}));
  EXPECT_EQ(Gain(lCamera, 1), 25);
  EXPECT_EQ(Gain(lCamera, 2), -12);
  SHORT lOffset = 0;
  lCamera.GetOffset(2, lOffset);
  EXPECT_EQ(lOffset, 300);
  EXPECT_EQ(PixelType(lCamera), 0x1410002);
  EXPECT_EQ(ByName(lCamera, "processor_configuration"), 1);
  USHORT lLines = 0;
  lCamera.GetSizeY(lLines);
  EXPECT_EQ(lLines, 24);
  EXPECT_EQ(ByName(lCamera, "lval_pre_trigger"), 12);
  EXPECT_EQ(ByName(lCamera, "lval_post_trigger"), 2);
  EXPECT_EQ(ByName(lCamera, "pixel_reset_edge"), 1);
  EXPECT_EQ(ByName(lCamera, "sync_edge"), 1);
  ULONG lMode = 0;
  lCamera.GetSynchronizationMode(lMode);
  EXPECT_EQ(lMode, 2u);
}

// Odd dumps: what each gives and where each stops.
TEST_F(KelvaneTest, ConstructorCopesWithOddDumps) {
  // Each case names the dump lines it changes and the state expected afterwards. A null mText
  // leaves the wording of the error unchecked, while the code in mError is still compared.
  struct Case {
    std::map<std::string, std::string> mChanges;
    ULONG mError;
    const char* mText;
    SHORT mGain1;
    SHORT mGain2;
    LONGLONG mPixelType;
    UCHAR mProcessor;
    USHORT mTestPattern;
  };
  // Gains are taken to the nearest tenth: 0.29 gives 3 and -0.29 gives -3, while 2.55 and -1.25
  // end at 25 and -12. The gain values also show how far the reading got: a bad LVAL trigger or a
  // missing frame size is met after both gains were stored as 0, but a gain line with three values
  // or with 10.50 leaves both at -100. An unknown data mode such as 7 is no error and acts like 0,
  // and "test pattern" is matched with its case.
  const Case lCases[] = {
      // Stopped before the gains: they keep the frame's start, the bottom of their range.
      {{{"Analog Gain (dB)", "1.00    1.00    1.00"}}, 19, "Invalid response from camera", -100, -100, 0x1010001, 0, 0},
      {{{"Analog Gain (dB)", "2.55    -1.25    0.00    0.00"}}, 0, "", 25, -12, 0x1010001, 0, 0},
      {{{"Analog Gain (dB)", "0.29    -0.29    0.00    0.00"}}, 0, "", 3, -3, 0x1010001, 0, 0},
      {{{"Data Mode", "1"}}, 0, "", 0, 0, 0x1410002, 0, 0},
      {{{"Data Mode", "2"}}, 0, "", 0, 0, 0x1010001, 1, 0},
      {{{"Data Mode", "3"}}, 0, "", 0, 0, 0x1410002, 1, 0},
      {{{"Data Mode", "7"}}, 0, "", 0, 0, 0x1010001, 0, 0},
      {{{"Video Mode", "Test Pattern"}}, 0, "", 0, 0, 0x1010001, 0, 0},
      {{{"Video Mode", "test pattern"}}, 0, "", 0, 0, 0x1010001, 0, 1},
      {{{"LVAL PRE & POST Trigger", "13 0"}}, 18, "LVAL pre trigger must be from 0 to 12.", 0, 0, 0x1010001, 0, 0},
      {{{"Frame Size", ""}}, 19, "Invalid response from camera", 0, 0, 0x1010001, 0, 0},
      {{{"Analog Gain (dB)", "10.50    0.00    0.00    0.00"}}, 18, nullptr, -100, -100, 0x1010001, 0, 0},
  };
  for (const Case& lCase : lCases) {
    const std::string lDump = Dump(lCase.mChanges);
    const std::unique_ptr<K> lCamera = MakeWithDump(lDump);
    EXPECT_EQ(lCamera->GetErrorInfo(nullptr), lCase.mError) << lDump;
    if (lCase.mText != nullptr && lCase.mError != 0) {
      EXPECT_EQ(ErrorText(*lCamera), lCase.mText) << lDump;
    }
    EXPECT_EQ(Gain(*lCamera, 1), lCase.mGain1) << lDump;
    EXPECT_EQ(Gain(*lCamera, 2), lCase.mGain2) << lDump;
    EXPECT_EQ(PixelType(*lCamera), lCase.mPixelType) << lDump;
    EXPECT_EQ(ByName(*lCamera, "processor_configuration"), lCase.mProcessor) << lDump;
    // Starts at 9, which no case expects, so a getter that leaves the variable alone cannot pass.
    USHORT lTestPattern = 9;
    lCamera->GetTestPattern(lTestPattern);
    EXPECT_EQ(lTestPattern, lCase.mTestPattern) << lDump;
  }
}

// The update's commands as the camera hears them; the frame size by the lines a frame.
TEST_F(KelvaneTest, UpdateSendsEverySetting) {
  K lCamera(&mGrabber);
  // The pixel type and the processor configuration travel in one command: 0x1410002 supplies 1 and
  // configuration 1 supplies 2, which makes the "sdm 3" expected below.
  ASSERT_EQ(lCamera.SetPixelType(0x1410002), 0u);
  ASSERT_EQ(lCamera.SetProcessorConfiguration(1), 0u);
  ASSERT_EQ(lCamera.SetGain(1, 25), 0u);
  ASSERT_EQ(lCamera.SetGain(2, -12), 0u);
  ASSERT_EQ(lCamera.SetOffset(1, 7), 0u);
  ASSERT_EQ(lCamera.SetOffset(2, 1023), 0u);
  ASSERT_EQ(lCamera.SetTestPattern(1), 0u);
  ASSERT_EQ(lCamera.SetFVALPreTrigger(1), 0u);
  ASSERT_EQ(lCamera.SetFVALPostTrigger(2), 0u);
  ASSERT_EQ(lCamera.SetLVALPreTrigger(11), 0u);
  ASSERT_EQ(lCamera.SetLVALPostTrigger(0), 0u);
  ASSERT_EQ(lCamera.SetSmearMode(1), 0u);
  ASSERT_EQ(lCamera.SetPixelResetEdge(0), 0u);
  ASSERT_EQ(lCamera.SetSyncEdge(1), 0u);
  // The number of lines is raised to a frame size the camera is sent: 20 stays 20, 21 becomes 24
  // and 33 becomes 48. A size that already fits, like 48, is not raised further.
  for (const auto& [lLines, lSent] : std::vector<std::pair<ULONG, std::string>>{
           {20, "sfs 20"}, {21, "sfs 24"}, {33, "sfs 48"}, {48, "sfs 48"}}) {
    ASSERT_EQ(lCamera.SetSizeY(lLines), 0u);
    // Empties the record, so that the comparison holds the commands of this update alone and not
    // those of the constructor or of the previous round.
    TakeCommands();
    ASSERT_EQ(lCamera.LocalUpdate(false), 0u) << ErrorText(lCamera);
    // The whole list is compared, so the order counts as well as the content. Gains go out in
    // decibels with six decimals, 25 as 2.500000, and the FVAL and LVAL triggers are sent as
    // pairs, pre before post.
    EXPECT_EQ(TakeCommands(), (std::vector<std::string>{"sdm 3", "sg 1 2.500000", "sao 1 7", "sg 2 -1.200000",
                                                        "sao 2 1023", "svm 1", lSent, "sft 1 2", "slt 11 0", "ssm 1",
                                                        "spe 0", "sse 1"}))
        << lLines;
  }
  EXPECT_EQ(mCamera.Value("sg", 1), 2.5);
  EXPECT_EQ(mCamera.Value("sse"), 1.0);
  // A refusal does not stop the update: the answers are taken as they come. A silent camera
  // does.
  mCamera.AddFault(VidletSerialFault::On("svm").Refuse().Times(1));
  EXPECT_EQ(lCamera.LocalUpdate(false), 0u);
  // All twelve commands are still sent although the sixth was refused. Without an answer to that
  // same command the update ends there, so "svm 1" is the last one heard and the six after it
  // never go out.
  EXPECT_EQ(TakeCommands().size(), 12u);
  mCamera.AddFault(VidletSerialFault::On("svm").NoAnswer().Times(1));
  EXPECT_EQ(lCamera.LocalUpdate(false), TB_RESULT_TIMEOUT);
  EXPECT_EQ(TakeCommands().back(), "svm 1");
}

// The eight settings by name: the setter's answer, and what a get reads is the setting itself,
// whichever way it was set.
TEST_F(KelvaneTest, SettingsByName) {
  K lCamera(&mGrabber);
  struct Case {
    const char* mName;
    UCHAR mTaken;
    UCHAR mRefused;
    const char* mText;
  };
  // The accepted value is the top of each range and the refused one lies just above it. The sync
  // edge is the exception: it takes 0, because the model starts it at 1 and setting 1 would change
  // nothing.
  const Case lCases[] = {{"fval_pre_trigger", 1, 2, "FVAL Pre trigger must be 0 or 1."},
                         {"fval_post_trigger", 2, 3, "FVAL post trigger must be from 0 to 2."},
                         {"lval_pre_trigger", 12, 13, "LVAL pre trigger must be from 0 to 12."},
                         {"lval_post_trigger", 2, 3, "LVAL post trigger must be from 0 to 2."},
                         {"processor_configuration", 1, 2, "Processor configuration must be from 0 or 1."},
                         {"smear_mode", 1, 2, "Smear Mode must be from 0 or 1."},
                         {"pixel_reset_edge", 1, 2, "Pixel reset edge must be from 0 or 1."},
                         {"sync_edge", 0, 2, "Sync edge must be from 0 or 1."}};
  for (const Case& lCase : lCases) {
    EXPECT_EQ(lCamera.SetParameter(TbString(lCase.mName), lCase.mTaken), 0u) << lCase.mName;
    EXPECT_EQ(ByName(lCamera, lCase.mName), lCase.mTaken) << lCase.mName;
    // The refused value comes second, so the read that follows can tell a kept setting from one
    // that was overwritten or reset.
    EXPECT_EQ(lCamera.SetParameter(TbString(lCase.mName), lCase.mRefused), TB_RESULT_INVALID_ARGUMENT) << lCase.mName;
    EXPECT_EQ(ErrorText(lCamera), lCase.mText);
    EXPECT_EQ(ByName(lCamera, lCase.mName), lCase.mTaken) << lCase.mName;
  }
  // Set another way, the setting reads back as it now is.
  ASSERT_EQ(lCamera.SetSyncEdge(1), 0u);
  EXPECT_EQ(ByName(lCamera, "sync_edge"), 1);
  // The opposite direction: 2 was stored by name in the loop above, and the typed getter has to
  // see it.
  UCHAR lPost = 0;
  lCamera.GetLVALPostTrigger(lPost);
  EXPECT_EQ(lPost, 2);
}

// Only the "volmo_kelvane" element is written and needed.
TEST_F(KelvaneTest, ElementWithoutVolmoElement) {
  // The process id in the file name keeps test runs at the same time from sharing one file.
  TbXMLDocument lDocument{TbString((::testing::TempDir() + "kelvane-" + std::to_string(getpid()) + ".xml").c_str())};
  ASSERT_EQ(lDocument.CreateDocument("Capture_Bench", 1, 0), 0u);
  K lFirst(&mGrabber);
  ASSERT_EQ(lFirst.SetParameter(TB_CAMERA_MODEL, TbString("Volmo Kelvane"), false), 0u);
  ASSERT_EQ(lFirst.SetLVALPreTrigger(9), 0u);
  ASSERT_EQ(lFirst.SetSyncEdge(0), 0u);
  ASSERT_EQ(lFirst.SaveToXML(lDocument), 0u) << ErrorText(lFirst);
  // Saving again meets the elements the first save left. Were a second "volmo_kelvane" added,
  // deleting one further down would leave the other, and the last load would still succeed.
  ASSERT_EQ(lFirst.SaveToXML(lDocument), 0u) << ErrorText(lFirst);
  ASSERT_EQ(lDocument.GotoElement("camera"), 0u);
  EXPECT_NE(lDocument.GotoElement("Volmo"), 0u);
  lDocument.GotoParentElement();
  K lSecond(&mGrabber);
  ASSERT_EQ(lSecond.SetParameter(TB_CAMERA_MODEL, TbString("Volmo Kelvane"), false), 0u);
  // Drops what the constructors sent. The empty record after the load then shows that loading only
  // stores the settings; sending them is left to an update.
  TakeCommands();
  ASSERT_EQ(lSecond.LoadFromXML(lDocument), 0u) << ErrorText(lSecond);
  EXPECT_TRUE(TakeCommands().empty());
  EXPECT_EQ(ByName(lSecond, "lval_pre_trigger"), 9);
  // 0 can only come from the document, since the constructor reads this edge as 1 from the model.
  EXPECT_EQ(ByName(lSecond, "sync_edge"), 0);
  ASSERT_EQ(lDocument.GotoElement("camera"), 0u);
  ASSERT_EQ(lDocument.GotoElement("volmo_kelvane"), 0u);
  ASSERT_EQ(lDocument.DeleteElement(), 0u);
  lDocument.GotoParentElement();
  // The "camera" element is still there, so the failure and its text come from the deleted
  // "volmo_kelvane" alone.
  EXPECT_NE(lSecond.LoadFromXML(lDocument), 0u);
  EXPECT_EQ(ErrorText(lSecond), "Inexistent camera tag");
}

// The page: both edge lists show the camera's edges alike, the ranges of the gains and of the
// FVAL pre-trigger, the taps 3 and 4 off, gains applied to the nearest tenth.
TEST_F(KelvaneTest, PageShowsChecksAndApplies) {
  mCamera.Preset("spe", 1);
  mCamera.Preset("sse", 1);
  mCamera.Preset("sg", 2.5, 1);
  K lCamera(&mGrabber);
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    EXPECT_EQ(aSheet.PageTitles(), (std::vector<std::string>{"Camera", "Volmo Kelvane"}));
    ASSERT_TRUE(aSheet.SelectPage(1));
    TbDialogDriver lPage = aSheet.Page();
    EXPECT_EQ(lPage.Selection(P::IDC_SYNC_EDGE), 1);
    EXPECT_EQ(lPage.Selection(P::IDC_PIXEL_RESET_EDGE), 1);
    // The same index has to mean the same edge in both lists, so whole lists are compared and the
    // text of entry 1 needs checking only once.
    EXPECT_EQ(lPage.Items(P::IDC_PIXEL_RESET_EDGE), lPage.Items(P::IDC_SYNC_EDGE));
    EXPECT_EQ(lPage.Items(P::IDC_SYNC_EDGE).at(1), "Rising Edge");
    // Compared as a number, so the count of decimals shown on the page does not matter.
    EXPECT_EQ(std::stod(lPage.Text(P::sAnalogGainIds[0])), 2.5);
    // The index starts at 0, so 2 and 3 are the third and fourth tap.
    for (int lTap = 2; lTap < 4; ++lTap) {
      EXPECT_FALSE(lPage.IsEnabled(P::sAnalogGainIds[lTap]));
      EXPECT_FALSE(lPage.IsEnabled(P::sAnalogOffsetIds[lTap]));
    }
    EXPECT_EQ(lPage.Range(P::IDC_LVAL_PRE_SPIN), (std::pair<int, int>{0, 12}));
    EXPECT_EQ(lPage.Range(P::IDC_FVAL_PRE_SPIN), (std::pair<int, int>{0, 1}));
    ASSERT_TRUE(lPage.Type(P::sAnalogGainIds[0], "10.5"));
    aSheet.Ok();
    EXPECT_TRUE(aSheet.IsOpen());
    ASSERT_TRUE(aSheet.Page().Type(P::sAnalogGainIds[0], "2.55"));
    // 3 is simply too large. 257 is the harder case: cut to eight bits it would be 1, a valid
    // value, so the range must be checked before the number is narrowed.
    for (const char* lRefused : {"3", "257"}) {
      ASSERT_TRUE(aSheet.Page().Type(P::IDC_FVAL_PRE, lRefused));
      aSheet.Ok();
      EXPECT_TRUE(aSheet.IsOpen()) << lRefused;
    }
    ASSERT_TRUE(aSheet.Page().Type(P::IDC_FVAL_PRE, "1"));
    ASSERT_TRUE(aSheet.Page().Type(P::IDC_LVAL_PRE, "12"));
    TakeCommands();
    aSheet.Ok();
    EXPECT_TRUE(aSheet.HasEnded());
  });
  EXPECT_EQ(lCamera.ShowDialog(nullptr), 0u);
  EXPECT_EQ(Gain(lCamera, 1), 25);
  EXPECT_EQ(ByName(lCamera, "fval_pre_trigger"), 1);
  EXPECT_EQ(ByName(lCamera, "pixel_reset_edge"), 1);
  EXPECT_EQ(ByName(lCamera, "sync_edge"), 1);
  // The model's own values show that OK also sent the settings. The typed 2.55 arrives as 2.5, the
  // stored 25 tenths.
  EXPECT_EQ(mCamera.Value("slt", 1), 12.0);
  EXPECT_EQ(mCamera.Value("spe"), 1.0);
  EXPECT_EQ(mCamera.Value("sg", 1), 2.5);
}

// With the sheet's user data set the page stores and sends nothing; a multicast slave neither
// reads nor sends, and its page changes nothing.
TEST_F(KelvaneTest, StoreOnlyAndMulticastSlave) {
  K lCamera(&mGrabber);
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    ::SetWindowLong(aSheet.Window(), GWL_USERDATA, 1);
    ASSERT_TRUE(aSheet.SelectPage(1));
    ASSERT_TRUE(aSheet.Page().Select(P::IDC_SMEAR_MODE, 1));
    // Taken just before OK, so the check after the dialog counts only what OK itself sends.
    TakeCommands();
    aSheet.Ok();
  });
  EXPECT_EQ(lCamera.ShowDialog(nullptr), 0u);
  EXPECT_EQ(ByName(lCamera, "smear_mode"), 1);
  EXPECT_TRUE(TakeCommands().empty());
  mDevice.SetMulticastSlave(true);
  // Gives the camera a value other than 0, so the 0 read from the slave shows that the dump was
  // not fetched.
  mCamera.Preset("slt", 5, 1);
  K lSlave(&mGrabber);
  EXPECT_EQ(lSlave.GetErrorInfo(nullptr), 0u);
  EXPECT_EQ(ByName(lSlave, "lval_pre_trigger"), 0);
  EXPECT_EQ(lSlave.LocalUpdate(false), 0u);
  // Gains the page can show (the slave read none: they stand at the bottom of their range).
  ASSERT_EQ(lSlave.SetGain(1, 0), 0u);
  ASSERT_EQ(lSlave.SetGain(2, 0), 0u);
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    ASSERT_TRUE(aSheet.SelectPage(1));
    ASSERT_TRUE(aSheet.Page().Select(P::IDC_SMEAR_MODE, 1));
    aSheet.Ok();
  });
  EXPECT_EQ(lSlave.ShowDialog(nullptr), 0u);
  EXPECT_EQ(ByName(lSlave, "smear_mode"), 0);
  // The record was last emptied before the slave was built, so this covers its constructor, its
  // update and its page together.
  EXPECT_TRUE(TakeCommands().empty());
}

// The device set-up, on the device stand-in, which has the look-up table and pulse generators:
// made at every construction, also on a multicast slave.
class KelvaneDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tbplatform::Clock::SetAutoGrace(20 * tbplatform::kMicrosecond);
    const ULONG lPid = static_cast<ULONG>(getpid());
    // Builds a loopback address with the first octet in the lowest byte and two bytes of the
    // process id in the middle, so that parallel test processes do not meet on one address.
    // Process id 0x1234 gives 127.52.18.62.
    mSettings.mAddress = 127u | ((lPid & 0xFF) << 8) | (((lPid >> 8) & 0xFF) << 16) | (ULONG{62} << 24);
    mSettings.mListenSetIP = false;
    mSettings.mModuleID = 1;
    mSettings.mSubID = 0;
    mUnit = std::make_unique<tbhardware::VidletUnit>(mSettings);
    // The camera is attached before anything connects, so it is there to answer as soon as a
    // camera object sends its first command.
    mUnit->GetSerialBridge().SetPeer(1, &mCamera);
    ASSERT_EQ(mUnit->Connect(0u), 0u);
    mConfig.AddDevice();
    mConfig.SetAddress(("[" + tbhardware::FormatIPv4(mSettings.mAddress) + "]").c_str());
    mConfig.SetAccessMode(TbConfig::MODE_UDP);
    mConfig.SetAnswerTimeout(1000);
    mConfig.SetCommandRetryCount(3);
    ASSERT_EQ(mGrabber.Connect(mConfig, 0), 0u) << ErrorText(mGrabber);
  }
  void TearDown() override {
    // The grabber leaves first, while the unit is still there to answer it. The clock's grace is
    // set back last, as it is shared beyond this fixture.
    mGrabber.Disconnect();
    if (mUnit != nullptr) mUnit->Disconnect();
    tbplatform::Clock::SetAutoGrace(10 * tbplatform::kMillisecond);
  }
  // Reads the look-up table through its effect. Two input patterns tell a constant output from one
  // that follows an input: with all inputs low only bit 5 is set, 0x20, and raising input 7
  // (0x0080) adds bit 4, which makes 0x30.
  void ExpectDeviceSetUp() {
    tbhardware::VidletGpio& lGpio = mUnit->GetGpio();
    lGpio.SetInputs(0x0000);
    EXPECT_EQ(lGpio.GetLookUpOutputs(), 0x20) << "Q5=1";
    lGpio.SetInputs(0x0080);
    EXPECT_EQ(lGpio.GetLookUpOutputs(), 0x30) << "Q4=I7";
    // The start values all differ from the expected ones, 9 for the trigger included, so a field
    // the call does not fill in fails its check.
    USHORT lDelay = 0;
    USHORT lWidth = 0;
    UCHAR lGranularity = 0;
    bool lPeriodic = false;
    UCHAR lTrigger = 9;
    ASSERT_EQ(mGrabber.GetDevice().GetPulseGenerator(0, &lDelay, &lWidth, &lGranularity, &lPeriodic, &lTrigger), 0u);
    EXPECT_EQ(lDelay, 0xFFFF);
    EXPECT_EQ(lWidth, 0xFFFF);
    EXPECT_EQ(lGranularity, 0x20);
    EXPECT_TRUE(lPeriodic);
    EXPECT_EQ(lTrigger, 0);
  }

  tbplatform::VirtualClockScope mClock{tbplatform::ClockMode::VirtualAuto};
  // Declared before the unit, which is given a pointer to it. Members are destroyed in reverse
  // order, so the grabber goes first, then the unit, and the camera outlives both.
  tbhardware::VidletVolmoKelvaneModel mCamera;
  tbhardware::VidletSettings mSettings;
  std::unique_ptr<tbhardware::VidletUnit> mUnit;
  TbConfig mConfig;
  TbGrabber mGrabber{true, 0};
};

TEST_F(KelvaneDeviceTest, LookUpProgramAndPulseGenerator) {
  K lCamera(&mGrabber);
  EXPECT_EQ(lCamera.GetErrorInfo(nullptr), 0u) << ErrorText(lCamera);
  ExpectDeviceSetUp();
}

TEST_F(KelvaneDeviceTest, AlsoOnAMulticastSlave) {
  TbDevice& lDevice = mGrabber.GetDevice();
  ASSERT_EQ(lDevice.SetParameter(TbDevice::ID_TRANSMISSION_MODE, ULONG{1}, false), 0u) << ErrorText(lDevice);
  ASSERT_EQ(lDevice.SetParameter(TbDevice::ID_MULTICAST_MASTER, false, false), 0u) << ErrorText(lDevice);
  // Confirms that the two parameters really made a slave; otherwise the rest would only repeat the
  // test of an ordinary connection.
  ASSERT_TRUE(mGrabber.IsMulticastSlave());
  // Forgets everything heard so far, so the empty record below speaks for the constructor alone.
  // The device set-up is still expected, because it goes to the device and not to the camera.
  mCamera.ClearReceived();
  K lCamera(&mGrabber);
  EXPECT_EQ(lCamera.GetErrorInfo(nullptr), 0u) << ErrorText(lCamera);
  EXPECT_TRUE(mCamera.GetReceived().empty());
  ExpectDeviceSetUp();
}

// OK on the page without a change keeps every value, the two edges included.
TEST_F(KelvaneTest, PageWithoutChangesKeepsTheSettings) {
  K lCamera(&mGrabber);
  // -0.7 and 2.9 dB have no exact binary form, so a conversion to text and back that cut instead
  // of rounding could lose a tenth.
  ASSERT_EQ(lCamera.SetGain(1, -7), 0u);
  ASSERT_EQ(lCamera.SetGain(2, 29), 0u);
  ASSERT_EQ(lCamera.SetSyncEdge(1), 0u);
  ASSERT_EQ(lCamera.SetPixelResetEdge(1), 0u);
  ASSERT_EQ(lCamera.SetLVALPreTrigger(12), 0u);
  // OK is pressed at once, without selecting the Kelvane page, so the settings must also survive
  // when nobody has opened it.
  TbUi::Script().OnDialog([](TbDialogDriver& aSheet) { aSheet.Ok(); });
  EXPECT_EQ(lCamera.ShowDialog(nullptr), 0u);
  EXPECT_EQ(Gain(lCamera, 1), -7);
  EXPECT_EQ(Gain(lCamera, 2), 29);
  EXPECT_EQ(ByName(lCamera, "sync_edge"), 1);
  EXPECT_EQ(ByName(lCamera, "pixel_reset_edge"), 1);
  EXPECT_EQ(ByName(lCamera, "lval_pre_trigger"), 12);
}

}  // namespace
