// A resend sender that keeps every request it was given, and can run out of buffers.
#pragma once

#include <vector>

#include "RetryEngine.h"
#include "TbStreamRecords.h"

class RecordingRetryEngine : public RetryEngine {
 public:
  struct Sent {
    ULONG mChannel;
    ResendRequest mRequest;
  };

  UCHAR* LockTxBuffer(ULONG aSize, ULONG aChannel) override {
    if (mBuffersLeft == 0 || aSize != RESEND_REQUEST_SIZE) return nullptr;
    if (mBuffersLeft > 0) --mBuffersLeft;
    mChannel = aChannel;
    return mPayload;
  }
  void ReleaseTxBuffer(UCHAR* aPayload, ULONG aSize) override {
    ResendRequest lRequest{};
    if (TbReadResendRequest(aPayload, aSize, lRequest)) mSent.push_back(Sent{mChannel, lRequest});
  }

  std::vector<USHORT> PacketIds() const {
    std::vector<USHORT> lIds;
    for (const Sent& lSent : mSent) lIds.push_back(lSent.mRequest.mPacketID);
    return lIds;
  }

  std::vector<Sent> mSent;
  long mBuffersLeft = -1;  // -1: without limit
  void SetRequestCounter(USHORT aValue) { mRequestCounter = aValue; }

 private:
  UCHAR mPayload[RESEND_REQUEST_SIZE] = {};
  ULONG mChannel = 0;
};
