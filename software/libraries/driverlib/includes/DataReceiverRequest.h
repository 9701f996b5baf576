// One receive request of a data receiver: the user buffer, its status block, its receive
// setting, and the state the receiver keeps while the image arrives.
#pragma once

#include "DataCopier.h"
#include "FastStats.h"
#include "RetryList.h"
#include "SyncContext.h"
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
  // result the trailer calls for (37, 38).
  bool CopyPacket(const Hdr_Data& aHeader, const UCHAR* aPayload, ULONG aPayloadLength, ULONG* aResult);
  // Bytes in the buffer before the first missing packet.
  ULONG GetReceived() const;
  void UpdateSharedMemory();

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

  PVOID mToken;
  ULONG mLastForeignBlock;
  USHORT mNextExpectedPacket;
  RetryList mRetryList;
  State mState;
  SyncContext mSyncContext;
  DriverSharedMemory* mStatus;
  DriverSharedMemory mOwnStatus;
  DataCopier* mActiveCopier;
  DataCopierByte mByteCopier;
  DataCopierDirect mPlainCopier;
  Timeout mFirstPacketTimer;
  Timeout mPacketTimer;
  Timeout mRequestTimer;
  DataReceiverSetting mSetting;
  // The final result and size, kept here: the status block is user memory and may change.
  ULONG mFinalResult;
  ULONG mFinalSize;
  FastStats* mStatistics;
};
