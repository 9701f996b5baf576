// The command object's transactions against the Basler camera model: what goes on the wire,
// and what each kind of bad answer gives.
#include "BaslerTestSupport.h"
#include "TbBaslerCam.h"
#include "TbResultCodes.h"

namespace {

using tbhardware::VidletBytes;
using tbhardware::VidletSerialFault;

// The command object is a member, built after the fixture's device, so its port is already
// configured when a test body starts. The tests preset registers or add faults on the camera
// model, call the object, and then look at both ends: the result and value the caller gets, and
// the frames and registers the model holds. The port is set up in the constructor, so a test that
// needs another port state has to arrange it first and build an object of its own.
class BaslerCamTest : public BaslerCameraTest {
 protected:
  TbBaslerCam mCam{mDevice, TbString("8N1-9600")};
};

TEST_F(BaslerCamTest, WritesReachTheCameraAsFrames) {
  ASSERT_TRUE(mCam.IsPortConnected());
  EXPECT_EQ(mDevice.GetPortConfig(1), "8N1-9600");
  ASSERT_EQ(mCam.SetVideoDataOutputMode(TbBaslerCam::DUAL_10_BIT), 0u);
  ASSERT_EQ(mCam.SetTimer1(1000), 0u);
  ASSERT_EQ(mCam.SetAOIHeight(1040), 0u);
  ASSERT_EQ(mCam.ResetCamera(), 0u);
  // Each write is STX 0x02, the ID, the length, the data with the low byte first, a check and ETX
  // 0x03. The check is the XOR of ID, length and data: for the video mode, 0xC0 ^ 0x01 ^ 0x03 =
  // 0xC2.
  EXPECT_EQ(mCamera.GetFrames(), (std::vector<VidletBytes>{{0x02, 0xC0, 0x01, 0x03, 0xC2, 0x03},
                                                           {0x02, 0xA6, 0x03, 0xE8, 0x03, 0x00, 0x4E, 0x03},
                                                           {0x02, 0xAA, 0x02, 0x12, 0x04, 0xBE, 0x03},
                                                           {0x02, 0x42, 0x02, 0xCF, 0x07, 0x88, 0x03}}));
  EXPECT_EQ(mCamera.Value(0xC0), 3);
  EXPECT_EQ(mCamera.Value(0xA6), 1000);
  // The camera's height register holds two lines more than the caller asks for: 1040 goes out as
  // 1042, which is 0x0412. The read takes the two off again.
  EXPECT_EQ(mCamera.Value(0xAA), 1042);
  EXPECT_EQ(mCamera.CountResets(), 1u);
}

TEST_F(BaslerCamTest, ReadsAssembleTheirValues) {
  mCamera.Preset(0xA6, 0x0186A0);
  mCamera.Preset(0xAA, 1042);
  // A register value of 7 has to come back as true, so the read must test for nonzero and not for
  // 1.
  mCamera.Preset(0xA3, 7);
  ULONG lTimer = 0;
  USHORT lHeight = 0;
  bool lBinning = false;
  TbString lVendor;
  ASSERT_EQ(mCam.GetTimer1(lTimer), 0u);
  ASSERT_EQ(mCam.GetAOIHeight(lHeight), 0u);
  ASSERT_EQ(mCam.GetHorizontalBinning(lBinning), 0u);
  ASSERT_EQ(mCam.ReadString(TbBaslerCam::ID_VENDOR, lVendor), 0u);
  EXPECT_EQ(lTimer, 100000u);
  EXPECT_EQ(lHeight, 1040);
  EXPECT_TRUE(lBinning);
  EXPECT_STREQ(lVendor.c_str_ascii(), "Basler");
  // A read request has no data. Its length byte is the number of bytes wanted with bit 7 set, so
  // three bytes give 0x83, and the check is 0xA6 ^ 0x83 = 0x25.
  EXPECT_EQ(mCamera.GetFrames().front(), (VidletBytes{0x02, 0xA6, 0x83, 0x25, 0x03}));
  EXPECT_EQ(mCamera.GetFrames().back(), (VidletBytes{0x02, 0x01, 0x90, 0x91, 0x03}));
  // Sixteen characters and no terminator: all sixteen.
  mCamera.AddFault(VidletSerialFault::On(VidletBytes{0x02, 0x04}).ReplyWith(
      [] {
        // The acknowledge byte 0x06 comes ahead of the frame, so a reply made by hand has to start
        // with it.
        VidletBytes lReply{0x06};
        const VidletBytes lFrame = tbhardware::VidletBaslerCamera::Frame(0x04, VidletBytes(16, 'S'));
        lReply.insert(lReply.end(), lFrame.begin(), lFrame.end());
        return lReply;
      }()));
  TbString lSerial;
  ASSERT_EQ(mCam.ReadString(TbBaslerCam::ID_SERIAL_NUMBER, lSerial), 0u);
  EXPECT_EQ(std::string(lSerial.c_str_ascii()), std::string(16, 'S'));
}

// A reply of the timer read after faults of each kind: the result, and the value when read.
TEST_F(BaslerCamTest, BadAnswers) {
  const VidletBytes lTimerReply = tbhardware::VidletBaslerCamera::Frame(0xA6, {0x10, 0x27, 0x00});
  // Here the check is 0xA6 ^ 0x83 = 0x25 and leaves the data out. The data 0x10 0x27 0x00 is
  // 0x002710, the same 10000 that the model is preset to, so one expected value serves all the
  // good cases.
  VidletBytes lWithReadFlag{0x06, 0x02, 0xA6, 0x83, 0x10, 0x27, 0x00, 0x25, 0x03};
  // Stops after the data, two bytes short of the nine in a whole answer. The acknowledge did
  // arrive, so this ends as an invalid argument and not as the timeout that silence gives.
  VidletBytes lShort{0x06, 0x02, 0xA6, 0x03, 0x10, 0x27, 0x00};
  const struct {
    const char* mName;
    VidletSerialFault mFault;
    ULONG mResult;
  } lCases[] = {
      {"NAK", VidletSerialFault::On(VidletBytes{0x02, 0xA6}).Refuse(), TB_RESULT_NETWORK_ERROR},
      {"another acknowledge byte", VidletSerialFault::On(VidletBytes{0x02, 0xA6}).ReplyWith(VidletBytes{0x07}),
       TB_RESULT_NETWORK_ERROR},
      {"bad check", VidletSerialFault::On(VidletBytes{0x02, 0xA6}).BreakChecksum(2), TB_RESULT_INVALID_ARGUMENT},
      {"bad end byte", VidletSerialFault::On(VidletBytes{0x02, 0xA6}).BreakChecksum(1), TB_RESULT_INVALID_ARGUMENT},
      {"short reply", VidletSerialFault::On(VidletBytes{0x02, 0xA6}).ReplyWith(lShort), TB_RESULT_INVALID_ARGUMENT},
      {"reply half of it 50 ms late", VidletSerialFault::On(VidletBytes{0x02, 0xA6}).Split({5}, 50), TB_RESULT_OK},
      {"acknowledge 300 ms late", VidletSerialFault::On(VidletBytes{0x02, 0xA6}).Late(300), TB_RESULT_OK},
      {"reply in pieces 8 ms apart", VidletSerialFault::On(VidletBytes{0x02, 0xA6}).Split({1, 2, 3}, 8), TB_RESULT_OK},
      {"reply with the read flag", VidletSerialFault::On(VidletBytes{0x02, 0xA6}).ReplyWith(lWithReadFlag),
       TB_RESULT_OK},
      {"silence", VidletSerialFault::On(VidletBytes{0x02, 0xA6}).NoAnswer(), TB_RESULT_TIMEOUT},
  };
  // Silence and a short reply are given up after the 500 ms wait of the clock seam.
  for (const auto& lCase : lCases) {
    // The late bytes of a case before have come and gone.
    Sleep(200);
    // The faults of all the cases match the same timer request, so the one before has to go or it
    // could answer in place of the new one.
    mCamera.ClearFaults();
    mCamera.Preset(0xA6, 10000);
    mCamera.AddFault(lCase.mFault);
    // 77 is neither the preset 10000 nor zero, so it shows that a failed read leaves the caller's
    // variable untouched.
    ULONG lTimer = 77;
    const tbplatform::Nanoseconds lStart = tbplatform::Clock::Now();
    EXPECT_EQ(mCam.GetTimer1(lTimer), lCase.mResult) << lCase.mName;
    // Twice the 500 ms wait: a failed read may use up one wait, but not a second one for a retry.
    EXPECT_LT(tbplatform::Clock::Now() - lStart, tbplatform::kSecond) << lCase.mName;
    EXPECT_EQ(lTimer, lCase.mResult == TB_RESULT_OK ? 10000u : 77u) << lCase.mName;
  }
  // A refused write, and a write the camera never hears.
  Sleep(200);
  mCamera.ClearFaults();
  mCamera.AddFault(VidletSerialFault::On(VidletBytes{0x02, 0xA1}).Refuse().Times(1));
  EXPECT_EQ(mCam.SetTestImage(TbBaslerCam::TEST_IMAGE_2), TB_RESULT_NETWORK_ERROR);
  // A refused write must not have changed the register, which still has its starting value.
  EXPECT_EQ(mCamera.Value(0xA1), 0);
  mCamera.AddFault(VidletSerialFault::On(VidletBytes{0x02, 0xA1}).NoAnswer().Times(1));
  EXPECT_EQ(mCam.SetTestImage(TbBaslerCam::TEST_IMAGE_2), TB_RESULT_TIMEOUT);
  // The fault was good for one use, so the same write now goes through. The timeout before it must
  // leave nothing behind in the command object that spoils the next transaction.
  EXPECT_EQ(mCam.SetTestImage(TbBaslerCam::TEST_IMAGE_2), 0u);
  EXPECT_EQ(mCamera.Value(0xA1), 2);
}

// A value outside its command's set gives 34 and is handed out all the same.
TEST_F(BaslerCamTest, ReadChecks) {
  mCamera.Preset(0xA5, 4);
  TbBaslerCam::DigitalShift lShift = TbBaslerCam::NO_DIGITAL_SHIFT;
  EXPECT_EQ(mCam.GetDigitalShift(lShift), TB_RESULT_UNKNOWN_ERROR);
  // The caller gets the raw 4 although the result is an error, so code that uses the value has to
  // look at the result first.
  EXPECT_EQ(lShift, 4);
  mCamera.Preset(0xC0, 12);
  TbBaslerCam::VideoDataOutputMode lMode = TbBaslerCam::SINGLE_8_BIT;
  EXPECT_EQ(mCam.GetVideoDataOutputMode(lMode), 0u);
  EXPECT_EQ(lMode, TbBaslerCam::DUAL_40MHZ_10_BIT);
  // 5 lies in the gap between the two valid runs 0 to 3 and 8 to 12, so a check against the
  // largest mode alone would let it through.
  mCamera.Preset(0xC0, 5);
  EXPECT_EQ(mCam.GetVideoDataOutputMode(lMode), TB_RESULT_UNKNOWN_ERROR);
  EXPECT_EQ(lMode, 5);
  mCamera.Preset(0xA0, 1);
  TbBaslerCam::ExposureTimeControlMode lControl = TbBaslerCam::EX_SYNC_PROGRAMMABLE;
  EXPECT_EQ(mCam.GetExposureTimeControlMode(lControl), TB_RESULT_UNKNOWN_ERROR);
  EXPECT_EQ(lControl, 1);
}

// A port whose configuration failed sends nothing at all.
TEST_F(BaslerCamTest, AnUnconfiguredPortSendsNothing) {
  // Has to come before the constructor, which is where the port is configured. The fixture's own
  // object was built while the device was still connected, so a second one is needed here.
  mDevice.SetConnected(false);
  TbBaslerCam lCam(mDevice, TbString("8N1-9600"));
  EXPECT_FALSE(lCam.IsPortConnected());
  ULONG lTimer = 0;
  EXPECT_EQ(lCam.GetTimer1(lTimer), TbBaslerCam::RESULT_PORT_NOT_CONFIGURED);
  EXPECT_EQ(lCam.SetTimer1(5), TbBaslerCam::RESULT_PORT_NOT_CONFIGURED);
  EXPECT_EQ(mCamera.GetFrames().size(), 0u);
}

}  // namespace
