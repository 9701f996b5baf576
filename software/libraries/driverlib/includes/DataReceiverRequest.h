// One receive request of a data receiver: the user buffer, its status block, its receive
// setting, and the state the receiver keeps while the image arrives.
#pragma once

#include "DataCopier.h"
#include "FastStats.h"
#include "RetryList.h"
#include "SyncContext.h"
#include "TbResultCodes.h"
#include "TbStreamRecords.h"
#include "Timeout.h"

class DataReceiverRequest {
 public:
  enum State : ULONG { INIT = 0, RECEIVING = 1, COMPLETING = 2, COMPLETED = 3, DESTROYED = 4 };

  // Counters of the statistics block "DataReceiverRequest" (its name cut to 16 characters),
  // which the requests of every receiver of a driver share.
  enum Counter : ULONG {
    STAT_RESET_COPIER = 0,   // a copier chosen for a pushed setting
    STAT_COPIER_REFUSED,     // ... whose copy program was invalid: plain copy instead
    STAT_COPY_PACKET,        // payload placed
    STAT_COPY_LAST_PACKET,   // ... of which the image's last packet
    STAT_GET_RECEIVED,       // bytes before the first missing packet computed
    STAT_UPDATE_SHARED_MEMORY,
    STAT_COUNTER_COUNT
  };

  DataReceiverRequest();
  virtual ~DataReceiverRequest();
  DataReceiverRequest(const DataReceiverRequest&) = delete;
  DataReceiverRequest& operator=(const DataReceiverRequest&) = delete;

  // Copies the setting and passes its sync group and slot on.
  void SetSetting(const DataReceiverSetting& aSetting);
  // Chooses the copier for the setting; false when its program was invalid (the setting
  // then has no program and the plain copier is used).
  bool ResetDataCopier();
  void UsePlainCopier() { mActiveCopier = &mPlainCopier; }

  // Places one data packet's payload; false when the image has ended. aResult: 0, or the
  // result the trailer calls for (37, 38). Inline for the packets inside an image, which are
  // all but one; the last packet takes the trailer path out of line.
  bool CopyPacket(const Hdr_Data& aHeader, const UCHAR* aPayload, ULONG aPayloadLength, ULONG* aResult) {
    if ((aHeader.mFlags & FLAG_DATA_LAST) != 0) return CopyLastPacket(aHeader, aPayload, aPayloadLength, aResult);
    Count(STAT_COPY_PACKET);
    *aResult = TB_RESULT_OK;
    ULONG lPacketSize = mActiveCopier->GetPacketSize();
    ULONGLONG lOffset = static_cast<ULONGLONG>(aHeader.mPacketID) * lPacketSize;
    // Never more than the packet brought.
    ULONG lTaken = aHeader.mType == HDR_DATA_TYPE_TRAILER ? aHeader.mLength : lPacketSize;
    if (lTaken > aPayloadLength) lTaken = aPayloadLength;
    if (lTaken == 0 || lOffset > 0xFFFFFFFFu) return true;
    // A full output ends a type-0 image: it has no trailer to wait for.
    return !(Place(aPayload, lTaken, static_cast<ULONG>(lOffset)) && aHeader.mType == HDR_DATA_TYPE_PLAIN);
  }
  // Bytes in the buffer before the first missing packet.
  ULONG GetReceived() const {
    Count(STAT_GET_RECEIVED);
    ULONG lFirstMissing = mRetryList.IsEmpty() ? mNextExpectedPacket : mRetryList.GetFirstPacketId();
    ULONGLONG lBytes = static_cast<ULONGLONG>(lFirstMissing) * mActiveCopier->GetPacketSize();
    if (mActiveCopier != &mPlainCopier) return GetReceivedByProgram(lBytes);
    ULONGLONG lAnswer = lBytes > mPlainCopier.GetOutputSize() ? mPlainCopier.GetOutputSize() : lBytes;
    return static_cast<ULONG>(lAnswer < mPlainCopier.GetBufferSize() ? lAnswer : mPlainCopier.GetBufferSize());
  }
  void UpdateSharedMemory() {
    Count(STAT_UPDATE_SHARED_MEMORY);
    switch (mState) {
      case INIT: mStatus->mSize = 0; break;
      case RECEIVING:
      case COMPLETING: mStatus->mSize = GetReceived(); break;
      default: return;
    }
    mStatus->mResult = TB_RESULT_OPERATION_PENDING;
  }

  void SetStatistics(FastStats* aStatistics) { mStatistics = aStatistics; }

  const DataReceiverSetting& GetSetting() const { return mSetting; }
  DataReceiverSetting& Setting() { return mSetting; }
  DataCopier& Copier() { return *mActiveCopier; }
  const DataCopier& Copier() const { return *mActiveCopier; }
  bool UsesByteCopier() const { return mActiveCopier == &mByteCopier; }
  DriverSharedMemory& Status() { return *mStatus; }
  State GetState() const { return mState; }

 private:
  friend class DataReceiver;

  void Count(Counter aCounter) const {
    if (mStatistics != nullptr) mStatistics->Increment(aCounter);
  }
  bool CopyLastPacket(const Hdr_Data& aHeader, const UCHAR* aPayload, ULONG aPayloadLength, ULONG* aResult);
  ULONG GetReceivedByProgram(ULONGLONG aInputBytes) const;
  // The active copier's copy; true when the output is full.
  bool Place(const UCHAR* aData, ULONG aCount, ULONG aInputOffset) {
    return mActiveCopier == &mPlainCopier ? mPlainCopier.CopyPacket(aData, aCount, aInputOffset)
                                          : mActiveCopier->CopyPacket(aData, aCount, aInputOffset);
  }

  // What every packet reads comes first, in as few cache lines as the objects allow; the
  // setting, the byte copier's tables and the resend ring follow.
  State mState;
  USHORT mNextExpectedPacket;
  ULONG mLastForeignBlock;
  DriverSharedMemory* mStatus;
  DataCopier* mActiveCopier;
  FastStats* mStatistics;
  SyncContext mSyncContext;
  Timeout mPacketTimer;
  DataCopierDirect mPlainCopier;
  PVOID mToken;
  Timeout mFirstPacketTimer;
  Timeout mRequestTimer;
  // The final result and size, kept here: the status block is user memory and may change.
  ULONG mFinalResult;
  ULONG mFinalSize;
  // The frame a completed request had taken, while it waits behind an older one.
  ULONG mTakenFrame;
  bool mTookFrame;
  // While its first packet is taken: the packets before it that went by before the request
  // was there (not lost by the stream).
  USHORT mPassedBefore;
  DriverSharedMemory mOwnStatus;
  DataReceiverSetting mSetting;
  DataCopierByte mByteCopier;
  RetryList mRetryList;
};
