// The transmit path of the connections' resend requests. Their receivers run under the
// engine's list lock, which the receive path takes too; a frame sent from there could reach
// the receive path again on the same thread (a wire that delivers inside a send, a loopback)
// and find the lock taken. So frames released here are only queued, and Send hands them to
// the adapter, in order, once the caller holds no lock.
#pragma once

#include <vector>

#include "KernelSpinLock.h"
#include "PacketEngine.h"

namespace vidletfilter {

class TransmitQueue : public PacketEngine {
 public:
  explicit TransmitQueue(PacketEngine* aLower) : mLower(aLower) { KeInitializeSpinLock(&mLock); }
  ~TransmitQueue() override;
  TransmitQueue(const TransmitQueue&) = delete;
  TransmitQueue& operator=(const TransmitQueue&) = delete;

  // A buffer of the adapter's size, null when no memory is left.
  void* LockTxBuffer(bool aUnused) override;
  // Queues the frame (TB_STATUS_SUCCESS); a length of 0 gives the buffer back.
  ULONG ReleaseTxBuffer(void* aBuffer, ULONG aLength, bool aUnused) override;
  ULONG GetTxBufferSize() const override { return mLower->GetTxBufferSize(); }

  // Sends what is queued; to be called with no lock held. While another call sends (on
  // another thread, or further up this one's stack), that call takes the new frames too.
  void Send();

 private:
  struct Queued {
    UCHAR* mFrame;
    ULONG mLength;
  };

  PacketEngine* mLower;
  KSPIN_LOCK mLock;  // the queue and the sender's flag
  std::vector<Queued> mQueued;
  std::vector<Queued> mSending;  // the sender's batch, kept for its capacity
  bool mBusy = false;
};

}  // namespace vidletfilter
