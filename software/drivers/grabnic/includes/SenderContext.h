// What one handle that connected as an engine owns: its three UDP ports, whose datagrams wait
// whole in a queue for the engine, and its image sender. The list holds at most 16 of them,
// one per handle; a context goes once its handle has closed and nobody holds it.
#pragma once

#include "DataSender.h"
#include "Fifo.h"
#include "KernelIo.h"
#include "KernelInterlocked.h"
#include "KernelSpinLock.h"
#include "TbDriverStatus.h"

#include <atomic>
#include <new>

class SenderContext {
 public:
  static constexpr ULONG FIFO_SIZE = 4096;
  static constexpr ULONG SCRATCH_SIZE = 4096;

  explicit SenderContext(FILE_OBJECT* aKey) : mKey(aKey) {}
  ULONG Initialize() { return mFifo.Allocate(FIFO_SIZE, NonPagedPool); }
  void Connect(USHORT aPortA, USHORT aPortB, USHORT aPortC);
  bool CompareKey(const FILE_OBJECT* aKey) const { return mKey == aKey; }

  // True when the datagram was for the engine (a resend request, or one of its ports).
  bool ProcessPacket(const UDP& aDatagram);
  bool ProcessPacket(const ICMP& aMessage) { return mSender.ProcessPacket(aMessage); }
  // One queued datagram: its payload (at most aSize bytes copied) and where it came from.
  ULONG ReceivePacket(void* aBuffer, ULONG aSize, ULONG aTimeoutMs, ULONG* aLength, IP::IPAddress* aSource,
                      USHORT* aSourcePort, USHORT* aDestinationPort);

  DataSender& GetSender() { return mSender; }
  void AddReference() { InterlockedIncrement(&mUseCount); }
  void ReleaseReference() { InterlockedDecrement(&mUseCount); }
  LONG GetUseCount() const { return ReadAcquire(&mUseCount); }
  void Close() { mClosed = true; }
  bool IsClosed() const { return mClosed; }

 private:
  FILE_OBJECT* mKey;
  USHORT mPorts[3] = {};
  DataSender mSender;
  UCHAR mScratch[SCRATCH_SIZE] = {};
  Fifo mFifo;
  volatile LONG mUseCount = 0;
  std::atomic<bool> mClosed{false};  // closed at passive level, read by the device's work
};

// A counted hold on a context.
class SenderContextPtr {
 public:
  SenderContextPtr() = default;
  explicit SenderContextPtr(SenderContext* aContext) : mContext(aContext) {
    if (mContext != nullptr) mContext->AddReference();
  }
  SenderContextPtr(const SenderContextPtr& aOther) : SenderContextPtr(aOther.mContext) {}
  SenderContextPtr& operator=(const SenderContextPtr&) = delete;
  ~SenderContextPtr() {
    if (mContext != nullptr) mContext->ReleaseReference();
  }
  explicit operator bool() const { return mContext != nullptr; }
  SenderContext* operator->() const { return mContext; }

 private:
  SenderContext* mContext = nullptr;
};

class SenderContextList {
 public:
  static constexpr ULONG CAPACITY = 16;

  SenderContextList() { KeInitializeSpinLock(&mLock); }
  ~SenderContextList();
  SenderContextList(const SenderContextList&) = delete;
  SenderContextList& operator=(const SenderContextList&) = delete;

  // TB_STATUS_SUCCESS, TB_STATUS_NOT_ENOUGH_MEMORY or TB_STATUS_NO_MORE_CONTEXT; aSetUp prepares
  // the new context before others can find it.
  template <typename SetUp>
  ULONG CreateContext(FILE_OBJECT* aKey, SetUp aSetUp);
  SenderContextPtr FindContext(const FILE_OBJECT* aKey);
  // The own addresses every context sends from, now and once it joins.
  void SetLocalAddresses(const Ethernet::EthAddress& aMac, const IP::IPAddress& aIp);
  // Closed ones too, until they go.
  SenderContextPtr GetContext(ULONG aIndex);
  // The handle has closed: its context ends its sends and goes once nobody holds it.
  void Close(const FILE_OBJECT* aKey);
  void Clean();

 private:
  ULONG Append(SenderContext* aContext);

  KSPIN_LOCK mLock;
  SenderContext* mContexts[CAPACITY] = {};
  ULONG mCount = 0;
  bool mAddressesKnown = false;
  Ethernet::EthAddress mLocalMac{};
  IP::IPAddress mLocalIp{};
};

template <typename SetUp>
ULONG SenderContextList::CreateContext(FILE_OBJECT* aKey, SetUp aSetUp) {
  auto* lContext = new (std::nothrow) SenderContext(aKey);
  if (lContext == nullptr) return TB_STATUS_NOT_ENOUGH_MEMORY;
  ULONG lStatus = lContext->Initialize();
  if (lStatus == TB_STATUS_SUCCESS) {
    aSetUp(*lContext);
    lStatus = Append(lContext);
  }
  if (lStatus != TB_STATUS_SUCCESS) delete lContext;
  return lStatus;
}
