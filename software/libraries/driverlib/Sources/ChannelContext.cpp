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
      return &lSlot;
    }
  }
  return nullptr;  // cannot happen: at most four are pending and the fifth completes at once
}

ULONG ChannelContext::AfterPush(Pending* aSlot, ULONG aResult) {
  if (aResult == TB_RESULT_INVALID_ARGUMENT) aSlot->mUsed = false;  // refused: the caller completes it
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

bool ChannelContext::IsLateCopy(const UCHAR* aPacket, ULONG aLength) {
  Hdr_Data lHeader;
  if (!mHaveCompleted || !TbReadDataHeader(aPacket, aLength, lHeader)) return false;
  if (TbCompareBlockId(lHeader.mBlockID, mLastCompleted) > 0) return false;
  // The first packet of an older block, sent as such and not as a resend: the device has
  // started over (its block IDs count from 0 again after a restart), nothing late.
  if (lHeader.mPacketID == 0 && (lHeader.mFlags & FLAG_DATA_RESENT) == 0 && lHeader.mBlockID != mLastCompleted) {
    mHaveCompleted = false;
    return false;
  }
  return true;
}

bool ChannelContext::ProcessPacket(const UCHAR* aPacket, ULONG aLength) {
  if (IsLateCopy(aPacket, aLength)) {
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
  ULONG lBlock = 0;
  if (aResult == TB_RESULT_OK && mReceiver.GetCompletingBlock(&lBlock)) {
    // Block IDs, never the trailer's image ID: a different counter of the device.
    mHaveCompleted = true;
    mLastCompleted = lBlock;
  } else if (aResult == TB_RESULT_TIMEOUT) {
    // Nothing came that was taken: a device that started over may send only older IDs.
    mHaveCompleted = false;
  }
  PVOID lToken = lSlot->mToken;
  lSlot->mUsed = false;
  if (mManager != nullptr) mManager->CompleteRequest(lToken, aResult, aByteCount);
}
