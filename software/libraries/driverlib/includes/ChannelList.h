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

  // The counters of the lists' block: the calls of each operation.
  static constexpr ULONG STAT_COUNTERS = 31;
  enum Counter : ULONG {
    STAT_PUSH_PLAIN = 0,
    STAT_PUSH_WITH_FLAG = 1,
    STAT_PUSH_WITH_SETTING = 2,
    STAT_FIND = 3,
    STAT_FIND_OR_CREATE = 4,
    STAT_CREATE = 5,
    STAT_HEAD = 6,
    STAT_SET_FIRST_PACKET_TIMEOUT = 7,
    STAT_SET_PACKET_TIMEOUT = 8,
    STAT_SET_REQUEST_TIMEOUT = 9,
    STAT_SEND_RESENDS = 10,
    STAT_VERIFY_TIMEOUT = 11,
    STAT_ABORT = 12,
    STAT_IS_PENDING = 13,
  };

  // Statistics blocks shared by the driver's receivers and lists (null: not counted).
  void SetStatistics(FastStats* aReceiver, FastStats* aRequests, FastStats* aList = nullptr);

 private:
  void Count(Counter aCounter) {
    if (mListStatistics != nullptr) mListStatistics->Increment(aCounter);
  }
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
  FastStats* mListStatistics = nullptr;
};
