// The QZ52 against its camera model: the gated creations, the firmware forms, the read-back of
// the dump, the grabber's format parameters, the update's commands and the page.
#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CameraTestSupport.h"
#include "MfcPropertySheet.h"
#include "TbCalibrationDialog.h"
#include "TbParameterAccess.h"
#include "TbResultCodes.h"
#include "TbVolmoQZ52.h"
#include "TbVolmoQZ52Page.h"
#include "VidletSerialFaults.h"
#include "VidletVolmoQZ52Model.h"
#include "VolmoTestSupport.h"

namespace {

using tbhardware::VidletSerialFault;
using Q = TbVolmoQZ52;
using P = TbVolmoQZ52Page;

// A grabber without the camera format parameters.
class TbPlainGrabber : public TbGrabber {
 public:
  // Only parameter 41 is taken away, found by its number, so a creation on this grabber has to
  // notice that one parameter is missing.
  explicit TbPlainGrabber(TbDevice& aDevice) : TbGrabber(aDevice, false, 0) { RemoveParameter(GetParameterName(41)); }
};

// The camera reads the model while it is being created, so a test must call Preset, SetFirmware or
// SetMulticastSlave before Make to have it seen. Values changed in mCamera later reach the camera
// object only through another read.
class QZ52Test : public CameraModelTest<tbhardware::VidletVolmoQZ52Model> {
 protected:
  // Create hands over a raw pointer; the unique_ptr owns the camera from here and deletes it at
  // the end of its scope.
  std::unique_ptr<Q> Make(Q::Model aModel = Q::Model::QZ52_1600X1200) {
    return std::unique_ptr<Q>(Q::Create(&mGrabber, aModel));
  }
  // Channels count from 1 and the value is in tenths of a dB: 15 goes out as "sg 1 1.5". The
  // getter's result code is dropped, so a value left unwritten would show as 0.
  static SHORT Gain(const Q& aCamera, USHORT aChannel) {
    SHORT lValue = 0;
    aCamera.GetGain(aChannel, lValue);
    return lValue;
  }
  static ULONG Mode(const Q& aCamera) {
    ULONG lValue = 0;
    aCamera.GetSynchronizationMode(lValue);
    return lValue;
  }
  static bool Maximum(const Q& aCamera) {
    bool lValue = false;
    aCamera.GetMaximumExposureTime(lValue);
    return lValue;
  }
};

// Two creations at once, one of each model, run in turn and keep their own limits.
TEST_F(QZ52Test, CreationsInTwoThreadsKeepTheirLimits) {
  mDevice.SetMulticastSlave(true);  // no serial traffic: the two threads share one port
  // One round may happen to run the two creations one after the other; twenty give them more
  // chances to overlap.
  for (int lRound = 0; lRound < 20; ++lRound) {
    std::unique_ptr<Q> lWide;
    std::thread lThread([&] { lWide.reset(Q::Create(&mGrabber, Q::Model::QZ52_1920X1080)); });
    std::unique_ptr<Q> lNarrow = Make();
    // The thread writes lWide by reference, so nothing may read it before the join. The assertions
    // also stay below it: a failing ASSERT leaves the function, and destroying a thread that is
    // still joinable ends the program.
    lThread.join();
    ASSERT_EQ(lWide->GetLimits().mMaxSizeX, 1920u);
    ASSERT_EQ(lWide->GetLimits().mMaxSizeY, 1080u);
    ASSERT_EQ(lNarrow->GetLimits().mMaxSizeX, 1600u);
    ASSERT_EQ(lNarrow->GetLimits().mMaxSizeY, 1200u);
  }
}

// The firmware revision's two forms, at any length.
TEST_F(QZ52Test, FirmwareForms) {
  struct Case {
    std::string mText;
    ULONG mError;
    bool mRecent;
  };
  // The number after "Phase" decides: 1.75 counts as recent and 1.7 does not, so the boundary lies
  // between them. The dashed form with "Rev" is read as well. The texts of 4000 characters show
  // that length alone neither breaks the reading nor hides a revision at the far end.
  const std::vector<Case> lCases = {
      {"2.10 Design Phase 1.75", 0, true},
      {"2.10 Design Phase 1.7", 0, false},
      {"3-12-2004-7  Rev 1 2", 0, true},
      {"Design Phase one", TB_RESULT_NETWORK_ERROR, false},
      {"1.0 " + std::string(4000, 'x') + " Phase 1.80", 0, true},
      {std::string(4000, '9'), TB_RESULT_NETWORK_ERROR, false},
  };
  for (const Case& lCase : lCases) {
    mCamera.SetFirmware(lCase.mText);
    const std::unique_ptr<Q> lCamera = Make();
    EXPECT_EQ(lCamera->GetErrorInfo(nullptr), lCase.mError) << lCase.mText.substr(0, 40);
    // After a refused revision only the error and its text are checked; mRecent has no meaning in
    // those rows.
    if (lCase.mError != 0) {
      EXPECT_EQ(ErrorText(*lCamera), "Invalid response from camera, cannot work with this Firware Design Rev!");
      continue;
    }
    EXPECT_EQ(lCamera->HasRecentFirmware(), lCase.mRecent) << lCase.mText.substr(0, 40);
    // The revision also sets the shortest exposure, 41 for recent firmware and 500 for older, so a
    // wrong reading would change the limits too.
    EXPECT_EQ(lCamera->GetLimits().mMinExposureTime, lCase.mRecent ? 41u : 500u);
  }
  bool lRecent = true;
  // Called without a camera, the reader returns false for an empty text, for a dashed text with
  // three numbers and "ABC" in place of four and "Rev", and for "Phase" with no number after it.
  EXPECT_FALSE(Q::ReadFirmware("", lRecent));
  EXPECT_FALSE(Q::ReadFirmware("1-2-3  ABC 4 5", lRecent));
  EXPECT_FALSE(Q::ReadFirmware("1.0 Phase", lRecent));
}

// The dump into the settings: data mode by the grabber's RGB output, the exposure modes, the
// gains to the nearest tenth, the exposure to the nearest thousandth; a missing key is 19.
TEST_F(QZ52Test, DumpIntoTheSettings) {
  // Both gains lie halfway between two tenths. 0.75 dB is 7.5 tenths and is expected as 7, -1.25
  // dB as -12, so a tie goes toward zero.
  mCamera.Preset("sg", 0.75, 1);
  mCamera.Preset("sg", -1.25, 2);
  mCamera.Preset("sao", 12, 2);
  mCamera.Preset("sbm", 2);
  mCamera.Preset("ssf", 15);
  // The value is split into whole units and thousandths. The fraction 0.0006 is 0.6 of a
  // thousandth and rounds to 1; cutting it would leave 0.
  mCamera.Preset("set", 12345.0006);
  {
    const std::unique_ptr<Q> lCamera = Make();
    EXPECT_EQ(lCamera->GetErrorInfo(nullptr), 0u) << ErrorText(*lCamera);
    EXPECT_EQ(Gain(*lCamera, 1), 7);
    EXPECT_EQ(Gain(*lCamera, 2), -12);
    SHORT lOffset = 0;
    lCamera->GetOffset(2, lOffset);
    EXPECT_EQ(lOffset, 12);
    USHORT lBinning = 0;
    lCamera->GetBinningY(lBinning);
    EXPECT_EQ(lBinning, 2);
    double lRate = 0.0;
    lCamera->GetFrameRate(lRate);
    EXPECT_EQ(lRate, 15.0);
    ULONG lExposure = 0;
    ULONG lDecimal = 0;
    lCamera->GetExposureTime(lExposure);
    lCamera->GetExposureTimeDecimal(lDecimal);
    EXPECT_EQ(lExposure, 12345u);
    EXPECT_EQ(lDecimal, 1u);
  }
  struct DataCase {
    int mDataMode;
    bool mRGB;
    LONGLONG mPixelType;
  };
  // The four rows cross both data modes with both states of the RGB flag, since neither alone
  // settles the pixel type.
  for (const DataCase& lCase : {DataCase{1, false, 0x1010001}, DataCase{1, true, 0x1020010},
                                DataCase{0, false, 0x1410002}, DataCase{0, true, 0x1420011}}) {
    mCamera.Preset("sdm", lCase.mDataMode);
    // The flag has to be set before Make, because the pixel type is chosen while the dump is read.
    ASSERT_EQ(mGrabber.SetParameter(TB_GRABBER_RGB_ENABLED, lCase.mRGB, false), 0u);
    const std::unique_ptr<Q> lCamera = Make();
    LONGLONG lPixelType = 0;
    lCamera->GetPixelType(lPixelType);
    EXPECT_EQ(lPixelType, lCase.mPixelType) << lCase.mDataMode << " " << lCase.mRGB;
  }
  // The last data case left RGB on; it is switched off so that the cases below do not depend on
  // it.
  ASSERT_EQ(mGrabber.SetParameter(TB_GRABBER_RGB_ENABLED, false, false), 0u);
  struct ModeCase {
    int mExposureMode;
    ULONG mMode;
    bool mMaximum;
  };
  // Modes 5 and 7 both become synchronization 0 with maximum exposure, a pair that the update
  // sends as "sem 1". Modes 2, 3, 4 and 6 map to pairs that the update turns back into the same
  // number.
  for (const ModeCase& lCase : {ModeCase{2, 0, false}, ModeCase{3, 3, true}, ModeCase{4, 2, false},
                                ModeCase{5, 0, true}, ModeCase{6, 3, false}, ModeCase{7, 0, true}}) {
    mCamera.Preset("sem", lCase.mExposureMode);
    const std::unique_ptr<Q> lCamera = Make();
    EXPECT_EQ(Mode(*lCamera), lCase.mMode) << lCase.mExposureMode;
    EXPECT_EQ(Maximum(*lCamera), lCase.mMaximum) << lCase.mExposureMode;
  }
  // The reply has a readable revision, so the firmware check passes and the error comes from the
  // settings that are absent. That is why the text is the shorter one.
  mCamera.AddFault(VidletSerialFault::On("gcp").ReplyWith("Firmware Design Rev.: 1 Phase 2\r\nOK>"));
  const std::unique_ptr<Q> lMissing = Make();
  EXPECT_EQ(lMissing->GetErrorInfo(nullptr), TB_RESULT_NETWORK_ERROR);
  EXPECT_EQ(ErrorText(*lMissing), "Invalid response from camera");
}

// The grabber's format parameters, where it has them.
TEST_F(QZ52Test, GrabberFormatParameters) {
  const std::unique_ptr<Q> lCamera = Make(Q::Model::QZ52_1920X1080);
  // Parameter 41 follows the width of the model: 1920 here, 1600 for the other model in the
  // multicast test.
  EXPECT_EQ(TbGetParameterValue(mGrabber, 41), 1920);
  EXPECT_EQ(TbGetParameterValue(mGrabber, 42), -1);
  EXPECT_EQ(TbGetParameterValue(mGrabber, 39), 2);
  EXPECT_EQ(TbGetParameterValue(mGrabber, 40), 1);
  TbPlainGrabber lPlain(mDevice);
  // Without this check the test could pass on a grabber that still had the parameter. The same
  // question after the creation shows that the camera did not add it.
  ASSERT_FALSE(lPlain.HasParameter(ULONG{41}));
  const std::unique_ptr<Q> lOnPlain(Q::Create(&lPlain, Q::Model::QZ52_1600X1200));
  EXPECT_EQ(lOnPlain->GetErrorInfo(nullptr), 0u) << ErrorText(*lOnPlain);
  EXPECT_FALSE(lPlain.HasParameter(ULONG{41}));
}

// The update's commands as the camera hears them.
TEST_F(QZ52Test, UpdateSendsTheSettings) {
  // The older revision is chosen because it makes the update send thousandths: 21000 and 5 become
  // "set 21000.005", with the 5 padded to three digits.
  mCamera.SetFirmware("2.10 Design Phase 1.7");
  const std::unique_ptr<Q> lCamera = Make();
  ASSERT_FALSE(lCamera->HasRecentFirmware());
  ASSERT_EQ(lCamera->SetExposureTime(21000), 0u);
  ASSERT_EQ(lCamera->SetExposureTimeDecimal(5), 0u);
  ASSERT_EQ(lCamera->SetGain(1, 15), 0u);
  ASSERT_EQ(lCamera->SetGain(2, -7), 0u);
  ASSERT_EQ(lCamera->SetOffset(1, 10), 0u);
  ASSERT_EQ(lCamera->SetOffset(2, 20), 0u);
  struct Case {
    USHORT mVideoMode;
    ULONG mMode;
    bool mMaximum;
    USHORT mBinningX;
    USHORT mBinningY;
    std::vector<std::string> mCommands;
  };
  const std::vector<std::string> lOffsets = {"sao 1 10", "sao 2 20"};
  const std::vector<std::string> lGains = {"sg 1 1.5", "sg 2 -0.7"};
  const auto lJoin = [](std::vector<std::vector<std::string>> aParts) {
    std::vector<std::string> lAll;
    for (const auto& lPart : aParts) lAll.insert(lAll.end(), lPart.begin(), lPart.end());
    return lAll;
  };
  // The lists fix the order as well as the content. Offsets and gains go out with video modes 0
  // and 4 but not with 1, 2 or 3. The larger binning is used for both directions, and 3 becomes 4,
  // so 3 x 1 gives "sbm 4 4". The rate is sent only for synchronization 0 without maximum
  // exposure, and "set" only in the rows for synchronization 0 or 3 without it.
  const Case lCases[] = {
      {4, 0, false, 1, 1, lJoin({{"svm 4", "sdm 0"}, lOffsets, {"sbm 1 1", "sem 2", "set 21000.005", "ssf 24"}, lGains})},
      {1, 0, true, 3, 1, {"svm 1", "sdm 0", "sbm 4 4", "sem 1"}},
      {2, 2, false, 2, 4, {"svm 2", "sdm 0", "sbm 4 4", "sem 4"}},
      {3, 2, true, 1, 1, {"svm 3", "sdm 0", "sbm 1 1", "sem 3"}},
      {0, 3, false, 1, 1, lJoin({{"svm 0", "sdm 0"}, lOffsets, {"sbm 1 1", "sem 6", "set 21000.005"}, lGains})},
      {0, 3, true, 1, 1, lJoin({{"svm 0", "sdm 0"}, lOffsets, {"sbm 1 1", "sem 3"}, lGains})},
  };
  // One camera runs through all the rows, and values that did not change, such as "sdm 0", are
  // expected again each time: the update does not skip repeats.
  for (const Case& lCase : lCases) {
    ASSERT_EQ(lCamera->SetTestPattern(lCase.mVideoMode), 0u);
    ASSERT_EQ(lCamera->SetSynchronizationMode(lCase.mMode), 0u);
    ASSERT_EQ(lCamera->SetMaximumExposureTime(lCase.mMaximum), 0u);
    ASSERT_EQ(lCamera->SetBinningX(lCase.mBinningX), 0u);
    ASSERT_EQ(lCamera->SetBinningY(lCase.mBinningY), 0u);
    // What was heard so far is taken away first, so the comparison sees this update alone.
    TakeCommands();
    ASSERT_EQ(lCamera->LocalUpdate(false), 0u) << ErrorText(*lCamera);
    EXPECT_EQ(TakeCommands(), lCase.mCommands) << lCase.mVideoMode << " " << lCase.mMode << " " << lCase.mMaximum;
  }
  USHORT lBinning = 0;
  lCamera->GetBinningX(lBinning);
  EXPECT_EQ(lBinning, 1);
  // A recent firmware takes the exposure without thousandths.
  mCamera.SetFirmware("2.10 Design Phase 1.80");
  // A new object is needed, since lCamera read its revision when it was created and goes on
  // treating the firmware as old.
  const std::unique_ptr<Q> lRecent = Make();
  ASSERT_TRUE(lRecent->HasRecentFirmware());
  // Synchronization 0 without maximum exposure is a combination that sends the exposure; with the
  // maximum on there would be no "set" to look for.
  ASSERT_EQ(lRecent->SetSynchronizationMode(0), 0u);
  ASSERT_EQ(lRecent->SetMaximumExposureTime(false), 0u);
  ASSERT_EQ(lRecent->SetExposureTime(21000), 0u);
  ASSERT_EQ(lRecent->SetExposureTimeDecimal(5), 0u);
  TakeCommands();
  ASSERT_EQ(lRecent->LocalUpdate(false), 0u);
  const std::vector<std::string> lCommands = TakeCommands();
  EXPECT_NE(std::find(lCommands.begin(), lCommands.end(), "set 21000"), lCommands.end());
  EXPECT_EQ(mCamera.Value("set"), 21000.0);
}

// The page: its ranges, the control mode applied, the gains to the nearest tenth, a gain
// calibration that shows the camera's gains; the sheet's user data keeps it from sending.
TEST_F(QZ52Test, PageChecksCalibratesAndApplies) {
  mCamera.Preset("sg", 1.5, 1);
  const std::unique_ptr<Q> lCamera = Make();
  // The handler is registered before ShowDialog and runs while the dialog is open, so the checks
  // after ShowDialog see what OK has stored.
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    EXPECT_EQ(aSheet.PageTitles(), (std::vector<std::string>{"Camera", "Volmo QZ52"}));
    ASSERT_TRUE(aSheet.SelectPage(1));
    TbDialogDriver lPage = aSheet.Page();
    EXPECT_EQ(std::stod(lPage.Text(P::IDC_LEFT_GAIN)), 1.5);
    EXPECT_EQ(lPage.Text(P::IDC_FRAME_RATE), "24");
    EXPECT_EQ(lPage.Selection(P::IDC_CONTROL_MODE), 0);
    // A rate of 31 keeps the sheet open and 30 is accepted below, so the upper limit is tested
    // from both sides.
    ASSERT_TRUE(lPage.Type(P::IDC_FRAME_RATE, "31"));
    aSheet.Ok();
    EXPECT_TRUE(aSheet.IsOpen());
    ASSERT_TRUE(aSheet.Page().Type(P::IDC_FRAME_RATE, "30"));
    // 0.29 dB is 2.9 tenths and is stored as 3, then sent as 0.3; cutting would give 2.
    ASSERT_TRUE(aSheet.Page().Type(P::IDC_RIGHT_GAIN, "0.29"));
    ASSERT_TRUE(aSheet.Page().Type(P::IDC_EXPOSURE_TIME, "30000.5"));
    // Item 2 stands for synchronization 3 without maximum exposure, which reaches the camera as
    // "sem 6".
    ASSERT_TRUE(aSheet.Page().Select(P::IDC_CONTROL_MODE, 2));
    aSheet.Ok();
    EXPECT_TRUE(aSheet.HasEnded());
  });
  EXPECT_EQ(lCamera->ShowDialog(nullptr), 0u);
  EXPECT_EQ(Gain(*lCamera, 2), 3);
  EXPECT_EQ(Mode(*lCamera), 3u);
  EXPECT_EQ(mCamera.Value("sem"), 6.0);
  EXPECT_EQ(mCamera.Value("sg", 2), 0.3);
  // The model's firmware is a recent one: the thousandths stay in the camera object.
  EXPECT_EQ(mCamera.Value("set"), 30000.0);
  ULONG lDecimal = 0;
  lCamera->GetExposureTimeDecimal(lDecimal);
  EXPECT_EQ(lDecimal, 500u);
  // The model's gains change behind the camera object, so the page can show -2.5 and 3.0 only if
  // it reads them back after the calibration.
  mCamera.Preset("sg", -2.5, 1);
  mCamera.Preset("sg", 3.0, 2);
  TbUi::Script().OnDialog([&](TbDialogDriver& aSheet) {
    ::SetWindowLong(aSheet.Window(), GWL_USERDATA, 1);
    ASSERT_TRUE(aSheet.SelectPage(1));
    // The click below opens a second dialog inside the first, so its handler must be registered
    // before the click.
    TbUi::Script().OnDialog([](TbDialogDriver& aDialog) {
      EXPECT_EQ(aDialog.Range(TbCalibrationDialog::IDC_VALUE_SPIN), (std::pair<int, int>{512, 1007}));
      aDialog.Ok();
    });
    ASSERT_TRUE(aSheet.Page().Click(P::IDC_GAIN_CALIBRATION));
    EXPECT_FALSE(aSheet.Page().IsEnabled(P::IDC_RIGHT_GAIN));
    EXPECT_EQ(std::stod(aSheet.Page().Text(P::IDC_LEFT_GAIN)), -2.5);
    EXPECT_EQ(std::stod(aSheet.Page().Text(P::IDC_RIGHT_GAIN)), 3.0);
    ASSERT_TRUE(aSheet.Page().Type(P::IDC_LEFT_OFFSET, "333"));
    // The calibration has sent commands of its own. They are taken here, after the click and
    // before OK, so that the final check for silence covers OK alone.
    TakeCommands();
    aSheet.Ok();
  });
  EXPECT_EQ(lCamera->ShowDialog(nullptr), 0u);
  // The user data holds back only the sending on OK; a calibration started from the page still
  // reaches the camera.
  EXPECT_EQ(mCamera.CountCalibrations("cag"), 1u);
  EXPECT_EQ(Gain(*lCamera, 1), -25);
  SHORT lOffset = 0;
  lCamera->GetOffset(1, lOffset);
  EXPECT_EQ(lOffset, 333);
  EXPECT_TRUE(TakeCommands().empty());
}

// A multicast slave reads and sends nothing, and still sets the grabber's format.
TEST_F(QZ52Test, MulticastSlave) {
  // Set before Make, so the empty list at the end covers the creation as well as the update.
  mDevice.SetMulticastSlave(true);
  const std::unique_ptr<Q> lCamera = Make();
  EXPECT_EQ(lCamera->GetErrorInfo(nullptr), 0u);
  EXPECT_EQ(TbGetParameterValue(mGrabber, 41), 1600);
  EXPECT_EQ(lCamera->LocalUpdate(false), 0u);
  EXPECT_TRUE(mCamera.GetReceived().empty());
}

// OK on the page without a change keeps every value: no drift through its dB and µs forms.
TEST_F(QZ52Test, PageWithoutChangesKeepsTheSettings) {
  const std::unique_ptr<Q> lCamera = Make();
  // Neither -0.7 nor 2.9 has an exact binary form, so a conversion that cut instead of rounding
  // could lose a tenth. The exposure of 21000.005 below is of the same kind.
  ASSERT_EQ(lCamera->SetGain(1, -7), 0u);
  ASSERT_EQ(lCamera->SetGain(2, 29), 0u);
  ASSERT_EQ(lCamera->SetExposureTime(21000), 0u);
  ASSERT_EQ(lCamera->SetExposureTimeDecimal(5), 0u);
  TbUi::Script().OnDialog([](TbDialogDriver& aSheet) { aSheet.Ok(); });
  EXPECT_EQ(lCamera->ShowDialog(nullptr), 0u);
  EXPECT_EQ(Gain(*lCamera, 1), -7);
  EXPECT_EQ(Gain(*lCamera, 2), 29);
  ULONG lDecimal = 0;
  lCamera->GetExposureTimeDecimal(lDecimal);
  EXPECT_EQ(lDecimal, 5u);
}

}  // namespace
