// The CV-S3200's framed protocol against its camera model: the frames byte for byte, and each
// way the camera or the line can fail an exchange.
#include "JAIModelTest.h"
#include "TbChecksum.h"
#include "TbJAICVS3200Protocol.h"
#include "VidletJAICVS3200Model.h"

namespace {

using tbhardware::VidletBytes;
using tbhardware::VidletJAICVS3200Model;
using tbhardware::VidletSerialFault;

VidletBytes Bytes(std::initializer_list<int> aBytes) {
  VidletBytes lBytes;
  for (int lByte : aBytes) lBytes.push_back(static_cast<UCHAR>(lByte));
  return lBytes;
}

// A frame: STX, the code, the payload padded with 0 to 14 bytes, ETX and the given CRC.
VidletBytes Frame(int aCode, std::initializer_list<int> aPayload, int aCrcHigh, int aCrcLow) {
  VidletBytes lFrame = Bytes({0x02, aCode});
  for (int lByte : aPayload) lFrame.push_back(static_cast<UCHAR>(lByte));
  lFrame.resize(16, 0);
  lFrame.push_back(0x03);
  lFrame.push_back(static_cast<UCHAR>(aCrcHigh));
  lFrame.push_back(static_cast<UCHAR>(aCrcLow));
  return lFrame;
}

VidletBytes Joined(std::initializer_list<VidletBytes> aParts) {
  VidletBytes lAll;
  for (const VidletBytes& lPart : aParts) lAll.insert(lAll.end(), lPart.begin(), lPart.end());
  return lAll;
}

class CVS3200ProtocolTest : public JAIModelTest<VidletJAICVS3200Model> {
 protected:
  TbJAICVS3200Protocol mProtocol{&mDevice};
};

// The frames as they must go on the wire, and the CRC of each.
TEST_F(CVS3200ProtocolTest, FramesByteForByte) {
  struct Vector {
    const char* mWhat;
    VidletBytes mFrame;
  };
  const Vector lVectors[] = {
      {"write shutter 3", Frame(0x20, {0x02, 0x01, 0x03}, 0xDA, 0xDE)},
      {"read shutter", Frame(0x30, {0x02, 0x01}, 0xD5, 0xD6)},
      {"reply shutter 3", Frame(0xA0, {0x02, 0x01, 0x03}, 0x7A, 0xBF)},
      {"write gain 300", Frame(0x20, {0x02, 0x02, 0x02, 0x03, 0x01, 0x2C}, 0xF5, 0x1E)},
  };
  for (const Vector& lVector : lVectors) {
    TbJAICVS3200Command lCommand(lVector.mFrame[1]);
    std::copy(lVector.mFrame.begin() + 2, lVector.mFrame.begin() + 16, lCommand.mPayload);
    SetCRC(lCommand);
    EXPECT_EQ(VidletBytes(lCommand.mData, lCommand.mData + 19), lVector.mFrame) << lVector.mWhat;
    EXPECT_TRUE(CheckCRC(lCommand)) << lVector.mWhat;
    lCommand.mData[5] ^= 0x01;
    EXPECT_FALSE(CheckCRC(lCommand)) << lVector.mWhat << ": one payload bit flipped";
  }

  ASSERT_EQ(mProtocol.WriteShutterSpeed(3), 0u);
  EXPECT_EQ(mPeer.GetReceived(), Joined({{0x05}, lVectors[0].mFrame, {0x06}}));
  EXPECT_EQ(mPeer.Value("shutter speed"), 3);

  mPeer.ClearReceived();
  ULONG lSpeed = 0;
  ASSERT_EQ(mProtocol.ReadShutterSpeed(lSpeed), 0u);
  EXPECT_EQ(lSpeed, 3u);
  EXPECT_EQ(mPeer.GetReceived(), Joined({{0x05}, lVectors[1].mFrame, {0x06}}));

  mPeer.ClearReceived();
  ASSERT_EQ(mProtocol.WriteGain(300), 0u);
  EXPECT_EQ(mPeer.GetFrames().at(1), lVectors[3].mFrame);
  EXPECT_EQ(mPeer.Value("manual gain"), 300);
}

// Every feature reaches its own place in the camera and is read back from there.
TEST_F(CVS3200ProtocolTest, EveryFeatureWritesAndReadsItsValue) {
  ASSERT_EQ(mProtocol.WriteSensitivity(4), 0u);
  ASSERT_EQ(mProtocol.WriteAGC(3), 0u);
  ASSERT_EQ(mProtocol.WriteGain(1023), 0u);
  ASSERT_EQ(mProtocol.WriteMirror(true), 0u);
  ASSERT_EQ(mProtocol.WriteGammaCorrection(1), 0u);
  ASSERT_EQ(mProtocol.WriteIrisLevel(17), 0u);
  ASSERT_EQ(mProtocol.WriteLuminance(200), 0u);
  ASSERT_EQ(mProtocol.WriteWhiteBalanceMode(5), 0u);
  ASSERT_EQ(mProtocol.WriteWhiteBalance(12), 0u);
  ASSERT_EQ(mProtocol.WriteBLC(2), 0u);
  const std::pair<const char*, int> lHeld[] = {
      {"sensitivity", 4}, {"gain control", 3},     {"manual gain", 1023},        {"mirror image", 1},
      {"gamma correction", 1}, {"iris level", 17}, {"luminance level", 200},     {"white balance mode", 5},
      {"white balance level", 12}, {"backlight compensation", 2}};
  for (const auto& lFeature : lHeld) EXPECT_EQ(mPeer.Value(lFeature.first), lFeature.second) << lFeature.first;
  ULONG lValue = 0;
  UCHAR lByte = 0;
  USHORT lGain = 0;
  bool lMirror = false;
  EXPECT_EQ(mProtocol.ReadSensitivity(lValue), 0u);
  EXPECT_EQ(lValue, 4u);
  EXPECT_EQ(mProtocol.ReadAGC(lValue), 0u);
  EXPECT_EQ(lValue, 3u);
  EXPECT_EQ(mProtocol.ReadGain(lGain), 0u);
  EXPECT_EQ(lGain, 1023);
  EXPECT_EQ(mProtocol.ReadMirror(lMirror), 0u);
  EXPECT_TRUE(lMirror);
  EXPECT_EQ(mProtocol.ReadGammaCorrection(lValue), 0u);
  EXPECT_EQ(lValue, 1u);
  EXPECT_EQ(mProtocol.ReadIrisLevel(lByte), 0u);
  EXPECT_EQ(lByte, 17);
  EXPECT_EQ(mProtocol.ReadLuminance(lByte), 0u);
  EXPECT_EQ(lByte, 200);
  EXPECT_EQ(mProtocol.ReadWhiteBalanceMode(lValue), 0u);
  EXPECT_EQ(lValue, 5u);
  EXPECT_EQ(mProtocol.ReadWhiteBalance(lByte), 0u);
  EXPECT_EQ(lByte, 12);
  EXPECT_EQ(mProtocol.ReadBLC(lValue), 0u);
  EXPECT_EQ(lValue, 2u);
  // A mirror byte other than 0 or 1 still reads as on.
  mPeer.Preset("mirror image", 7);
  lMirror = false;
  EXPECT_EQ(mProtocol.ReadMirror(lMirror), 0u);
  EXPECT_TRUE(lMirror);
}

// The camera answers ENQ with NAK: neither a write nor a read sends its frame.
TEST_F(CVS3200ProtocolTest, NakToEnquirySendsNoFrame) {
  mPeer.AddFault(VidletSerialFault::On(Bytes({0x05})).ReplyWith(Bytes({0x15})));
  EXPECT_EQ(mProtocol.WriteShutterSpeed(3), TB_RESULT_NETWORK_ERROR);
  ULONG lSpeed = 77;
  EXPECT_EQ(mProtocol.ReadShutterSpeed(lSpeed), TB_RESULT_NETWORK_ERROR);
  EXPECT_EQ(lSpeed, 77u);
  EXPECT_EQ(mPeer.GetReceived(), Bytes({0x05, 0x05}));
  EXPECT_EQ(mPeer.Value("shutter speed"), 1);
}

// The camera refuses the frame: 19, and no closing ACK follows.
TEST_F(CVS3200ProtocolTest, NakToTheFrameEndsTheExchange) {
  mPeer.AddFault(VidletSerialFault::On(Bytes({0x02, 0x20})).Refuse());
  EXPECT_EQ(mProtocol.WriteIrisLevel(5), TB_RESULT_NETWORK_ERROR);
  EXPECT_EQ(mPeer.GetFrames().size(), 2u);  // ENQ and the frame
  EXPECT_EQ(mPeer.Value("iris level"), 9);
  // A value the camera does not take is refused alike.
  EXPECT_EQ(mProtocol.WriteGain(1024), TB_RESULT_NETWORK_ERROR);
  EXPECT_EQ(mPeer.Value("manual gain"), 0);
}

// A read's reply whose CRC does not hold fails after its ACK, and the read's value is left
// alone; a write's reply is taken off the port and closed with the ACK but not examined.
TEST_F(CVS3200ProtocolTest, BadReplyCrcFailsAfterTheAck) {
  mPeer.AddFault(VidletSerialFault::On(Bytes({0x02, 0x30})).BreakChecksum().Times(1));
  ULONG lSpeed = 77;
  EXPECT_EQ(mProtocol.ReadShutterSpeed(lSpeed), TB_RESULT_NETWORK_ERROR);
  EXPECT_EQ(lSpeed, 77u);
  EXPECT_EQ(mPeer.GetReceived().back(), 0x06);
  // A payload byte broken instead of the CRC (the value, 15 bytes from the reply's end).
  mPeer.AddFault(VidletSerialFault::On(Bytes({0x02, 0x30})).BreakChecksum(15).Times(1));
  EXPECT_EQ(mProtocol.ReadShutterSpeed(lSpeed), TB_RESULT_NETWORK_ERROR);
  EXPECT_EQ(lSpeed, 77u);

  mPeer.ClearReceived();
  mPeer.AddFault(VidletSerialFault::On(Bytes({0x02, 0x20})).BreakChecksum().Times(1));
  EXPECT_EQ(mProtocol.WriteShutterSpeed(4), 0u);
  EXPECT_EQ(mPeer.GetReceived().back(), 0x06);
  EXPECT_EQ(mProtocol.ReadShutterSpeed(lSpeed), 0u);
  EXPECT_EQ(lSpeed, 4u);
}

// A reply whose frame is whole and whose CRC is right but whose code is not the reply code is
// no answer: closed with the ACK, then refused, the value untouched.
TEST_F(CVS3200ProtocolTest, AReplyWithAnotherCodeFailsAfterTheAck) {
  for (int lCode : {0x30, 0x20, 0xA1}) {
    VidletBytes lReply = Frame(lCode, {0x00, 0x05}, 0, 0);
    const USHORT lCrc = TbCrc16Arc(lReply.data() + 1, 16);
    lReply[17] = static_cast<UCHAR>(lCrc >> 8);
    lReply[18] = static_cast<UCHAR>(lCrc & 0xFF);
    mPeer.ClearReceived();
    mPeer.AddFault(VidletSerialFault::On(Bytes({0x02, 0x30})).ReplyWith(Joined({Bytes({0x06}), lReply})).Times(1));
    ULONG lSpeed = 77;
    EXPECT_EQ(mProtocol.ReadShutterSpeed(lSpeed), TB_RESULT_NETWORK_ERROR) << lCode;
    EXPECT_EQ(lSpeed, 77u) << lCode;
    EXPECT_EQ(mPeer.GetReceived().back(), 0x06) << lCode;
  }
}

// A write's reply that comes a while after the frame's ACK is waited for, read attempt after
// read attempt, and closed with one ACK; one that never comes gives 30 and no ACK.
TEST_F(CVS3200ProtocolTest, ReplyOnALaterAttempt) {
  mPeer.SetReplyDelay(145);  // after three empty attempts
  ASSERT_EQ(mProtocol.WriteShutterSpeed(5), 0u);
  const VidletBytes lReceived = mPeer.GetReceived();
  EXPECT_EQ(lReceived.size(), 21u);
  EXPECT_EQ(std::count(lReceived.begin() + 20, lReceived.end(), 0x06), 1);

  mPeer.ClearReceived();
  mPeer.SetReplyDelay(5000);
  EXPECT_EQ(mProtocol.WriteShutterSpeed(6), TB_RESULT_TIMEOUT);
  EXPECT_EQ(mPeer.GetReceived().size(), 20u);  // no closing ACK
}

// A reply cut in pieces, or late as a whole, is read whole.
TEST_F(CVS3200ProtocolTest, SplitAndLateRepliesAreReadWhole) {
  mPeer.Preset("luminance level", 99);
  UCHAR lLuminance = 0;
  mPeer.AddFault(VidletSerialFault::On(Bytes({0x02, 0x30})).Split({1, 6, 4}, 30).Times(1));
  ASSERT_EQ(mProtocol.ReadLuminance(lLuminance), 0u);
  EXPECT_EQ(lLuminance, 99);
  lLuminance = 0;
  mPeer.AddFault(VidletSerialFault::On(Bytes({0x02, 0x30})).Late(60).Times(1));
  ASSERT_EQ(mProtocol.ReadLuminance(lLuminance), 0u);
  EXPECT_EQ(lLuminance, 99);
  mPeer.AddFault(VidletSerialFault::On(Bytes({0x05})).Late(60).Times(1));
  ASSERT_EQ(mProtocol.WriteLuminance(98), 0u);
  EXPECT_EQ(mPeer.Value("luminance level"), 98);
}

// The level is written until the camera reports it; a camera that keeps another level ends
// the loop after five writes.
TEST_F(CVS3200ProtocolTest, WhiteBalanceLoop) {
  mPeer.Preset("white balance level", 7);
  ASSERT_EQ(mProtocol.WriteWhiteBalance(7), 0u);
  mPeer.ClearReceived();
  EXPECT_EQ(mPeer.CountReads(), 1u);
  EXPECT_EQ(mPeer.CountWrites(), 0u);

  ASSERT_EQ(mProtocol.WriteWhiteBalance(3), 0u);
  EXPECT_EQ(mPeer.CountReads(), 3u);
  EXPECT_EQ(mPeer.CountWrites(), 1u);
  // Read, write, read: the write carries the extra address byte.
  std::vector<VidletBytes> lFrames;
  for (const VidletBytes& lFrame : mPeer.GetFrames()) {
    if (lFrame.size() == 19) lFrames.push_back(lFrame);
  }
  ASSERT_EQ(lFrames.size(), 3u);
  EXPECT_EQ(VidletBytes(lFrames[0].begin() + 1, lFrames[0].begin() + 5), Bytes({0x30, 0x01, 0x02, 0x00}));
  EXPECT_EQ(VidletBytes(lFrames[1].begin() + 1, lFrames[1].begin() + 6), Bytes({0x20, 0x01, 0x02, 0x00, 0x03}));
  EXPECT_EQ(lFrames[2][1], 0x30);

  mPeer.SetStuckWhiteBalance(4);
  EXPECT_EQ(mProtocol.WriteWhiteBalance(12), TB_RESULT_NETWORK_ERROR);
  EXPECT_EQ(mPeer.CountWrites(), 1u + TbJAICVS3200Protocol::WHITE_BALANCE_ROUNDS);
}

// Another line than the camera's: it hears noise and stays silent. A device failure comes
// back as the device's code.
TEST_F(CVS3200ProtocolTest, WrongLineAndDeviceFailure) {
  ASSERT_EQ(mDevice.ConfigPort(1, "8E1-9600"), 0u);
  ULONG lSpeed = 0;
  EXPECT_EQ(mProtocol.ReadShutterSpeed(lSpeed), TB_RESULT_TIMEOUT);
  EXPECT_EQ(mPeer.GetFrames().size(), 0u);
  TbJAICVS3200Protocol lAgain(&mDevice);  // configures the port anew
  EXPECT_EQ(mDevice.GetPortConfig(1), "8N1-9600");
  EXPECT_EQ(lAgain.ReadShutterSpeed(lSpeed), 0u);
  mDevice.SetSerialFailure(true);
  EXPECT_EQ(lAgain.WriteShutterSpeed(2), TB_RESULT_DEVICE_ERROR);
}

}  // namespace
