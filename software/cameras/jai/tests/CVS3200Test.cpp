// The CV-S3200 camera against its camera model: what it reads, what it writes, its setters,
// its XML element and its page.
#include "JAIModelTest.h"
#include "TbCVS3200Page.h"
#include "TbJAICVS3200.h"
#include "TbJAICVS3200Protocol.h"
#include "VidletJAICVS3200Model.h"

namespace {

using S = TbJAICVS3200;
using tbhardware::VidletBytes;
using tbhardware::VidletJAICVS3200Model;
using tbhardware::VidletSerialFault;

// A snapshot of the eleven settings, so that one comparison covers them all and a change to a
// setting the test did not touch is noticed too. The initializers are positional, with gain and
// mirror last, so a new or moved field means changing each of them.
struct Settings {
  int mShutter, mSensitivity, mAGC, mGamma, mIris, mLuminance, mWBMode, mWB, mBLC;
  USHORT mGain;
  bool mMirror;
  bool operator==(const Settings&) const = default;
};

// Gathers the settings through the getters, which send nothing: the constructor test still counts
// just eleven reads after calling this.
Settings SettingsOf(const S& aCamera) {
  Settings lSettings{};
  // The getters fill references to their own enum types, which cannot bind to the int fields, so
  // the values pass through locals. Return codes are dropped, and a getter that wrote nothing
  // would show as 0.
  S::ShutterSpeed lShutter{};
  S::Sensitivity lSensitivity{};
  S::GainControl lAGC{};
  S::GammaCorrection lGamma{};
  S::WhiteBalanceMode lWBMode{};
  S::BackLightCompensation lBLC{};
  UCHAR lIris = 0, lLuminance = 0, lWB = 0;
  aCamera.GetShutterSpeed(lShutter);
  aCamera.GetSensitivity(lSensitivity);
  aCamera.GetAGC(lAGC);
  aCamera.GetGammaCorrection(lGamma);
  aCamera.GetIrisLevel(lIris);
  aCamera.GetLuminance(lLuminance);
  aCamera.GetWhiteBalanceMode(lWBMode);
  aCamera.GetWhiteBalance(lWB);
  aCamera.GetBLC(lBLC);
  // Gain is asked for with 2 as the first argument, the same one the round trip passes to SetGain.
  aCamera.GetGain(2, lSettings.mGain);
  aCamera.GetImageFlip(lSettings.mMirror);
  lSettings.mShutter = lShutter;
  lSettings.mSensitivity = lSensitivity;
  lSettings.mAGC = lAGC;
  lSettings.mGamma = lGamma;
  lSettings.mIris = lIris;
  lSettings.mLuminance = lLuminance;
  lSettings.mWBMode = lWBMode;
  lSettings.mWB = lWB;
  lSettings.mBLC = lBLC;
  return lSettings;
}

class CVS3200Test : public JAIModelTest<VidletJAICVS3200Model> {};

// In field order: shutter 0, sensitivity, AGC and gamma 2, iris 8, luminance 10, and the rest zero
// or off. This is what a camera object holds when nothing usable was read.
const Settings DEFAULTS{0, 2, 2, 2, 8, 10, 0, 0, 0, 0, false};

TEST_F(CVS3200Test, ConstructorReadsTheCamera) {
  // Each preset differs from its default, for example iris 12 against 8, so a setting that was
  // skipped or stored in the wrong place breaks the comparison.
  const std::pair<const char*, int> lPreset[] = {
      {"shutter speed", 4}, {"sensitivity", 3}, {"gain control", 3}, {"manual gain", 600}, {"mirror image", 1},
      {"gamma correction", 1}, {"iris level", 12}, {"luminance level", 77}, {"white balance mode", 1},
      {"white balance level", 5}, {"backlight compensation", 2}};
  for (const auto& lValue : lPreset) mPeer.Preset(lValue.first, lValue.second);
  S lCamera(&mGrabber);
  EXPECT_EQ(lCamera.GetErrorInfo(nullptr), 0u);
  EXPECT_EQ(mDevice.GetPortConfig(1), "8N1-9600");
  EXPECT_EQ(SettingsOf(lCamera), (Settings{4, 3, 3, 1, 12, 77, 1, 5, 2, 600, true}));
  // One read for each of the eleven settings and no write, so creating the object leaves the
  // camera as it was.
  EXPECT_EQ(mPeer.CountReads(), 11u);
  EXPECT_EQ(mPeer.CountWrites(), 0u);
}

// A camera that is silent, or a multicast slave, leaves every default and no error.
TEST_F(CVS3200Test, SilentCameraAndMulticastSlaveKeepTheDefaults) {
  mPeer.AddFault(VidletSerialFault::On("").NoAnswer());
  S lSilent(&mGrabber);
  EXPECT_EQ(lSilent.GetErrorInfo(nullptr), 0u);
  EXPECT_EQ(SettingsOf(lSilent), DEFAULTS);
  // The fault has to go first. Otherwise the defaults could come from the silent line and not from
  // the multicast slave setting.
  mPeer.ClearFaults();
  mPeer.ClearReceived();
  mDevice.SetMulticastSlave(true);
  S lSlave(&mGrabber);
  EXPECT_EQ(SettingsOf(lSlave), DEFAULTS);
  EXPECT_EQ(lSlave.LocalUpdate(false), 0u);
  EXPECT_TRUE(mPeer.GetReceived().empty());
}

// Camera answers outside a setting's set are not taken, so what is saved loads again.
TEST_F(CVS3200Test, OutOfSetAnswersKeepTheDefaultAndTheSaveLoads) {
  mPeer.Preset("shutter speed", 200);
  // One past the highest iris level, 18. The gain of 2000 likewise lies above its limit of 1023.
  mPeer.Preset("iris level", 19);
  mPeer.Preset("white balance level", 30);
  mPeer.Preset("gain control", 4);
  mPeer.Preset("manual gain", 2000);
  S lCamera(&mGrabber);
  const Settings lRead = SettingsOf(lCamera);
  EXPECT_EQ(lRead.mShutter, 0);
  EXPECT_EQ(lRead.mIris, 8);
  EXPECT_EQ(lRead.mWB, 0);
  EXPECT_EQ(lRead.mAGC, 2);
  EXPECT_EQ(lRead.mGain, 0);
  // Loading refuses values outside a setting's set, so an iris of 19 taken from the camera would
  // be saved into a document that could not be loaded again.
  ASSERT_EQ(lCamera.SaveToXML(mDocument), 0u) << ErrorOf(lCamera);
  S lOther(&mGrabber);
  EXPECT_EQ(lOther.LoadFromXML(mDocument), 0u) << ErrorOf(lOther);
}

TEST_F(CVS3200Test, SettersRefuseValuesOutsideTheirSets) {
  S lCamera(&mGrabber);
  // The setters take different types, so each call is wrapped in a lambda. Only a lambda without
  // captures converts to this plain function pointer, which is why the camera is passed in.
  struct Case {
    ULONG (*mSet)(S&);
    const char* mText;
  };
  // Most rows use a value just past the upper end, and backlight compensation tries −1 to cover
  // the lower one. The last row goes in by name and must end in the same check and text as the
  // direct setter.
  const Case lCases[] = {
      {[](S& c) { return c.SetShutterSpeed(static_cast<S::ShutterSpeed>(10), false); }, "Invalid shutter speed"},
      {[](S& c) { return c.SetSensitivity(static_cast<S::Sensitivity>(7), false); }, "Invalid sensitivity"},
      {[](S& c) { return c.SetAGC(static_cast<S::GainControl>(4), false); }, "Invalid gain control mode"},
      {[](S& c) { return c.SetGammaCorrection(static_cast<S::GammaCorrection>(3), false); }, "Invalid gamma correction"},
      {[](S& c) { return c.SetIrisLevel(19, false); }, "Invalid iris level"},
      {[](S& c) { return c.SetWhiteBalanceMode(static_cast<S::WhiteBalanceMode>(6), false); },
       "Invalid white balance mode"},
      {[](S& c) { return c.SetWhiteBalance(19, false); }, "Invalid white balance value"},
      {[](S& c) { return c.SetBLC(static_cast<S::BackLightCompensation>(-1), false); },
       "Invalid backlight compensation"},
      {[](S& c) { return c.SetParameter(TbString("shutter_speed"), UCHAR{12}); }, "Invalid shutter speed"},
  };
  const Settings lBefore = SettingsOf(lCamera);
  for (const Case& lCase : lCases) {
    EXPECT_EQ(lCase.mSet(lCamera), TB_RESULT_INVALID_ARGUMENT) << lCase.mText;
    EXPECT_EQ(ErrorOf(lCamera), lCase.mText);
  }
  // A single comparison after all the refusals shows that none of them changed its own setting or
  // another.
  EXPECT_EQ(SettingsOf(lCamera), lBefore);
  // The highest values must still be accepted: iris 18 is taken where 19 was refused.
  EXPECT_EQ(lCamera.SetIrisLevel(18, false), 0u);
  EXPECT_EQ(lCamera.SetLuminance(255, false), 0u);
  mPeer.ClearReceived();
  EXPECT_EQ(lCamera.SetParameter(TbString("white_balance_level"), UCHAR{7}), 0u);
  UCHAR lLevel = 0;
  EXPECT_EQ(lCamera.GetParameter(TbString("white_balance_level"), lLevel), 0u);
  EXPECT_EQ(lLevel, 7);
  EXPECT_TRUE(mPeer.GetReceived().empty());
  // With aUpdate the setting goes at once.
  EXPECT_EQ(lCamera.SetBLC(S::BLC_PATTERN3, true), 0u);
  EXPECT_EQ(mPeer.Value("backlight compensation"), 3);
  // Other names are the repository's.
  EXPECT_EQ(lCamera.GetParameter(TbString("no_such_key"), lLevel), TB_RESULT_NOT_FOUND);
}

// Construct, change, update, and a new camera reads what was written.
TEST_F(CVS3200Test, RoundTripThroughTheCamera) {
  S lCamera(&mGrabber);
  lCamera.SetShutterSpeed(S::SHUTTER_SPEED_2000, false);
  lCamera.SetSensitivity(S::SENSITIVITY_MAX_64, false);
  lCamera.SetAGC(S::AGC_MANUAL, false);
  lCamera.SetGammaCorrection(S::GAMMA_0_60, false);
  lCamera.SetIrisLevel(3, false);
  lCamera.SetLuminance(250, false);
  lCamera.SetWhiteBalanceMode(S::WB_MANUAL, false);
  lCamera.SetWhiteBalance(11, false);
  lCamera.SetBLC(S::BLC_PATTERN1, false);
  // 300 is 0x012C, so it needs two bytes on the wire, 0x01 and then 0x2C. The loop below looks for
  // that pair.
  lCamera.SetGain(2, 300);
  lCamera.SetImageFlip(true);
  mPeer.ClearReceived();
  ASSERT_EQ(lCamera.UpdateToCamera(false), 0u) << ErrorOf(lCamera);
  // The gain goes as its 16-bit command.
  bool lGainSent = false;
  for (const VidletBytes& lFrame : mPeer.GetFrames()) {
    // The size is tested first because the recorded frames also include single control bytes,
    // which have no further bytes to index.
    lGainSent = lGainSent || (lFrame.size() == 19 && lFrame[1] == 0x20 && lFrame[2] == 2 && lFrame[5] == 3 &&
                              lFrame[6] == 0x01 && lFrame[7] == 0x2C);
  }
  EXPECT_TRUE(lGainSent);
  const Settings lWritten = SettingsOf(lCamera);
  S lAgain(&mGrabber);
  EXPECT_EQ(SettingsOf(lAgain), lWritten);
  S lThird(&mGrabber);
  // Writes back what was just read, with nothing changed in between. The fourth camera must then
  // match the first, so a pass of reading and writing does not shift any value.
  ASSERT_EQ(lThird.UpdateToCamera(false), 0u);
  S lFourth(&mGrabber);
  EXPECT_EQ(SettingsOf(lFourth), lWritten);
}

// The first failing write ends the update with its code and the update's text.
TEST_F(CVS3200Test, FailedWriteEndsTheUpdate) {
  S lCamera(&mGrabber);
  // The match needs all five bytes: a gain write starts the same way but has 0x02 in the last of
  // them, so only the AGC write is refused.
  mPeer.AddFault(VidletSerialFault::On(VidletBytes{0x02, 0x20, 0x02, 0x02, 0x01}).Refuse());
  mPeer.ClearReceived();
  EXPECT_EQ(lCamera.UpdateToCamera(false), TB_RESULT_NETWORK_ERROR);
  EXPECT_EQ(ErrorOf(lCamera), "Could not send settings to camera");
  EXPECT_EQ(mPeer.CountWrites(), 2u);  // shutter and sensitivity, then the AGC refused
  mPeer.ClearFaults();
  mPeer.SetStuckWhiteBalance(4);
  // The level has to differ from the stuck 4, or the first read would already match and no write
  // would follow. With 9, the rounds run out and the update passes the error on.
  lCamera.SetWhiteBalance(9, false);
  EXPECT_EQ(lCamera.UpdateToCamera(false), TB_RESULT_NETWORK_ERROR);
}

TEST_F(CVS3200Test, XmlRoundTripAndRefusedValues) {
  S lCamera(&mGrabber);
  lCamera.SetShutterSpeed(S::SHUTTER_SPEED_10000, false);
  lCamera.SetSensitivity(S::SENSITIVITY_OFF, false);
  lCamera.SetLuminance(201, false);
  lCamera.SetWhiteBalance(18, false);
  lCamera.SetBLC(S::BLC_PATTERN2, false);
  ASSERT_EQ(lCamera.SaveToXML(mDocument), 0u) << ErrorOf(lCamera);
  // Saving again into the same document must leave it loadable, with the element from the first
  // save already there.
  ASSERT_EQ(lCamera.SaveToXML(mDocument), 0u) << ErrorOf(lCamera);
  S lOther(&mGrabber);
  mPeer.ClearReceived();
  ASSERT_EQ(lOther.LoadFromXML(mDocument), 0u) << ErrorOf(lOther);
  EXPECT_TRUE(mPeer.GetReceived().empty());
  Settings lExpected = SettingsOf(lOther);
  EXPECT_EQ(lExpected.mShutter, 9);
  EXPECT_EQ(lExpected.mSensitivity, 6);
  EXPECT_EQ(lExpected.mLuminance, 201);
  EXPECT_EQ(lExpected.mWB, 18);
  EXPECT_EQ(lExpected.mBLC, 2);

  // "sensitivity" 9 stops the loading there with 18; the shutter before it is applied.
  ASSERT_EQ(mDocument.GotoElement("camera"), 0u);
  ASSERT_EQ(mDocument.GotoElement("jai_S3200"), 0u);
  ASSERT_EQ(mDocument.GotoElement("sensitivity"), 0u);
  // The element is replaced by hand, because the setter would refuse 9. Afterwards the position is
  // moved back up above "camera", where loading starts its search.
  ASSERT_EQ(mDocument.DeleteElement(), 0u);
  ASSERT_EQ(mDocument.CreateElement("sensitivity", INT{9}), 0u);
  mDocument.GotoParentElement();
  mDocument.GotoParentElement();
  S lThird(&mGrabber);
  // This value comes from the camera model and not from the document, so it is noted before the
  // load to show that the refused one left it alone.
  const int lSensitivity = SettingsOf(lThird).mSensitivity;
  EXPECT_EQ(lThird.LoadFromXML(mDocument), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(ErrorOf(lThird), "Invalid sensitivity");
  // Loading is not all or nothing: after a failure the settings before the bad element already
  // hold the document's values.
  EXPECT_EQ(SettingsOf(lThird).mShutter, 9);
  EXPECT_EQ(SettingsOf(lThird).mSensitivity, lSensitivity);

  ASSERT_EQ(mDocument.GotoElement("camera"), 0u);
  ASSERT_EQ(mDocument.GotoElement("jai_S3200"), 0u);
  // Now the whole element goes while its parent stays. That is reported as a corrupted file, a
  // different code from the one for a bad value.
  ASSERT_EQ(mDocument.DeleteElement(), 0u);
  mDocument.GotoParentElement();
  EXPECT_EQ(lThird.LoadFromXML(mDocument), TB_RESULT_CORRUPTED_FILE);
  EXPECT_EQ(ErrorOf(lThird), "No settings for Jai CV-S3200 in XML");
}

TEST_F(CVS3200Test, PageShowsFollowsItsRulesAndApplies) {
  mPeer.Preset("gain control", 0);
  mPeer.Preset("shutter speed", 3);
  mPeer.Preset("white balance mode", 0);
  mPeer.Preset("iris level", 6);
  S lCamera(&mGrabber);
  mPeer.ClearReceived();
  using P = TbCVS3200Page;
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    EXPECT_EQ(aSheet.PageTitles(), (std::vector<std::string>{"Camera", "Jai CV-S3200/3300"}));
    ASSERT_TRUE(aSheet.SelectPage(1));
    TbDialogDriver lPage = aSheet.Page();
    EXPECT_EQ(lPage.Items(P::IDC_SHUTTER).at(1), "Flickerless");
    EXPECT_EQ(lPage.Items(P::IDC_SHUTTER).at(2), "Off");
    EXPECT_EQ(lPage.Selection(P::IDC_SHUTTER), 3);
    EXPECT_EQ(lPage.Text(P::IDC_IRIS), "6");
    EXPECT_EQ(lPage.Range(P::IDC_MANUAL_GAIN_SPIN), std::make_pair(0, 1023));
    EXPECT_EQ(lPage.Range(P::IDC_IRIS_SPIN), std::make_pair(0, 18));
    // 1/125: no field integration; AGC: no manual gain; automatic white balance: no level.
    EXPECT_FALSE(lPage.IsEnabled(P::IDC_SENSITIVITY));
    EXPECT_FALSE(lPage.IsEnabled(P::IDC_MANUAL_GAIN));
    EXPECT_FALSE(lPage.IsEnabled(P::IDC_MANUAL_WB));
    // The rule is no simple threshold: sensitivity is open for entries 0 and 2 and closed for 1
    // and 3, so each of them is tried.
    ASSERT_TRUE(lPage.Select(P::IDC_SHUTTER, 2));
    EXPECT_TRUE(lPage.IsEnabled(P::IDC_SENSITIVITY));
    ASSERT_TRUE(lPage.Select(P::IDC_SHUTTER, 1));
    EXPECT_FALSE(lPage.IsEnabled(P::IDC_SENSITIVITY));
    ASSERT_TRUE(lPage.Select(P::IDC_SHUTTER, 0));
    EXPECT_TRUE(lPage.IsEnabled(P::IDC_SENSITIVITY));
    ASSERT_TRUE(lPage.Select(P::IDC_GAIN_SETUP, "Manual"));
    EXPECT_TRUE(lPage.IsEnabled(P::IDC_MANUAL_GAIN));
    ASSERT_TRUE(lPage.Select(P::IDC_WHITE_BALANCE, 1));
    EXPECT_TRUE(lPage.IsEnabled(P::IDC_MANUAL_WB));
    // The field has to be enabled first, which is why Manual is selected above. 1024 is one past
    // the limit, so OK must keep the sheet open.
    ASSERT_TRUE(lPage.Type(P::IDC_MANUAL_GAIN, "1024"));
    aSheet.Ok();
    EXPECT_TRUE(aSheet.IsOpen());
    ASSERT_TRUE(aSheet.Page().Type(P::IDC_MANUAL_GAIN, "300"));
    ASSERT_TRUE(aSheet.Page().Type(P::IDC_MANUAL_WB, "14"));
    ASSERT_TRUE(aSheet.Page().Click(P::IDC_MIRROR));
    aSheet.Ok();
    EXPECT_TRUE(aSheet.HasEnded());
  });
  EXPECT_EQ(lCamera.ShowDialog(nullptr), 0u);
  EXPECT_TRUE(SawRangeMessage("Please enter an integer between 0 and 1023."));
  const Settings lApplied = SettingsOf(lCamera);
  EXPECT_EQ(lApplied.mShutter, 0);
  EXPECT_EQ(lApplied.mAGC, 3);
  EXPECT_EQ(lApplied.mGain, 300);
  EXPECT_EQ(lApplied.mWB, 14);
  EXPECT_TRUE(lApplied.mMirror);
  // Here OK both stores and sends, so the camera model must hold the new values as well as the
  // object.
  EXPECT_EQ(mPeer.Value("manual gain"), 300);
  EXPECT_EQ(mPeer.Value("white balance level"), 14);
  EXPECT_EQ(mPeer.Value("mirror image"), 1);
}

// A non-zero user-data word on the sheet: stored, nothing sent.
TEST_F(CVS3200Test, PageStoresOnlyWhenTheSheetSaysSo) {
  S lCamera(&mGrabber);
  mPeer.ClearReceived();
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    ::SetWindowLong(aSheet.Window(), GWL_USERDATA, 1);
    ASSERT_TRUE(aSheet.SelectPage(1));
    ASSERT_TRUE(aSheet.Page().Type(TbCVS3200Page::IDC_LUMINANCE, "33"));
    aSheet.Ok();
  });
  EXPECT_EQ(lCamera.ShowDialog(nullptr), 0u);
  EXPECT_EQ(SettingsOf(lCamera).mLuminance, 33);
  // The same OK as in the test before, but the word set on the sheet beforehand keeps the new
  // luminance in the object alone.
  EXPECT_TRUE(mPeer.GetReceived().empty());
}

// A camera that answers nothing: the constructor's reading stops after the first unanswered
// ENQ instead of asking for every setting, and ends within that one wait.
TEST_F(CVS3200Test, SilentCameraIsAskedOnce) {
  mPeer.AddFault(tbhardware::VidletSerialFault::On("").NoAnswer());
  mPeer.ClearReceived();
  const tbplatform::Nanoseconds lStart = tbplatform::Clock::Now();
  TbJAICVS3200 lCamera(&mGrabber);
  EXPECT_EQ(mPeer.GetReceived(), (std::vector<UCHAR>{TbJAICVS3200Protocol::ENQ}));
  // Waiting out each of the eleven settings at 450 ms would take nearly five seconds, so a limit
  // of one second tells a single wait from a full round.
  EXPECT_LT(tbplatform::Clock::Now() - lStart, tbplatform::kSecond);
  // Silence lasts for that reading only: the next exchange is tried.
  mPeer.ClearFaults();
  mPeer.ClearReceived();
  EXPECT_EQ(lCamera.UpdateToCamera(false), 0u) << ErrorOf(lCamera);
  EXPECT_FALSE(mPeer.GetReceived().empty());
}

// The reply's delay swept from a few ms to past the 450 ms wait: the reading takes the camera's
// values at each delay; a reply after the wait leaves the defaults and ends the reading.
TEST_F(CVS3200Test, ConstructorAtEveryReplyDelay) {
  // 5 differs from the default of 8, so finding it proves that the reply was read.
  mPeer.Preset("iris level", 5);
  for (ULONG lDelayMs : {1u, 20u, 45u, 100u, 300u}) {
    // Adds the delay to the failure message, since the check in the loop looks the same for each
    // round.
    SCOPED_TRACE(lDelayMs);
    mPeer.SetReplyDelay(lDelayMs);
    TbJAICVS3200 lCamera(&mGrabber);
    UCHAR lIris = 0;
    lCamera.GetIrisLevel(lIris);
    EXPECT_EQ(lIris, 5);
  }
  // Twice the wait, so the reply comes too late to be taken for this reading.
  mPeer.SetReplyDelay(900);
  mPeer.ClearReceived();
  TbJAICVS3200 lLate(&mGrabber);
  UCHAR lIris = 0;
  lLate.GetIrisLevel(lIris);
  EXPECT_NE(lIris, 5);
}

}  // namespace
