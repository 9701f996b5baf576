// Suppliers of image buffer memory: the simple manager takes memory from the process, the
// high-memory manager from the high-memory driver's numbered buffers.
//
// Choices of this implementation:
// - Blocks are page-aligned and zero-filled, below 4 GiB while there is room (the grabber
//   driver then receives straight into them); FreeBuffer takes only blocks of the same manager
//   (else 18) and a manager frees what is still out when it is destroyed.
// - TbHighMemoryManager runs while the high-memory driver's control device opens
//   (TbHighMemoryControl.h): each allocation maps the next identifier of its range that is not
//   out, at the size asked for, and FreeBuffer hands the identifier back (the driver keeps the
//   buffer). With aDeleteBuffers the destructor has the driver release every buffer the
//   manager mapped. Without the driver it reports that it is not running, supplies no buffer
//   and refuses allocations with 26 "The high memory driver is not running"; a range whose
//   identifiers are all out gives 27.
#pragma once

#include <mutex>
#include <map>
#include <set>

#include "TbErrorInterface.h"
#include "Win32Handle.h"
#include "Win32Types.h"

class TbMemoryManager : public TbErrorInterface {
 public:
  ~TbMemoryManager() override;
  // How many more buffers the manager can supply now.
  virtual ULONG GetAvailableBufferCount() const = 0;
  virtual ULONG AllocateBuffer(ULONG aSize, void** aMemory) = 0;
  virtual ULONG FreeBuffer(void* aMemory) = 0;
};

class TbSimpleMemoryManager : public TbMemoryManager {
 public:
  explicit TbSimpleMemoryManager(ULONG aMaximumCount);
  ~TbSimpleMemoryManager() override;

  ULONG GetAvailableBufferCount() const override;
  // 27 once the maximum count of blocks is out, 18 for a size of 0, 24 without memory.
  ULONG AllocateBuffer(ULONG aSize, void** aMemory) override;
  ULONG FreeBuffer(void* aMemory) override;

 private:
  const ULONG mMaximumCount;
  mutable std::mutex mLock;
  std::map<void*, size_t> mBlocks;  // with their mapped sizes
};

class TbHighMemoryManager : public TbMemoryManager {
 public:
  // The driver's buffer identifiers aFirst to aLast; aDeleteBuffers releases them at the end.
  TbHighMemoryManager(ULONG aFirst, ULONG aLast, bool aDeleteBuffers);
  ~TbHighMemoryManager() override;
  TbHighMemoryManager(const TbHighMemoryManager&) = delete;
  TbHighMemoryManager& operator=(const TbHighMemoryManager&) = delete;

  // Whether the high-memory driver runs and gave the buffers.
  virtual bool IsRunning() const;
  ULONG GetAvailableBufferCount() const override;
  ULONG AllocateBuffer(ULONG aSize, void** aMemory) override;
  ULONG FreeBuffer(void* aMemory) override;

 private:
  const ULONG mFirst;
  const ULONG mLast;
  const bool mDeleteBuffers;
  HANDLE mDriver;  // the driver's control device, invalid while it is absent
  mutable std::mutex mLock;
  std::map<void*, ULONG> mOut;  // memory handed out, with its identifier
  std::set<ULONG> mMapped;      // identifiers mapped at any time
};
