// The queue of the receivers' resend requests: nothing leaves before Send, and a frame queued
// while Send is sending (the wire delivering inside a send, an answer asking again) leaves
// with that same call, in order, once.
#include <gtest/gtest.h>

#include <vector>

#include "FilterTransmitQueue.h"
#include "TbDriverStatus.h"

namespace {

// The adapter's side: records each frame's first byte; the first frames sent each queue one
// more and send again from inside the send.
class Lower : public PacketEngine {
 public:
  void* LockTxBuffer(bool) override { return new UCHAR[64]; }
  ULONG ReleaseTxBuffer(void* aBuffer, ULONG aLength, bool) override {
    auto* lFrame = static_cast<UCHAR*>(aBuffer);
    if (aLength > 0) mSent.push_back(lFrame[0]);
    delete[] lFrame;
    if (mAnswers > 0 && mQueue != nullptr) {
      --mAnswers;
      Queue(*mQueue, static_cast<UCHAR>(100 + mSent.size()));
      mQueue->Send();
    }
    return TB_STATUS_SUCCESS;
  }
  ULONG GetTxBufferSize() const override { return 64; }

  static void Queue(vidletfilter::TransmitQueue& aQueue, UCHAR aMark) {
    auto* lBuffer = static_cast<UCHAR*>(aQueue.LockTxBuffer(false));
    lBuffer[0] = aMark;
    EXPECT_EQ(aQueue.ReleaseTxBuffer(lBuffer, 60, false), TB_STATUS_SUCCESS);
  }

  std::vector<UCHAR> mSent;
  int mAnswers = 0;
  vidletfilter::TransmitQueue* mQueue = nullptr;
};

TEST(FilterTransmitQueueTest, FramesLeaveOnlyWithSendInOrderAlsoThoseQueuedWhileItSends) {
  Lower lLower;
  vidletfilter::TransmitQueue lQueue(&lLower);
  lLower.mQueue = &lQueue;
  lLower.mAnswers = 3;
  Lower::Queue(lQueue, 1);
  Lower::Queue(lQueue, 2);
  // A buffer given back unused sends nothing.
  EXPECT_EQ(lQueue.ReleaseTxBuffer(lQueue.LockTxBuffer(false), 0, false), TB_STATUS_SUCCESS);
  EXPECT_TRUE(lLower.mSent.empty());
  lQueue.Send();
  EXPECT_EQ(lLower.mSent, (std::vector<UCHAR>{1, 2, 101, 102, 103}));
  lQueue.Send();
  EXPECT_EQ(lLower.mSent.size(), 5u);
}

}  // namespace
