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
  bool ReleaseTxBuffer(UCHAR* aPayload, ULONG aSize) override {
    if (mDropsLeft > 0) {
      --mDropsLeft;
      return false;  // the transmit path had no room after all
    }
    ResendRequest lRequest{};
    if (TbReadResendRequest(aPayload, aSize, lRequest)) mSent.push_back(Sent{mChannel, lRequest});
    return true;
  }

  std::vector<USHORT> PacketIds() const {
    std::vector<USHORT> lIds;
    for (const Sent& lSent : mSent) lIds.push_back(lSent.mRequest.mPacketID);
    return lIds;
  }

  std::vector<Sent> mSent;
  long mBuffersLeft = -1;  // -1: without limit
  long mDropsLeft = 0;     // requests the transmit path drops after handing out a buffer
  void SetRequestCounter(USHORT aValue) { mRequestCounter = aValue; }

 private:
  UCHAR mPayload[RESEND_REQUEST_SIZE] = {};
  ULONG mChannel = 0;
};
