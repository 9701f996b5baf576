// The missing packets of one receive request: IDs that have been, or are to be, asked for
// again. Entries from head up to the send cursor have been requested; entries from the send
// cursor up to the tail wait for a transmit buffer. The ring holds at most capacity − 1 IDs.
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
  ULONG GetListSize() const { return mCapacity; }
  // The smallest open ID, 0xFFFF when the list is empty. Kept current as IDs come and go:
  // every received packet asks for it.
  USHORT GetFirstPacketId() const { return IsEmpty() ? 0xFFFF : static_cast<USHORT>(mFirstPacketId); }
  bool IsEmpty() const { return mHead == mTail; }
  ULONG GetCount() const { return (mTail + mCapacity - mHead) % mCapacity; }
  ULONG GetImageId() const { return mImageId; }

  // Adds first … last (first even when above last) and sends what it can. False when the
  // ring overflowed: every entry is then dropped and the capacity is 4096.
  bool AddRetries(USHORT aFirst, USHORT aLast);
  // A resent packet arrived: when it was requested, the requests before it are queued again
  // (they were evidently lost) and it leaves the list. False when re-queuing overflowed.
  bool RemoveRetry(USHORT aPacketId, bool* aFound);
  // The image ended at aLastId: IDs above it belong to no packet and leave the list.
  void RemoveAbove(USHORT aLastId);
  // Sends the entries that found no transmit buffer before, in list order.
  void SendRequests();
  // Sends every open entry again.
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
  ULONG mFirstPacketId;
  ULONG mDuplicates;  // IDs in the ring more than once (a range past 0xFFFF): the set is then inexact
  ULONG mRing[MAX_CAPACITY];
  ULONGLONG mOpen[65536 / 64];
};
