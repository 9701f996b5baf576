#include "RetryList.h"

#include <algorithm>

#include "TbStreamRecords.h"

RetryList::RetryList()
    : mTail(0), mHead(0), mCapacity(MAX_CAPACITY), mSendCursor(0), mChannel(0), mImageId(0), mPacketSize(0),
      mEngine(nullptr), mRing{} {}

RetryList::~RetryList() {
  Reset(MAX_CAPACITY);
  mChannel = 0;
  mEngine = nullptr;
}

void RetryList::Reset(ULONG aCapacity) {
  mImageId = 0;
  mTail = mHead = mSendCursor = 0;
  mPacketSize = 0;
  mCapacity = std::clamp(aCapacity, MIN_CAPACITY, MAX_CAPACITY);
}

USHORT RetryList::GetFirstPacketId() const {
  ULONG lFirst = 0xFFFF;
  for (ULONG i = mHead; i != mTail; i = Next(i)) lFirst = std::min(lFirst, mRing[i]);
  return static_cast<USHORT>(lFirst);
}

bool RetryList::InternalAddRetry(USHORT aPacketId) {
  mRing[mTail] = aPacketId;
  mTail = Next(mTail);
  if (mTail == mHead) {
    Reset(MAX_CAPACITY);
    return false;
  }
  return true;
}

bool RetryList::AddRetries(USHORT aFirst, USHORT aLast) {
  // Stops after the last ID, so a range that ends at 0xFFFF does not wrap round to 0.
  for (USHORT lId = aFirst;; ++lId) {
    if (!InternalAddRetry(lId)) return false;
    if (lId >= aLast) break;
  }
  SendRequests();
  return true;
}

bool RetryList::RemoveRetry(USHORT aPacketId, bool* aFound) {
  *aFound = false;
  ULONG lAt = mHead;
  while (lAt != mSendCursor && mRing[lAt] != aPacketId) lAt = Next(lAt);
  if (lAt == mSendCursor) return true;
  while (mHead != lAt) {
    USHORT lLost = static_cast<USHORT>(mRing[mHead]);
    mHead = Next(mHead);
    if (!InternalAddRetry(lLost)) return false;
  }
  mHead = Next(mHead);
  SendRequests();
  *aFound = true;
  return true;
}

void RetryList::SendRequests() {
  while (mSendCursor != mTail) {
    if (!SendRequest(static_cast<USHORT>(mRing[mSendCursor]))) return;
    mSendCursor = Next(mSendCursor);
  }
}

void RetryList::ResendRequests() {
  mSendCursor = mHead;
  SendRequests();
}

bool RetryList::SendRequest(USHORT aPacketId) {
  if (mEngine == nullptr) return false;
  UCHAR* lPayload = mEngine->LockTxBuffer(RESEND_REQUEST_SIZE, mChannel);
  if (lPayload == nullptr) return false;
  ResendRequest lRequest;
  lRequest.mRequestID = mEngine->TakeRequestId();
  lRequest.mPacketID = aPacketId;
  lRequest.mBlockID = mImageId;
  lRequest.mCheckWord = mPacketSize * aPacketId + mImageId;
  TbWriteResendRequest(lPayload, lRequest);
  mEngine->ReleaseTxBuffer(lPayload, RESEND_REQUEST_SIZE);
  return true;
}
