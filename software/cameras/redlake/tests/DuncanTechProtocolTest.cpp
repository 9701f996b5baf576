// The MS4100 transaction against the camera model: request frames byte for byte, answers split
// over polls, lengths the frame cannot hold, the checks in their order, the status codes, and
// the whole-second deadline on the virtual clock.
#include "RedLakeTestSupport.h"
#include "TbChecksum.h"
#include "TbDuncanTechProtocol.h"
#include "TbResultCodes.h"

namespace {

using tbplatform::Clock;
using tbplatform::kMillisecond;
using tbplatform::Nanoseconds;

constexpr Nanoseconds SECOND = 1000 * kMillisecond;

class DuncanTechProtocolTest : public MS4100Test {
 protected:
  DuncanTechProtocolTest() { mDevice.ConfigPort(1, "8N1-9600"); }
  // A transaction on behalf of a bare camera object.
  ULONG Execute(UCHAR aID, const VidletBytes& aData, UCHAR* aResponse, ULONG& aSize, ULONG aTimeout = 10000) {
    return tbredlake::ExecuteCommand(mRecord, mDevice, aID, aData.empty() ? nullptr : aData.data(),
                                     static_cast<ULONG>(aData.size()), aResponse, &aSize, aTimeout);
  }
  TbErrorInterface mRecord;
};

TEST_F(DuncanTechProtocolTest, RequestFramesByteForByte) {
  struct Case {
    UCHAR mID;
    VidletBytes mData;
    VidletBytes mFrame;
  };
  for (const Case& lCase : {Case{23, {}, {0x02, 0x01, 0x00, 0x17, 0xE9}},
                            Case{3, {0x01}, {0x02, 0x02, 0x00, 0x03, 0x01, 0xFC}},
                            Case{20, {0x02, 0x00, 0x01}, {0x02, 0x04, 0x00, 0x14, 0x02, 0x00, 0x01, 0xE9}}}) {
    EXPECT_EQ(tbredlake::RequestFrame(lCase.mID, lCase.mData.data(), static_cast<ULONG>(lCase.mData.size())),
              lCase.mFrame);
    const VidletBytes lTail(lCase.mFrame.begin() + 3, lCase.mFrame.end());
    EXPECT_EQ(TbSum8(lTail.data(), static_cast<ULONG>(lTail.size())), 0);
  }
  VidletBytes lLong(300, 0x11);
  const VidletBytes lFrame = tbredlake::RequestFrame(2, lLong.data(), 300);
  EXPECT_EQ(lFrame.size(), 305u);
  EXPECT_EQ(lFrame[1], 0x2D);
  EXPECT_EQ(lFrame[2], 0x01);
  // Sent as framed, and answered.
  UCHAR lBuffer[128] = {};
  ULONG lSize = sizeof lBuffer;
  ASSERT_EQ(Execute(23, {}, lBuffer, lSize), 0u);
  EXPECT_EQ(TakeFrames(), std::vector<VidletBytes>{(VidletBytes{0x02, 0x01, 0x00, 0x17, 0xE9})});
  EXPECT_EQ(lSize, 1u);
  EXPECT_EQ(lBuffer[0], mCamera.GetState().mTrigger);
}

// The answer comes in pieces, gaps shorter and longer than one read: it is put together.
TEST_F(DuncanTechProtocolTest, AnswerSplitOverPollsIsAssembled) {
  for (ULONG lGap : {3u, 15u, 40u, 120u}) {
    SCOPED_TRACE(lGap);
    mCamera.ClearFaults();
    mCamera.AddFault(VidletSerialFault::On(VidletBytes{0x02, 0x02, 0x00, 0x03}).Split({1, 2, 2}, lGap));
    UCHAR lBuffer[128] = {0x02};
    ULONG lSize = sizeof lBuffer;
    ASSERT_EQ(Execute(3, {0x02}, lBuffer, lSize), 0u) << ErrorText(mRecord);
    EXPECT_EQ(lSize, 3u);
    EXPECT_EQ(lBuffer[0], 2);
    EXPECT_EQ(lBuffer[1] | (lBuffer[2] << 8), mCamera.GetState().mGains[1]);
  }
}

// Answers the protocol does not allow: LEN too small for an identifier and status, data beyond
// the caller's room, a frame beyond the transaction's buffer; each with nothing copied.
TEST_F(DuncanTechProtocolTest, LengthsTheCallerCannotHold) {
  struct Case {
    const char* mName;
    VidletBytes mAnswer;
    ULONG mCapacity;
    ULONG mCode;
    const char* mText;
  };
  VidletBytes lHuge{0x02, 0x00, 0x20, 0x03};
  lHuge.resize(4200, 0x00);
  const Case lCases[] = {
      {"LEN 0", {0x02, 0x00, 0x00, 0x03}, 128, TB_RESULT_NETWORK_ERROR, "Invalid response from camera"},
      {"LEN 1", {0x02, 0x01, 0x00, 0x03, 0xFD}, 128, TB_RESULT_NETWORK_ERROR, "Invalid response from camera"},
      {"data above capacity", Model::AnswerFrame(3, {1, 2, 3, 4, 5}, 0), 4, TB_RESULT_NETWORK_ERROR,
       "Invalid response from camera"},
      {"frame above 4096", lHuge, 128, TB_RESULT_BUFFER_TOO_SMALL, "Internal buffer is too small for camera response"},
  };
  // Exactly the capacity fits.
  mCamera.AddFault(VidletSerialFault::On(VidletBytes{0x02}).ReplyWith(Model::AnswerFrame(3, {1, 2, 3, 4}, 0)));
  {
    UCHAR lBuffer[4] = {};
    ULONG lSize = 4;
    EXPECT_EQ(Execute(3, {0x01}, lBuffer, lSize), 0u);
    EXPECT_EQ(lSize, 4u);
    EXPECT_EQ(lBuffer[3], 4);
  }
  // The frame above the buffer is the last case: its tail is still on the wire afterwards.
  for (const Case& lCase : lCases) {
    SCOPED_TRACE(lCase.mName);
    mCamera.ClearFaults();
    mCamera.AddFault(VidletSerialFault::On(VidletBytes{0x02}).ReplyWith(lCase.mAnswer));
    UCHAR lBuffer[128];
    std::fill(std::begin(lBuffer), std::end(lBuffer), 0xEE);
    ULONG lSize = lCase.mCapacity;
    EXPECT_EQ(Execute(3, {0x01}, lBuffer, lSize), lCase.mCode);
    EXPECT_EQ(ErrorText(mRecord), lCase.mText);
    EXPECT_EQ(lSize, lCase.mCapacity);
    for (UCHAR lByte : lBuffer) ASSERT_EQ(lByte, 0xEE);
  }
}

// Identifier before checksum before status; each status its text, no data copied.
TEST_F(DuncanTechProtocolTest, ChecksInOrderAndStatusTexts) {
  struct Case {
    const char* mName;
    VidletSerialFault mFault;
    const char* mText;
  };
  VidletBytes lWrongID = Model::AnswerFrame(5, {1, 2, 3}, 0);
  lWrongID.back() ^= 0xFF;
  const Case lCases[] = {
      {"wrong identifier, broken checksum", VidletSerialFault::On(VidletBytes{0x02}).ReplyWith(lWrongID),
       "Command ID from response does not match the command ID from the request"},
      {"broken checksum", VidletSerialFault::On(VidletBytes{0x02}).BreakChecksum(),
       "Checksum from camera response does not match!"},
      {"status 1", VidletSerialFault::On(VidletBytes{0x02}).ReplyWith(Model::AnswerFrame(3, {1, 2, 3}, 1)),
       "Camera could not execute command"},
      {"status 2", VidletSerialFault::On(VidletBytes{0x02}).ReplyWith(Model::AnswerFrame(3, {1, 2, 3}, 2)),
       "Camera indicates that request checksum is invalid"},
      {"status 3", VidletSerialFault::On(VidletBytes{0x02}).ReplyWith(Model::AnswerFrame(3, {1, 2, 3}, 3)),
       "Request is unrecognized by camera"},
      {"status 9", VidletSerialFault::On(VidletBytes{0x02}).ReplyWith(Model::AnswerFrame(3, {1, 2, 3}, 9)),
       "Invalid status in response from camera"},
  };
  for (const Case& lCase : lCases) {
    SCOPED_TRACE(lCase.mName);
    mCamera.ClearFaults();
    mCamera.AddFault(lCase.mFault);
    UCHAR lBuffer[128] = {0x01};
    ULONG lSize = sizeof lBuffer;
    EXPECT_EQ(Execute(3, {0x01}, lBuffer, lSize), TB_RESULT_NETWORK_ERROR);
    EXPECT_EQ(ErrorText(mRecord), lCase.mText);
    EXPECT_EQ(lSize, 128u);
    EXPECT_EQ(lBuffer[1], 0);
  }
  // The model's own answers to a command it does not know and a request it cannot take.
  mCamera.ClearFaults();
  UCHAR lBuffer[128] = {};
  ULONG lSize = sizeof lBuffer;
  EXPECT_EQ(Execute(99, {}, lBuffer, lSize), TB_RESULT_NETWORK_ERROR);
  EXPECT_EQ(ErrorText(mRecord), "Request is unrecognized by camera");
  EXPECT_EQ(Execute(2, {1, 0x10, 0x00}, lBuffer, lSize), TB_RESULT_NETWORK_ERROR);
  EXPECT_EQ(ErrorText(mRecord), "Camera could not execute command");
}

// Whole seconds on the monotonic clock: at least one, 10 s ending after 10 to 11 s, 60 s after
// 60 to 61 s; nothing sent is nothing copied.
TEST_F(DuncanTechProtocolTest, SilenceWaitsWholeSeconds) {
  mCamera.AddFault(VidletSerialFault::On("").NoAnswer());
  struct Case {
    ULONG mTimeout;
    Nanoseconds mLeast;
    Nanoseconds mMost;
  };
  for (const Case& lCase : {Case{999, 1 * SECOND, 2 * SECOND},
                            Case{10000, 10 * SECOND, 11 * SECOND}, Case{60000, 60 * SECOND, 61 * SECOND}}) {
    SCOPED_TRACE(lCase.mTimeout);
    UCHAR lBuffer[16] = {};
    ULONG lSize = sizeof lBuffer;
    const Nanoseconds lStart = Clock::Now();
    EXPECT_EQ(Execute(23, {}, lBuffer, lSize, lCase.mTimeout), TB_RESULT_TIMEOUT);
    EXPECT_EQ(ErrorText(mRecord), "Timeout while waiting for camera data");
    const Nanoseconds lTook = Clock::Now() - lStart;
    EXPECT_GE(lTook, lCase.mLeast);
    EXPECT_LE(lTook, lCase.mMost + 50 * kMillisecond);
  }
}

// The camera's answer delay swept past the deadline: within ten seconds the answer is taken,
// beyond eleven it is a time-out.
TEST_F(DuncanTechProtocolTest, AnswerDelaySweep) {
  for (ULONG lDelay : {2u, 900u, 9500u, 11500u}) {
    SCOPED_TRACE(lDelay);
    mCamera.SetAnswerDelay(lDelay);
    UCHAR lBuffer[16] = {};
    ULONG lSize = sizeof lBuffer;
    const ULONG lResult = Execute(23, {}, lBuffer, lSize);
    if (lDelay < 10000) {
      EXPECT_EQ(lResult, 0u) << ErrorText(mRecord);
      EXPECT_EQ(lSize, 1u);
    } else {
      EXPECT_EQ(lResult, TB_RESULT_TIMEOUT);
    }
  }
}

TEST_F(DuncanTechProtocolTest, ArgumentsAndDeviceFailures) {
  UCHAR lBuffer[8] = {};
  ULONG lSize = 0;
  EXPECT_EQ(tbredlake::ExecuteCommand(mRecord, mDevice, 23, nullptr, 0, lBuffer, &lSize, 10000),
            TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(ErrorText(mRecord), "Invalid parameters");
  lSize = sizeof lBuffer;
  EXPECT_EQ(tbredlake::ExecuteCommand(mRecord, mDevice, 2, nullptr, 3, lBuffer, &lSize, 10000),
            TB_RESULT_INVALID_ARGUMENT);
  EXPECT_EQ(tbredlake::ExecuteCommand(mRecord, mDevice, 23, nullptr, 0, nullptr, &lSize, 10000),
            TB_RESULT_INVALID_ARGUMENT);
  EXPECT_TRUE(mCamera.GetReceived().empty());
  mDevice.SetSerialFailure(true);
  const ULONG lResult = Execute(23, {}, lBuffer, lSize);
  EXPECT_NE(lResult, 0u);
  EXPECT_EQ(mRecord.GetErrorInfo(nullptr), lResult);
  EXPECT_FALSE(ErrorText(mRecord).empty());
}

}  // namespace
