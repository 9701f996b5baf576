/*
 * Picks the copier for a transfer, closes the image when its last packet arrives and reports how
 * much output the program has. The steps share mActiveCopier: ResetDataCopier points it at the
 * plain or the byte copier, CopyLastPacket gives it the final input size and places the last
 * bytes, and GetReceivedByProgram has it turn input bytes into output bytes.
 */
#include "DataReceiverRequest.h"

#include <algorithm>
#include <cstring>

#include "TbResultCodes.h"

DataReceiverRequest::DataReceiverRequest()
    : mState(INIT), mNextExpectedPacket(0), mLastForeignBlock(0), mStatus(&mOwnStatus), mActiveCopier(&mPlainCopier),
      mStatistics(nullptr), mToken(nullptr), mFinalResult(0), mFinalSize(0), mTakenFrame(0), mTookFrame(false),
      mPassedBefore(0), mOwnStatus{},
      mSetting(TbDefaultReceiverSetting()) {
  // The copiers get the address of mSetting. SetSetting assigns into that same object, so the
  // address stays valid.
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
  // Tried only after the plain copier has refused.
  if (mByteCopier.Reset()) {
    mActiveCopier = &mByteCopier;
    return true;
  }
  Count(STAT_COPIER_REFUSED);
  // With both copiers refusing, the copy operations are dropped and the plain copier stays
  // selected, so mActiveCopier still points at an object.
  mSetting.mCopyOpCount = 0;
  mActiveCopier = &mPlainCopier;
  return false;
}

// The last packet of an image: a type-0 one names the image's end, a type-1 one carries the
// trailer behind the image bytes.
bool DataReceiverRequest::CopyLastPacket(const Hdr_Data& aHeader, const UCHAR* aPayload, ULONG aPayloadLength,
                                         ULONG* aResult) {
  Count(STAT_COPY_PACKET);
  Count(STAT_COPY_LAST_PACKET);
  *aResult = TB_RESULT_OK;
  DataCopier& lCopier = *mActiveCopier;
  // Widened before multiplying: packet 5,000,000 at 1,000 bytes starts at 5,000,000,000, which 32
  // bits can't hold.
  ULONGLONG lOffset = static_cast<ULONGLONG>(aHeader.mPacketID) * lCopier.GetPacketSize();
  ULONG lTaken = lCopier.GetPacketSize();
  if (aHeader.mType == HDR_DATA_TYPE_PLAIN) {
    lTaken = aHeader.mLength;
    mStatus->mImageID = aHeader.mBlockID;
  } else if (aHeader.mType == HDR_DATA_TYPE_TRAILER) {
    // The trailer is the last 32 of the bytes the header names, all inside the payload.
    ImageTrailer lTrailer{};
    // The length tests come first, since a header length below the trailer size would wrap the
    // subtraction.
    if (aHeader.mLength < IMAGE_TRAILER_SIZE || aHeader.mLength > aPayloadLength ||
        !TbReadImageTrailer(aPayload + aHeader.mLength - IMAGE_TRAILER_SIZE, IMAGE_TRAILER_SIZE, lTrailer)) {
      *aResult = TB_RESULT_CORRUPTED_IMAGE;
      lTaken = std::min<ULONG>(aHeader.mLength, aPayloadLength);
    } else {
      // A header length of 132 leaves 100 image bytes before the 32-byte trailer.
      lTaken = aHeader.mLength - IMAGE_TRAILER_SIZE;
      mStatus->mImageID = lTrailer.mImageID;
      mStatus->mImageStatus = lTrailer.mImageStatus;
      mStatus->mSubChannelID = lTrailer.mSubChannelID;
      mStatus->mTimestamp = lTrailer.mTimestamp;
      if (!TbImageTrailerMarkersIntact(lTrailer)) *aResult = TB_RESULT_CORRUPTED_IMAGE;
      // Checked last, so an image error replaces a corrupted-image result. The bytes are still
      // placed either way.
      if ((lTrailer.mImageStatus & IMAGE_STATUS_ERROR_MASK) != 0 &&
          !mSetting.HasFlag(DataReceiverSetting::FLAG_ACCEPT_IMAGE_ERRORS)) {
        *aResult = TB_RESULT_IMAGE_ERROR;
      }
    }
  }
  // Never more than the packet brought.
  lTaken = std::min(lTaken, aPayloadLength);
  // The image ends here: its input size is what this packet brings it to.
  lCopier.SetInputSize(static_cast<ULONG>(std::min<ULONGLONG>(lOffset + lTaken, 0xFFFFFFFFu)));
  mState = COMPLETING;
  if (lTaken > 0 && lOffset <= 0xFFFFFFFFu) Place(aPayload, lTaken, static_cast<ULONG>(lOffset));
  return false;
}

ULONG DataReceiverRequest::GetReceivedByProgram(ULONGLONG aInputBytes) const {
  const DataCopier& lCopier = *mActiveCopier;
  // Past the known input size the full output size counts, so only a number within that size
  // reaches the cast.
  ULONG lAnswer = lCopier.GetInputSize() < aInputBytes ? lCopier.GetOutputSize()
                                                       : lCopier.ComputeOutputSize(static_cast<ULONG>(aInputBytes));
  return std::min(lAnswer, lCopier.GetBufferSize());
}
