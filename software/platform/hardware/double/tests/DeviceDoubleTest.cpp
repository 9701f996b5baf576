// The device double as a plug-in meets it: serial calls with TbDevice's results, the camera's
// answers at the pace of the wire, the line settings, and a reset that keeps late bytes.
#include <gtest/gtest.h>

#include <string>

#include "TbErrorInfo.h"
#include "TbResultCodes.h"
#include "VidletDeviceDouble.h"

namespace {

using tbhardware::VidletBytes;
using tbplatform::Clock;
using tbplatform::kMillisecond;

VidletBytes Text(const std::string& aText) { return VidletBytes(aText.begin(), aText.end()); }

class DeviceDoubleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Clock::SetAutoGrace(20 * tbplatform::kMicrosecond);
    mCamera.SetCameraLine(tbhardware::VidletLineOf("8N1-9600"));
    ASSERT_EQ(mDevice.ConfigPort(1, "8N1-9600"), 0u);
  }
  void TearDown() override { Clock::SetAutoGrace(10 * kMillisecond); }

  ULONG Send(const std::string& aText) { return mDevice.SendCommand(1, aText.data(), static_cast<UINT>(aText.size()), 0); }
  // One read as the plug-ins make it: the bytes, or "" with 30.
  std::string Receive(ULONG* aResult = nullptr) {
    char lBuffer[1024];
    UINT lSize = sizeof lBuffer;
    const ULONG lResult = mDevice.ReceiveAnswer(1, lBuffer, &lSize, 0, 0);
    if (aResult != nullptr) *aResult = lResult;
    EXPECT_TRUE(lResult == 0 || lSize == 0);
    return std::string(lBuffer, lSize);
  }

  tbplatform::VirtualClockScope mClock{tbplatform::ClockMode::VirtualAuto};
  tbhardware::VidletScriptedPeer mCamera;
  tbhardware::VidletDeviceDouble mDevice{mCamera};
};

// Nothing there: 30 with a count of 0 after the 20 ms look. A 70-byte report at 9600 baud
// arrives over 73 ms: one read gets the part that came within its look, the rest follows.
TEST_F(DeviceDoubleTest, ReadsGetWhatTheWireHasDelivered) {
  ULONG lResult = 0;
  tbplatform::Nanoseconds lStart = Clock::Now();
  EXPECT_EQ(Receive(&lResult), "");
  EXPECT_EQ(lResult, TB_RESULT_TIMEOUT);
  EXPECT_GE(Clock::Now() - lStart, 20 * kMillisecond);
  TbErrorInfo lInfo;
  EXPECT_EQ(mDevice.GetErrorInfo(&lInfo), TB_RESULT_TIMEOUT);

  const std::string lReport(70, 'r');
  mCamera.Expect(Text("R\r"), {{Text(lReport), 0}});
  ASSERT_EQ(Send("R\r"), 0u);
  lStart = Clock::Now();
  std::string lFirst = Receive();
  EXPECT_GT(lFirst.size(), 0u);
  EXPECT_LT(lFirst.size(), 40u);
  std::string lAll = lFirst;
  while (lAll.size() < lReport.size()) {
    const std::string lMore = Receive(&lResult);
    ASSERT_EQ(lResult, 0u) << lAll.size();
    lAll += lMore;
  }
  EXPECT_EQ(lAll, lReport);
  EXPECT_GE(Clock::Now() - lStart, 73 * kMillisecond + 2 * 1041667);
  EXPECT_EQ(mDevice.GetAnswerQueueSize(1), 0u);
}

// The camera's line is 8N1 at 9600: any other setting of the PC's port draws no answer.
TEST_F(DeviceDoubleTest, OnlyTheCamerasLineSettingsAreAnswered) {
  mCamera.Expect(Text("?\r"), {{Text("!"), 0}});
  for (const char* lLine : {"8N1-19200", "8E1-9600", "8N2-9600", "7N1-9600", "8N1-9600"}) {
    ASSERT_EQ(mDevice.ConfigPort(1, lLine), 0u);
    EXPECT_EQ(mDevice.GetPortConfig(1), lLine);
    ASSERT_EQ(Send("?\r"), 0u);
    EXPECT_EQ(Receive(), std::string(lLine) == "8N1-9600" ? "!" : "") << lLine;
  }
}

// A reset drops what has arrived; an answer still on its way is read after it.
TEST_F(DeviceDoubleTest, ResetKeepsWhatIsStillOnItsWay) {
  mCamera.Expect(Text("?\r"), {{Text("A"), 0}, {Text("B"), 50}});
  ASSERT_EQ(Send("?\r"), 0u);
  EXPECT_EQ(Receive(), "A");
  ASSERT_EQ(mDevice.ResetAnswerQueue(1), 0u);
  std::string lLate;
  for (int lTry = 0; lTry < 5 && lLate.empty(); ++lTry) lLate = Receive();
  EXPECT_EQ(lLate, "B");

  // What has arrived is gone after the reset.
  ASSERT_EQ(Send("?\r"), 0u);
  Clock::SleepFor(100 * kMillisecond);
  EXPECT_EQ(mDevice.GetAnswerQueueSize(1), 2u);
  ASSERT_EQ(mDevice.ResetAnswerQueue(1), 0u);
  EXPECT_EQ(mDevice.GetAnswerQueueSize(1), 0u);
  EXPECT_EQ(Receive(), "");
}

TEST_F(DeviceDoubleTest, FailingCallsRecordTheirError) {
  const struct {
    ULONG mPort;
    const char* mConfig;
    ULONG mResult;
  } lCases[] = {{1, "8N1", TB_RESULT_INVALID_ARGUMENT}, {1, "9N1-9600", TB_RESULT_INVALID_ARGUMENT},
                {0, "8N1-9600", TB_RESULT_INVALID_ARGUMENT}, {3, "8N1-9600", TB_RESULT_NOT_SUPPORTED}};
  for (const auto& lCase : lCases) {
    mDevice.ClearErrorInfo();
    EXPECT_EQ(mDevice.ConfigPort(lCase.mPort, lCase.mConfig), lCase.mResult) << lCase.mConfig;
    EXPECT_EQ(mDevice.GetErrorInfo(nullptr), lCase.mResult);
  }
  EXPECT_EQ(mDevice.GetPortConfig(1), "8N1-9600");  // the refused texts changed nothing
  mDevice.SetSerialFailure(true);
  EXPECT_EQ(Send("?\r"), TB_RESULT_DEVICE_ERROR);
  EXPECT_EQ(mDevice.ResetAnswerQueue(1), TB_RESULT_DEVICE_ERROR);
  ULONG lResult = 0;
  Receive(&lResult);
  EXPECT_EQ(lResult, TB_RESULT_DEVICE_ERROR);
  EXPECT_TRUE(mCamera.GetReceived().empty());
  mDevice.SetSerialFailure(false);
  EXPECT_EQ(Send("?\r"), 0u);
  EXPECT_EQ(mCamera.GetReceived(), Text("?\r"));
}

}  // namespace
