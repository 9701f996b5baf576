// The data channels of one connection, newest first. A channel appears with its first receive
// request and lives as long as the list. The time-outs set on the list reach every receiver,
// also those created later.
//
// The lock guards the chain only: channels are never unlinked before the list goes, so a walk
// takes the head under the lock and follows the chain without it, and no receiver runs (or
// completes a request) under the lock.
#pragma once

#include "ChannelContext.h"
#include "FastStats.h"
#include "KernelSpinLock.h"

class ChannelList {
 public:
  // What a push answers.
  static constexpr ULONG RESULT_DONE = 0;        // the request is the receiver's now
  static constexpr ULONG RESULT_NO_MEMORY = 10;  // no channel could be made: the caller completes
  // TB_RESULT_INVALID_ARGUMENT: the receiver refused the request; the caller completes it.

  static constexpr ULONG STORED_FIRST_PACKET = 0x1;
  static constexpr ULONG STORED_PACKET = 0x2;
  static constexpr ULONG STORED_REQUEST = 0x4;

  ChannelList(RequestManager* aManager, RetryEngine* aRetryEngine);
  virtual ~ChannelList();
  ChannelList(const ChannelList&) = delete;
  ChannelList& operator=(const ChannelList&) = delete;

  ULONG PushRequest(ULONG aChannel, UCHAR* aBuffer, ULONG aSize, PVOID aToken);
  ULONG PushRequest(ULONG aChannel, DriverSharedMemory* aStatus, UCHAR* aBuffer, ULONG aSize,
                    PVOID aToken, bool aAcceptImageErrors);
  ULONG PushRequest(ULONG aChannel, DriverSharedMemory* aStatus, UCHAR* aBuffer, ULONG aSize,
                    PVOID aToken, const DataReceiverSetting& aSetting);

  ChannelContext* Find(ULONG aChannel);

  void SetFirstPacketTimeout(ULONG aMilliseconds);
  void SetPacketTimeout(ULONG aMilliseconds);
  void SetRequestTimeout(ULONG aMilliseconds);
  ULONG GetStoredFlags() const { return mStored; }

  void SendResendRequests();
  void VerifyTimeout();
  void AbordPendingRequest();
  bool IsRequestPending();

  // Statistics blocks shared by the driver's receivers (null: not counted).
  void SetStatistics(FastStats* aReceiver, FastStats* aRequests);

 private:
  ChannelContext* Head();
  ChannelContext* FindOrCreate(ULONG aChannel);
  ChannelContext* CreateChannel(ULONG aChannel);
  template <typename Operation>
  void ForEach(Operation aOperation) {
    for (ChannelContext* lChannel = Head(); lChannel != nullptr; lChannel = lChannel->mNext)
      aOperation(*lChannel);
  }

  ChannelContext* mFirst = nullptr;
  KSPIN_LOCK mLock;
  ULONG mStored = 0;
  ULONG mFirstPacketTimeout = 0;
  ULONG mPacketTimeout = 0;
  ULONG mRequestTimeout = 0;
  RequestManager* mManager;
  RetryEngine* mRetryEngine;
  FastStats* mReceiverStatistics = nullptr;
  FastStats* mRequestStatistics = nullptr;
};
