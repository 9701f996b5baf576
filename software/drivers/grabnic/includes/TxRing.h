// The controller's transmit descriptor ring (16384 legacy descriptors) and its packets.
// Descriptors are added under the ring lock, which the caller takes with Lock and gives back
// with AddPendingPacket (the packet then waits on the pending list and TDT moves) or with
// RewardTail (the descriptors just added are taken back). Clean reclaims descriptors the
// controller marked done and completes packets whose last descriptor came back.
#pragma once

#include <memory>

#include "KDmaAdapter.h"
#include "KMemoryRange.h"
#include "KernelInterlocked.h"
#include "KernelSpinLock.h"
#include "TxPacket.h"

class ITxPacketEngine {
 public:
  virtual TxPacket* AllocateTxPacket() = 0;
  virtual void ReleaseTxPacket(TxPacket* aPacket) = 0;
  virtual ~ITxPacketEngine() = default;
};

class TxRing : public ITxPacketEngine {
 public:
  static constexpr ULONG DESCRIPTOR_COUNT = 16384;
  static constexpr ULONG DESCRIPTOR_MASK = DESCRIPTOR_COUNT - 1;
  static constexpr ULONG DESC_VECTOR_SIZE = DESCRIPTOR_COUNT * 16;  // 0x40000

  TxRing();
  ~TxRing() override;

  void InitBufferSize(UINT aSize) { mBufferSize = aSize; }
  void InitDmaAdapter(KDmaAdapter* aAdapter) { mAdapter = aAdapter; }
  void InitMemory(KMemoryRange* aRegisters) { mRegisters = aRegisters; }
  void InitDevice(void* aDevice) { mDevice = aDevice; }
  // Allocates the zeroed descriptor vector: TB_STATUS_SUCCESS or TB_STATUS_NOT_ENOUGH_MEMORY.
  ULONG Initialize();

  PHYSICAL_ADDRESS GetDescVectorAddrP() const;
  ULONG GetDescVectorSize() const { return DESC_VECTOR_SIZE; }
  void* GetDevice() const { return mDevice; }
  KDmaAdapter* GetDmaAdapter() const { return mAdapter; }
  UINT GetBufferSize() const { return mBufferSize; }

  void Lock();
  void Unlock();
  // Under the lock: false when the ring is full.
  bool AddDescriptor(PHYSICAL_ADDRESS aAddress, UINT aLength, bool aEndOfPacket);
  // Under the lock: takes the last aCount descriptors back and releases the lock.
  void RewardTail(UINT aCount);
  // Under the lock: queues the packet, moves TDT and releases the lock.
  void AddPendingPacket(TxPacket* aPacket);
  void Clean();

  TxPacket* AllocateTxPacket() override;
  void ReleaseTxPacket(TxPacket* aPacket) override;

  // Descriptors between head and tail; frames dropped because the ring was full.
  ULONG GetUsedDescriptors() const;
  ULONG GetDroppedFrames() const { return static_cast<ULONG>(ReadAcquire(&mDroppedFrames)); }
  void CountDroppedFrame();
  USHORT GetHead() const { return mHead; }
  USHORT GetTail() const { return mTail; }

 private:
  UINT mBufferSize = 4096;
  std::unique_ptr<KCommonBuffer> mDescriptors;
  USHORT mHead = 0;
  USHORT mTail = 0;
  TxPacketList mFree;
  TxPacketList mPending;
  KSPIN_LOCK mLock;
  KIRQL mOldIrql = PASSIVE_LEVEL;
  KDmaAdapter* mAdapter = nullptr;
  void* mDevice = nullptr;
  KMemoryRange* mRegisters = nullptr;
  volatile LONG mDroppedFrames = 0;
};
