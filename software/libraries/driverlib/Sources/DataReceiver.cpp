#include "DataReceiver.h"

#include <algorithm>
#include <cstring>

#include "TbResultCodes.h"

namespace {
constexpr ULONG kTimeoutBlock = 8128;  // buffer bytes per packet time-out share
}

DataReceiver::DataReceiver(ULONG aChannel, RequestManager* aManager)
    : mPacketSize(0), mCount(0), mHead(0), mManager(aManager), mFirstPacketTimeout(DEFAULT_FIRST_PACKET_TIMEOUT),
      mPacketTimeout(DEFAULT_PACKET_TIMEOUT), mRequestTimeout(DEFAULT_REQUEST_TIMEOUT), mStatistics(nullptr) {
  for (DataReceiverRequest& lRequest : mRequests) lRequest.mRetryList.SetChannel(aChannel);
}

void DataReceiver::SetRetryEngine(RetryEngine* aEngine) {
  for (DataReceiverRequest& lRequest : mRequests) lRequest.mRetryList.SetRetryEngine(aEngine);
}

void DataReceiver::SetRequestStatistics(FastStats* aStatistics) {
  for (DataReceiverRequest& lRequest : mRequests) lRequest.SetStatistics(aStatistics);
}

// ---- Time-outs --------------------------------------------------------------------------

ULONG DataReceiver::ComputePacketTime() const {
  ULONG lPacket = mPacketSize != 0 ? mPacketSize : ESTIMATE_PACKET_SIZE;
  return (lPacket + 60) / 100;
}

ULONG DataReceiver::ComputeTransfertTime(ULONG aSize) const {
  ULONG lPacket = mPacketSize != 0 ? mPacketSize : ESTIMATE_PACKET_SIZE;
  ULONGLONG lTime = static_cast<ULONGLONG>(ComputePacketTime()) * (aSize / lPacket);
  return static_cast<ULONG>(std::min<ULONGLONG>(lTime, 0xFFFFFFFFu));
}

ULONG DataReceiver::ComputeFirstPacketTimeout(ULONG aSize) const {
  ULONG lTransfer = ComputeTransfertTime(aSize) / 1000;
  // An image that takes longer than the request time-out has no first-packet limit of its
  // own: the request time-out governs (the difference would wrap, or be 0 and fire at once).
  if (lTransfer >= mRequestTimeout) return mRequestTimeout;
  return mRequestTimeout - lTransfer;
}

ULONG DataReceiver::ComputePacketTimeout(ULONG aSize) const {
  // Buffers below one share would divide by zero: they count as one share.
  ULONG lShares = std::max<ULONG>(aSize / kTimeoutBlock, 1);
  return mRequestTimeout / lShares;
}

void DataReceiver::ResetTimeout() {
  for (ULONG k = 0; k < mCount; ++k) {
    DataReceiverRequest& lRequest = At(k);
    lRequest.mFirstPacketTimer.Start();
    lRequest.mPacketTimer.Start();
    lRequest.mRequestTimer.Start();
  }
}

// ---- Pushing requests -------------------------------------------------------------------

DataReceiverRequest* DataReceiver::BeginPush(PVOID aToken) {
  Count(STAT_PUSH);
  if (mCount >= MAX_REQUESTS) {
    Count(STAT_PUSH_OVERFLOW);
    if (mManager != nullptr) mManager->CompleteRequest(aToken, TB_RESULT_OVERFLOW, 0);
    return nullptr;
  }
  DataReceiverRequest& lRequest = mRequests[(mHead + mCount) % MAX_REQUESTS];
  lRequest.mToken = aToken;
  return &lRequest;
}

void DataReceiver::SetState_INIT(DataReceiverRequest& aRequest) {
  aRequest.mFirstPacketTimer.Start();
  aRequest.mRequestTimer.Start();
  aRequest.mLastForeignBlock = 0;
  aRequest.mNextExpectedPacket = 0;
  aRequest.mRetryList.Reset(aRequest.mSetting.mMaxPendingResends);
  aRequest.mState = DataReceiverRequest::INIT;
}

void DataReceiver::PushRequest0(DataReceiverRequest& aRequest, ULONG aSize) {
  aRequest.mFirstPacketTimer.Set_ms(mFirstPacketTimeout != 0 ? mFirstPacketTimeout : ComputeFirstPacketTimeout(aSize));
  aRequest.mPacketTimer.Set_ms(mPacketTimeout != 0 ? mPacketTimeout : ComputePacketTimeout(aSize));
  aRequest.mRequestTimer.Set_ms(mRequestTimeout);
  SetState_INIT(aRequest);
}

ULONG DataReceiver::PushRequest1(DataReceiverRequest& aRequest, UCHAR* aImage, ULONG aImageSize, ULONG aBufferSize) {
  DataCopier& lCopier = aRequest.Copier();
  lCopier.SetBuffer(aImage, aImageSize, aBufferSize);
  lCopier.SetPacketSize(mPacketSize);
  std::memset(aRequest.mStatus, 0, sizeof(DriverSharedMemory));
  aRequest.mStatus->mResult = TB_RESULT_OPERATION_PENDING;
  aRequest.mRetryList.SetSentCounter(&aRequest.mStatus->mResendRequestCount);
  ++mCount;
  return TB_RESULT_OK;
}

ULONG DataReceiver::PushRequest(UCHAR* aBuffer, ULONG aSize, PVOID aToken) {
  // The status block comes first: a smaller buffer would wrap the image size.
  if (aBuffer == nullptr || aSize < DRIVER_SHARED_MEMORY_SIZE) {
    Count(STAT_PUSH_REFUSED);
    return TB_RESULT_INVALID_ARGUMENT;
  }
  DataReceiverRequest* lRequest = BeginPush(aToken);
  if (lRequest == nullptr) return TB_RESULT_OVERFLOW;
  PushRequest0(*lRequest, aSize);
  lRequest->mStatus = reinterpret_cast<DriverSharedMemory*>(aBuffer);
  ULONG lImageSize = aSize - DRIVER_SHARED_MEMORY_SIZE;
  return PushRequest1(*lRequest, aBuffer + DRIVER_SHARED_MEMORY_SIZE, lImageSize, lImageSize);
}

ULONG DataReceiver::PushRequest(DriverSharedMemory* aStatus, UCHAR* aBuffer, ULONG aSize, PVOID aToken,
                                bool aAcceptImageErrors) {
  if (aBuffer == nullptr && aSize > 0) {
    Count(STAT_PUSH_REFUSED);
    return TB_RESULT_INVALID_ARGUMENT;
  }
  DataReceiverRequest* lRequest = BeginPush(aToken);
  if (lRequest == nullptr) return TB_RESULT_OVERFLOW;
  PushRequest0(*lRequest, aSize);
  DataReceiverSetting lSetting = lRequest->mSetting;
  lSetting.SetDefault();
  lSetting.mFlags &= ~DataReceiverSetting::FLAG_ACCEPT_IMAGE_ERRORS;
  if (aAcceptImageErrors) lSetting.mFlags |= DataReceiverSetting::FLAG_ACCEPT_IMAGE_ERRORS;
  lRequest->SetSetting(lSetting);
  lRequest->UsePlainCopier();
  lRequest->mStatus = aStatus != nullptr ? aStatus : &lRequest->mOwnStatus;
  return PushRequest1(*lRequest, aBuffer, aSize, aSize);
}

ULONG DataReceiver::PushRequest(DriverSharedMemory* aStatus, UCHAR* aBuffer, ULONG aSize, PVOID aToken,
                                const DataReceiverSetting& aSetting) {
  if (aBuffer == nullptr && aSize > 0) {
    Count(STAT_PUSH_REFUSED);
    return TB_RESULT_INVALID_ARGUMENT;
  }
  DataReceiverRequest* lRequest = BeginPush(aToken);
  if (lRequest == nullptr) return TB_RESULT_OVERFLOW;
  PushRequest0(*lRequest, aSize);
  lRequest->SetSetting(aSetting);
  lRequest->ResetDataCopier();
  lRequest->mStatus = aStatus != nullptr ? aStatus : &lRequest->mOwnStatus;
  return PushRequest1(*lRequest, aBuffer, aSize, aSize);
}

// ---- Packets ----------------------------------------------------------------------------

bool DataReceiver::ProcessPacket(const UCHAR* aPacket, ULONG aLength) {
  Count(STAT_PACKET);
  Packet lPacket;
  if (!TbReadDataHeader(aPacket, aLength, lPacket.mHeader)) {
    Count(STAT_PACKET_SHORT);
    return false;
  }
  lPacket.mPayload = aPacket + HDR_DATA_SIZE;
  lPacket.mPayloadLength = aLength - HDR_DATA_SIZE;
  // Larger than any packet size a channel is set to: no packet of a stream.
  if (lPacket.mPayloadLength > TB_STREAM_MAX_PACKET_SIZE) {
    Count(STAT_PACKET_MISFIT);
    return false;
  }
  if (mCount > 0) {
    DataReceiverRequest& lOldest = At(0);
    const Hdr_Data& lHeader = lPacket.mHeader;
    const ULONG lPacketSize = lOldest.mActiveCopier->GetPacketSize();
    if (lOldest.mState == DataReceiverRequest::RECEIVING && lHeader.mPacketID == lOldest.mNextExpectedPacket &&
        (lHeader.mFlags & (FLAG_DATA_ERROR | FLAG_DATA_LAST)) == 0 && lPacket.mPayloadLength == lPacketSize &&
        (lHeader.mType != HDR_DATA_TYPE_TRAILER || lHeader.mLength == lPacketSize) &&
        lHeader.mPacketID < lOldest.mActiveCopier->GetLastPacketId() &&
        lOldest.mSyncContext.AcceptsWithoutGroup(lHeader.mBlockID)) {
      return ReceiveNextInOrder(lPacket);
    }
  }
  return ProcessPacket(lPacket);
}

// The packet nearly every call brings: the next one in order of the block that the oldest
// request receives, inside the image, without sync group. The steps of the walk below for
// it (RECEIVING, accepted, ReceivePacket without gap), without the walk.
bool DataReceiver::ReceiveNextInOrder(const Packet& aPacket) {
  Count(STAT_PACKET_RECEIVING);
  Count(STAT_RECEIVE);
  DataReceiverRequest& lRequest = At(0);
  lRequest.mPacketTimer.Start();
  lRequest.mNextExpectedPacket = static_cast<USHORT>(aPacket.mHeader.mPacketID + 1);
  ULONG lResult;
  if (lRequest.CopyPacket(aPacket.mHeader, aPacket.mPayload, aPacket.mPayloadLength, &lResult)) {
    lRequest.UpdateSharedMemory();
    return false;
  }
  bool lDone = EndImage(0, lRequest, lResult);
  if (!lDone) lRequest.UpdateSharedMemory();
  if (mCount > 0 && At(0).mSyncContext.IsLast()) lDone = false;
  return lDone;
}

// A packet no request took: when a request pushed later starts on its block, the packets up to
// it passed before that request existed.
void DataReceiver::Pass(const Hdr_Data& aHeader) {
  if (mHavePassed && aHeader.mBlockID == mPassedBlock) {
    mPassedPacket = std::max<ULONG>(mPassedPacket, aHeader.mPacketID);
  } else if (!mHavePassed || TbCompareBlockId(aHeader.mBlockID, mPassedBlock) > 0) {
    mHavePassed = true;
    mPassedBlock = aHeader.mBlockID;
    mPassedPacket = aHeader.mPacketID;
  }
}

bool DataReceiver::ProcessPacket(const Packet& aPacket) {
  if (mCount == 0) {
    Count(STAT_PACKET_NO_REQUEST);
    Pass(aPacket.mHeader);
    return false;
  }
  bool lDone = false;
  bool lPass = true;
  for (ULONG k = 0; k < mCount && lPass; ++k) {
    DataReceiverRequest& lRequest = At(k);
    switch (lRequest.mState) {
      case DataReceiverRequest::INIT: lPass = ProcessPacket_INIT(lRequest, k, aPacket, &lDone); break;
      case DataReceiverRequest::RECEIVING: lPass = ProcessPacket_RECEIVING(lRequest, k, aPacket, &lDone); break;
      case DataReceiverRequest::COMPLETING: lPass = ProcessPacket_COMPLETING(lRequest, k, aPacket, &lDone); break;
      case DataReceiverRequest::COMPLETED:
        // Done, and waiting behind an older request: a packet of its frame or an older one (a
        // late copy, an answer asked for twice) is no younger request's first. Taken as such,
        // that request would ask for the whole frame, whose answers the channel then drops as
        // late once this one is handed back.
        lPass = !lRequest.mTookFrame || TbCompareBlockId(aPacket.mHeader.mBlockID, lRequest.mTakenFrame) > 0;
        break;
      default: break;
    }
  }
  if (lPass) Pass(aPacket.mHeader);  // every request let it go
  if (mCount > 0 && At(0).mSyncContext.IsLast()) lDone = false;
  return lDone;
}

bool DataReceiver::ProcessPacket_INIT(DataReceiverRequest& aRequest, ULONG k, const Packet& aPacket, bool* aDone) {
  Count(STAT_PACKET_INIT);
  // A packet without payload teaches no packet size, nor does a block's last packet: its
  // payload is the image's rest. Without a size known the request waits for the next block,
  // unless the last packet is the block's first: then it holds the whole image, which is its
  // own packet size for this request (and teaches nothing for the blocks after it).
  if (aPacket.mPayloadLength == 0) return false;
  const bool lLast = (aPacket.mHeader.mFlags & FLAG_DATA_LAST) != 0;
  const bool lWholeImage = lLast && aPacket.mHeader.mPacketID == 0;
  // A size taken from a whole image in one packet is only that image's length: the next
  // image may be larger, so it places nobody's last packet.
  const bool lSizeKnown = mPacketSize != 0 && !mPacketSizeFromWholeImage;
  const ULONG lExpected = mExpectedPacketSize;
  if (lLast && lExpected == 0 && !lSizeKnown && !lWholeImage) return false;
  ULONG lPacketSize;
  bool lFromWholeImage = false;
  if (!lLast) {
    // P is learnt from this packet: never from one shorter than any packet size a channel is
    // set to (a cut packet) or other than the one the device was set to, nor from one whose
    // length field names other bytes than it carries. Every later packet of the image is
    // measured against it.
    if (aPacket.mPayloadLength < TB_STREAM_MIN_PACKET_SIZE ||
        (lExpected != 0 && aPacket.mPayloadLength != lExpected) ||
        (aPacket.mHeader.mType == HDR_DATA_TYPE_TRAILER && aPacket.mHeader.mLength != aPacket.mPayloadLength)) {
      Count(STAT_PACKET_MISFIT);
      return false;
    }
    lPacketSize = aPacket.mPayloadLength;
  } else if (lExpected != 0) {
    if (aPacket.mPayloadLength > lExpected) {
      Count(STAT_PACKET_MISFIT);
      return false;
    }
    lPacketSize = lExpected;
  } else if (lWholeImage && (!lSizeKnown || aPacket.mPayloadLength > mPacketSize)) {
    lPacketSize = aPacket.mPayloadLength;
    lFromWholeImage = true;
  } else {
    lPacketSize = mPacketSize;
    if (aPacket.mPayloadLength > lPacketSize) {
      Count(STAT_PACKET_MISFIT);
      return false;
    }
  }
  DataCopier& lCopier = aRequest.Copier();
  lCopier.SetPacketSize(lPacketSize);
  USHORT lId = aPacket.mHeader.mPacketID;
  if (lId > lCopier.GetLastPacketId() || lId >= aRequest.mRetryList.GetListSize()) return false;
  switch (aRequest.mSyncContext.Synchronize(aPacket.mHeader.mBlockID)) {
    case SyncContext::SYNC_ACCEPT:
      mPacketSize = lPacketSize;
      mPacketSizeFromWholeImage = lFromWholeImage;
      SetRequestState_RECEIVING(aRequest, k, aPacket, aDone);
      break;
    case SyncContext::SYNC_DROPPED:
      CompleteRequest(k, TB_RESULT_STATE_ERROR);
      *aDone = ProcessPacket(aPacket);
      break;
    case SyncContext::SYNC_NEWER:
      // The group's frame for this request is older than what the device sends now: this
      // device has passed it. The packet may be the frame of a younger request (the next
      // grab's slot), which would otherwise never see it and miss its frame in turn.
      return true;
    default:
      break;
  }
  return false;
}

void DataReceiver::SetRequestState_RECEIVING(DataReceiverRequest& aRequest, ULONG k, const Packet& aPacket,
                                             bool* aDone) {
  aRequest.mNextExpectedPacket = 0;
  aRequest.mRetryList.Reset(aRequest.mSetting.mMaxPendingResends);
  aRequest.mRetryList.SetImageId(aRequest.mSyncContext.GetFrameId());
  aRequest.mRetryList.SetPacketSize(mPacketSize);
  // A requested packet is asked for again only once its answer is overdue.
  aRequest.mRetryList.SetRepeatInterval(static_cast<ULONGLONG>(aRequest.mPacketTimer.GetDuration()));
  aRequest.mState = DataReceiverRequest::RECEIVING;
  // Joined under way: the packets of the block that went by before this request could take
  // them are asked for like any missing ones, but no stream lost them.
  const Hdr_Data& lHeader = aPacket.mHeader;
  aRequest.mPassedBefore = 0;
  if (mHavePassed && lHeader.mBlockID == mPassedBlock && lHeader.mPacketID > mPassedPacket) {
    aRequest.mPassedBefore = static_cast<USHORT>(mPassedPacket + 1);
  }
  *aDone = ReceivePacket(k, aRequest, aPacket);
  aRequest.mPassedBefore = 0;
  if (!*aDone) aRequest.UpdateSharedMemory();
}

bool DataReceiver::ProcessPacket_RECEIVING(DataReceiverRequest& aRequest, ULONG k, const Packet& aPacket,
                                           bool* aDone) {
  Count(STAT_PACKET_RECEIVING);
  const Hdr_Data& lHeader = aPacket.mHeader;
  if (lHeader.mPacketID > aRequest.Copier().GetLastPacketId()) return false;
  switch (aRequest.mSyncContext.Synchronize(lHeader.mBlockID)) {
    case SyncContext::SYNC_OLDER:
      ++aRequest.mStatus->mIgnoredPacketCount;
      return false;
    case SyncContext::SYNC_ACCEPT:
      if (GroupMovedOn(aRequest)) RestartOnGroupFrame(aRequest);
      if ((lHeader.mFlags & FLAG_DATA_ERROR) != 0) {
        aRequest.UpdateSharedMemory();
        CompleteRequest(k, TB_RESULT_IMAGE_ERROR);
        *aDone = true;
      } else if (!Fits(aRequest, aPacket)) {
        // Not taken and not counted received: the packet stays open for its resend.
      } else if (ReceivePacket(k, aRequest, aPacket)) {
        *aDone = true;
      } else {
        aRequest.UpdateSharedMemory();
      }
      return false;
    case SyncContext::SYNC_NEWER: {
      aRequest.mState = DataReceiverRequest::COMPLETING;
      aRequest.mLastForeignBlock = lHeader.mBlockID;
      aRequest.mRetryList.ResendRequests();
      if (aRequest.mSetting.HasFlag(DataReceiverSetting::FLAG_RESEND_ON_NEW_BLOCK)) {
        if (AddRetries(k, aRequest)) return true;  // the packet goes on to the next request
      } else {
        CompleteRequest(k, TB_RESULT_TIMEOUT);
      }
      *aDone = ProcessPacket(aPacket);
      return false;
    }
    case SyncContext::SYNC_DROPPED:
      CompleteRequest(k, TB_RESULT_STATE_ERROR);
      *aDone = ProcessPacket(aPacket);
      return false;
    default:
      return false;
  }
}

bool DataReceiver::ProcessPacket_COMPLETING(DataReceiverRequest& aRequest, ULONG k, const Packet& aPacket,
                                            bool* aDone) {
  Count(STAT_PACKET_COMPLETING);
  const Hdr_Data& lHeader = aPacket.mHeader;
  switch (aRequest.mSyncContext.Synchronize(lHeader.mBlockID)) {
    case SyncContext::SYNC_OLDER:
      ++aRequest.mStatus->mIgnoredPacketCount;
      return false;
    case SyncContext::SYNC_ACCEPT:
      if (GroupMovedOn(aRequest)) {
        RestartOnGroupFrame(aRequest);
        return ProcessPacket_RECEIVING(aRequest, k, aPacket, aDone);
      }
      if (lHeader.mPacketID > aRequest.Copier().GetLastPacketId()) return false;
      if ((lHeader.mFlags & FLAG_DATA_ERROR) != 0) {
        aRequest.UpdateSharedMemory();
        CompleteRequest(k, TB_RESULT_IMAGE_ERROR);
        *aDone = true;
      } else if (!Fits(aRequest, aPacket)) {
        // Not taken: the resend asked for stays open.
      } else if (ReceiveRetryPacket(k, aRequest, aPacket)) {
        *aDone = true;
      } else {
        aRequest.UpdateSharedMemory();
      }
      return false;
    case SyncContext::SYNC_NEWER:
      if (lHeader.mBlockID != aRequest.mLastForeignBlock) {
        aRequest.mLastForeignBlock = lHeader.mBlockID;
        aRequest.mRetryList.ResendRequests();
      }
      return true;
    case SyncContext::SYNC_DROPPED:
      CompleteRequest(k, TB_RESULT_STATE_ERROR);
      *aDone = ProcessPacket(aPacket);
      return false;
    default:
      return false;
  }
}

// A partner met a newer frame first and the group moved on to it while this request was taking
// the older one: what it took belongs to no frame it can finish, and kept under the newer
// frame's ID it would make an image of two frames. It starts over on the group's frame and
// asks again for the packets of it that it let pass.
void DataReceiver::RestartOnGroupFrame(DataReceiverRequest& aRequest) {
  DataCopier& lCopier = aRequest.Copier();
  lCopier.SetBuffer(lCopier.GetBuffer(), lCopier.GetBufferSize(), lCopier.GetBufferSize());
  aRequest.mNextExpectedPacket = 0;
  aRequest.mLastForeignBlock = 0;
  aRequest.mRetryList.Reset(aRequest.mSetting.mMaxPendingResends);
  aRequest.mRetryList.SetImageId(aRequest.mSyncContext.GetFrameId());
  aRequest.mRetryList.SetPacketSize(mPacketSize);
  aRequest.mState = DataReceiverRequest::RECEIVING;
}

bool DataReceiver::ReceivePacket(ULONG k, DataReceiverRequest& aRequest, const Packet& aPacket) {
  Count(STAT_RECEIVE);
  aRequest.mPacketTimer.Start();
  USHORT n = aRequest.mNextExpectedPacket;
  USHORT i = aPacket.mHeader.mPacketID;
  if (i < n) return ReceiveRetryPacket(k, aRequest, aPacket);
  if (i > n) {
    // Packets that went by before the request are spared from the loss only when they are
    // asked for: skipped, they are holes in the image like any lost packet.
    const bool lAsks = aRequest.mSetting.HasFlag(DataReceiverSetting::FLAG_RESEND_MISSING);
    const ULONG lPassed = lAsks ? std::min<ULONG>(i - n, aRequest.mPassedBefore) : 0;
    aRequest.mStatus->mLostPacketCount += i - n - lPassed;
    if (lAsks) {
      if (!aRequest.mRetryList.AddRetries(n, static_cast<USHORT>(i - 1))) {
        CompleteRequest(k, TB_RESULT_DEVICE_ERROR);
        return true;
      }
    } else if (!aRequest.mSetting.HasFlag(DataReceiverSetting::FLAG_SKIP_MISSING_PACKETS)) {
      CompleteRequest(k, TB_RESULT_DEVICE_ERROR);
      return true;
    }
  }
  aRequest.mNextExpectedPacket = static_cast<USHORT>(i + 1);
  ULONG lResult;
  if (aRequest.CopyPacket(aPacket.mHeader, aPacket.mPayload, aPacket.mPayloadLength, &lResult)) {
    if (!OverrunsBuffer(aRequest, aPacket)) return false;
    CompleteRequest(k, TB_RESULT_BUFFER_TOO_SMALL);
    return true;
  }
  return EndImage(k, aRequest, lResult);
}

// A type-1 packet at the buffer's last packet ID that is not the image's last: the image
// and its trailer go on past the buffer, and no packet of the rest is taken.
bool DataReceiver::OverrunsBuffer(const DataReceiverRequest& aRequest, const Packet& aPacket) {
  const Hdr_Data& lHeader = aPacket.mHeader;
  return lHeader.mType == HDR_DATA_TYPE_TRAILER && (lHeader.mFlags & FLAG_DATA_LAST) == 0 &&
         lHeader.mPacketID >= aRequest.mActiveCopier->GetLastPacketId();
}

// Every packet but the last carries exactly P bytes (a type-1 one names them in its length
// too); the last one, whose payload holds the image's rest and the trailer, at most P. A
// packet that is cut, padded, or whose length field lies would place bytes that are not the
// image's at the offsets of others, or leave some of its own unwritten.
bool DataReceiver::FitsPacketSize(const Packet& aPacket, ULONG aPacketSize) {
  const Hdr_Data& lHeader = aPacket.mHeader;
  if ((lHeader.mFlags & FLAG_DATA_LAST) != 0) return aPacket.mPayloadLength <= aPacketSize;
  return aPacket.mPayloadLength == aPacketSize &&
         (lHeader.mType != HDR_DATA_TYPE_TRAILER || lHeader.mLength == aPacketSize);
}

bool DataReceiver::Fits(const DataReceiverRequest& aRequest, const Packet& aPacket) {
  if (FitsPacketSize(aPacket, aRequest.Copier().GetPacketSize())) return true;
  Count(STAT_PACKET_MISFIT);
  return false;
}

// The image has ended with its last packet or a full buffer: complete the request unless
// resends are still open. True when completed.
bool DataReceiver::EndImage(ULONG k, DataReceiverRequest& aRequest, ULONG aResult) {
  if (aResult != TB_RESULT_OK) {
    CompleteRequest(k, aResult);
  } else if (aRequest.mRetryList.IsEmpty()) {
    CompleteRequest(k, TB_RESULT_OK);
  } else {
    aRequest.mState = DataReceiverRequest::COMPLETING;
    return false;
  }
  return true;
}

bool DataReceiver::ReceiveRetryPacket(ULONG k, DataReceiverRequest& aRequest, const Packet& aPacket) {
  Count(STAT_RECEIVE_RETRY);
  bool lFound = false;
  if (!aRequest.mRetryList.RemoveRetry(aPacket.mHeader.mPacketID, &lFound)) {
    // Completed here: reported as such, so no pending status is written over the result.
    CompleteRequest(k, TB_RESULT_TIMEOUT);
    return true;
  }
  if (!lFound) {
    ++aRequest.mStatus->mUnexpectedResendCount;
    return false;
  }
  ULONG lResult;
  aRequest.CopyPacket(aPacket.mHeader, aPacket.mPayload, aPacket.mPayloadLength, &lResult);
  ++aRequest.mStatus->mExpectedResendCount;
  // The image's last packet fixes its size: what was asked for above it belongs to no packet.
  if ((aPacket.mHeader.mFlags & FLAG_DATA_LAST) != 0) aRequest.mRetryList.RemoveAbove(aPacket.mHeader.mPacketID);
  if (lResult == TB_RESULT_OK && OverrunsBuffer(aRequest, aPacket)) lResult = TB_RESULT_BUFFER_TOO_SMALL;
  if (lResult != TB_RESULT_OK) {
    CompleteRequest(k, lResult);
  } else if (aRequest.mState == DataReceiverRequest::COMPLETING && aRequest.mRetryList.IsEmpty()) {
    CompleteRequest(k, TB_RESULT_OK);
  } else {
    return false;
  }
  return true;
}

bool DataReceiver::AddRetries(ULONG k, DataReceiverRequest& aRequest) {
  Count(STAT_ADD_RETRIES);
  if (mPacketSize == 0) {
    CompleteRequest(k, TB_RESULT_DEVICE_ERROR);
    return false;
  }
  ULONG lFirst = aRequest.mNextExpectedPacket;
  ULONG lLast = std::min<ULONG>(aRequest.Copier().GetLastPacketId(), 0xFFFF);
  if (lFirst > lLast) {  // nothing left to ask for
    aRequest.UpdateSharedMemory();
    return true;
  }
  aRequest.mNextExpectedPacket = static_cast<USHORT>(lLast + 1);
  aRequest.mStatus->mLostPacketCount += lLast - lFirst + 1;
  if (!aRequest.mRetryList.AddRetries(static_cast<USHORT>(lFirst), static_cast<USHORT>(lLast))) {
    CompleteRequest(k, TB_RESULT_DEVICE_ERROR);
    return false;
  }
  aRequest.UpdateSharedMemory();
  return true;
}

// ---- Completion -------------------------------------------------------------------------

void DataReceiver::CompleteRequest(ULONG k, ULONG aResult) {
  Count(STAT_COMPLETE);
  DataReceiverRequest& lRequest = At(k);
  lRequest.mTookFrame = lRequest.mState == DataReceiverRequest::RECEIVING ||
                        lRequest.mState == DataReceiverRequest::COMPLETING;
  lRequest.mTakenFrame = lRequest.mSyncContext.GetFrameId();
  // The size after a failure is the bytes before the first missing packet: read before the
  // resend list is emptied.
  ULONG lSize;
  if (aResult != TB_RESULT_OK) {
    lSize = lRequest.GetReceived();
    lRequest.mSyncContext.Invalidate();
  } else {
    const DataCopier& lCopier = lRequest.Copier();
    lSize = std::min(lCopier.GetOutputSize(), lCopier.GetBufferSize());
    lRequest.mSyncContext.Complete();
  }
  lRequest.mRetryList.Reset(RetryList::MAX_CAPACITY);
  lRequest.mRetryList.SetSentCounter(nullptr);  // the status block is the caller's again
  lRequest.mStatus->mSize = lSize;
  lRequest.mStatus->mResult = aResult;
  lRequest.mFinalResult = aResult;
  lRequest.mFinalSize = lSize;
  lRequest.mState = DataReceiverRequest::COMPLETED;
  lRequest.mLastForeignBlock = 0;
  if (k > 0) return;  // waits for the older ones
  while (mCount > 0 && At(0).mState == DataReceiverRequest::COMPLETED) {
    DataReceiverRequest& lOldest = At(0);
    mHead = (mHead + 1) % MAX_REQUESTS;
    --mCount;
    mCompletingBlock = lOldest.mTakenFrame;
    mCompletingTookBlock = lOldest.mTookFrame;
    if (mManager != nullptr) mManager->CompleteRequest(lOldest.mToken, lOldest.mFinalResult, lOldest.mFinalSize);
  }
  ResetTimeout();
}

void DataReceiver::VerifyTimeout() {
  Count(STAT_VERIFY_TIMEOUT);
  if (mCount == 0) return;
  DataReceiverRequest& lRequest = At(0);
  switch (lRequest.mState) {
    case DataReceiverRequest::INIT:
      if (lRequest.mFirstPacketTimer.IsExpired()) {
        CompleteRequest(0, TB_RESULT_TIMEOUT);
        return;
      }
      break;
    case DataReceiverRequest::RECEIVING:
      if (lRequest.mPacketTimer.IsExpired() &&
          lRequest.mSetting.HasFlag(DataReceiverSetting::FLAG_RESEND_ON_PACKET_TIMEOUT)) {
        lRequest.mState = DataReceiverRequest::COMPLETING;
        if (!AddRetries(0, lRequest)) return;
        lRequest.mPacketTimer.Start();
      }
      break;
    case DataReceiverRequest::COMPLETING:
      if (lRequest.mPacketTimer.IsExpired() && lRequest.mSetting.HasFlag(DataReceiverSetting::FLAG_REPEAT_RESENDS)) {
        lRequest.mRetryList.ResendRequests();
        lRequest.mPacketTimer.Start();
      }
      break;
    default:
      break;
  }
  if (lRequest.mRequestTimer.IsExpired()) CompleteRequest(0, TB_RESULT_TIMEOUT);
}

LONGLONG DataReceiver::TimeToNextCheck() const {
  if (mCount == 0) return -1;
  const DataReceiverRequest& lRequest = Request(0);
  LONGLONG lNext = lRequest.mRequestTimer.Remaining();
  switch (lRequest.mState) {
    case DataReceiverRequest::INIT: lNext = std::min(lNext, lRequest.mFirstPacketTimer.Remaining()); break;
    case DataReceiverRequest::RECEIVING:
      if (lRequest.mSetting.HasFlag(DataReceiverSetting::FLAG_RESEND_ON_PACKET_TIMEOUT)) {
        lNext = std::min(lNext, lRequest.mPacketTimer.Remaining());
      }
      break;
    case DataReceiverRequest::COMPLETING:
      if (lRequest.mSetting.HasFlag(DataReceiverSetting::FLAG_REPEAT_RESENDS)) {
        lNext = std::min(lNext, lRequest.mPacketTimer.Remaining());
      }
      break;
    default: lNext = 0; break;
  }
  return std::max<LONGLONG>(lNext, 0);
}

bool DataReceiver::HasUnsentRequests() const {
  for (ULONG k = 0; k < mCount; ++k) {
    if (Request(k).mRetryList.HasUnsent()) return true;
  }
  return false;
}

void DataReceiver::AbordPendingRequest() {
  Count(STAT_ABORT);
  while (mCount > 0) CompleteRequest(0, TB_RESULT_ABORTED);
}

void DataReceiver::SendResendRequests() {
  Count(STAT_SEND_RESENDS);
  // Every pending request, oldest first: the budget may have held back a younger one's too.
  for (ULONG k = 0; k < mCount; ++k) At(k).mRetryList.SendRequests();
}
