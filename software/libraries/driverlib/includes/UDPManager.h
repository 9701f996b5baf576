// The UDP ports user mode opened on the adapter: each connection belongs to one opener,
// queues the frames received for its port in a FIFO and hands their payloads out one by one.
#pragma once

#include <memory>

#include "Fifo.h"
#include "KWaitObjects.h"
#include "LinkedList.h"
#include "UDP.h"

// The UDP manager group of the registry.
struct UDPParameters {
  ULONG mRxFifoSize = 8192;   // bytes, 4096 to 60000
  ULONG mRxTimeoutMs = 1000;  // 1 to 30000
  bool Clamp();
};

class UDPConnection : public LinkedListItem {
 public:
  // The largest frame the controller receives: a queued frame is handed out whole.
  static constexpr ULONG SCRATCH_SIZE = 16128;

  UDPConnection(ULONG aOwner, USHORT aPort);
  ~UDPConnection() override;

  ULONG Init(const UDPParameters& aParameters);
  ULONG ReceiveFrom(UCHAR* aBuffer, ULONG* aLength, IP::IPAddress* aSource, USHORT* aSourcePort);

  // The list holds one reference; a receiver holds one while it waits, so a Close that
  // unlinks the connection meanwhile leaves the last one to delete it.
  void AddReference();
  void Release();

  ULONG GetOwner() const { return mOwner; }
  USHORT GetPort() const { return mPort; }
  Fifo& GetFifo() { return mFifo; }

 private:
  KMutex mMutex;
  Fifo mFifo;
  std::unique_ptr<UCHAR[]> mScratch;
  ULONG mOwner;
  USHORT mPort;
  volatile LONG mReferences = 1;
};

class UDPManager : public LinkedListHead {
 public:
  static constexpr USHORT FIRST_AUTOMATIC_PORT = 2048;

  UDPManager() = default;
  ~UDPManager() override = default;

  bool LoadParameters(const UDPParameters& aParameters);
  ULONG Open(ULONG aOwner, USHORT aPort);
  // Picks one more than the highest port in use (at least 2048); past 65535 the lowest free
  // port from 2048 on. TB_STATUS_ALREADY_IN_USE when every one of them is open.
  ULONG Open(ULONG aOwner, USHORT* aPort);
  void Close(ULONG aOwner);
  bool ProcessPacket(const UDP& aPacket);
  ULONG ReceiveFrom(ULONG aOwner, USHORT aPort, UCHAR* aBuffer, ULONG* aLength,
                    IP::IPAddress* aSource, USHORT* aSourcePort);

  const UDPParameters& GetParameters() const { return mParameters; }

 private:
  UDPConnection* FindLocked(USHORT aPort);
  ULONG Create(ULONG aOwner, USHORT aPort);

  UDPParameters mParameters;
};
