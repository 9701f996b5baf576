// Transmit packets: an own buffer for headers and small frames, optionally a piece of locked
// caller memory sent by DMA straight from its pages, inserted at a position of the frame.
// Packets are recycled through spin-locked lists.
#pragma once

#include <memory>

#include "KDmaAdapter.h"
#include "KMemory.h"
#include "KernelSpinLock.h"
#include "TxDmaTransfer.h"

class TxPacketList;
class TxRing;

// Locked while external memory is in flight (the engine's frame buffer).
class ILockable {
 public:
  virtual void Lock() = 0;
  virtual void Unlock() = 0;
  virtual ~ILockable() = default;
};

class TxPacket {
 public:
  enum SendResult { NOT_SENT_COMPLETED = 0, NOT_SENT_KEPT = 2, QUEUED = 3 };

  TxPacket() = default;
  virtual ~TxPacket() = default;
  TxPacket(const TxPacket&) = delete;
  TxPacket& operator=(const TxPacket&) = delete;

  virtual void ResetExternalBuffer();
  virtual void SetExternalBuffer(UINT aInsertPosition, KMemory* aMemory, UINT aOffset, UINT aLength,
                                 ILockable* aLock);
  virtual SendResult Send(bool aKeepOnFailure);
  // The packet goes back to its owner list, or is deleted when it has none.
  virtual void CompleteSend();

  UCHAR* GetBufferVirtualAddress() const { return mBuffer; }
  UINT GetBufferCapacity() const { return mCapacity; }
  UINT GetBufferSize() const { return mLength; }
  void SetBufferSize(UINT aLength) { mLength = aLength; }
  bool HasExternalBuffer() const { return mExternal != nullptr; }
  void Reset();
  void SetOwner(TxPacketList* aOwner) { mOwner = aOwner; }
  void ResetOwner() { mOwner = nullptr; }
  TxPacketList* GetOwner() const { return mOwner; }

 protected:
  UINT mCapacity = 0;
  UINT mLength = 0;
  UCHAR* mBuffer = nullptr;
  KMemory* mExternal = nullptr;
  UINT mInsertPosition = 0;
  UINT mExternalOffset = 0;
  UINT mExternalLength = 0;
  ILockable* mLock = nullptr;
  TxPacketList* mOwner = nullptr;

 private:
  friend class TxPacketList;
  TxPacket* mNext = nullptr;
};

// A singly linked list of packets under its own spin lock.
class TxPacketList {
 public:
  TxPacketList() { KeInitializeSpinLock(&mLock); }
  TxPacket* Pop();
  TxPacket* Peek();
  void Push_FIFO(TxPacket* aPacket);
  void Push_LIFO(TxPacket* aPacket);
  ULONG Count();

 private:
  KSPIN_LOCK mLock;
  TxPacket* mHead = nullptr;
  TxPacket* mTail = nullptr;
  ULONG mCount = 0;
};

class TxPacketDma : public TxPacket {
 public:
  enum State {
    STATE_IDLE = 1,
    STATE_QUEUED_OWN = 2,
    STATE_QUEUED_EXTERNAL = 3,
    STATE_WAITING_ADAPTER = 4
  };

  TxPacketDma() = default;
  ~TxPacketDma() override = default;

  void InitTxRing(TxRing* aRing) { mRing = aRing; }
  bool Initialize(UINT aSize);
  SendResult Send(bool aKeepOnFailure) override;
  void CompleteSend() override;
  void Abort();
  // True when the last descriptor in flight came back.
  bool DecDescCount();
  // Called by the transfer once the adapter is granted: queues own and external pieces.
  void SendExternalBuffer(TxDmaTransfer* aTransfer);

  State GetState() const { return mState; }
  ULONG GetDescCount() const { return mDescCount; }

 private:
  static void TransferCallback(TxDmaTransfer* aTransfer, void* aContext);
  void EndExternal();

  std::unique_ptr<KCommonBuffer> mDmaBuffer;
  ULONG mDescCount = 0;
  TxDmaTransfer mTransfer;
  TxRing* mRing = nullptr;
  State mState = STATE_IDLE;
};
