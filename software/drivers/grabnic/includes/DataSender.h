// The engine's image sender of one sender context: up to three send requests wait and up to
// three run, in order; the first running one is completed once it is done, and resend
// requests to the context's data port reach the running image they name.
#pragma once

#include "RequestManager.h"
#include "SendOperation.h"
#include "UDP.h"

// What a send request's addresses stand for: the caller's memory, locked while the request
// lives. The device locks user memory; tests hand their own buffers.
class EngineMemory {
 public:
  virtual ~EngineMemory() = default;
  // False when the range is not the caller's memory with that access.
  virtual bool Lock(ULONG aAddress, ULONG aLength, bool aWrite, KMemory& aMemory) = 0;
  virtual void Unlock(const KMemory& aMemory) = 0;
};

class DataSender {
 public:
  static constexpr ULONG MAX_OPERATIONS = 3;

  DataSender() { KeInitializeSpinLock(&mLock); }
  ~DataSender();
  DataSender(const DataSender&) = delete;
  DataSender& operator=(const DataSender&) = delete;

  // Under the lock: an address change comes from the device's work while a send is accepted.
  void SetAddresses(const Ethernet::EthAddress& aMac, const IP::IPAddress& aIp) {
    KIRQL lOld;
    KeAcquireSpinLock(&mLock, &lOld);
    mOwnMac = aMac;
    mOwnIp = aIp;
    KeReleaseSpinLock(&mLock, lOld);
  }
  void SetPacketEngine(ITxPacketEngine* aEngine) { mEngine = aEngine; }
  void SetRequestManager(RequestManager* aManager) { mManager = aManager; }
  void SetArpManager(ARPManager* aArp) { mArp = aArp; }
  void SetMemory(EngineMemory* aMemory) { mMemory = aMemory; }
  void SetDataPort(USHORT aPort) { mDataPort = aPort; }

  // Passive level. TB_STATUS_SUCCESS: the request waits and is the sender's. Otherwise the
  // request has been completed with the result code returned.
  ULONG PushRequest(const IoctlEngineSendDataInput& aInput, PVOID aRequest);
  void StartRequest();
  void Work(ULONG aReason);
  void AbortRequests();
  // A resend request to the data port (taken whether or not an image has its block).
  bool ProcessPacket(const UDP& aDatagram);
  bool ProcessPacket(const ICMP& aMessage);
  bool SendDataPacket(ULONG aBlockId, USHORT aPacketId);

  // Nothing waits or runs: the sender may go.
  bool IsIdle() const { return mRunningCount == 0 && mWaitingCount == 0; }
  ULONG GetRunningCount() const { return mRunningCount; }
  ULONG GetWaitingCount() const { return mWaitingCount; }
  const SendOperation* GetRunning(ULONG aIndex) const { return aIndex < mRunningCount ? mRunning[aIndex] : nullptr; }

 private:
  struct Held {
    SendOperation* mOperation;
    KMemory mImage;
    KMemory mStatus;
  };
  void RunRequest(ULONG aReason);
  void CompleteRequest();
  void Delete(SendOperation* aOperation);

  KSPIN_LOCK mLock;
  ARPManager* mArp = nullptr;
  EngineMemory* mMemory = nullptr;
  USHORT mFrameSeqId = 0;
  ITxPacketEngine* mEngine = nullptr;
  TxPacketList mPacketList;
  RequestManager* mManager = nullptr;
  SendOperation* mRunning[MAX_OPERATIONS] = {};
  ULONG mRunningCount = 0;
  Ethernet::EthAddress mOwnMac{};
  IP::IPAddress mOwnIp{};
  USHORT mDataPort = 0;
  SendOperation* mWaiting[MAX_OPERATIONS] = {};
  ULONG mWaitingCount = 0;
  // The locked memory of every operation, by operation.
  Held mHeld[2 * MAX_OPERATIONS] = {};
};
