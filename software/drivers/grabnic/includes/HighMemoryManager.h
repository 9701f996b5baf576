// One request's walk through a numbered sequence of the high-memory driver's buffers: the
// driver is opened at the first sequence, the buffers are allocated when a sequence starts,
// each is locked while the receiver fills it and unlocked with the receive's result. One
// sequence runs at a time per device; a second waits for the first to end.
#pragma once

#include "KHighMemoryDriver.h"
#include "KernelWait.h"
#include "TbStreamRecords.h"

class HighMemoryManager {
 public:
  HighMemoryManager() { KeInitializeSemaphore(&mSequenceLock, 1, 1); }
  ~HighMemoryManager();
  HighMemoryManager(const HighMemoryManager&) = delete;
  HighMemoryManager& operator=(const HighMemoryManager&) = delete;

  // Passive level: connects when not connected, allocates buffers aFirst to aLast and keeps
  // the sequence lock until the sequence ends.
  ULONG StartRequest(ULONG aSize, ULONG aFirst, ULONG aLast);
  ULONG LockCurrentBuffer();
  ULONG UnlockCurrentBuffer(ULONG aResult, ULONG aBytes);
  bool GoToNextBuffer();
  void StopRequest();

  ULONG GetBufferSize() const { return mBufferSize; }
  UCHAR* GetBufferSystemAddress() const;
  DriverSharedMemory* GetBufferSharedMemory();
  bool IsConnected() const { return mInterface != nullptr; }

 private:
  ULONG Connect();

  HighMemoryInterface* mInterface = nullptr;
  FILE_OBJECT* mLowerFile = nullptr;
  DEVICE_OBJECT* mLowerDevice = nullptr;
  KSEMAPHORE mSequenceLock;
  ULONG mBufferSize = 0;
  ULONG mCurrent = 0;
  ULONG mLast = 0;
  alignas(8) UCHAR mAllocateRequest[16] = {};
  alignas(8) UCHAR mAllocateResult[16] = {};
  alignas(8) UCHAR mLockRequest[16] = {};
  alignas(8) UCHAR mBufferInformation[HIGH_MEMORY_BUFFER_INFO_SIZE] = {};
  alignas(8) UCHAR mUnlockRequest[HIGH_MEMORY_UNLOCK_SIZE] = {};
};
