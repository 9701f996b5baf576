// A camera on the device's serial port across connections: the device's serial streams run on
// while PCs connect, talk and go, and every new connection must talk to the camera at once.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CommandPacket.h"
#include "LoopbackAddress.h"
#include "TbDevice.h"
#include "TbDeviceProtocol.h"
#include "UdpPeer.h"
#include "VidletJAICVA33CLModel.h"
#include "VidletUnit.h"
#include "Win32Clock.h"

namespace {

using tbhardware::VidletJAICVA33CLModel;
using tbplatform::Clock;
using tbplatform::ClockMode;
using tbplatform::kMillisecond;
using Texts = std::vector<std::string>;

std::string ErrorText(const TbErrorInterface& aObject) {
  TbErrorInfo lInfo;
  aObject.GetErrorInfo(&lInfo);
  return lInfo.mMessage;
}

class SerialReconnectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mSettings.mAddress = TestAddress(40);
    mSettings.mListenSetIP = false;
    mUnit = std::make_unique<tbhardware::VidletUnit>(mSettings);
    mUnit->GetSerialBridge().SetPeer(1, &mCamera);
    ASSERT_EQ(mUnit->Connect(0u), 0u);
    mConfig.AddDevice();
    mConfig.SetAddress(Bracketed(mSettings.mAddress).c_str());
    mConfig.SetAccessMode(TbConfig::MODE_UDP);
    mConfig.SetAnswerTimeout(1000);
    mConfig.SetCommandRetryCount(3);
  }

  // Connects as a camera plug-in does and sets the camera's line.
  void Connect(TbDevice& aDevice) {
    // The device answers from a thread the virtual clock cannot see: a long grace keeps a
    // loaded machine from jumping the single describe attempt past its time-out.
    Clock::SetAutoGrace(500 * kMillisecond);
    const ULONG lConnected = aDevice.Connect(mConfig, 0);
    Clock::SetAutoGrace(10 * kMillisecond);
    ASSERT_EQ(lConnected, 0u) << ErrorText(aDevice);
    ASSERT_EQ(aDevice.ConfigPort(1, VidletJAICVA33CLModel::LINE), 0u);
  }

  void Send(TbDevice& aDevice, const std::string& aCommand) {
    const std::string lLine = aCommand + "\r\n";
    ASSERT_EQ(aDevice.SendCommand(1, lLine.data(), static_cast<UINT>(lLine.size()), 0), 0u)
        << ErrorText(aDevice);
  }

  // The answer line, read with ReceiveAnswer's short looks. A camera that answers at once is
  // done in one or two; ten are far more than it needs and far fewer than a lost command
  // would take to show up.
  static std::string ReadLine(TbDevice& aDevice) {
    std::string lAnswer;
    for (int lLook = 0; lLook < 10 && lAnswer.find("\r\n") == std::string::npos; ++lLook) {
      char lBuffer[64];
      UINT lSize = sizeof(lBuffer);
      if (aDevice.ReceiveAnswer(1, lBuffer, &lSize, 0, 0) == TB_RESULT_OK) lAnswer.append(lBuffer, lSize);
    }
    return lAnswer;
  }

  std::string Exchange(TbDevice& aDevice, const std::string& aCommand) {
    Send(aDevice, aCommand);
    return ReadLine(aDevice);
  }

  tbplatform::VirtualClockScope mClock{ClockMode::VirtualAuto};
  tbhardware::VidletSettings mSettings;
  VidletJAICVA33CLModel mCamera;
  std::unique_ptr<tbhardware::VidletUnit> mUnit;
  TbConfig mConfig;
};

TEST_F(SerialReconnectTest, ANewConnectionGoesOnWhereTheDevicesStreamsStand) {
  {
    TbDevice lFirst;
    Connect(lFirst);
    EXPECT_EQ(Exchange(lFirst, "GA=7"), "COMPLETE\r\n");
    EXPECT_EQ(Exchange(lFirst, "GA?"), "GA=7\r\n");
    // Leaves without reading the answer: it reaches the device after the PC has gone.
    Send(lFirst, "MD?");
    ASSERT_EQ(lFirst.Disconnect(), 0u);
  }
  Clock::SleepFor(100 * kMillisecond);

  TbDevice lSecond;
  Connect(lSecond);
  // The old connection's answer is not ours, and our first command is not taken for a repeat.
  EXPECT_EQ(lSecond.GetAnswerQueueSize(1), 0u);
  EXPECT_EQ(Exchange(lSecond, "GA?"), "GA=7\r\n");
  EXPECT_EQ(Exchange(lSecond, "BL=20"), "COMPLETE\r\n");

  // The same device object connected again, as Reconnect does.
  ASSERT_EQ(lSecond.Disconnect(), 0u);
  Connect(lSecond);
  EXPECT_EQ(Exchange(lSecond, "BL?"), "BL=20\r\n");

  // Every command reached the camera once.
  EXPECT_EQ(mCamera.GetCommands(), (Texts{"GA=7", "GA?", "MD?", "GA?", "BL=20", "BL?"}));
}

TEST_F(SerialReconnectTest, TwoPcsOneAfterTheOther) {
  TbDevice lFirst;
  Connect(lFirst);
  EXPECT_EQ(Exchange(lFirst, "GA=5"), "COMPLETE\r\n");

  // A second PC connecting while the first has an answer waiting on the device takes nothing
  // from it. (An answer still on the wire when a PC connects is the new PC's to read.)
  Send(lFirst, "GA?");
  Clock::SleepFor(100 * kMillisecond);
  TbDevice lSecond;
  Connect(lSecond);
  EXPECT_EQ(ReadLine(lFirst), "GA=5\r\n");

  EXPECT_EQ(Exchange(lSecond, "GA?"), "GA=5\r\n");
  EXPECT_EQ(Exchange(lSecond, "TR=1"), "COMPLETE\r\n");
  EXPECT_EQ(mCamera.Value("TR"), 1);

  // The first PC, still connected, starts its next exchange with a reset as the camera
  // plug-ins do: that takes it to where the second PC left the streams.
  ASSERT_EQ(lFirst.ResetAnswerQueue(1), 0u);
  EXPECT_EQ(Exchange(lFirst, "TR?"), "TR=1\r\n");
  EXPECT_EQ(mCamera.GetCommands(), (Texts{"GA=5", "GA?", "GA?", "TR=1", "TR?"}));
}

// The device's side, request by request: a repeated write sends nothing twice, and the
// offsets request says where both streams stand without changing them.
TEST_F(SerialReconnectTest, TheDeviceTakesARepeatedWriteOnceAndTellsWhereItsStreamsStand) {
  UdpPeer lPc(mSettings.mAddress);
  USHORT lRequest = 1;
  // One action and its answer's result word and payload.
  const auto lAsk = [&](USHORT aAction, const std::vector<UCHAR>& aPayload, ULONG& aResult) {
    const USHORT lId = lRequest++;
    EXPECT_TRUE(lPc.Send(Command(TB_CMD_ACTION, 1, lId, static_cast<USHORT>(aPayload.size()), aAction,
                                 aPayload),
                         mSettings.mAddress, TB_ENGINE_CMD_PORT));
    UdpAnswer lAnswer;
    EXPECT_TRUE(lPc.Receive(lAnswer));
    EXPECT_GE(lAnswer.mData.size(), 14u);
    if (lAnswer.mData.size() < 14) return std::vector<UCHAR>();
    EXPECT_EQ(TbGetLE16(&lAnswer.mData[2]), lId);
    aResult = TbGetLE32(&lAnswer.mData[10]);
    return std::vector<UCHAR>(lAnswer.mData.begin() + 14, lAnswer.mData.end());
  };
  const auto lOffsets = [&](USHORT aAction) {
    ULONG lResult = 99;
    const std::vector<UCHAR> lPayload = lAsk(aAction, {1}, lResult);
    tbprotocol::SerialOffsets lValue;
    EXPECT_EQ(lResult, 0u);
    EXPECT_TRUE(tbprotocol::ReadSerialOffsets(lPayload.data(), static_cast<ULONG>(lPayload.size()), lValue));
    return lValue;
  };
  ULONG lResult = 99;
  tbprotocol::SerialLine lLine;
  ASSERT_TRUE(tbprotocol::ParseSerialLine(VidletJAICVA33CLModel::LINE, lLine));
  lLine.mPort = 1;
  UCHAR lLinePayload[16];
  const ULONG lLineSize = tbprotocol::WriteSerialLine(lLinePayload, sizeof(lLinePayload), lLine);
  lAsk(TB_ACTION_SERIAL_LINE, std::vector<UCHAR>(lLinePayload, lLinePayload + lLineSize), lResult);
  ASSERT_EQ(lResult, 0u);

  const std::string lCommand = "GA?\r\n";
  tbprotocol::SerialData lWrite;
  lWrite.mPort = 1;
  lWrite.mOffset = 0;
  lWrite.mBytes = reinterpret_cast<const UCHAR*>(lCommand.data());
  lWrite.mCount = static_cast<USHORT>(lCommand.size());
  UCHAR lWritePayload[32];
  const ULONG lWriteSize = tbprotocol::WriteSerialWrite(lWritePayload, sizeof(lWritePayload), lWrite);
  const std::vector<UCHAR> lWriteRequest(lWritePayload, lWritePayload + lWriteSize);
  // The second is the repeat a PC sends when the first answer is lost.
  for (int lCopy = 0; lCopy < 2; ++lCopy) {
    lAsk(TB_ACTION_SERIAL_WRITE, lWriteRequest, lResult);
    EXPECT_EQ(lResult, 0u) << lCopy;
  }
  EXPECT_EQ(mCamera.GetCommands(), (Texts{"GA?"}));
  Clock::SleepFor(100 * kMillisecond);  // the answer has arrived

  // Asked twice, the offsets stay: the answer's 6 bytes still wait at offset 0.
  for (int lTimes = 0; lTimes < 2; ++lTimes) {
    const tbprotocol::SerialOffsets lNow = lOffsets(TB_ACTION_SERIAL_OFFSETS);
    EXPECT_EQ(lNow.mWrite, lCommand.size());
    EXPECT_EQ(lNow.mRead, 6u);
  }
  tbprotocol::SerialReadRequest lRead;
  lRead.mPort = 1;
  lRead.mCapacity = 64;
  UCHAR lReadPayload[16];
  const ULONG lReadSize = tbprotocol::WriteSerialReadRequest(lReadPayload, sizeof(lReadPayload), lRead);
  const std::vector<UCHAR> lHeld =
      lAsk(TB_ACTION_SERIAL_READ, std::vector<UCHAR>(lReadPayload, lReadPayload + lReadSize), lResult);
  EXPECT_EQ(lResult, 0u);
  tbprotocol::SerialData lData;
  ASSERT_TRUE(tbprotocol::ReadSerialReadAnswer(lHeld.data(), static_cast<ULONG>(lHeld.size()), lData));
  EXPECT_EQ(lData.mOffset, 0u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(lData.mBytes), lData.mCount), "GA=1\r\n");
  // The reset drops the answer and answers the same place.
  const tbprotocol::SerialOffsets lReset = lOffsets(TB_ACTION_SERIAL_RESET);
  EXPECT_EQ(lReset.mWrite, lCommand.size());
  EXPECT_EQ(lReset.mRead, 6u);

  // A port without a camera, and a request without its port.
  lAsk(TB_ACTION_SERIAL_OFFSETS, {2}, lResult);
  EXPECT_EQ(lResult, TB_RESULT_NOT_FOUND);
  lAsk(TB_ACTION_SERIAL_OFFSETS, {}, lResult);
  EXPECT_EQ(lResult, TB_RESULT_INVALID_ARGUMENT);
}

}  // namespace
