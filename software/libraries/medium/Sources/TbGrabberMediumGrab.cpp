// The raw grab of the medium-mode grabber: one grab becomes two half requests, one per inner
// grabber, in the same synchronisation group and slot, each writing its share of the image
// into the caller's buffer (its own half, or every other line or half line through a copy
// program); the worker merges their status blocks and signals the caller.
#include <cassert>

#include "MediumWorkItem.h"
#include "TbChannel.h"
#include "TbGrabberMedium.h"
#include "TbGrabberMediumData.h"
#include "TbParameterAccess.h"
#include "TbResultCodes.h"
#include "TbStreamRecords.h"

namespace {

constexpr ULONG COPY_BYTES = 0;
constexpr ULONG SKIP_BYTES = 6;

}  // namespace

ULONG TbGrabberMedium::Grab(const TbChannel& aChannel, UCHAR* aBuffer, ULONG aSize, TbResultEvent* aEvent,
                            DriverSharedMemory* aShared, ULONG aFlags, const DataReceiverSetting* aSetting) {
  (void)aSetting;  // each half gets the setting made here
  ++mMediumData->mGrabCounter;
  if (aBuffer == nullptr || aSize < 2 || (aSize % 2) != 0) {
    return SetErrorInfo("Invalid image buffer", TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  }
  // The image-buffer grabs of the base part wait without an event or status block of their
  // own: the grab then brings its own.
  TbResultEvent lOwnEvent(true, false);
  DriverSharedMemory lOwnShared{};
  if (aEvent == nullptr) {
    if ((aFlags & FLAG_NO_WAIT) != 0) {
      return SetErrorInfo("A grab without waiting needs a result event", TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
    }
    aEvent = &lOwnEvent;
  }
  if (aShared == nullptr) {
    if ((aFlags & FLAG_NO_WAIT) != 0) {
      return SetErrorInfo("A grab without waiting needs a status block", TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
    }
    aShared = &lOwnShared;
  }
  mMediumData->StartWorker();
  MediumWorkerThread& lWorker = mMediumData->mWorker;
  MediumWorkItem* lItem = lWorker.GetFreeWorkItem();
  if (lItem == nullptr) return SetErrorInfo("Not enough memory", TB_RESULT_NOT_ENOUGH_MEMORY, __FILE__, __LINE__, 0);
  // Eight grabs in flight: refused before any half starts.
  if (!lWorker.HasRunningRoom()) {
    lWorker.ReleaseWorkItem(lItem);
    return SetErrorInfo("Not enough memory", TB_RESULT_NOT_ENOUGH_MEMORY, __FILE__, __LINE__, 0);
  }
  aEvent->Reset();
  lItem->SetUserEvent(aEvent);
  lItem->SetUserSharedMemory(aShared);
  if (mMediumData->mConnectedAsTwoBase) lItem->SetCheckImageID(false);
  const ULONG lMode = TbGetParameterValue(*this, TB_GRABBER_MEDIUM_MODE);
  const ULONG lFlags = aFlags | FLAG_NO_WAIT;
  ULONG lResult = TB_RESULT_OK;
  if (lMode == MODE_HALF_FRAME) {
    lItem->SetSumReceived(true);
    lResult = SplitHalfFrame(aChannel, aBuffer, aSize, lItem, lFlags);
  } else {
    lResult = SplitInterleaved(aChannel, aBuffer, aSize, lItem, lFlags, lMode == MODE_HALF_LINE);
  }
  if (lResult != TB_RESULT_OK) {
    lWorker.ReleaseWorkItem(lItem);
    return GetErrorInfo(nullptr);
  }
  if (!lWorker.QueueWorkItem(lItem)) {
    EndStartedHalves(aChannel, lItem, 3);
    lWorker.ReleaseWorkItem(lItem);
    return SetErrorInfo("Not enough memory", TB_RESULT_NOT_ENOUGH_MEMORY, __FILE__, __LINE__, 0);
  }
  if ((aFlags & FLAG_NO_WAIT) != 0) return TB_RESULT_OK;
  return aEvent->WaitUntilSignaled(INFINITE);
}

void TbGrabberMedium::EndStartedHalves(const TbChannel& aChannel, MediumWorkItem* aWorkItem, ULONG aStartedMask) {
  for (UINT lIndex : {1u, 0u}) {
    if ((aStartedMask & (1u << lIndex)) == 0) continue;
    GetGrabber(lIndex).AbortGrab(aChannel);
    // The half writes its status block and signals its event once more before it lets go.
    aWorkItem->GetEvent(lIndex)->WaitUntilSignaled(INFINITE);
  }
}

ULONG TbGrabberMedium::StartHalves(const TbChannel& aChannel, UCHAR* const aBuffers[2], const ULONG aSizes[2],
                                   MediumWorkItem* aWorkItem, ULONG aFlags, DataReceiverSetting aSettings[2]) {
  assert((aFlags & TbGrabber::FLAG_NO_WAIT) != 0);
  assert(aWorkItem != 0);
  const ULONG lGroup = TbGetParameterValue(*this, TB_GRABBER_SYNCHRONIZATION_GROUP);
  const ULONG lSlot = mMediumData->mGrabCounter & 0xF;
  for (int i = 0; i < 2; ++i) {
    DataReceiverSetting& lSetting = aSettings[i];
    lSetting.mSyncGroup = (lSetting.mSyncGroup & ~DataReceiverSetting::SYNC_GROUP_MASK) | (lGroup & 0xF);
    lSetting.mFlags = (lSetting.mFlags & ~DataReceiverSetting::SYNC_SLOT_MASK) |
                      (lSlot << DataReceiverSetting::SYNC_SLOT_SHIFT);
  }
  ULONG lStarted = 0;
  for (UINT lIndex : {1u, 0u}) {
    TbGrabber& lGrabber = GetGrabber(lIndex);
    if (lGrabber.Grab(aChannel, aBuffers[lIndex], aSizes[lIndex], aWorkItem->GetEvent(lIndex),
                      aWorkItem->GetShared(lIndex), aFlags, &aSettings[lIndex]) != TB_RESULT_OK) {
      const ULONG lResult = TakeError(lGrabber);
      // A started half would still write into the item once it is back in the pool.
      EndStartedHalves(aChannel, aWorkItem, lStarted);
      SetErrorInfo(lGrabber);
      return lResult;
    }
    lStarted |= 1u << lIndex;
  }
  return TB_RESULT_OK;
}

ULONG TbGrabberMedium::SplitHalfFrame(const TbChannel& aChannel, UCHAR* aBuffer, ULONG aSize,
                                      MediumWorkItem* aWorkItem, ULONG aFlags) {
  assert(aSize >= 2);
  assert((aSize % 2) == 0);
  DataReceiverSetting lSettings[2] = {TbDefaultReceiverSetting(), TbDefaultReceiverSetting()};
  UCHAR* const lBuffers[2] = {aBuffer, aBuffer + aSize / 2};
  const ULONG lSizes[2] = {aSize / 2, aSize / 2};
  return StartHalves(aChannel, lBuffers, lSizes, aWorkItem, aFlags, lSettings);
}

ULONG TbGrabberMedium::SplitInterleaved(const TbChannel& aChannel, UCHAR* aBuffer, ULONG aSize,
                                        MediumWorkItem* aWorkItem, ULONG aFlags, bool aHalfLine) {
  assert(aSize >= 2);
  assert((aSize % 2) == 0);
  const ULONG lShift = HasParameter(TB_GRABBER_PIXEL_SHIFTING) ? TbGetParameterValue(*this, TB_GRABBER_PIXEL_SHIFTING) : 0;
  const ULONG lDepth = TbGetParameterValue(*this, TB_GRABBER_PIXEL_DEPTH);
  const ULONG lBits = lDepth > lShift ? lDepth - lShift : 0;
  const ULONG lBytesPerPixel = lBits / 8 + ((lBits % 8) != 0 ? 1 : 0);
  const ULONG lLineSize = TbGetParameterValue(*this, TB_GRABBER_SIZE_X) * lBytesPerPixel;
  const ULONG lUnit = aHalfLine ? lLineSize / 2 : lLineSize;
  assert(lUnit > 0);
  if (lUnit == 0) {
    return SetErrorInfo("The image has no line to divide", TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  }
  DataReceiverSetting lSettings[2] = {TbDefaultReceiverSetting(), TbDefaultReceiverSetting()};
  lSettings[0].mCopyOps[0] = {COPY_BYTES, lUnit};
  lSettings[0].mCopyOps[1] = {SKIP_BYTES, lUnit};
  lSettings[1].mCopyOps[0] = {SKIP_BYTES, lUnit};
  lSettings[1].mCopyOps[1] = {COPY_BYTES, lUnit};
  lSettings[0].mCopyOpCount = 2;
  lSettings[1].mCopyOpCount = 2;
  UCHAR* const lBuffers[2] = {aBuffer, aBuffer};
  const ULONG lSizes[2] = {aSize, aSize};
  return StartHalves(aChannel, lBuffers, lSizes, aWorkItem, aFlags, lSettings);
}
