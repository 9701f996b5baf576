// One data channel of a connection: its data receiver and the channel number, in the
// channel list's chain. Late copies of an image that was already received whole (a resend
// answered twice, a duplicate on the wire) are dropped before the receiver sees them: while
// the receiver waits for a first packet it takes any block, so such a copy would start the
// next request with a finished image. A device that restarted counts its blocks from 0
// again: the first packet of an older block, sent as such and not as a resend, or a request
// that timed out, ends the dropping.
#pragma once

#include "DataReceiver.h"
#include "KernelPool.h"
#include "RequestManager.h"

class ChannelContext : public RequestManager {
 public:
  static constexpr ULONG POOL_TAG = TbPoolTag('W', 'd', 'm', ' ');

  ChannelContext(ULONG aChannel, RequestManager* aManager, RetryEngine* aRetryEngine);
  ~ChannelContext() override;
  ChannelContext(const ChannelContext&) = delete;
  ChannelContext& operator=(const ChannelContext&) = delete;

  // The receiver's three push forms; results as DataReceiver::PushRequest gives them.
  ULONG PushRequest(UCHAR* aBuffer, ULONG aSize, PVOID aToken);
  ULONG PushRequest(DriverSharedMemory* aStatus, UCHAR* aBuffer, ULONG aSize, PVOID aToken,
                    bool aAcceptImageErrors);
  ULONG PushRequest(DriverSharedMemory* aStatus, UCHAR* aBuffer, ULONG aSize, PVOID aToken,
                    const DataReceiverSetting& aSetting);

  // One data packet; true when it completed a request.
  bool ProcessPacket(const UCHAR* aPacket, ULONG aLength);
  // Ends every pending request (aborted) and forgets the last image: after a device restart
  // its block numbers start again.
  void AbordPendingRequest();

  DataReceiver& GetReceiver() { return mReceiver; }
  const DataReceiver& GetReceiver() const { return mReceiver; }
  ULONG GetChannel() const { return mChannel; }
  ULONG GetLateCopiesDropped() const { return mLateCopies; }

  // The receiver completes through here; the caller's token goes on to the real manager.
  void CompleteRequest(PVOID aRequestToken, ULONG aResult, ULONG aByteCount) override;

  ChannelContext* mNext = nullptr;

 private:
  // A pushed request's token.
  struct Pending {
    PVOID mToken = nullptr;
    bool mUsed = false;
  };

  Pending* TakeSlot(PVOID aToken);
  ULONG AfterPush(Pending* aSlot, ULONG aResult);
  // A packet of an image already received whole; a device that started over is recognised
  // and its blocks are taken again.
  bool IsLateCopy(const UCHAR* aPacket, ULONG aLength);

  DataReceiver mReceiver;
  ULONG mChannel;
  RequestManager* mManager;
  // Four pending requests and a fifth that the receiver completes at once as an overflow.
  Pending mPending[DataReceiver::MAX_REQUESTS + 1];
  // The block ID of the last image received whole.
  bool mHaveCompleted = false;
  ULONG mLastCompleted = 0;
  ULONG mLateCopies = 0;
};
