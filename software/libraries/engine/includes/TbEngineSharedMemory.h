// The completion record of one image block sent with TbEngine::SendData: a 64-byte block the
// driver writes while it sends the block, and through which the application tells it how much
// of a buffer still being filled is ready (the concurrent size at offset 16, which only grows
// while a block is sent). The block lies where the driver's 32-bit request fields reach it.
#pragma once

#include "Win32Types.h"

class TbEngineSharedMemory {
 public:
  static constexpr ULONG SIZE = 64;
  static constexpr ULONG OFFSET_CONCURRENT_SIZE = 16;

  TbEngineSharedMemory();
  virtual ~TbEngineSharedMemory();
  TbEngineSharedMemory(const TbEngineSharedMemory&) = delete;
  TbEngineSharedMemory& operator=(const TbEngineSharedMemory&) = delete;

  bool IsValid() const;
  // All 64 bytes to 0, before the block serves a new send.
  void Reset();
  ULONG GetConcurrentSize() const;
  // The caller never makes it smaller while the block is being sent.
  void SetConcurrentSize(ULONG aSize);
  // The block's address, for the driver's request.
  void* GetInternal();

 private:
  UCHAR* mBlock;
};
