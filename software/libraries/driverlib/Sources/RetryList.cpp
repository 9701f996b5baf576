#include "RetryList.h"

#include <algorithm>

#include "KernelTime.h"
#include "TbStreamRecords.h"

RetryList::RetryList()
    : mTail(0), mHead(0), mCapacity(MAX_CAPACITY), mSendCursor(0), mChannel(0), mImageId(0), mPacketSize(0),
      mEngine(nullptr), mSentCounter(nullptr), mFirstPacketId(0xFFFF), mDuplicates(0), mRepeatInterval(0),
      mRepeatCursor(0), mRepeating(false), mRing{}, mSentAt{}, mOpen{} {}

RetryList::~RetryList() {
  Reset(MAX_CAPACITY);
  mChannel = 0;
  mEngine = nullptr;
}

void RetryList::Reset(ULONG aCapacity) {
  // Only the marks of the entries still open are cleared: the set is large, the list short.
  if (mDuplicates > 0) {
    for (ULONGLONG& lWord : mOpen) lWord = 0;
  } else {
    for (ULONG i = mHead; i != mTail; i = Next(i)) Unmark(mRing[i]);
  }
  mDuplicates = 0;
  mFirstPacketId = 0xFFFF;
  mImageId = 0;
  mTail = mHead = mSendCursor = mRepeatCursor = 0;
  mRepeating = false;
  mPacketSize = 0;
  mCapacity = std::clamp(aCapacity, MIN_CAPACITY, MAX_CAPACITY);
}

void RetryList::Mark(ULONG aPacketId) {
  ULONGLONG& lWord = mOpen[aPacketId / 64];
  const ULONGLONG lBit = 1ull << (aPacketId % 64);
  if ((lWord & lBit) != 0) ++mDuplicates;
  lWord |= lBit;
  if (mHead == mTail || aPacketId < mFirstPacketId) mFirstPacketId = aPacketId;
}

void RetryList::Unmark(ULONG aPacketId) { mOpen[aPacketId / 64] &= ~(1ull << (aPacketId % 64)); }

// The lowest open ID from aPacketId on, after the one below it left.
void RetryList::FindFirstFrom(ULONG aPacketId) {
  if (mHead == mTail) {
    mFirstPacketId = 0xFFFF;
    return;
  }
  if (mDuplicates > 0) {
    ULONG lFirst = 0xFFFF;
    for (ULONG i = mHead; i != mTail; i = Next(i)) lFirst = std::min(lFirst, mRing[i]);
    mFirstPacketId = lFirst;
    return;
  }
  for (ULONG lWord = aPacketId / 64; lWord < 65536 / 64; ++lWord) {
    ULONGLONG lBits = mOpen[lWord];
    if (lWord == aPacketId / 64) lBits &= ~0ull << (aPacketId % 64);
    if (lBits != 0) {
      mFirstPacketId = lWord * 64 + static_cast<ULONG>(__builtin_ctzll(lBits));
      return;
    }
  }
  mFirstPacketId = 0xFFFF;
}

bool RetryList::InternalAddRetry(USHORT aPacketId) {
  Mark(aPacketId);
  mRing[mTail] = aPacketId;
  mTail = Next(mTail);
  if (mTail == mHead) {
    Overflow();
    return false;
  }
  return true;
}

void RetryList::Overflow() {
  // A full ring looks empty to Reset: every mark goes.
  for (ULONGLONG& lWord : mOpen) lWord = 0;
  mHead = mTail;
  Reset(MAX_CAPACITY);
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
  if (mEngine != nullptr) mEngine->NoteAnswerDelay(KeQueryInterruptTime() - mSentAt[lAt]);
  // The entries before it move up by one, in order, with their request times; the repeat
  // round keeps its place among them.
  bool lCursorMoves = false;
  for (ULONG i = mHead; i != Next(lAt); i = Next(i)) lCursorMoves = lCursorMoves || i == mRepeatCursor;
  for (ULONG i = lAt; i != mHead;) {
    const ULONG lBefore = (i + mCapacity - 1) % mCapacity;
    mRing[i] = mRing[lBefore];
    mSentAt[i] = mSentAt[lBefore];
    i = lBefore;
  }
  mHead = Next(mHead);
  if (lCursorMoves) mRepeatCursor = Next(mRepeatCursor);
  if (mDuplicates > 0) {
    FindFirstFrom(0);
  } else {
    Unmark(aPacketId);
    if (aPacketId == mFirstPacketId) FindFirstFrom(aPacketId);
  }
  SendRequests();
  *aFound = true;
  return true;
}

void RetryList::RemoveAbove(USHORT aLastId) {
  // Compacts the ring in order; the send cursor keeps its place among the entries that stay.
  ULONG lWrite = mHead;
  ULONG lCursor = mSendCursor;
  for (ULONG lRead = mHead; lRead != mTail; lRead = Next(lRead)) {
    if (lRead == mSendCursor) lCursor = lWrite;
    if (mRing[lRead] > aLastId) {
      if (mDuplicates == 0) Unmark(mRing[lRead]);
      continue;
    }
    mRing[lWrite] = mRing[lRead];
    mSentAt[lWrite] = mSentAt[lRead];
    lWrite = Next(lWrite);
  }
  if (mSendCursor == mTail) lCursor = lWrite;
  mTail = lWrite;
  mSendCursor = lCursor;
  // A round of repeats starts again from the head: what it asked for already is not due.
  mRepeatCursor = mHead;
  if (mHead == mTail) mFirstPacketId = 0xFFFF;
}

void RetryList::SendRequests() {
  if (!mRepeating && mSendCursor == mTail) return;  // the periodic call's usual case
  const ULONGLONG lNow = KeQueryInterruptTime();
  if (mRepeating) {
    const ULONGLONG lInterval = mEngine != nullptr ? mEngine->RepeatInterval(mRepeatInterval) : mRepeatInterval;
    for (; mRepeatCursor != mSendCursor; mRepeatCursor = Next(mRepeatCursor)) {
      if (lNow - mSentAt[mRepeatCursor] < lInterval) continue;
      if (!SendRequest(static_cast<USHORT>(mRing[mRepeatCursor]))) return;
      mSentAt[mRepeatCursor] = lNow;
    }
    mRepeating = false;
  }
  while (mSendCursor != mTail) {
    if (!SendRequest(static_cast<USHORT>(mRing[mSendCursor]))) return;
    mSentAt[mSendCursor] = lNow;
    mSendCursor = Next(mSendCursor);
  }
}

void RetryList::ResendRequests() {
  mRepeating = true;
  mRepeatCursor = mHead;
  SendRequests();
}

bool RetryList::SendRequest(USHORT aPacketId) {
  if (mEngine == nullptr || !mEngine->TakeBudget()) return false;
  UCHAR* lPayload = mEngine->LockTxBuffer(RESEND_REQUEST_SIZE, mChannel);
  if (lPayload == nullptr) return false;
  ResendRequest lRequest;
  lRequest.mRequestID = mEngine->TakeRequestId();
  lRequest.mPacketID = aPacketId;
  lRequest.mBlockID = mImageId;
  lRequest.mCheckWord = mPacketSize * aPacketId + mImageId;
  TbWriteResendRequest(lPayload, lRequest);
  // A request the transmit path dropped stays unsent, for the next round.
  if (!mEngine->ReleaseTxBuffer(lPayload, RESEND_REQUEST_SIZE)) return false;
  if (mSentCounter != nullptr) ++*mSentCounter;
  return true;
}
