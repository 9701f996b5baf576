// A data receiver between our stream generator and a link that answers resend requests,
// on a virtual clock, with the completions and the status blocks to look at.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "DataReceiver.h"
#include "ImageStreamGenerator.h"
#include "TbResultCodes.h"
#include "Win32Clock.h"

// One finished request, with the three values exactly as the receiver passed them to
// CompleteRequest.
struct Completion {
  PVOID mToken;
  ULONG mResult;
  ULONG mBytes;
};

// Keeps completions in the order they arrive, so a test can check the order of requests as well as
// their results.
class RecordingManager : public RequestManager {
 public:
  void CompleteRequest(PVOID aToken, ULONG aResult, ULONG aBytes) override {
    mCompletions.push_back(Completion{aToken, aResult, aBytes});
  }
  std::vector<Completion> mCompletions;
};

// Answers resend requests from the streams it knows, by putting the packet in the queue.
class AnsweringLink : public RetryEngine {
 public:
  // Hands out the same member buffer on each call, so one request must be released before the next
  // is locked. A positive mBuffersLeft counts down to 0, from where on null is returned; the
  // default of -1 is never counted and means no limit. A wrong size is refused without using up a
  // buffer.
  UCHAR* LockTxBuffer(ULONG aSize, ULONG) override {
    if (mBuffersLeft == 0 || aSize != RESEND_REQUEST_SIZE) return nullptr;
    if (mBuffersLeft > 0) --mBuffersLeft;
    return mPayload;
  }
  // Drops come first, so a dropped request is missing from mRequests and gets no answer. An answer
  // is only queued here, which keeps the receiver from being entered again while it is still
  // sending; DrainAnswers delivers it later.
  bool ReleaseTxBuffer(UCHAR* aPayload, ULONG aSize) override {
    if (mDropsLeft > 0) {
      --mDropsLeft;
      return false;  // the transmit ring was full after all
    }
    ResendRequest lRequest{};
    EXPECT_TRUE(TbReadResendRequest(aPayload, aSize, lRequest));
    mRequests.push_back(lRequest);
    if (!mAnswer) return true;
    auto lStream = mStreams.find(lRequest.mBlockID);
    // An unknown block or a packet ID past the end still counts as sent: the receiver sees
    // success, but no answer follows.
    if (lStream == mStreams.end() || lRequest.mPacketID >= lStream->second->mPackets.size()) return true;
    if (mAnswerLoss > 0 && std::uniform_real_distribution<double>(0, 1)(mRandom) < mAnswerLoss) return true;
    mQueue.push_back(lStream->second->Resent(lRequest.mPacketID));
    return true;
  }

  // Keyed by block ID. The pointers are not owned, so a stream must outlive the requests that may
  // ask for it.
  std::map<ULONG, const ImageStreamGenerator*> mStreams;
  std::deque<ImageStreamGenerator::Packet> mQueue;
  std::vector<ResendRequest> mRequests;
  bool mAnswer = true;
  double mAnswerLoss = 0;
  long mBuffersLeft = -1;
  long mDropsLeft = 0;
  // The fixed seed makes the same answers get lost on every run.
  std::mt19937 mRandom{11};

 private:
  UCHAR mPayload[RESEND_REQUEST_SIZE] = {};
};

// A user buffer inside guard bytes, with its status block.
struct UserBuffer {
  // For aSize 100 this allocates 228 bytes: the user data lies at 64 to 163, with 64 guard bytes
  // on either side.
  explicit UserBuffer(ULONG aSize) : mBytes(aSize + 2 * kGuard, 0xEE), mSize(aSize) { mStatus = {}; }
  UCHAR* Data() { return mBytes.data() + kGuard; }
  std::vector<UCHAR> Content(ULONG aCount) const {
    return std::vector<UCHAR>(mBytes.begin() + kGuard, mBytes.begin() + kGuard + aCount);
  }
  bool GuardsIntact() const {
    auto lIsGuard = [](UCHAR b) { return b == 0xEE; };
    return std::all_of(mBytes.begin(), mBytes.begin() + kGuard, lIsGuard) &&
           std::all_of(mBytes.end() - kGuard, mBytes.end(), lIsGuard);
  }
  static constexpr ULONG kGuard = 64;
  std::vector<UCHAR> mBytes;
  ULONG mSize;
  DriverSharedMemory mStatus;
};

class ReceiverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Sync groups outlive a single test, so they are cleared before and after each one.
    SyncGroup::ResetAll();
    mReceiver.SetRetryEngine(&mLink);
  }
  void TearDown() override { SyncGroup::ResetAll(); }

  // Makes distinct non-null values, such as 0x1003 for 3. They only identify a request and must
  // not be dereferenced.
  PVOID Token(ULONG aNumber) { return reinterpret_cast<PVOID>(static_cast<ULONG_PTR>(0x1000 + aNumber)); }

  // The receiver gets pointers into aBuffer, so the buffer must stay in place until its request
  // has completed.
  ULONG Push(UserBuffer& aBuffer, ULONG aNumber, const DataReceiverSetting& aSetting = TbDefaultReceiverSetting()) {
    return mReceiver.PushRequest(&aBuffer.mStatus, aBuffer.Data(), aBuffer.mSize, Token(aNumber), aSetting);
  }

  bool Deliver(const ImageStreamGenerator::Packet& aPacket) {
    return mReceiver.ProcessPacket(aPacket.data(), static_cast<ULONG>(aPacket.size()));
  }

  void DeliverAll(const ImageStreamGenerator& aStream) {
    for (const auto& lPacket : aStream.mPackets) Deliver(lPacket);
  }

  void DrainAnswers() {
    while (!mLink.mQueue.empty()) {
      // A copy is needed because pop_front destroys the element. Delivering may queue further
      // answers, which the same loop then handles.
      auto lPacket = mLink.mQueue.front();
      mLink.mQueue.pop_front();
      Deliver(lPacket);
    }
  }

  // Answers resends, lets packet time-outs run, until every request is back.
  void RunUntilIdle(ULONG aStepMs = 500, int aRounds = 400) {
    // The round limit ends the loop for a request that never completes: 400 rounds of 500 ms are
    // 200 s of virtual time. The caller has to check the completions, as nothing fails here.
    for (int i = 0; i < aRounds && (mReceiver.IsRequestPending() || !mLink.mQueue.empty()); ++i) {
      DrainAnswers();
      // Answers may have completed the last request, and then the clock must not move on.
      if (!mReceiver.IsRequestPending()) break;
      tbplatform::Clock::Advance(static_cast<tbplatform::Nanoseconds>(aStepMs) * tbplatform::kMillisecond);
      mReceiver.VerifyTimeout();
    }
  }

  void ExpectImage(UserBuffer& aBuffer, const ImageStreamGenerator& aStream) {
    ULONG lSize = static_cast<ULONG>(aStream.mImage.size());
    EXPECT_EQ(aBuffer.mStatus.mResult, TB_RESULT_OK);
    EXPECT_EQ(aBuffer.mStatus.mSize, lSize);
    EXPECT_TRUE(aBuffer.Content(lSize) == aStream.mImage) << "image differs";
    EXPECT_TRUE(aBuffer.GuardsIntact());
  }

  // Members are built in this order and destroyed in reverse, so the virtual clock, the manager
  // and the link all outlive the receiver that uses them.
  tbplatform::VirtualClockScope mClock{tbplatform::ClockMode::Virtual};
  RecordingManager mManager;
  AnsweringLink mLink;
  DataReceiver mReceiver{0, &mManager};
};
