// One connection of the grabber driver: the device it talks to, the queue of its command
// answers, an interrupt queue for each of the up to four handles sharing it, its multicast
// membership, the sender of its resend requests and its data channels.
//
// A context is referenced by the handles in its slots and by ContextPtr holders (the use
// count); the context list destroys it only once neither is left.
#pragma once

#include <atomic>

#include "ChannelList.h"
#include "Ethernet.h"
#include "Fifo.h"
#include "IP.h"
#include "KernelInterlocked.h"
#include "KernelIo.h"
#include "KernelPool.h"
#include "MulticastFilter.h"
#include "PacketEngine.h"
#include "RetryEngineKernel.h"

class Context {
 public:
  static constexpr ULONG POOL_TAG = TbPoolTag('W', 'd', 'm', ' ');
  static constexpr ULONG HANDLE_SLOTS = 4;
  static constexpr ULONG IRQ_FIFO_SIZE = 8192;
  static constexpr ULONG IRQ_FIFO_TIMEOUT_MS = 1000;
  static constexpr USHORT DEFAULT_PORT_BASE = 7;
  static constexpr USHORT NO_GROUP = 0;

  Context(FILE_OBJECT* aFileObject, ULONG aAnswerTimeoutMs, PacketEngine* aEngine,
          RequestManager* aManager);
  virtual ~Context();
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  // The interrupt queues' memory; the first failure.
  ULONG Initialize();

  bool IsUsed() const { return GetUseCount() != 0; }
  // Some handle still uses the connection.
  bool HasHandles() const;
  LONG GetUseCount() const;
  bool IsWaitingPacket();
  USHORT GetSourcePort() const { return mRetryEngine.mLocalPortBase; }

  bool CompareEthAddress(const Ethernet::EthAddress& aAddress) const;
  bool CompareFileObject(const FILE_OBJECT* aFileObject) const;
  bool CompareIPAddress(const IP::IPAddress& aAddress) const;

  // True while membership reports are still to be sent; registers the group with the
  // multicast filter on first use (no slot: false).
  bool GetMulticastResend();
  // Wakes every interrupt reader (their queues are reset).
  void Cleanup();
  ULONG Connect(bool aPointToPoint, USHORT aPort, bool aMulticast);
  // Another handle joins: TB_STATUS_NO_MORE_CONTEXT when the four slots are taken.
  ULONG Connect(FILE_OBJECT* aFileObject);
  void Disconnect(FILE_OBJECT* aFileObject);
  bool IrqFifoPush(const UCHAR* aData, ULONG aLength);
  ULONG IrqFifoPop(FILE_OBJECT* aFileObject, UCHAR* aDestination, ULONG* aLength);
  void SetIrqFifoTimeout(FILE_OBJECT* aFileObject, ULONG aMilliseconds);
  bool ProcessDataPacket(ULONG aChannel, const UCHAR* aPayload, ULONG aLength, bool* aFound);

  // The adapter's addresses (source of the resend requests and of the IGMP leave).
  void SetLocalAddresses(const Ethernet::EthAddress& aMac, const IP::IPAddress& aIp);
  void SetMulticastFilter(MulticastFilter* aFilter) { mMulticastFilter = aFilter; }
  void SetDeviceEthAddress(const Ethernet::EthAddress& aAddress);
  void SetDeviceIPAddress(const IP::IPAddress& aAddress);
  void SetTakesMacFromBootp(bool aTakes) { mTakesMacFromBootp = aTakes; }
  void SetFastSerialMode(bool aOn) { mFastSerialMode = aOn; }
  void SetDeviceReset(bool aReset) { mDeviceReset = aReset; }
  void SetMulticastResendCount(ULONG aCount) { mJoinsToSend = aCount; }
  void SetOutputChannel(ULONG aValue) { mOutputChannel = aValue; }

  bool IsConnected() const { return mConnected; }
  bool IsPointToPoint() const { return mPointToPoint; }
  bool IsEthAddressKnown() const { return mEthKnown; }
  bool IsIPAddressKnown() const { return mIpKnown; }
  bool TakesMacFromBootp() const { return mTakesMacFromBootp; }
  bool IsFastSerialMode() const { return mFastSerialMode; }
  bool IsDeviceReset() const { return mDeviceReset; }
  const Ethernet::EthAddress& GetDeviceEthAddress() const { return mDeviceMac; }
  const IP::IPAddress& GetDeviceIPAddress() const { return mDeviceIp; }
  USHORT GetMulticastGroup() const { return mMulticastGroup; }
  ULONG GetMulticastRegistration() const { return mMulticastRegistration; }
  ULONG GetMulticastResendCount() const { return mJoinsToSend; }
  ULONG GetOutputChannel() const { return mOutputChannel; }
  Fifo& GetAnswerFifo() { return mAnswerFifo; }
  ChannelList& GetChannels() { return mChannels; }
  RetryEngineKernel& GetRetryEngine() { return mRetryEngine; }

  // A BOOTP request of the connected device means it restarted; requests repeated within
  // aInterval (100-ns units of the interrupt time) count as the same restart.
  bool AllowDeviceRestart(ULONGLONG aNow, ULONGLONG aInterval) {
    if (mRestartSeen && aNow - mLastRestart < aInterval) return false;
    mRestartSeen = true;
    mLastRestart = aNow;
    return true;
  }

  // The ContextPtr side of the use count.
  void AddReference() { InterlockedIncrement(&mUseCount); }
  void ReleaseReference() { InterlockedDecrement(&mUseCount); }

 private:
  struct HandleSlot {
    // Set and cleared by open and close; read by the device's work to know who listens.
    std::atomic<FILE_OBJECT*> mFileObject{nullptr};
    Fifo mIrqFifo;
  };

  HandleSlot* FindSlot(const FILE_OBJECT* aFileObject);

  Fifo mAnswerFifo;
  RetryEngineKernel mRetryEngine;
  ChannelList mChannels;
  // The flags and numbers below are set by requests at passive level and read by the device's
  // work at dispatch level; an address is written before the flag that makes it known.
  Ethernet::EthAddress mDeviceMac{};
  std::atomic<bool> mEthKnown{false};
  IP::IPAddress mDeviceIp{};
  std::atomic<bool> mIpKnown{false};
  std::atomic<bool> mFastSerialMode{false};
  std::atomic<bool> mPointToPoint{false};
  std::atomic<bool> mConnected{false};
  std::atomic<bool> mTakesMacFromBootp{false};
  std::atomic<bool> mDeviceReset{true};
  HandleSlot mSlots[HANDLE_SLOTS];
  MulticastFilter* mMulticastFilter = nullptr;
  std::atomic<USHORT> mMulticastGroup{NO_GROUP};
  std::atomic<ULONG> mMulticastRegistration{MulticastFilter::NO_SLOT};
  std::atomic<ULONG> mJoinsToSend{0};
  PacketEngine* mPacketEngine;
  Ethernet::EthAddress mLocalMac{};
  IP::IPAddress mLocalIp{};
  std::atomic<ULONG> mOutputChannel{0};
  bool mRestartSeen = false;
  ULONGLONG mLastRestart = 0;
  volatile LONG mUseCount = 0;
};
