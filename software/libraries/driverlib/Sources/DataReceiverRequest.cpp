#include "DataReceiverRequest.h"

#include <algorithm>
#include <cstring>

#include "TbResultCodes.h"

DataReceiverRequest::DataReceiverRequest()
    : mToken(nullptr), mLastForeignBlock(0), mNextExpectedPacket(0), mState(INIT), mStatus(&mOwnStatus),
      mOwnStatus{}, mActiveCopier(&mPlainCopier), mSetting(TbDefaultReceiverSetting()), mFinalResult(0),
      mFinalSize(0), mStatistics(nullptr) {
  mByteCopier.SetSetting(&mSetting);
  mPlainCopier.SetSetting(&mSetting);
}

DataReceiverRequest::~DataReceiverRequest() { mState = DESTROYED; }

void DataReceiverRequest::SetSetting(const DataReceiverSetting& aSetting) {
  mSetting = aSetting;
  mSyncContext.SetId(mSetting.GetSyncGroup(), mSetting.GetSyncSlot());
}

bool DataReceiverRequest::ResetDataCopier() {
  Count(STAT_RESET_COPIER);
  if (mPlainCopier.Reset()) {
    mActiveCopier = &mPlainCopier;
    return true;
  }
  if (mByteCopier.Reset()) {
    mActiveCopier = &mByteCopier;
    return true;
  }
  Count(STAT_COPIER_REFUSED);
  mSetting.mCopyOpCount = 0;
  mActiveCopier = &mPlainCopier;
  return false;
}

bool DataReceiverRequest::CopyPacket(const Hdr_Data& aHeader, const UCHAR* aPayload, ULONG aPayloadLength,
                                     ULONG* aResult) {
  Count(STAT_COPY_PACKET);
  *aResult = TB_RESULT_OK;
  DataCopier& lCopier = *mActiveCopier;
  ULONGLONG lOffset = static_cast<ULONGLONG>(aHeader.mPacketID) * lCopier.GetPacketSize();
  bool lLast = (aHeader.mFlags & FLAG_DATA_LAST) != 0;
  ULONG lTaken = lCopier.GetPacketSize();
  if (aHeader.mType == HDR_DATA_TYPE_PLAIN) {
    if (lLast) {
      lTaken = aHeader.mLength;
      mStatus->mImageID = aHeader.mBlockID;
    }
  } else if (aHeader.mType == HDR_DATA_TYPE_TRAILER) {
    lTaken = aHeader.mLength;
    if (lLast) {
      // The trailer is the last 32 of the bytes the header names, all inside the payload.
      ImageTrailer lTrailer{};
      if (aHeader.mLength < IMAGE_TRAILER_SIZE || aHeader.mLength > aPayloadLength ||
          !TbReadImageTrailer(aPayload + aHeader.mLength - IMAGE_TRAILER_SIZE, IMAGE_TRAILER_SIZE, lTrailer)) {
        *aResult = TB_RESULT_CORRUPTED_IMAGE;
        lTaken = std::min<ULONG>(aHeader.mLength, aPayloadLength);
      } else {
        lTaken = aHeader.mLength - IMAGE_TRAILER_SIZE;
        mStatus->mImageID = lTrailer.mImageID;
        mStatus->mImageStatus = lTrailer.mImageStatus;
        mStatus->mSubChannelID = lTrailer.mSubChannelID;
        mStatus->mTimestamp = lTrailer.mTimestamp;
        if (!TbImageTrailerMarkersIntact(lTrailer)) *aResult = TB_RESULT_CORRUPTED_IMAGE;
        if ((lTrailer.mImageStatus & IMAGE_STATUS_ERROR_MASK) != 0 &&
            !mSetting.HasFlag(DataReceiverSetting::FLAG_ACCEPT_IMAGE_ERRORS)) {
          *aResult = TB_RESULT_IMAGE_ERROR;
        }
      }
    }
  }
  // Never more than the packet brought.
  lTaken = std::min(lTaken, aPayloadLength);
  bool lEnded = false;
  if (lLast) {
    Count(STAT_COPY_LAST_PACKET);
    ULONGLONG lInput = std::min<ULONGLONG>(lOffset + lTaken, 0xFFFFFFFFu);
    lCopier.SetInputSize(static_cast<ULONG>(lInput));
    mState = COMPLETING;
    lEnded = true;
  }
  if (lTaken > 0 && lOffset <= 0xFFFFFFFFu) {
    bool lFull = lCopier.CopyPacket(aPayload, lTaken, static_cast<ULONG>(lOffset));
    if (lFull && aHeader.mType == HDR_DATA_TYPE_PLAIN) lEnded = true;
  }
  return !lEnded;
}

ULONG DataReceiverRequest::GetReceived() const {
  Count(STAT_GET_RECEIVED);
  const DataCopier& lCopier = *mActiveCopier;
  ULONG lFirstMissing = mRetryList.IsEmpty() ? mNextExpectedPacket : mRetryList.GetFirstPacketId();
  ULONGLONG lBytes = static_cast<ULONGLONG>(lFirstMissing) * lCopier.GetPacketSize();
  if (mActiveCopier == &mPlainCopier) {  // once per packet: without the virtual calls
    ULONGLONG lAnswer = lBytes > mPlainCopier.GetOutputSize() ? mPlainCopier.GetOutputSize() : lBytes;
    return static_cast<ULONG>(std::min<ULONGLONG>(lAnswer, mPlainCopier.GetBufferSize()));
  }
  ULONG lAnswer = lCopier.GetInputSize() < lBytes ? lCopier.GetOutputSize()
                                                  : lCopier.ComputeOutputSize(static_cast<ULONG>(lBytes));
  return std::min(lAnswer, lCopier.GetBufferSize());
}

void DataReceiverRequest::UpdateSharedMemory() {
  Count(STAT_UPDATE_SHARED_MEMORY);
  switch (mState) {
    case INIT: mStatus->mSize = 0; break;
    case RECEIVING:
    case COMPLETING: mStatus->mSize = GetReceived(); break;
    default: return;
  }
  mStatus->mResult = TB_RESULT_OPERATION_PENDING;
}
