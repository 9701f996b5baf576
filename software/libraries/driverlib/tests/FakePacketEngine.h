// A packet engine that records every frame sent through it and can refuse buffers.
#pragma once

#include <functional>
#include <mutex>
#include <vector>

#include "PacketEngine.h"
#include "TbDriverStatus.h"

class FakePacketEngine : public PacketEngine {
 public:
  // With the link down it returns null without taking the lock, so only a non-null buffer may be
  // released.
  void* LockTxBuffer(bool) override {
    if (!mLinkUp) return nullptr;
    mLock.lock();
    return mBuffer;
  }
  // Copies the frame before unlocking, since the next sender reuses the buffer. The callback runs
  // unlocked, so it may send a frame itself.
  ULONG ReleaseTxBuffer(void*, ULONG aLength, bool) override {
    std::vector<UCHAR> lFrame(mBuffer, mBuffer + aLength);
    mFrames.push_back(lFrame);
    mLock.unlock();
    if (mOnSend) mOnSend(lFrame);
    return TB_STATUS_SUCCESS;
  }
  ULONG GetTxBufferSize() const override { return sizeof(mBuffer); }

  bool mLinkUp = true;
  std::vector<std::vector<UCHAR>> mFrames;
  std::function<void(const std::vector<UCHAR>&)> mOnSend;

 private:
  std::mutex mLock;
  UCHAR mBuffer[2048] = {};
};
