// The driver engine on a GrabNic adapter: adapters by index and identifier, the device
// protocol through the driver's engine requests, and the pacing the driver is given.
#include <gtest/gtest.h>

#include <cstring>

#include "CommandPacket.h"
#include "EngineDriverRig.h"
#include "InterPacketDelay.h"
#include "TbAdapterID.h"
#include "TbNic8254xRegisters.h"

namespace {

using Bytes = std::vector<UCHAR>;

class EngineDriverTest : public EngineDriverFixture {};

TbAdapterID AdapterId() { return TbAdapterID(GrabNicDeviceRig::kAdapterMac.data()); }

TEST_F(EngineDriverTest, AdaptersAreFoundByIndexAndByIdentifier) {
  TbAdapterID lId;
  EXPECT_EQ(TbEngineDriver::GetAdapterID(0, nullptr), TB_RESULT_INVALID_ARGUMENT);
  ASSERT_EQ(TbEngineDriver::GetAdapterID(0, &lId), 0u);
  EXPECT_EQ(lId, AdapterId());
  EXPECT_EQ(TbEngineDriver::GetAdapterID(1, &lId), TB_RESULT_NOT_FOUND);
  ULONG lIndex = 7;
  ASSERT_EQ(TbEngineDriver::GetAdapterIndex(AdapterId(), &lIndex), 0u);
  EXPECT_EQ(lIndex, 0u);
  const UCHAR kUnknown[6] = {0x00, 0x0A, 0x1B, 0x99, 0x99, 0x99};
  EXPECT_EQ(TbEngineDriver::GetAdapterIndex(TbAdapterID(kUnknown), &lIndex), TB_RESULT_NOT_FOUND);

  TbErrorInfo lError;
  EXPECT_EQ(mEngine->Connect(TbAdapterID(kUnknown)), TB_RESULT_NOT_FOUND);
  mEngine->GetErrorInfo(&lError);
  EXPECT_STREQ(lError.mMessage, "Invalid adapter ID");
  EXPECT_EQ(mEngine->Connect(1u), TB_RESULT_NOT_FOUND);
  mEngine->GetErrorInfo(&lError);
  EXPECT_STREQ(lError.mMessage, "Cannot connect to driver");
  EXPECT_FALSE(mEngine->IsConnected());

  ASSERT_EQ(mEngine->Connect(AdapterId()), 0u);
  EXPECT_TRUE(mEngine->IsConnected());
  EXPECT_EQ(mEngine->Connect(0u), TB_RESULT_STATE_ERROR);
  EXPECT_TRUE(mEngine->IsConnected());
  ASSERT_EQ(mEngine->Disconnect(), 0u);
  EXPECT_EQ(mEngine->Disconnect(), TB_RESULT_STATE_ERROR);
  // The handle went with the connection: the adapter takes a new engine context.
  ASSERT_EQ(mEngine->Connect(0u), 0u);
}

// The device protocol's cases, each through the driver's receive and send requests.
TEST_F(EngineDriverTest, AnswersTheDeviceProtocolThroughTheDriver) {
  ASSERT_EQ(mEngine->Connect(0u), 0u);
  struct Case {
    const char* mWhat;
    Bytes mRequest;
    USHORT mPort;
    Bytes mAnswerStart;  // the answer's first bytes
    std::size_t mAnswerSize;
    USHORT mFromPort;
  } kCases[] = {
      {"identify", {9, 1, 1, 0, 0, 0, 0, 0, 0, 0}, 20200, {9, 0, 1, 0, 20, 0, 0, 0, 0, 0, 255}, 62, 20200},
      {"register read", Command(4, 1, 2, 8, 8), 20200,
       {4, 0, 2, 0, 8, 0, 8, 0, 0, 0, 0xA0, 5, 0, 0, 0xA0, 5, 0, 0}, 18, 20200},
      {"register write", Command(5, 1, 3, 8, 0x100, {5, 0, 0, 0, 7, 0, 0, 0}), 20200,
       {5, 0, 3, 0, 0, 0, 0, 1, 0, 0}, 10, 20200},
      {"configuration write", Command(7, 1, 4, 2, 6, {0x01, 0x02}), 20200,
       {7, 0, 4, 0, 0, 0, 6, 0, 0, 0}, 10, 20200},
      {"configuration read", Command(6, 1, 5, 2, 6), 20200,
       {6, 0, 5, 0, 2, 0, 6, 0, 0, 0, 0x01, 0x02}, 12, 20200},
      {"interrupt", Command(10, 1, 6, 14, 0x00030002, {1, 2, 3, 4}), 20201,
       {11, 0, 6, 0, 14, 0, 2, 0, 0, 0, 1, 2, 3, 4}, 14, 20201},
      {"module reset on the data port", Command(9, 1, 7, 0, 0x2004), 20202,
       {9, 0, 7, 0, 0, 0, 0x04, 0x20, 0, 0}, 10, 20200},
  };
  for (const Case& lCase : kCases) {
    std::vector<Datagram> lAnswers = Ask(0, lCase.mPort, lCase.mRequest);
    ASSERT_EQ(lAnswers.size(), 1u) << lCase.mWhat << "; " << Diagnose();
    const Datagram& lAnswer = lAnswers[0];
    EXPECT_EQ(lAnswer.mPayload.size(), lCase.mAnswerSize) << lCase.mWhat;
    EXPECT_TRUE(std::equal(lCase.mAnswerStart.begin(), lCase.mAnswerStart.end(),
                           lAnswer.mPayload.begin()))
        << lCase.mWhat;
    EXPECT_EQ(lAnswer.mSourcePort, lCase.mFromPort) << lCase.mWhat;
    EXPECT_EQ(lAnswer.mSource, kAdapterIp) << lCase.mWhat;
    EXPECT_EQ(lAnswer.mDestination, kHostIp) << lCase.mWhat;
  }
  ULONG lValue = 0;
  mEngine->ReadRegister(0x100, &lValue);
  EXPECT_EQ(lValue, 7u);

  // Requests the device drops get no answer: the next one's is the only answer.
  mHosts.Send(0, 5000, 20200, Command(4, 1, 8, 4, 8, {0}));  // a read of 11 bytes
  mHosts.Send(0, 5000, 20200, Command(4, 0, 9, 4, 8));       // flags 0
  std::vector<Datagram> lAnswers = Ask(0, 20200, Command(4, 1, 10, 4, 8));
  ASSERT_EQ(lAnswers.size(), 1u);
  EXPECT_EQ(TbGetLE16(&lAnswers[0].mPayload[2]), 10);

  // The identify answer carries the adapter's addresses and the group written above.
  lAnswers = Ask(0, 20200, Command(9, 1, 11, 0, 0));
  ASSERT_EQ(lAnswers.size(), 1u);
  const Bytes& lIdentify = lAnswers[0].mPayload;
  EXPECT_TRUE(std::equal(GrabNicDeviceRig::kAdapterMac.begin(), GrabNicDeviceRig::kAdapterMac.end(),
                         lIdentify.begin() + 16));
  EXPECT_TRUE(std::equal(kAdapterIp.mBytes, kAdapterIp.mBytes + 4, lIdentify.begin() + 22));
  EXPECT_EQ(lIdentify[26], 0x01);
  EXPECT_EQ(lIdentify[27], 0x02);
  EXPECT_EQ(lIdentify[29], 1);  // multicast
}

// The guard is on in the driver engine: a second host neither writes nor takes the stream.
TEST_F(EngineDriverTest, OnlyTheControllingHostWritesThroughTheDriver) {
  EXPECT_TRUE(mEngine->GetControlGuard());
  ASSERT_EQ(mEngine->Connect(0u), 0u);
  ASSERT_EQ(Ask(0, 20200, Command(5, 1, 1, 4, 0x100, {5, 0, 0, 0})).size(), 1u);
  mHosts.Send(1, 5000, 20200, Command(5, 1, 2, 4, 0x100, {6, 0, 0, 0}));
  std::vector<Datagram> lAnswers = Ask(1, 20200, Command(4, 1, 3, 4, 0x100));
  ASSERT_EQ(lAnswers.size(), 1u);
  EXPECT_EQ(TbGetLE16(&lAnswers[0].mPayload[2]), 3);  // only the read was answered
  EXPECT_EQ(TbGetLE32(&lAnswers[0].mPayload[10]), 5u);
  EXPECT_EQ(mEngine->GetDroppedCommands(), 1u);
  EXPECT_EQ(mEngine->GetControlHost(), EngineAddress(kHostIp));
  // Control is claimed anew on the next connection.
  ASSERT_EQ(mEngine->Disconnect(), 0u);
  ASSERT_EQ(mEngine->Connect(0u), 0u);
  EXPECT_EQ(mEngine->GetControlHost(), 0u);
  ASSERT_EQ(Ask(1, 20200, Command(5, 1, 4, 4, 0x100, {6, 0, 0, 0})).size(), 1u);
  EXPECT_EQ(mEngine->GetControlHost(), EngineAddress(kOtherIp));
}

// The adapter's gap register as the driver sets it for a bandwidth and packet size.
ULONG ExpectedGap(ULONG aBandwidth, ULONG aPacketSize) {
  ULONG lDelay = 0;
  EXPECT_TRUE(ComputeInterPacketDelay(aBandwidth, aPacketSize, &lDelay));
  return lDelay <= 80 ? 0 : std::min<ULONG>((lDelay - 80) / 8, 0xFFFF);
}

TEST_F(EngineDriverTest, TheDriverPacesByTheBandwidthAndTheCurrentPacketSize) {
  ASSERT_EQ(mEngine->SetMaximumBandwidth(100000000), 0u);  // kept until the driver is there
  ASSERT_EQ(mEngine->Connect(0u), 0u);
  EXPECT_EQ(mRig.mNic.PeekRegister(nic8254x::AIT), ExpectedGap(100000000, 1440));
  // A new packet size from the network re-sends the bandwidth with it.
  ASSERT_EQ(Ask(0, 20200, Command(5, 1, 1, 4, 8, {0x00, 0x08, 0, 0})).size(), 1u);
  EXPECT_EQ(mEngine->GetPacketSize(), 2048);
  EXPECT_EQ(mRig.mNic.PeekRegister(nic8254x::AIT), ExpectedGap(100000000, 2048));
  ASSERT_EQ(mEngine->SetMaximumBandwidth(40000000), 0u);
  EXPECT_EQ(mRig.mNic.PeekRegister(nic8254x::AIT), ExpectedGap(40000000, 2048));
  EXPECT_EQ(mEngine->SetMaximumBandwidth(120000001), TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(mEngine->GetMaximumBandwidth(), 40000000u);
  EXPECT_EQ(mRig.mNic.PeekRegister(nic8254x::AIT), ExpectedGap(40000000, 2048));
  // The driver refuses a bandwidth of no packets at all; the old value stays.
  EXPECT_EQ(mEngine->SetMaximumBandwidth(0), TB_RESULT_DRIVER_ERROR);
  EXPECT_EQ(mEngine->GetMaximumBandwidth(), 40000000u);
}

}  // namespace

namespace {

class AddressedEngine : public TbEngineDriver {
 public:
  using TbEngineDriver::GetAddresses;
};

// Without link the adapter's addresses are not given, so identify requests go unanswered.
TEST_F(EngineDriverTest, TheAdaptersAddressesNeedItsLink) {
  mEngine.reset();
  AddressedEngine lEngine;
  ASSERT_EQ(lEngine.Connect(0u), 0u);
  UCHAR lEth[6] = {}, lIp[4] = {};
  ASSERT_EQ(lEngine.GetAddresses(lEth, lIp), 0u);
  EXPECT_TRUE(std::equal(lEth, lEth + 6, GrabNicDeviceRig::kAdapterMac.begin()));
  EXPECT_TRUE(std::equal(lIp, lIp + 4, kAdapterIp.mBytes));
  mAdapterPort->SetLinkUp(false);
  EXPECT_EQ(lEngine.GetAddresses(lEth, lIp), TB_RESULT_NOT_CONNECTED);
  mAdapterPort->SetLinkUp(true);
  EXPECT_EQ(lEngine.GetAddresses(lEth, lIp), 0u);
}

}  // namespace
