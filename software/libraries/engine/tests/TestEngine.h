// An engine whose packets go through memory: tests hand it packets and read what it sent.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

#include "TbEngine.h"

struct SentPacket {
  std::vector<UCHAR> mData;
  ULONG mDstAddr;
  USHORT mDstPort;
  USHORT mSrcPort;
};

class TestEngine : public TbEngine {
 public:
  using TbEngine::Connect;
  using TbEngine::GetNextBlockID;

  ~TestEngine() override {
    DisconnectAndWait();
  }

  ULONG Connect(const TbAdapterID&) override { return TbEngine::Connect(0u); }
  ULONG SendData(const void*, ULONG, ULONG, USHORT, TbResultEvent*, TbEngineSharedMemory*,
                 bool) override {
    return TB_RESULT_NOT_SUPPORTED;
  }

  // Handles a packet on the calling thread, as the engine thread would.
  void Deliver(const std::vector<UCHAR>& aPacket, USHORT aDstPort = TB_ENGINE_CMD_PORT,
               ULONG aSrcAddr = 0x0100000A, USHORT aSrcPort = 5000) {
    ProcessPacket(aPacket.data(), static_cast<ULONG>(aPacket.size()), aDstPort, aSrcAddr,
                  aSrcPort);
  }

  // Queues a packet for the engine thread; a result other than 0 is what ReceivePacket gives.
  void Queue(const std::vector<UCHAR>& aPacket, USHORT aDstPort = TB_ENGINE_CMD_PORT,
             ULONG aResult = TB_RESULT_OK) {
    std::lock_guard lLock(mLock);
    mIncoming.push_back({aPacket, aDstPort, aResult});
    mChanged.notify_all();
  }

  // Waits (real time, bounded) until the engine has sent aCount packets.
  bool WaitForSent(std::size_t aCount) {
    std::unique_lock lLock(mLock);
    return mChanged.wait_for(lLock, std::chrono::seconds(30),
                             [&] { return mSent.size() >= aCount; });
  }

  std::vector<SentPacket> TakeSent() {
    std::lock_guard lLock(mLock);
    std::vector<SentPacket> lSent;
    lSent.swap(mSent);
    return lSent;
  }

  bool mAddressesReadable = true;
  UCHAR mEthernet[6] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
  UCHAR mIP[4] = {10, 0, 0, 2};
  std::vector<ULONG> mOwnWrites;

 protected:
  ULONG GetAddresses(UCHAR* aEth, UCHAR* aIp) override {
    if (!mAddressesReadable) return TB_RESULT_NOT_CONNECTED;
    std::copy(mEthernet, mEthernet + 6, aEth);
    std::copy(mIP, mIP + 4, aIp);
    return TB_RESULT_OK;
  }

  void OnRegisterWrite(ULONG aAddress) override { mOwnWrites.push_back(aAddress); }

  ULONG ReceivePacket(UCHAR* aData, ULONG* aDataSize, USHORT* aDstPort, ULONG* aSrcAddr,
                      USHORT* aSrcPort) override {
    std::unique_lock lLock(mLock);
    // A short wait stands for the transport's own receive wait, so stop requests are seen.
    if (!mChanged.wait_for(lLock, std::chrono::milliseconds(5),
                           [&] { return !mIncoming.empty(); })) {
      return TB_RESULT_DRIVER_ERROR;
    }
    Incoming lNext = mIncoming.front();
    mIncoming.pop_front();
    if (lNext.mResult != TB_RESULT_OK) return lNext.mResult;
    ULONG lSize = std::min<ULONG>(*aDataSize, static_cast<ULONG>(lNext.mData.size()));
    std::copy(lNext.mData.begin(), lNext.mData.begin() + lSize, aData);
    *aDataSize = lSize;
    *aDstPort = lNext.mPort;
    *aSrcAddr = 0x0100000A;
    *aSrcPort = 5000;
    return TB_RESULT_OK;
  }

  ULONG SendPacket(const UCHAR* aData, ULONG aSize, ULONG aDstAddr, USHORT aDstPort,
                   USHORT aSrcPort) override {
    std::lock_guard lLock(mLock);
    mSent.push_back({std::vector<UCHAR>(aData, aData + aSize), aDstAddr, aDstPort, aSrcPort});
    mChanged.notify_all();
    return TB_RESULT_OK;
  }

 private:
  struct Incoming {
    std::vector<UCHAR> mData;
    USHORT mPort;
    ULONG mResult;
  };
  std::mutex mLock;
  std::condition_variable mChanged;
  std::deque<Incoming> mIncoming;
  std::vector<SentPacket> mSent;
};
