/*
 * Queues outgoing frames so they can be built under a caller's lock and sent later. LockTxBuffer
 * hands out a heap buffer, ReleaseTxBuffer takes it back into the queue or frees it, and Send
 * copies queued frames into the lower engine's buffers with mLock released.
 */
#include "FilterTransmitQueue.h"

#include <cstring>
#include <new>

#include "TbDriverStatus.h"

namespace vidletfilter {

TransmitQueue::~TransmitQueue() {
  for (const Queued& lFrame : mQueued) delete[] lFrame.mFrame;
}

void* TransmitQueue::LockTxBuffer(bool) { return new (std::nothrow) UCHAR[mLower->GetTxBufferSize()]; }

ULONG TransmitQueue::ReleaseTxBuffer(void* aBuffer, ULONG aLength, bool) {
  auto* lFrame = static_cast<UCHAR*>(aBuffer);
  if (aLength == 0 || aLength > mLower->GetTxBufferSize()) {
    delete[] lFrame;
    return aLength == 0 ? TB_STATUS_SUCCESS : TB_STATUS_INVALID_ARGUMENT;
  }
  KIRQL lOld;
  KeAcquireSpinLock(&mLock, &lOld);
  mQueued.push_back({lFrame, aLength});
  KeReleaseSpinLock(&mLock, lOld);
  return TB_STATUS_SUCCESS;
}

void TransmitQueue::Send() {
  KIRQL lOld;
  KeAcquireSpinLock(&mLock, &lOld);
  // A second caller can leave at once: the busy one checks mQueued again under the lock before
  // clearing mBusy, so frames added meanwhile still go out, in order.
  if (mBusy) {
    KeReleaseSpinLock(&mLock, lOld);
    return;
  }
  mBusy = true;
  while (!mQueued.empty()) {
    mSending.swap(mQueued);
    KeReleaseSpinLock(&mLock, lOld);
    for (const Queued& lFrame : mSending) {
      // Without a buffer the request is lost as on the wire: the receiver asks again.
      void* lBuffer = mLower->LockTxBuffer(false);
      if (lBuffer != nullptr) {
        std::memcpy(lBuffer, lFrame.mFrame, lFrame.mLength);
        mLower->ReleaseTxBuffer(lBuffer, lFrame.mLength, false);
      }
      delete[] lFrame.mFrame;
    }
    mSending.clear();
    KeAcquireSpinLock(&mLock, &lOld);
  }
  mBusy = false;
  KeReleaseSpinLock(&mLock, lOld);
}

}  // namespace vidletfilter
