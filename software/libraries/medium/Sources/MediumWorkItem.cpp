/*
 * Joins the two half requests of one grab into a single answer for the caller. The halves report
 * through the item's own events and status blocks, failures go to SetResult, and Complete then
 * merges the blocks and signals the caller. Reset must come before an item is used again, because
 * the setters assert that their fields are still clear.
 */
#include "MediumWorkItem.h"

#include <cassert>

#include "TbResultCodes.h"

// The table points into this very object, so an item must stay where it was built.
MediumWorkItem::MediumWorkItem() : mEventTable{&mEvents[0], &mEvents[1]} {}

void MediumWorkItem::SetUserEvent(TbResultEvent* aEvent) {
  assert(aEvent != 0);
  assert(mUserEvent == 0);
  mUserEvent = aEvent;
}

void MediumWorkItem::SetUserSharedMemory(DriverSharedMemory* aSharedMemory) {
  assert(aSharedMemory != 0);
  assert(mUserSharedMemory == 0);
  mUserSharedMemory = aSharedMemory;
}

void MediumWorkItem::SetSumReceived(bool aSumReceived) {
  assert(!mSumReceived);
  mSumReceived = aSumReceived;
}

void MediumWorkItem::SetCheckImageID(bool aCheck) { mCheckImageID = aCheck; }

void MediumWorkItem::SetResult(ULONG aResult) {
  assert(aResult != 0);
  mResult = aResult;
}

void MediumWorkItem::Reset() {
  mSumReceived = false;
  mCheckImageID = true;
  mEvents[0].Reset();
  mEvents[1].Reset();
  mResult = 0;
  mDoneMask = 0;
  mUserEvent = nullptr;
  mUserSharedMemory = nullptr;
}

void MediumWorkItem::Complete() {
  assert(mUserSharedMemory != 0);
  const DriverSharedMemory& lFirst = mShared[0];
  const DriverSharedMemory& lSecond = mShared[1];
  DriverSharedMemory& lUser = *mUserSharedMemory;
  lUser.mExpectedResendCount = lFirst.mExpectedResendCount + lSecond.mExpectedResendCount;
  lUser.mIgnoredPacketCount = lFirst.mIgnoredPacketCount + lSecond.mIgnoredPacketCount;
  lUser.mLostPacketCount = lFirst.mLostPacketCount + lSecond.mLostPacketCount;
  lUser.mResendRequestCount = lFirst.mResendRequestCount + lSecond.mResendRequestCount;
  lUser.mStartPacketCount = lFirst.mStartPacketCount + lSecond.mStartPacketCount;
  lUser.mUnexpectedResendCount = lFirst.mUnexpectedResendCount + lSecond.mUnexpectedResendCount;
  lUser.mImageStatus = lSecond.mImageStatus;
  lUser.mImageID = lSecond.mImageID;
  lUser.mResult = lSecond.mResult;
  lUser.mTimestamp = lSecond.mTimestamp;
  lUser.mSubChannelID = lSecond.mSubChannelID;
  // With summing on, halves of 1000 and 1200 bytes report 2200; otherwise the second half's 1200
  // stands for the image.
  lUser.mSize = mSumReceived ? lSecond.mSize + lFirst.mSize : lSecond.mSize;
  ULONG lResult = mResult;
  // Halves of two different frames make no image. A half that failed took no frame to compare:
  // its own result tells the caller why (an abort stays an abort, a time-out a time-out).
  if (lResult == TB_RESULT_OK && mCheckImageID && lFirst.mImageID != lSecond.mImageID) {
    lResult = TB_RESULT_DEVICE_ERROR;
  }
  TbResultEvent* lEvent = mUserEvent;
  // Signalling comes last: the caller may read its status block as soon as it wakes.
  lEvent->SignalResult(lResult);
}
