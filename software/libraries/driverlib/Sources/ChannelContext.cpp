#include "ChannelContext.h"

ChannelContext::ChannelContext(ULONG aChannel, RequestManager* aManager, RetryEngine* aRetryEngine)
    : mReceiver(aChannel, this), mChannel(aChannel), mManager(aManager) {
  mReceiver.SetRetryEngine(aRetryEngine);
}

ChannelContext::~ChannelContext() = default;

ChannelContext::Pending* ChannelContext::TakeSlot(PVOID aToken) {
  for (Pending& lSlot : mPending) {
    if (!lSlot.mUsed) {
      lSlot.mUsed = true;
      lSlot.mToken = aToken;
      lSlot.mStatus = nullptr;
      return &lSlot;
    }
  }
  return nullptr;  // cannot happen: at most four are pending and the fifth completes at once
}

ULONG ChannelContext::AfterPush(Pending* aSlot, ULONG aResult) {
  if (aResult == TB_RESULT_OK) {
    // The request just pushed is the newest pending one.
    const DataReceiverRequest& lNewest = mReceiver.Request(mReceiver.GetPendingCount() - 1);
    aSlot->mStatus = &const_cast<DataReceiverRequest&>(lNewest).Status();
  } else if (aResult == TB_RESULT_INVALID_ARGUMENT) {
    aSlot->mUsed = false;  // refused: the caller completes it
  }
  return aResult;
}

ULONG ChannelContext::PushRequest(UCHAR* aBuffer, ULONG aSize, PVOID aToken) {
  Pending* lSlot = TakeSlot(aToken);
  if (lSlot == nullptr) return TB_RESULT_INVALID_ARGUMENT;
  return AfterPush(lSlot, mReceiver.PushRequest(aBuffer, aSize, lSlot));
}

ULONG ChannelContext::PushRequest(DriverSharedMemory* aStatus, UCHAR* aBuffer, ULONG aSize,
                                  PVOID aToken, bool aAcceptImageErrors) {
  Pending* lSlot = TakeSlot(aToken);
  if (lSlot == nullptr) return TB_RESULT_INVALID_ARGUMENT;
  return AfterPush(lSlot, mReceiver.PushRequest(aStatus, aBuffer, aSize, lSlot, aAcceptImageErrors));
}

ULONG ChannelContext::PushRequest(DriverSharedMemory* aStatus, UCHAR* aBuffer, ULONG aSize,
                                  PVOID aToken, const DataReceiverSetting& aSetting) {
  Pending* lSlot = TakeSlot(aToken);
  if (lSlot == nullptr) return TB_RESULT_INVALID_ARGUMENT;
  return AfterPush(lSlot, mReceiver.PushRequest(aStatus, aBuffer, aSize, lSlot, aSetting));
}

bool ChannelContext::ProcessPacket(const UCHAR* aPacket, ULONG aLength) {
  Hdr_Data lHeader;
  if (mHaveCompleted && TbReadDataHeader(aPacket, aLength, lHeader) &&
      static_cast<SHORT>(static_cast<USHORT>(lHeader.mBlockID) - mLastCompleted) <= 0) {
    ++mLateCopies;
    return false;
  }
  return mReceiver.ProcessPacket(aPacket, aLength);
}

void ChannelContext::AbordPendingRequest() {
  mReceiver.AbordPendingRequest();
  mHaveCompleted = false;
}

void ChannelContext::CompleteRequest(PVOID aRequestToken, ULONG aResult, ULONG aByteCount) {
  Pending* lSlot = static_cast<Pending*>(aRequestToken);
  if (aResult == TB_RESULT_OK && lSlot->mStatus != nullptr) {
    mHaveCompleted = true;
    mLastCompleted = static_cast<USHORT>(lSlot->mStatus->mImageID);
  }
  PVOID lToken = lSlot->mToken;
  lSlot->mUsed = false;
  if (mManager != nullptr) mManager->CompleteRequest(lToken, aResult, aByteCount);
}
