/*
 * Keeps the channel contexts in a singly linked list and passes requests, settings and periodic
 * work on to them. A pushed request finds its channel or creates it, and the channel does the
 * rest. Time-outs and statistics are applied to the existing channels and also kept for those
 * created later. The spin lock covers the list head; contexts stay linked until the destructor
 * frees them, which the walks rely on.
 */
#include "ChannelList.h"

#include <new>

#include "KernelPool.h"

ChannelList::ChannelList(RequestManager* aManager, RetryEngine* aRetryEngine)
    : mManager(aManager), mRetryEngine(aRetryEngine) {
  KeInitializeSpinLock(&mLock);
}

// Takes no lock, so nobody else may still use the list. Placement new built the contexts in pool
// memory, hence the explicit destructor call before each free.
ChannelList::~ChannelList() {
  ChannelContext* lChannel = mFirst;
  mFirst = nullptr;
  while (lChannel != nullptr) {
    ChannelContext* lNext = lChannel->mNext;
    lChannel->~ChannelContext();
    ExFreePoolWithTag(lChannel, ChannelContext::POOL_TAG);
    lChannel = lNext;
  }
}

ChannelContext* ChannelList::Head() {
  Count(STAT_HEAD);
  KIRQL lOld;
  KeAcquireSpinLock(&mLock, &lOld);
  ChannelContext* lFirst = mFirst;
  KeReleaseSpinLock(&mLock, lOld);
  return lFirst;
}

ChannelContext* ChannelList::Find(ULONG aChannel) {
  Count(STAT_FIND);
  // Only the head is read under the lock. The walk needs mNext to stay unchanged once a context is
  // linked.
  for (ChannelContext* lChannel = Head(); lChannel != nullptr; lChannel = lChannel->mNext) {
    if (lChannel->GetChannel() == aChannel) return lChannel;
  }
  return nullptr;
}

// Returns null when the pool is exhausted. It does not look for an existing context of that
// number; FindOrCreate does so first.
ChannelContext* ChannelList::CreateChannel(ULONG aChannel) {
  Count(STAT_CREATE);
  void* lMemory = ExAllocatePoolWithTag(NonPagedPool, sizeof(ChannelContext), ChannelContext::POOL_TAG);
  if (lMemory == nullptr) return nullptr;
  ChannelContext* lChannel = new (lMemory) ChannelContext(aChannel, mManager, mRetryEngine);
  DataReceiver& lReceiver = lChannel->GetReceiver();
  lReceiver.SetStatistics(mReceiverStatistics);
  lReceiver.SetRequestStatistics(mRequestStatistics);
  // The flag bits tell a time-out that was set from one that never was, so even a 0 is handed on;
  // without its flag the receiver keeps its default.
  if ((mStored & STORED_FIRST_PACKET) != 0) lReceiver.SetFirstPacketTimeout(mFirstPacketTimeout);
  if ((mStored & STORED_PACKET) != 0) lReceiver.SetPacketTimeout(mPacketTimeout);
  if ((mStored & STORED_REQUEST) != 0) lReceiver.SetRequestTimeout(mRequestTimeout);
  KIRQL lOld;
  // Linked only after its configuration, so that a walk does not meet a context half set up.
  KeAcquireSpinLock(&mLock, &lOld);
  lChannel->mNext = mFirst;
  mFirst = lChannel;
  KeReleaseSpinLock(&mLock, lOld);
  return lChannel;
}

ChannelContext* ChannelList::FindOrCreate(ULONG aChannel) {
  Count(STAT_FIND_OR_CREATE);
  ChannelContext* lChannel = Find(aChannel);
  return lChannel != nullptr ? lChannel : CreateChannel(aChannel);
}

namespace {
// The receiver's answer as the list gives it: taken (pending or completed) or refused.
ULONG PushAnswer(ULONG aResult) {
  // TB_RESULT_OVERFLOW also becomes RESULT_DONE: DataReceiver::BeginPush has by then completed the
  // token through the manager, if there is one, and the caller must not complete it again.
  return aResult == TB_RESULT_INVALID_ARGUMENT ? TB_RESULT_INVALID_ARGUMENT : ChannelList::RESULT_DONE;
}
}  // namespace

ULONG ChannelList::PushRequest(ULONG aChannel, UCHAR* aBuffer, ULONG aSize, PVOID aToken) {
  Count(STAT_PUSH_PLAIN);
  ChannelContext* lChannel = FindOrCreate(aChannel);
  // The token has not been handed on at this point, so its completion stays with the caller.
  if (lChannel == nullptr) return RESULT_NO_MEMORY;
  return PushAnswer(lChannel->PushRequest(aBuffer, aSize, aToken));
}

ULONG ChannelList::PushRequest(ULONG aChannel, DriverSharedMemory* aStatus, UCHAR* aBuffer,
                               ULONG aSize, PVOID aToken, bool aAcceptImageErrors) {
  Count(STAT_PUSH_WITH_FLAG);
  ChannelContext* lChannel = FindOrCreate(aChannel);
  if (lChannel == nullptr) return RESULT_NO_MEMORY;
  return PushAnswer(lChannel->PushRequest(aStatus, aBuffer, aSize, aToken, aAcceptImageErrors));
}

ULONG ChannelList::PushRequest(ULONG aChannel, DriverSharedMemory* aStatus, UCHAR* aBuffer,
                               ULONG aSize, PVOID aToken, const DataReceiverSetting& aSetting) {
  Count(STAT_PUSH_WITH_SETTING);
  ChannelContext* lChannel = FindOrCreate(aChannel);
  if (lChannel == nullptr) return RESULT_NO_MEMORY;
  return PushAnswer(lChannel->PushRequest(aStatus, aBuffer, aSize, aToken, aSetting));
}

void ChannelList::SetFirstPacketTimeout(ULONG aMilliseconds) {
  Count(STAT_SET_FIRST_PACKET_TIMEOUT);
  mFirstPacketTimeout = aMilliseconds;
  mStored |= STORED_FIRST_PACKET;
  ForEach([&](ChannelContext& aChannel) { aChannel.GetReceiver().SetFirstPacketTimeout(aMilliseconds); });
}

void ChannelList::SetPacketTimeout(ULONG aMilliseconds) {
  Count(STAT_SET_PACKET_TIMEOUT);
  mPacketTimeout = aMilliseconds;
  mStored |= STORED_PACKET;
  ForEach([&](ChannelContext& aChannel) { aChannel.GetReceiver().SetPacketTimeout(aMilliseconds); });
}

void ChannelList::SetRequestTimeout(ULONG aMilliseconds) {
  Count(STAT_SET_REQUEST_TIMEOUT);
  mRequestTimeout = aMilliseconds;
  mStored |= STORED_REQUEST;
  ForEach([&](ChannelContext& aChannel) { aChannel.GetReceiver().SetRequestTimeout(aMilliseconds); });
}

void ChannelList::SendResendRequests() {
  Count(STAT_SEND_RESENDS);
  ForEach([](ChannelContext& aChannel) { aChannel.GetReceiver().SendResendRequests(); });
}

// Has to be called repeatedly: DataReceiver checks its request timers during this call, and looks
// at just its oldest request.
void ChannelList::VerifyTimeout() {
  Count(STAT_VERIFY_TIMEOUT);
  ForEach([](ChannelContext& aChannel) { aChannel.GetReceiver().VerifyTimeout(); });
}

void ChannelList::AbordPendingRequest() {
  Count(STAT_ABORT);
  ForEach([](ChannelContext& aChannel) { aChannel.AbordPendingRequest(); });
}

bool ChannelList::IsRequestPending() {
  Count(STAT_IS_PENDING);
  for (ChannelContext* lChannel = Head(); lChannel != nullptr; lChannel = lChannel->mNext) {
    if (lChannel->GetReceiver().IsRequestPending()) return true;
  }
  return false;
}

void ChannelList::SetStatistics(FastStats* aReceiver, FastStats* aRequests, FastStats* aList) {
  mListStatistics = aList;
  // CreateChannel hands these to later channels, null included. The list does not free them.
  mReceiverStatistics = aReceiver;
  mRequestStatistics = aRequests;
  ForEach([&](ChannelContext& aChannel) {
    aChannel.GetReceiver().SetStatistics(aReceiver);
    aChannel.GetReceiver().SetRequestStatistics(aRequests);
  });
}
