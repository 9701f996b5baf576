// The serial bridge over the device double: the line each parity code sets, reads that wait on
// the clock seam and keep what arrives early, closed and foreign handles, and its export set.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "ElfExports.h"
#include "TbBuildPath.h"
#include "TbResultCodes.h"
#include "VidletDeviceDouble.h"
#include "VidletSerialPeer.h"
#include "Win32Clock.h"
#include "pfserial.h"

namespace {

using tbplatform::Clock;
using tbplatform::kMillisecond;

class PfSerialTest : public ::testing::Test {
 protected:
  void SetUp() override { Clock::SetAutoGrace(20 * tbplatform::kMicrosecond); }
  void TearDown() override {
    SetParity(2);
    Clock::SetAutoGrace(10 * kMillisecond);
  }
  intptr_t Port() { return reinterpret_cast<intptr_t>(static_cast<TbDevice*>(&mDevice)); }

  tbplatform::VirtualClockScope mClock{tbplatform::ClockMode::VirtualAuto};
  tbhardware::VidletScriptedPeer mCamera;
  tbhardware::VidletDeviceDouble mDevice{mCamera};
};

TEST_F(PfSerialTest, ParityCodePicksTheLineOfTheNextOpen) {
  SetParity(0);
  const intptr_t lEven = OpenCom(Port());
  ASSERT_NE(lEven, -1);
  EXPECT_EQ(mDevice.GetPortConfig(1), PF_SERIAL_LINE_EVEN);
  SetParity(2);
  EXPECT_EQ(mDevice.GetPortConfig(1), PF_SERIAL_LINE_EVEN);  // an open port keeps its line
  const intptr_t lNone = OpenCom(Port());
  EXPECT_EQ(mDevice.GetPortConfig(1), PF_SERIAL_LINE_NONE);
  SetParity(1);
  EXPECT_NE(CloseCom(lNone), 0);
  const intptr_t lOther = OpenCom(Port());
  EXPECT_EQ(mDevice.GetPortConfig(1), PF_SERIAL_LINE_NONE);
  EXPECT_NE(CloseCom(lOther), 0);
  EXPECT_NE(CloseCom(lEven), 0);
}

TEST_F(PfSerialTest, ReadsWaitOnTheClockAndKeepWhatArrivesEarly) {
  mCamera.Expect({0x01}, {{{0x42}, 1}});
  mCamera.Expect({0x02}, {{{0x10, 0x11, 0x12}, 1}});
  mCamera.Expect({0x03}, {{{0x55}, 60}});
  mCamera.Expect({0x04}, {{{0x66}, 60}});
  const intptr_t lSerial = OpenCom(Port());
  ASSERT_NE(lSerial, -1);
  UCHAR lByte = 0;
  const UCHAR lOne = 0x01, lTwo = 0x02, lThree = 0x03;

  EXPECT_EQ(WriteCom(lSerial, &lOne, 1), 1);
  EXPECT_EQ(ReadComWait(lSerial, &lByte, 1, 100), 1);
  EXPECT_EQ(lByte, 0x42);

  // Nothing comes: 0 once the whole wait has passed.
  const tbplatform::Nanoseconds lStart = Clock::Now();
  EXPECT_EQ(ReadComWait(lSerial, &lByte, 1, 100), 0);
  EXPECT_GE(Clock::Now() - lStart, 100 * kMillisecond);

  // More bytes than asked for: the rest waits for the next read.
  EXPECT_EQ(WriteCom(lSerial, &lTwo, 1), 1);
  UCHAR lPair[4] = {};
  EXPECT_EQ(ReadComWait(lSerial, &lByte, 1, 100), 1);
  EXPECT_EQ(lByte, 0x10);
  EXPECT_EQ(ReadComWait(lSerial, lPair, 4, 100), 2);
  EXPECT_EQ(lPair[0], 0x11);
  EXPECT_EQ(lPair[1], 0x12);

  // An answer later than a 20 ms wait is not lost: the next read has it.
  EXPECT_EQ(WriteCom(lSerial, &lThree, 1), 1);
  EXPECT_EQ(ReadComWait(lSerial, &lByte, 1, 20), 0);
  EXPECT_EQ(ReadComWait(lSerial, &lByte, 1, 100), 1);
  EXPECT_EQ(lByte, 0x55);
  // One read outlasts the device's 20 ms answer windows: it looks again until its own wait ends.
  const UCHAR lFour = 0x04;
  EXPECT_EQ(WriteCom(lSerial, &lFour, 1), 1);
  EXPECT_EQ(ReadComWait(lSerial, &lByte, 1, 100), 1);
  EXPECT_EQ(lByte, 0x66);
  EXPECT_NE(CloseCom(lSerial), 0);
}

// A device whose first look at the port finds nothing and answers only once the read's wait is
// over, as a busy network delivers it; the camera's byte arrived meanwhile, within the wait.
class LateAnswerDevice : public tbhardware::VidletDeviceDouble {
 public:
  using VidletDeviceDouble::VidletDeviceDouble;
  ULONG ReceiveAnswer(ULONG aPort, void* aBuffer, UINT* aSize, ULONG aInfo, UCHAR aFlag) override {
    if (mLate) {
      mLate = false;
      *aSize = 0;
      Clock::Advance(50 * kMillisecond);
      return TB_RESULT_TIMEOUT;
    }
    return VidletDeviceDouble::ReceiveAnswer(aPort, aBuffer, aSize, aInfo, aFlag);
  }
  bool mLate = false;
};

TEST_F(PfSerialTest, AByteThatArrivedWithinTheWaitIsReadWhenTheLookAnswersLate) {
  mCamera.Expect({0x01}, {{{0x46}, 1}});
  LateAnswerDevice lDevice(mCamera);
  const intptr_t lSerial = OpenCom(reinterpret_cast<intptr_t>(static_cast<TbDevice*>(&lDevice)));
  ASSERT_NE(lSerial, -1);
  const UCHAR lProbe = 0x01;
  UCHAR lByte = 0;
  EXPECT_EQ(WriteCom(lSerial, &lProbe, 1), 1);
  lDevice.mLate = true;
  EXPECT_EQ(ReadComWait(lSerial, &lByte, 1, 20), 1);
  EXPECT_EQ(lByte, 0x46);
  // Nothing there at the end of the wait: still 0, without waiting longer.
  lDevice.mLate = true;
  const tbplatform::Nanoseconds lStart = Clock::Now();
  EXPECT_EQ(ReadComWait(lSerial, &lByte, 1, 20), 0);
  EXPECT_EQ(Clock::Now() - lStart, 50 * kMillisecond);
  EXPECT_NE(CloseCom(lSerial), 0);
}

TEST_F(PfSerialTest, RefusesHandlesThatAreNotOpenAndReportsAFailingDevice) {
  EXPECT_EQ(OpenCom(0), -1);
  EXPECT_EQ(OpenCom(-1), -1);
  const intptr_t lSerial = OpenCom(Port());
  ASSERT_NE(lSerial, -1);
  UCHAR lByte = 0x01;
  mDevice.SetSerialFailure(true);
  EXPECT_EQ(WriteCom(lSerial, &lByte, 1), 0);
  EXPECT_EQ(ReadComWait(lSerial, &lByte, 1, 100), -1);
  mDevice.SetSerialFailure(false);
  EXPECT_NE(CloseCom(lSerial), 0);
  EXPECT_EQ(CloseCom(lSerial), 0);  // closed once only
  EXPECT_EQ(CloseCom(-1), 0);
  EXPECT_EQ(WriteCom(lSerial, &lByte, 1), 0);
  EXPECT_EQ(ReadComWait(lSerial, &lByte, 1, 10), -1);
  mDevice.SetSerialFailure(true);
  EXPECT_EQ(OpenCom(Port()), -1);  // the line cannot be set
  mDevice.SetSerialFailure(false);
  EXPECT_STRNE(PortList(nullptr), "");
}

TEST(PfSerialExportTest, ExportsItsSixOperationsOnly) {
  const std::set<std::string> lExpected = {"OpenCom", "CloseCom", "WriteCom", "ReadComWait", "PortList", "SetParity"};
  EXPECT_EQ(ReadElfExports(PF_SERIAL_LIBRARY), lExpected);
  EXPECT_TRUE(ElfBindsSymbolically(PF_SERIAL_LIBRARY));
}

}  // namespace
