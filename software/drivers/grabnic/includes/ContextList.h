// The grabber device's connections, one context per open handle until handles share one.
// Lookups test the last hit first (consecutive packets mostly come from one device) and hand
// out counted references; Clean destroys, outside the lock, the contexts nothing uses.
#pragma once

#include "Context.h"
#include "ContextPtr.h"
#include "KernelSpinLock.h"

// The connection group of the registry.
struct ContextListParameters {
  ULONG mAnswerFifoSize = 8192;        // bytes, 4096 to 60000
  ULONG mAnswerTimeoutMs = 1000;       // 1 to 30000
  ULONG mFirstPacketTimeoutMs = 0;     // 0 to 600000000
  ULONG mMaxConnection = 64;           // 1 to 512
  ULONG mRequestTimeoutMs = 60000;     // 1 to 600000000
  // Brings the values into their ranges; false when one was out of range.
  bool Clamp();
};

class ContextList {
 public:
  ContextList() { KeInitializeSpinLock(&mLock); }
  virtual ~ContextList();
  ContextList(const ContextList&) = delete;
  ContextList& operator=(const ContextList&) = delete;

  void Init(MulticastFilter* aFilter, PacketEngine* aEngine, RequestManager* aManager);
  // False when a value had to be clamped (the device reports the group).
  bool LoadParameters(const ContextListParameters& aParameters);
  void SetLocalAddresses(const Ethernet::EthAddress& aMac, const IP::IPAddress& aIp);
  // The driver's statistics blocks that every new connection's receivers count in.
  void SetStatistics(FastStats* aReceiver, FastStats* aRequests, FastStats* aLists) {
    mReceiverStatistics = aReceiver;
    mRequestStatistics = aRequests;
    mListStatistics = aLists;
  }

  // TB_STATUS_SUCCESS, TB_STATUS_NOT_ENOUGH_MEMORY, TB_STATUS_NO_MORE_CONTEXT.
  ULONG CreateContext(FILE_OBJECT* aFileObject);
  ContextPtr GetContext(ULONG aIndex);
  // The connected context that learns its device's MAC from BOOTP and has not learnt it yet.
  ContextPtr FindContext();
  ContextPtr FindContext(const Ethernet::EthAddress& aAddress);
  ContextPtr FindContext(const FILE_OBJECT* aFileObject);
  ContextPtr FindContext(const IP::IPAddress& aAddress);
  ContextPtr FindFirstMulticastContext();
  ContextPtr FindNextMulticastContext(ContextPtr aContext);
  ContextPtr FindPointToPointContext();
  bool IsFastSerialModeEnabled();
  void Clean();

  ULONG GetCount() const { return mCount; }
  const ContextListParameters& GetParameters() const { return mParameters; }

 private:
  template <typename Match>
  ContextPtr Find(Match aMatch);
  // The first match behind aAfter (null: from the start), without the last-hit shortcut.
  template <typename Match>
  ContextPtr FindFrom(const Context* aAfter, Match aMatch);
  ContextPtr TakeAt(ULONG aIndex);  // under the lock

  Context** mContexts = nullptr;
  ULONG mCapacity = 0;
  ULONG mCount = 0;
  LONG mLastFound = -1;
  KSPIN_LOCK mLock;
  ContextListParameters mParameters;
  Ethernet::EthAddress mLocalMac{};
  IP::IPAddress mLocalIp{};
  MulticastFilter* mFilter = nullptr;
  PacketEngine* mEngine = nullptr;
  RequestManager* mManager = nullptr;
  FastStats* mReceiverStatistics = nullptr;
  FastStats* mRequestStatistics = nullptr;
  FastStats* mListStatistics = nullptr;
};
