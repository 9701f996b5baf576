// The FC1320CL against its camera model: the reading at construction, the four write commands
// byte for byte, the exchange's answers and its buffer check, the setters by name, the XML
// element, the page's enabling rules, ranges and apply, the switch values dialog, and the
// multicast slave.
#include <unistd.h>

#include "MfcDriver.h"
#include "TakenakaTestSupport.h"
#include "TbResultCodes.h"
#include "TbShutterSwitchValuesDlg.h"
#include "TbTakenakaFC1320.h"
#include "TbTakenakaFC1320Page.h"
#include "TbXMLDocument.h"

namespace {

using P = TbTakenakaFC1320Page;
using D = TbShutterSwitchValuesDlg;
using State = tbhardware::VidletTakenakaFC1320Camera::State;
using tbhardware::VidletBytes;

// Makes the protected AddPropertyPage and InternalUpdate callable from the tests and inherits the
// constructor, with no behaviour of its own.
class TbFC1320Probe : public TbTakenakaFC1320 {
 public:
  using TbTakenakaFC1320::AddPropertyPage;
  using TbTakenakaFC1320::InternalUpdate;
  using TbTakenakaFC1320::TbTakenakaFC1320;
};

// Adds an XML document to the shared camera fixture. It is created anew for each test, so that one
// test's saved settings cannot reach another.
class FC1320Test : public TakenakaTest {
 protected:
  void SetUp() override { ASSERT_EQ(mDocument.CreateDocument("Capture_Bench", 1, 0), 0u); }
  // The process id in the file name keeps test programs running at the same time apart.
  TbXMLDocument mDocument{TbString((::testing::TempDir() + "fc1320-" + std::to_string(getpid()) + ".xml").c_str())};
};

// Builds the expected bytes of a table command: STX, the head, the words one after another without
// separators, and ETX.
std::string Table(const char* aHead, std::initializer_list<const char*> aWords) {
  std::string lText = std::string("\x02") + aHead;
  for (const char* lWord : aWords) lText += lWord;
  return lText + "\x03";
}

TEST_F(FC1320Test, ConstructionReadsEverySetting) {
  TbFC1320Probe lCamera(&mGrabber);
  // A constructor returns no result, so a failed reading shows up only in the error the object
  // keeps.
  EXPECT_EQ(lCamera.GetErrorInfo(nullptr), 0u) << ErrorText(lCamera);
  EXPECT_EQ(mDevice.GetPortConfig(1), "8N1-9600");
  // The order matters as well as the content: gain and offset, then the shutter, then the
  // high-speed table and the long-time table.
  EXPECT_EQ(TakeFrames(), (Commands{"e", "RG", "RS", "RTH", "RTL"}));
  SHORT lValue = 0;
  lCamera.GetGain(1, lValue);
  // The camera answers in hexadecimal digits: "G40 OFFS=10" means a gain of 0x40, or 64, and an
  // offset of 0x10, or 16.
  EXPECT_EQ(lValue, 0x40);
  lCamera.GetOffset(1, lValue);
  EXPECT_EQ(lValue, 0x10);
  UCHAR lShutter = 0;
  lCamera.GetShutterValue(lShutter);
  EXPECT_EQ(lShutter, 3);
  USHORT lWord = 0;
  // The last high-speed key and the first long-time key are neighbours in the block, entries 9 and
  // 10, so a table stored one place off would show here.
  EXPECT_EQ(lCamera.GetParameter(TbString("high_speed_shutter_value_9"), lWord), 0u);
  EXPECT_EQ(lWord, 512);
  EXPECT_EQ(lCamera.GetParameter(TbString("long_time_shutter_value_0"), lWord), 0u);
  EXPECT_EQ(lWord, 10);
}

// The shutter answer as the camera gives it, and what the camera object makes of it.
TEST_F(FC1320Test, ShutterReadBackAsATable) {
  struct Case {
    bool mExternal;
    bool mDirect;
    long mPosition;
    ULONG mMode;
  };
  // Position 9 means mode 2 only together with external sync and without direct shutter. Internal
  // sync with 9 stays mode 0, external sync with position 4 is mode 3, and external sync with
  // direct shutter is mode 3 although the position is 9.
  for (const Case& lCase : {Case{false, false, 9, 0}, Case{true, false, 9, 2}, Case{true, false, 4, 3},
                            Case{true, true, 9, 3}}) {
    SCOPED_TRACE(lCase.mPosition);
    State lState;
    lState.mExternalSync = lCase.mExternal;
    lState.mDirectShutter = lCase.mDirect;
    lState.mPosition = lCase.mPosition;
    lState.mExposure = 0x01F4;
    lState.mLongTime = true;
    lState.mDoubleFrameRead = true;
    // The state must be set before the camera object is built, because the constructor does the
    // reading.
    mCamera.Preset(lState);
    TbFC1320Probe lCamera(&mGrabber);
    EXPECT_EQ(lCamera.GetErrorInfo(nullptr), 0u) << ErrorText(lCamera);
    // Starts at a mode that none of the cases expects, so a getter that leaves it untouched fails
    // the test.
    ULONG lMode = 9;
    lCamera.GetSynchronizationMode(lMode);
    EXPECT_EQ(lMode, lCase.mMode);
    bool lFlag = false;
    lCamera.GetDirectShutter(lFlag);
    EXPECT_EQ(lFlag, lCase.mDirect);
    lCamera.GetLongTimeShutterMode(lFlag);
    EXPECT_TRUE(lFlag);
    lCamera.GetDoubleFrameRead(lFlag);
    EXPECT_TRUE(lFlag);
    // The exposure is compared for direct shutter alone; in the other cases the camera works by
    // its shutter position.
    if (lCase.mDirect) {
      ULONG lExposure = 0;
      lCamera.GetExposureTime(lExposure);
      EXPECT_EQ(lExposure, 0x1F4u);
    }
  }
}

TEST_F(FC1320Test, WriteCommandsByteForByte) {
  TbFC1320Probe lCamera(&mGrabber);
  lCamera.SetDirectShutter(true);
  lCamera.SetGain(1, 0x20);
  lCamera.SetOffset(1, 0x05);
  lCamera.SetExposureTime(0x01F4);
  lCamera.SetLongTimeShutterMode(false);
  lCamera.SetDoubleFrameRead(false);
  lCamera.SetSynchronizationMode(0);
  // Every entry gets a word of its own, so a swapped or shifted one changes the bytes. The
  // long-time words start at 0xFFF0 to fill all four digits with the highest values.
  for (UCHAR lIndex = 0; lIndex < 10; ++lIndex) {
    lCamera.SetShutterSwitchValue(false, lIndex, static_cast<USHORT>(0x1000 + lIndex));
    lCamera.SetShutterSwitchValue(true, lIndex, static_cast<USHORT>(0xFFF0 + lIndex));
  }
  // Drops what the constructor sent, leaving the update's bytes alone for the comparison below.
  TakeFrames();
  EXPECT_EQ(lCamera.LocalUpdate(false), 0u) << ErrorText(lCamera);
  const std::string lHigh = Table("EH", {"1000", "1001", "1002", "1003", "1004", "1005", "1006", "1007", "1008", "1009"});
  const std::string lLong = Table("EL", {"FFF0", "FFF1", "FFF2", "FFF3", "FFF4", "FFF5", "FFF6", "FFF7", "FFF8", "FFF9"});
  // One STX, two head letters, ten words of four digits and one ETX make 1 + 2 + 40 + 1 = 44
  // bytes.
  EXPECT_EQ(lHigh.size(), 44u);
  const std::vector<UCHAR> lReceived = mCamera.GetReceived();
  // Numbers travel as padded hexadecimal: gain 0x20 as "20", offset 5 as "05" and exposure 500 as
  // "01F4". With direct shutter on, the shutter command ends in the exposure instead of a
  // position.
  EXPECT_EQ(std::string(lReceived.begin(), lReceived.end()),
            std::string("\x02G20...05\x03\x02SMHN01F4\x03") + lHigh + lLong);
  const State lState = mCamera.GetState();
  EXPECT_EQ(lState.mHighSpeed[9], 0x1009);
  EXPECT_EQ(lState.mLongTimeValues[0], 0xFFF0);
  EXPECT_TRUE(lState.mDirectShutter);
  // Level-controlled sync sends the camera's position 9, the member keeps its own; a new camera
  // then reads mode 2 back.
  lCamera.SetDirectShutter(false);
  lCamera.SetShutterValue(4);
  lCamera.SetSynchronizationMode(2);
  lCamera.SetLongTimeShutterMode(true);
  lCamera.SetDoubleFrameRead(true);
  TakeFrames();
  EXPECT_EQ(lCamera.LocalUpdate(false), 0u);
  // Frame 0 is the gain and offset command, so frame 1 is the shutter command. It ends in 9
  // although the position set above is 4.
  EXPECT_EQ(TakeFrames()[1], "SALFS9");
  UCHAR lShutter = 0;
  lCamera.GetShutterValue(lShutter);
  EXPECT_EQ(lShutter, 4);
  TbFC1320Probe lAgain(&mGrabber);
  ULONG lMode = 0;
  lAgain.GetSynchronizationMode(lMode);
  EXPECT_EQ(lMode, 2u);
  // The 4 was not sent, so a second object reading the camera can learn nothing but 9.
  lAgain.GetShutterValue(lShutter);
  EXPECT_EQ(lShutter, 9);
}

// The answers an exchange meets: a refusal, a short frame, silence, one that comes late or in
// pieces, a device that fails. A failure ends the update at that command.
TEST_F(FC1320Test, AnswersToACommand) {
  // One fault, with the result and error text that the update must give under it; a result of 0
  // means that the update gets through.
  struct Case {
    const char* mName;
    VidletSerialFault mFault;
    ULONG mResult;
    const char* mText;
  };
  // The faults wait for STX and 'S', the start of the shutter command, so the gain command before
  // it succeeds. The two delays bracket the time an exchange waits: an answer 150 late still
  // counts, one 300 late does not.
  const Case lCases[] = {
      {"refused", VidletSerialFault::On(VidletBytes{0x02, 'S'}).ReplyWith(VidletBytes{0x02, 0x15, 0x03}),
       TB_RESULT_NETWORK_ERROR, "Camera was not able to complete request"},
      {"two bytes", VidletSerialFault::On(VidletBytes{0x02, 'S'}).ReplyWith(VidletBytes{0x02, 0x03}),
       TB_RESULT_NETWORK_ERROR, "Invalid response from camera"},
      {"no ETX", VidletSerialFault::On(VidletBytes{0x02, 'S'}).ReplyWith(VidletBytes{0x02, 0x06, 0x04}),
       TB_RESULT_NETWORK_ERROR, "Invalid response from camera"},
      {"silence", VidletSerialFault::On(VidletBytes{0x02, 'S'}).NoAnswer(), TB_RESULT_NETWORK_ERROR,
       "Invalid response from camera"},
      {"too late", VidletSerialFault::On(VidletBytes{0x02, 'S'}).Late(300), TB_RESULT_NETWORK_ERROR,
       "Invalid response from camera"},
      {"late", VidletSerialFault::On(VidletBytes{0x02, 'S'}).Late(150), 0, ""},
      {"in pieces", VidletSerialFault::On(VidletBytes{0x02, 'S'}).Split({1, 1}, 30), 0, ""},
  };
  for (const Case& lCase : lCases) {
    SCOPED_TRACE(lCase.mName);
    // The fault of the previous case must be gone before a new camera object reads its settings;
    // the next one is added once that reading is done.
    mCamera.ClearFaults();
    TbFC1320Probe lCamera(&mGrabber);
    tbplatform::Clock::SleepFor(1000 * tbplatform::kMillisecond);
    TakeFrames();
    mCamera.AddFault(lCase.mFault);
    EXPECT_EQ(lCamera.LocalUpdate(false), lCase.mResult);
    const Commands lFrames = TakeFrames();
    if (lCase.mResult == 0) {
      // An update that gets through sends gain and offset, shutter, and the two tables: four
      // frames.
      EXPECT_EQ(lFrames.size(), 4u);
    } else {
      EXPECT_EQ(ErrorText(lCamera), lCase.mText);
      // Gain and offset, then the shutter command that failed; neither table is sent after it.
      EXPECT_EQ(lFrames.size(), 2u);
    }
  }
  mCamera.ClearFaults();
  TbFC1320Probe lCamera(&mGrabber);
  // Here the device itself fails, not the camera's answer, so the result must differ from the
  // network error of a bad answer.
  mDevice.SetSerialFailure(true);
  const ULONG lResult = lCamera.LocalUpdate(false);
  EXPECT_NE(lResult, 0u);
  EXPECT_NE(lResult, TB_RESULT_NETWORK_ERROR);
  // InternalUpdate must report the same device error as LocalUpdate.
  EXPECT_EQ(lCamera.InternalUpdate(false), lResult);
  mDevice.SetSerialFailure(false);
  TakeFrames();
  // A failure in the constructor stops the reading there with its error left.
  mCamera.AddFault(VidletSerialFault::On(VidletBytes{0x02, 'R', 'S'}).Refuse());
  TbFC1320Probe lStopped(&mGrabber);
  EXPECT_EQ(lStopped.GetErrorInfo(nullptr), TB_RESULT_NETWORK_ERROR);
  EXPECT_EQ(ErrorText(lStopped), "Camera was not able to complete request");
  EXPECT_EQ(TakeFrames(), (Commands{"e", "RG", "RS"}));
}

// The data and the zero byte behind them must fit the caller's buffer.
TEST_F(FC1320Test, ResponseBufferHoldsTheDataAndItsZero) {
  TbFC1320Probe lCamera(&mGrabber);
  // "G40 OFFS=10": eleven data bytes.
  for (UINT lCapacity : {11u, 12u}) {
    SCOPED_TRACE(lCapacity);
    char lBuffer[16];
    // The filler makes a stray write visible: with a capacity of 11, place 11 must still hold '#'
    // afterwards.
    std::fill(std::begin(lBuffer), std::end(lBuffer), '#');
    UINT lSize = lCapacity;
    const ULONG lResult = lCamera.ExchangeCommand("\x02RG\x03", 4, lBuffer, &lSize);
    if (lCapacity == 11) {
      EXPECT_EQ(lResult, TB_RESULT_INVALID_ARGUMENT);
      EXPECT_EQ(ErrorText(lCamera), "Response buffer is too small");
      EXPECT_EQ(lBuffer[11], '#');
    } else {
      EXPECT_EQ(lResult, 0u);
      // The reported length leaves out the closing zero, although the capacity has to include room
      // for it.
      EXPECT_EQ(lSize, 11u);
      EXPECT_STREQ(lBuffer, "G40 OFFS=10");
    }
  }
}

TEST_F(FC1320Test, SettersAndByName) {
  // As a multicast slave the object neither reads at construction nor writes on update, so this
  // test exercises the setters without serial traffic.
  mDevice.SetMulticastSlave(true);
  TbFC1320Probe lCamera(&mGrabber);
  EXPECT_TRUE(mCamera.GetReceived().empty());
  EXPECT_EQ(lCamera.LocalUpdate(false), 0u);
  ASSERT_EQ(lCamera.SetShutterValue(5), 0u);
  // Ten is the first value beyond the range, and the 5 set before it must survive the refusal.
  EXPECT_EQ(lCamera.SetShutterValue(10), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(ErrorText(lCamera), "Invalid shutter value");
  UCHAR lShutter = 0;
  EXPECT_EQ(lCamera.GetParameter(TbString("shutter_value"), lShutter), 0u);
  EXPECT_EQ(lShutter, 5);
  EXPECT_EQ(lCamera.SetShutterSwitchValue(true, 10, 1), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(ErrorText(lCamera), "Invalid shutter switch index");
  // The braces fix the argument's type and with it the overload; the switch values are reached
  // through the USHORT one.
  ASSERT_EQ(lCamera.SetParameter(TbString("high_speed_shutter_value_3"), USHORT{500}), 0u);
  USHORT lWord = 0;
  lCamera.GetShutterSwitchValue(false, 3, lWord);
  EXPECT_EQ(lWord, 500);
  ASSERT_EQ(lCamera.SetParameter(TbString("double_frame_read"), true), 0u);
  bool lFlag = false;
  lCamera.GetDoubleFrameRead(lFlag);
  EXPECT_TRUE(lFlag);
  // Other names go to the repository: the standard parameters, and names nobody has.
  EXPECT_EQ(lCamera.SetParameter(TbString("BinningX"), USHORT{1}), 0u);
  EXPECT_EQ(lCamera.SetParameter(TbString("no_such_value"), USHORT{1}), TB_RESULT_NOT_FOUND);
}

TEST_F(FC1320Test, XmlRoundTripMissingKeyAndWideWord) {
  TbFC1320Probe lCamera(&mGrabber);
  lCamera.SetDirectShutter(true);
  lCamera.SetShutterValue(7);
  lCamera.SetParameter(TbString("long_time_shutter_value_9"), USHORT{0xFFFF});
  ASSERT_EQ(lCamera.SaveToXML(mDocument), 0u) << ErrorText(lCamera);
  // Saving a second time into the same document must leave it loadable, which the load below
  // shows.
  ASSERT_EQ(lCamera.SaveToXML(mDocument), 0u) << ErrorText(lCamera);
  // Slaves do not read the camera, so the values found in the next objects come from the document
  // and not from the device.
  mDevice.SetMulticastSlave(true);
  {
    TbFC1320Probe lOther(&mGrabber);
    ASSERT_EQ(lOther.LoadFromXML(mDocument), 0u) << ErrorText(lOther);
    USHORT lWord = 0;
    lOther.GetShutterSwitchValue(true, 9, lWord);
    EXPECT_EQ(lWord, 0xFFFF);
    UCHAR lShutter = 0;
    lOther.GetShutterValue(lShutter);
    EXPECT_EQ(lShutter, 7);
  }
  // The load starts above the "camera" element. The edits below walk two levels down to the
  // camera's own element, and two steps to the parent undo that before the next load.
  ASSERT_EQ(mDocument.GotoElement("camera"), 0u);
  ASSERT_EQ(mDocument.GotoElement("takenaka_fc1320cl"), 0u);
  // A table word beyond 16 bits is refused; the words before it are taken.
  ASSERT_EQ(mDocument.GotoElement("high_speed_shutter_value_4"), 0u);
  ASSERT_EQ(mDocument.DeleteElement(), 0u);
  // 0x10000 is 65536, the smallest value that no longer fits in 16 bits.
  ASSERT_EQ(mDocument.CreateElement(TbString("high_speed_shutter_value_4"), ULONG{0x10000}), 0u);
  {
    mDocument.GotoParentElement();
    mDocument.GotoParentElement();
    TbFC1320Probe lOther(&mGrabber);
    EXPECT_EQ(lOther.LoadFromXML(mDocument), TB_RESULT_INVALID_ARGUMENT);
    EXPECT_EQ(ErrorText(lOther), "Value 65536 does not fit in the range of 0-65535 for property high_speed_shutter_value_4");
    // Direct shutter is read before the tables, so it is already taken when word 4 is refused.
    bool lFlag = false;
    lOther.GetDirectShutter(lFlag);
    EXPECT_TRUE(lFlag);
  }
  // Without "long_time_shutter" the load fails with the document's error after direct shutter
  // and shutter value were taken.
  ASSERT_EQ(mDocument.GotoElement("camera"), 0u);
  ASSERT_EQ(mDocument.GotoElement("takenaka_fc1320cl"), 0u);
  // The load reaches this key before the tables, so the wide word still in the document plays no
  // part in the failure.
  ASSERT_EQ(mDocument.GotoElement("long_time_shutter"), 0u);
  ASSERT_EQ(mDocument.DeleteElement(), 0u);
  mDocument.GotoParentElement();
  mDocument.GotoParentElement();
  TbFC1320Probe lOther(&mGrabber);
  // Set to the opposite of the saved value, so that the true found afterwards must have come from
  // the document.
  lOther.SetDirectShutter(false);
  const ULONG lResult = lOther.LoadFromXML(mDocument);
  EXPECT_NE(lResult, 0u);
  // The camera passes on the document's own error code instead of making up another.
  EXPECT_EQ(lResult, mDocument.GetErrorInfo(nullptr));
  bool lFlag = false;
  lOther.GetDirectShutter(lFlag);
  EXPECT_TRUE(lFlag);
  UCHAR lShutter = 0;
  lOther.GetShutterValue(lShutter);
  EXPECT_EQ(lShutter, 7);
}

// The enabling rules, the gain and offset ranges 0 .. 255, and a shutter position stored on
// apply.
TEST_F(FC1320Test, PageRulesRangesAndApply) {
  TbFC1320Probe lCamera(&mGrabber);
  // Mode 2 opens the page on the level-controlled entry, the state in which the four shutter
  // controls are disabled.
  lCamera.SetSynchronizationMode(2);
  TakeFrames();
  // The script is registered before ShowDialog, which blocks while the sheet is open; the steps
  // run inside that call.
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    EXPECT_EQ(aSheet.PageTitles(), (std::vector<std::string>{"Camera", "Takenaka FC1320"}));
    ASSERT_TRUE(aSheet.SelectPage(1));
    TbDialogDriver lPage = aSheet.Page();
    EXPECT_EQ(lPage.Selection(P::IDC_SYNC_MODE), 2);
    for (int lId : {int{P::IDC_SHUTTER}, int{P::IDC_EXPOSURE}, int{P::IDC_DIRECT_SHUTTER}, int{P::IDC_SWITCH_VALUES}}) {
      EXPECT_FALSE(lPage.IsEnabled(lId)) << lId;
    }
    EXPECT_EQ(lPage.Range(P::IDC_GAIN_SPIN), (std::pair<int, int>{0, 255}));
    EXPECT_EQ(lPage.Range(P::IDC_OFFSET_SPIN), (std::pair<int, int>{0, 255}));
    // Free running with direct shutter unchecked enables the position list and leaves the exposure
    // disabled; the click below swaps the two.
    ASSERT_TRUE(lPage.Select(P::IDC_SYNC_MODE, 0));
    EXPECT_TRUE(lPage.IsEnabled(P::IDC_SHUTTER));
    EXPECT_FALSE(lPage.IsEnabled(P::IDC_EXPOSURE));
    ASSERT_TRUE(lPage.Click(P::IDC_DIRECT_SHUTTER));
    EXPECT_TRUE(lPage.IsEnabled(P::IDC_EXPOSURE));
    EXPECT_FALSE(lPage.IsEnabled(P::IDC_SHUTTER));
    // An exposure the camera object refuses keeps the sheet open with its error.
    ASSERT_TRUE(lPage.Type(P::IDC_EXPOSURE, "70000"));
    aSheet.Ok();
    EXPECT_TRUE(aSheet.IsOpen());
    EXPECT_EQ(ErrorText(lCamera), "Value 70000 does not fit in the range of 1-65535 for property ExposureTime");
    ASSERT_TRUE(aSheet.Page().Type(P::IDC_EXPOSURE, "500"));
    // Unchecks direct shutter again, which enables the position list for the selection that
    // follows.
    ASSERT_TRUE(aSheet.Page().Click(P::IDC_DIRECT_SHUTTER));
    ASSERT_TRUE(aSheet.Page().Select(P::IDC_SHUTTER, 7));
    // 300 lies above the page's limit of 255, so the page refuses it with a prompt before the
    // camera object is asked. The values typed next, 0 and 255, are the two ends of the range and
    // must pass.
    ASSERT_TRUE(aSheet.Page().Type(P::IDC_GAIN, "300"));
    aSheet.Ok();
    EXPECT_TRUE(aSheet.IsOpen());
    EXPECT_FALSE(TbUi::TakePrompts().empty());
    ASSERT_TRUE(aSheet.Page().Type(P::IDC_GAIN, "0"));
    ASSERT_TRUE(aSheet.Page().Type(P::IDC_OFFSET, "255"));
    aSheet.Ok();
    EXPECT_TRUE(aSheet.HasEnded());
  });
  EXPECT_EQ(lCamera.ShowDialog(nullptr), 0u) << ErrorText(lCamera);
  TbUi::TakePrompts();
  UCHAR lShutter = 0;
  lCamera.GetShutterValue(lShutter);
  EXPECT_EQ(lShutter, 7);
  // The device state shows that OK also sent the values and did not just store them.
  EXPECT_EQ(mCamera.GetState().mGain, 0);
  EXPECT_EQ(mCamera.GetState().mOffset, 255);
  EXPECT_EQ(mCamera.GetState().mPosition, 7);
}

// The page is not modified by its own filling; the dialog opens on the page's values, refuses
// 0, and on OK hands its values to the page and marks it modified; Cancel leaves the page's
// values and its modified state as they were.
TEST_F(FC1320Test, SwitchValuesDialog) {
  TbFC1320Probe lCamera(&mGrabber);
  TakeFrames();
  CPropertySheet lSheet("Camera Configuration");
  // The sheet is built by hand, not through ShowDialog, so that the test can hold the page and
  // look at its members while the dialog runs.
  ASSERT_EQ(lCamera.AddPropertyPage(&lSheet), 0u);
  auto* lPage = static_cast<P*>(lSheet.GetPage(1));
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    ASSERT_TRUE(aSheet.SelectPage(1));
    // Filling the edits sends change notifications, which the page must ignore until its
    // initialisation is finished.
    EXPECT_FALSE(lPage->IsModified());
    // The inner script must be in place before the click, because the click opens the modal dialog
    // and returns after it has closed.
    TbUi::Script().OnDialog([](TbDialogDriver& aDialog) {
      EXPECT_EQ(aDialog.Caption(), "Shutter Switch Values");
      // Shows that the second half of the page's block, entry 11 here, reaches the long-time
      // fields.
      EXPECT_EQ(aDialog.Text(D::ASYNCHRONOUS_IDS[1]), "20");
      ASSERT_TRUE(aDialog.Type(D::CONTINUOUS_IDS[0], "777"));
      aDialog.Cancel();
    });
    ASSERT_TRUE(aSheet.Page().Click(P::IDC_SWITCH_VALUES));
    EXPECT_FALSE(lPage->IsModified());
    EXPECT_EQ(lPage->mShutterSwitchValues[0], 1u);
    TbUi::Script().OnDialog([](TbDialogDriver& aDialog) {
      // The dialog is filled from the page again, so the cancelled 777 must not reappear.
      EXPECT_EQ(aDialog.Text(D::CONTINUOUS_IDS[0]), "1");
      // A switch value starts at 1, so 0 keeps the dialog open with a prompt; 65535 is the upper
      // end and is accepted.
      ASSERT_TRUE(aDialog.Type(D::ASYNCHRONOUS_IDS[9], "0"));
      aDialog.Ok();
      EXPECT_TRUE(aDialog.IsOpen());
      EXPECT_FALSE(TbUi::TakePrompts().empty());
      ASSERT_TRUE(aDialog.Type(D::ASYNCHRONOUS_IDS[9], "65535"));
      ASSERT_TRUE(aDialog.Type(D::CONTINUOUS_IDS[2], "1234"));
      aDialog.Ok();
      EXPECT_TRUE(aDialog.HasEnded());
    });
    ASSERT_TRUE(aSheet.Page().Click(P::IDC_SWITCH_VALUES));
    EXPECT_TRUE(lPage->IsModified());
    EXPECT_EQ(lPage->mShutterSwitchValues[2], 1234u);
    aSheet.Ok();
  });
  EXPECT_EQ(lSheet.DoModal(), IDOK);
  TbUi::TakePrompts();
  // Entry 0 still has its first value, so the cancelled edit did not reach the camera, while the
  // two accepted ones did.
  EXPECT_EQ(mCamera.GetState().mHighSpeed[0], 1);
  EXPECT_EQ(mCamera.GetState().mHighSpeed[2], 1234);
  EXPECT_EQ(mCamera.GetState().mLongTimeValues[9], 65535);
  // The pages were allocated with new and this test built the sheet itself, so it deletes them
  // here.
  for (int lIndex = lSheet.GetPageCount() - 1; lIndex >= 0; --lIndex) delete lSheet.GetPage(lIndex);
}

// A store-only sheet stores and sends nothing; a multicast slave stores nothing.
TEST_F(FC1320Test, StoreOnlyAndSlave) {
  TbFC1320Probe lCamera(&mGrabber);
  // Empties the record of received bytes, so that the check for silence below covers the apply
  // alone.
  TakeFrames();
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    ::SetWindowLong(aSheet.Window(), GWL_USERDATA, 1);
    // The user data just set on the sheet's window marks it as one that only stores, so OK must
    // not send anything.
    ASSERT_TRUE(aSheet.SelectPage(1));
    ASSERT_TRUE(aSheet.Page().Type(P::IDC_GAIN, "3"));
    aSheet.Ok();
  });
  EXPECT_EQ(lCamera.ShowDialog(nullptr), 0u);
  SHORT lGain = 0;
  // The typed gain reached the camera object although no byte went to the device.
  lCamera.GetGain(1, lGain);
  EXPECT_EQ(lGain, 3);
  EXPECT_TRUE(mCamera.GetReceived().empty());
  mDevice.SetMulticastSlave(true);
  TbFC1320Probe lSlave(&mGrabber);
  CPropertySheet lSheet("Camera Configuration");
  ASSERT_EQ(lSlave.AddPropertyPage(&lSheet), 0u);
  auto* lPage = static_cast<P*>(lSheet.GetPage(1));
  // Written straight into the page's member, since no dialog runs here; OnApply reads the members
  // and not the controls.
  lPage->mGain = 99;
  // The slave reports success, yet the gain read below must not be the page's 99.
  EXPECT_EQ(lSlave.OnApply(lPage), 0u);
  lSlave.GetGain(1, lGain);
  EXPECT_NE(lGain, 99);
  EXPECT_TRUE(mCamera.GetReceived().empty());
  for (int lIndex = lSheet.GetPageCount() - 1; lIndex >= 0; --lIndex) delete lSheet.GetPage(lIndex);
}

}  // namespace
