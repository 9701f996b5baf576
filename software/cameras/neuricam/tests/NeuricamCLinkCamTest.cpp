// The CLinkCam against its model: the reset and identification at construction, each model's
// rate, the update's bytes, the pixel mode, the single shot, the grabber's offsets, the XML
// element, the slave.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "NeuricamTestSupport.h"
#include "TbResultCodes.h"
#include "TbXMLDocument.h"
#include "Win32Clock.h"

namespace {

TEST_F(NeuricamTest, ConstructionResetsAndIdentifiesTheCamera) {
  TbNeuricamCLinkCam lCamera(&mGrabber, 57600);
  ASSERT_EQ(lCamera.GetErrorInfo(nullptr), 0u) << ErrorText(lCamera);
  EXPECT_EQ(mDevice.GetPortConfig(1), "8N1-57600");
  // The closing 0x01 is the identifier query, the byte on which the tests below place their
  // faults.
  EXPECT_EQ(TakeBytes(), (Bytes{0x00, 0xBC, 0x01}));
  EXPECT_EQ(mCamera.CountResets(), 1);
  // The camera has no black level, whichever its rate.
  EXPECT_EQ(lCamera.GetLimits().mMaxBlackLevel, 0);
}

TEST_F(NeuricamTest, FpgaIdentifier) {
  struct Case {
    const char* mName;
    UCHAR mId;
    bool mSilent;
    ULONG mError;
    const char* mText;
  };
  // 3 and 4 lie on either side of the lowest accepted identifier, and 255 is the largest a byte
  // can hold. The silent case uses 5, a valid identifier, so its error can come only from the
  // missing answer.
  for (const Case& lCase : {Case{"3", 3, false, TB_RESULT_NOT_SUPPORTED, "Invalid camera FPGA ID, must be 4 or higher!"},
                            Case{"4", 4, false, 0, ""}, Case{"255", 255, false, 0, ""},
                            Case{"silence", 5, true, TB_RESULT_NETWORK_ERROR, "Invalid responde from camera"}}) {
    // The model outlives the camera of each round, so a fault left in it would also hit the next
    // one.
    mCamera.ClearFaults();
    mCamera.SetFpgaId(lCase.mId);
    if (lCase.mSilent) mCamera.AddFault(VidletSerialFault::On(tbhardware::VidletBytes{0x01}).NoAnswer());
    TbNeuricamCLinkCam lCamera(&mGrabber, 57600);
    EXPECT_EQ(lCamera.GetErrorInfo(nullptr), lCase.mError) << lCase.mName;
    if (lCase.mError != 0) {
      EXPECT_EQ(ErrorText(lCamera), lCase.mText) << lCase.mName;
    }
  }
}

// A byte left on the line (here an earlier identifier) is never taken for this one's, and an
// identifier that comes late is still read.
TEST_F(NeuricamTest, StaleByteIgnoredAndLateAnswerRead) {
  // The query sent by hand puts a 3 on the line. The constructor refuses 3, so taking the stale
  // byte for the new answer would show as an error.
  mCamera.SetFpgaId(3);
  const UCHAR lQuery = 0x01;
  mDevice.ConfigPort(1, "8N1-57600");
  ASSERT_EQ(mDevice.SendCommand(1, &lQuery, 1, 0), 0u);
  // Gives the 3 time to arrive before the camera is constructed; otherwise it would not yet be a
  // leftover.
  Sleep(50);
  mCamera.SetFpgaId(6);
  mCamera.AddFault(VidletSerialFault::On(tbhardware::VidletBytes{0x01}).Late(120));
  TbNeuricamCLinkCamProbe lCamera(&mGrabber, 57600);
  EXPECT_EQ(lCamera.GetErrorInfo(nullptr), 0u) << ErrorText(lCamera);
  TbString lId;
  // Lifts the delay, so that GetProductID is tested without a late answer.
  mCamera.ClearFaults();
  ASSERT_EQ(lCamera.GetProductID(lId), 0u);
  EXPECT_EQ(std::string(lId.c_str_ascii()), "6");
}

// Each model talks at its own rate; a camera at the other rate hears noise and stays silent.
TEST_F(NeuricamTest, EachModelAtItsRate) {
  struct Case {
    const char* mCameraLine;
    ULONG mRate;
    bool mWorks;
  };
  for (const Case& lCase : {Case{"8N1-57600", 57600, true}, Case{"8N1-9600", 9600, true},
                            Case{"8N1-9600", 57600, false}, Case{"8N1-57600", 9600, false}}) {
    // The model gets its line settings when it is constructed, so each case builds its own model,
    // device and grabber instead of using the fixture's 57600 ones.
    tbhardware::VidletNeuricamCLinkCamModel lModel(lCase.mCameraLine);
    tbhardware::VidletDeviceDouble lDevice{lModel};
    TbGrabber lGrabber{lDevice, false, 0};
    TbNeuricamCLinkCam lCamera(&lGrabber, lCase.mRate);
    EXPECT_EQ(lCamera.GetErrorInfo(nullptr) == 0, lCase.mWorks) << lCase.mCameraLine << " " << lCase.mRate;
    // The port follows the rate the camera object was given, also in the two cases where the model
    // cannot understand it.
    EXPECT_EQ(lDevice.GetPortConfig(1), lCase.mRate == 57600 ? "8N1-57600" : "8N1-9600");
  }
}

// Cameras of both rates side by side keep their own: a reset of each sets its own line.
TEST_F(NeuricamTest, RateKeptPerCamera) {
  TbNeuricamCLinkCam lFast(&mGrabber, 57600);
  TbNeuricamCLinkCam lSlow(&mGrabber, 9600);
  // Constructing lSlow has left the shared port at 9600, so this reset has to bring back 57600
  // from what lFast itself keeps.
  EXPECT_EQ(lFast.ResetCamera(), 0u);
  EXPECT_EQ(mDevice.GetPortConfig(1), "8N1-57600");
  EXPECT_EQ(lSlow.ResetCamera(), 0u);
  EXPECT_EQ(mDevice.GetPortConfig(1), "8N1-9600");
  TbNeuricamCLinkCam::sUse57600 = false;
  TbNeuricamCLinkCam lByFlag(&mGrabber);
  // The flag is static and would carry over into later tests of the same process; it is put back
  // as soon as the one-argument constructor has read it.
  TbNeuricamCLinkCam::sUse57600 = true;
  EXPECT_EQ(mDevice.GetPortConfig(1), "8N1-9600");
}

TEST_F(NeuricamTest, UpdateBytes) {
  struct Case {
    const char* mName;
    ULONG mMode;
    bool mSingleShot;
    Bytes mAcquisition;
  };
  for (const Case& lCase : {Case{"free running", 0, false, {22, 1, 22, 2}}, Case{"external", 3, false, {22, 1, 22, 16}},
                            Case{"single shot", 3, true, {22, 1}}}) {
    TbNeuricamCLinkCam lCamera(&mGrabber, 57600);
    ASSERT_EQ(lCamera.SetSizeX(620), 0u);
    ASSERT_EQ(lCamera.SetOffsetX(10), 0u);
    ASSERT_EQ(lCamera.SetSizeY(400), 0u);
    ASSERT_EQ(lCamera.SetOffsetY(40), 0u);
    ASSERT_EQ(lCamera.SetSynchronizationMode(lCase.mMode), 0u);
    ASSERT_EQ(lCamera.SetParameter(TbString("single_shot"), lCase.mSingleShot), 0u);
    // Drops the bytes of the construction, so that the comparison covers the update alone.
    TakeBytes();
    ASSERT_EQ(lCamera.LocalUpdate(false), 0u) << ErrorText(lCamera);
    // After the pixel mode come pairs of register and value, low byte first. Registers 13 and 14
    // take the start 10, and 15 and 16 take 0x0276 = 630, the start plus the width 620. Registers
    // 17 to 20 do the same for the lines: 40, then 0x01B8 = 440 = 40 + 400.
    Bytes lExpected = {'8', 13, 10, 14, 0, 15, 0x76, 16, 0x02, 17, 40, 18, 0, 19, 0xB8, 20, 0x01};
    // Register 22 is written between the window and the gains. Under single shot it gets just the
    // 1, even with mode 3 set; the 2 or 16 of the other cases is left out.
    lExpected.insert(lExpected.end(), lCase.mAcquisition.begin(), lCase.mAcquisition.end());
    // Gains 1 to 4 go to registers 8 to 11, here with the values they have after construction.
    lExpected.insert(lExpected.end(), {8, 93, 9, 128, 10, 128, 11, 93});
    EXPECT_EQ(TakeBytes(), lExpected) << lCase.mName;
    EXPECT_EQ(mCamera.Register(15) | (mCamera.Register(16) << 8), 630) << lCase.mName;
  }
}

TEST_F(NeuricamTest, PixelTypeToMode) {
  struct Case {
    LONGLONG mType;
    char mMode;
  };
  // The three types ending in 0x0002 share pixel mode '8'; the higher bits that tell them apart
  // make no difference to what the camera is sent.
  for (const Case& lCase : {Case{0x10001, '7'}, Case{0x10002, '8'}, Case{0x110002, '8'}, Case{0x410002, '8'}}) {
    TbNeuricamCLinkCam lCamera(&mGrabber, 57600);
    ASSERT_EQ(lCamera.SetPixelType(lCase.mType), 0u);
    // SetPixelType alone is not enough for this check: the mode reaches the camera with the
    // update.
    ASSERT_EQ(lCamera.LocalUpdate(false), 0u);
    EXPECT_EQ(mCamera.PixelMode(), lCase.mMode) << std::hex << lCase.mType;
  }
}

TEST_F(NeuricamTest, SingleShotTrigger) {
  TbNeuricamCLinkCam lCamera(&mGrabber, 57600);
  TakeBytes();
  // Setting the parameter is what fires the trigger, so false works here, and single shot need not
  // be on first.
  EXPECT_EQ(lCamera.SetParameter(TbString("single_shot_trigger"), false), 0u);
  EXPECT_EQ(TakeBytes(), (Bytes{22, 4}));
  EXPECT_EQ(mCamera.CountSingleShots(), 1);
  // Starts at true, so the check passes only if the call really writes false: a trigger does not
  // switch the single shot mode on.
  bool lSingleShot = true;
  ASSERT_EQ(lCamera.GetParameter(TbString("single_shot"), lSingleShot), 0u);
  EXPECT_FALSE(lSingleShot);
}

// The grabber is given offsets 0; the camera's come back, also when its update failed.
TEST_F(NeuricamTest, CameraOffsetsKeptAroundTheGrabbersUpdate) {
  for (bool lFails : {false, true}) {
    TbNeuricamCLinkCamProbe lCamera(&mGrabber, 57600);
    ASSERT_EQ(lCamera.SetSizeX(320), 0u);
    ASSERT_EQ(lCamera.SetOffsetX(100), 0u);
    ASSERT_EQ(lCamera.SetSizeY(200), 0u);
    ASSERT_EQ(lCamera.SetOffsetY(50), 0u);
    // The line fails only from here on, so the camera is constructed and set up normally and the
    // update is the step that breaks.
    mDevice.SetSerialFailure(lFails);
    EXPECT_EQ(lCamera.InternalUpdate(false) == 0, !lFails) << ErrorText(lCamera);
    // Lets the line work again before the destructor, which sends its stop over it.
    mDevice.SetSerialFailure(false);
    // 0 is also what the grabber is given during its update, so offsets that were not put back
    // would show as 0.
    USHORT lX = 0, lY = 0;
    lCamera.GetOffsetX(lX);
    lCamera.GetOffsetY(lY);
    EXPECT_EQ(lX, 100) << lFails;
    EXPECT_EQ(lY, 50) << lFails;
  }
}

TEST_F(NeuricamTest, DestructorStopsTheCamera) {
  { TbNeuricamCLinkCam lCamera(&mGrabber, 57600); }
  // The destructor's byte needs time to cross the line. At 57600 baud a byte of ten bits takes
  // about 0.17 ms, so 20 ms is ample.
  Sleep(20);
  EXPECT_EQ(mCamera.CountStops(), 2);  // the reset's and the destructor's
}

TEST_F(NeuricamTest, NothingOnASlavesLine) {
  mDevice.SetMulticastSlave(true);
  // The line at the camera's settings, so whatever were sent would be heard.
  mDevice.ConfigPort(1, "8N1-57600");
  {
    // The inner block ends the camera's life before the last check, which therefore covers the
    // destructor as well. Update and reset report success without sending, while the trigger is
    // refused with an error in both its forms.
    TbNeuricamCLinkCam lCamera(&mGrabber, 57600);
    EXPECT_EQ(lCamera.GetErrorInfo(nullptr), 0u);
    EXPECT_EQ(lCamera.LocalUpdate(false), 0u);
    EXPECT_EQ(lCamera.ResetCamera(), 0u);
    EXPECT_EQ(lCamera.TriggerSingleShot(), TB_RESULT_NOT_SUPPORTED);
    EXPECT_EQ(lCamera.SetParameter(TbString("single_shot_trigger"), true), TB_RESULT_NOT_SUPPORTED);
    TbString lId;
    EXPECT_NE(lCamera.GetProductID(lId), 0u);
    EXPECT_TRUE(lId.empty());
  }
  // Time for a byte of the destructor to cross the line.
  Sleep(20);
  EXPECT_TRUE(mCamera.GetReceived().empty());
}

// Adds an XML document to the fixture. The process number in its file name keeps test processes
// running side by side from writing to the same file.
class NeuricamElementTest : public NeuricamTest {
 protected:
  // Created here and not in a constructor, because ASSERT_EQ returns from its function and so
  // cannot be used in one.
  void SetUp() override { ASSERT_EQ(mDocument.CreateDocument("Capture_Bench", 1, 0), 0u); }
  TbXMLDocument mDocument{TbString((::testing::TempDir() + "neuricam-" + std::to_string(getpid()) + ".xml").c_str())};
};

TEST_F(NeuricamElementTest, SingleShotRoundTrip) {
  for (bool lValue : {true, false}) {
    TbNeuricamCLinkCam lFirst(&mGrabber, 57600);
    lFirst.SetSingleShot(lValue);
    ASSERT_EQ(lFirst.SaveToXML(mDocument), 0u) << ErrorText(lFirst);
    TbNeuricamCLinkCam lSecond(&mGrabber, 57600);
    // Starts the second camera at the opposite value, so a load that changes nothing fails the
    // comparison.
    lSecond.SetSingleShot(!lValue);
    ASSERT_EQ(lSecond.LoadFromXML(mDocument), 0u) << ErrorText(lSecond);
    bool lLoaded = !lValue;
    lSecond.GetSingleShot(lLoaded);
    EXPECT_EQ(lLoaded, lValue);
  }
  // Takes the model's own element out from under "camera". A document without it must make the
  // load fail, not leave the single shot setting as it was without a word.
  ASSERT_EQ(mDocument.GotoElement("camera"), 0u);
  ASSERT_EQ(mDocument.GotoElement("neuricam_clinkcam"), 0u);
  ASSERT_EQ(mDocument.DeleteElement(), 0u);
  mDocument.GotoParentElement();
  TbNeuricamCLinkCam lThird(&mGrabber, 57600);
  EXPECT_NE(lThird.LoadFromXML(mDocument), 0u);
}

}  // namespace
