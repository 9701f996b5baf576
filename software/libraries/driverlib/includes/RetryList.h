// The missing packets of one receive request: IDs that have been, or are to be, asked for
// again. Entries from head up to the send cursor have been requested; entries from the send
// cursor up to the tail wait for a transmit buffer or the engine's budget. The ring holds at
// most capacity − 1 IDs.
//
// Requests are bounded, so loss cannot feed on itself: an ID already requested is asked
// again only once its repeat interval has passed since it was last asked for, whatever calls
// for a new round (the interval follows how fast the device answers, within the request's
// packet time-out: RetryEngine::RepeatInterval); a resend that arrives out of order
// asks nothing again (the ones before it may merely be on their way); and every request
// takes the engine's budget. A round of repeats cut short by the budget goes on from where
// it stopped on the next SendRequests.
#pragma once

#include "RetryEngine.h"

class RetryList {
 public:
  static constexpr ULONG MAX_CAPACITY = 4096;
  static constexpr ULONG MIN_CAPACITY = 2;

  RetryList();
  virtual ~RetryList();
  RetryList(const RetryList&) = delete;
  RetryList& operator=(const RetryList&) = delete;

  // Empties the list; the capacity is clamped to 2..4096. Channel and engine stay.
  void Reset(ULONG aCapacity);
  void SetChannel(ULONG aChannel) { mChannel = aChannel; }
  void SetImageId(ULONG aImageId) { mImageId = aImageId; }
  void SetPacketSize(ULONG aPacketSize) { mPacketSize = aPacketSize; }
  void SetRetryEngine(RetryEngine* aEngine) { mEngine = aEngine; }
  // Counts every request sent (null: none counted); kept by Reset.
  void SetSentCounter(ULONG* aCounter) { mSentCounter = aCounter; }
  // The longest time (100-ns units) before a requested ID may be asked again; 0: at once.
  // Kept by Reset.
  void SetRepeatInterval(ULONGLONG aInterval) { mRepeatInterval = aInterval; }
  ULONG GetListSize() const { return mCapacity; }
  // The smallest open ID, 0xFFFF when the list is empty. Kept current as IDs come and go:
  // every received packet asks for it.
  USHORT GetFirstPacketId() const { return IsEmpty() ? 0xFFFF : static_cast<USHORT>(mFirstPacketId); }
  bool IsEmpty() const { return mHead == mTail; }
  ULONG GetCount() const { return (mTail + mCapacity - mHead) % mCapacity; }
  ULONG GetImageId() const { return mImageId; }
  // Entries not asked for yet (no transmit buffer or budget when they came).
  bool HasUnsent() const { return mSendCursor != mTail; }

  // Adds first … last (first even when above last) and sends what it can. False when the
  // ring overflowed: every entry is then dropped and the capacity is 4096.
  bool AddRetries(USHORT aFirst, USHORT aLast);
  // A resent packet arrived: when it was requested, it leaves the list (*aFound true); the
  // others stay as they are. Always true (the form keeps the caller's overflow path).
  bool RemoveRetry(USHORT aPacketId, bool* aFound);
  // The image ended at aLastId: IDs above it belong to no packet and leave the list.
  void RemoveAbove(USHORT aLastId);
  // Goes on with a round of repeats cut short, then sends the entries not requested yet, in
  // list order.
  void SendRequests();
  // A round of repeats: every open entry whose repeat interval has passed is asked again.
  void ResendRequests();

 private:
  bool InternalAddRetry(USHORT aPacketId);
  bool SendRequest(USHORT aPacketId);
  ULONG Next(ULONG aIndex) const { return (aIndex + 1) % mCapacity; }
  // The set of open IDs beside the ring, for the lowest one.
  void Mark(ULONG aPacketId);
  void Unmark(ULONG aPacketId);
  void FindFirstFrom(ULONG aPacketId);
  // The ring ran full: every entry is dropped and the capacity is 4096.
  void Overflow();

  // The positions first: every received packet looks at them, the ring rarely.
  ULONG mTail;
  ULONG mHead;
  ULONG mCapacity;
  ULONG mSendCursor;
  ULONG mChannel;
  ULONG mImageId;
  ULONG mPacketSize;
  RetryEngine* mEngine;
  ULONG* mSentCounter;
  ULONG mFirstPacketId;
  ULONG mDuplicates;  // IDs in the ring more than once (a range past 0xFFFF): the set is then inexact
  ULONGLONG mRepeatInterval;
  ULONG mRepeatCursor;  // the next entry a round of repeats looks at
  bool mRepeating;      // a round of repeats is under way
  ULONG mRing[MAX_CAPACITY];
  ULONGLONG mSentAt[MAX_CAPACITY];  // when each requested entry was last asked for
  ULONGLONG mOpen[65536 / 64];
};
