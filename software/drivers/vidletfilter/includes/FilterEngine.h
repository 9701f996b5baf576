// The packet engine of one filter control device. It sees every frame its adapter receives
// or sends, learns the adapter's MAC and IP from that traffic, takes the image data of the
// connected devices and the answers to its discovery requests, and serves the control
// requests of the device's handles, one connection per handle.
#pragma once

#include <mutex>

#include "Fifo.h"
#include "FilterContext.h"
#include "FilterTransmitQueue.h"
#include "PacketReceiver.h"

namespace vidletfilter {

class Engine : public PacketReceiver {
 public:
  static constexpr ULONG DETECT_QUEUE_SIZE = 4096;
  static constexpr ULONG DETECT_QUEUE_WAIT_MS = 100;
  static constexpr USHORT DISCOVERY_ANSWER_PORT = 3341;
  static constexpr USHORT DISCOVERY_REQUEST_PORT = 20200;

  Engine(PacketEngine* aPacketEngine, RequestManager* aManager);
  ~Engine() override;
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  ULONG Init();

  bool ParsePacket(const UCHAR* aFrame, ULONG aLength) override;
  bool ReceivePacket(UCHAR* aFrame, ULONG aLength) override;
  bool SendPacket(const UCHAR* aFrame, ULONG aLength) override;

  ULONG Create(FILE_OBJECT* aFile);
  ULONG Close(FILE_OBJECT* aFile);
  ULONG CleanUp(FILE_OBJECT* aFile);
  ULONG Connect(FILE_OBJECT* aFile, const IoctlConnectInput& aInput);
  ULONG SetTimeout(FILE_OBJECT* aFile, const IoctlSetTimeoutInput& aInput);
  ULONG AbortRequests(FILE_OBJECT* aFile, ULONG aChannel);
  ULONG ReceiveData(FILE_OBJECT* aFile, ULONG aChannel, UCHAR* aBuffer, ULONG aSize, PVOID aToken);
  ULONG ReceiveData(FILE_OBJECT* aFile, ULONG aChannel, DriverSharedMemory* aStatus, UCHAR* aBuffer, ULONG aSize,
                    PVOID aToken, bool aAcceptImageErrors);
  ULONG ReceiveData(FILE_OBJECT* aFile, ULONG aChannel, DriverSharedMemory* aStatus, UCHAR* aBuffer, ULONG aSize,
                    PVOID aToken, const DataReceiverSetting& aSetting);
  ULONG SendDataPacket(FILE_OBJECT* aFile, ULONG aChannel, const UCHAR* aData, ULONG aLength);
  ULONG ResetDriver();
  ULONG FlushDetectQueue();
  ULONG ReceiveDetectPacket(FILE_OBJECT* aFile, UCHAR* aDestination, ULONG aSize, ULONG* aLength);
  ULONG SendDetectPacket(FILE_OBJECT* aFile, const UCHAR* aData, ULONG aLength);
  // Ends every pending receive request (aborted): the device goes.
  void AbortAll();
  // The one-second pass of the control device: every receiver checks its time-outs; the
  // resend requests this asks for leave once the list lock is released.
  void VerifyTimeout();

  // The adapter's MAC may also be given at bind time, from the interface itself.
  void SetLocalMac(const Ethernet::EthAddress& aMac);
  bool IsLocalMacKnown();
  bool IsLocalIpKnown();
  // FF FF FF FF FF FF until learned.
  Ethernet::EthAddress GetLocalMac();
  ULONG GetConnectionCount();

 private:
  static constexpr ULONG LEARNED_MAC = 0x1;
  static constexpr ULONG LEARNED_IP = 0x2;

  Context* FindByFile(const FILE_OBJECT* aFile);  // under the list lock
  Context* FindByMac(const Ethernet::EthAddress& aMac);
  bool ProcessIP(const Ethernet& aFrame);
  bool ProcessUDP(const IP& aPacket);
  bool ProcessARP(const Ethernet& aFrame);
  void LearnMacFrom(const Ethernet::EthAddress& aDestination);
  template <typename Operation>
  ULONG WithContext(FILE_OBJECT* aFile, Operation aOperation);
  // The same with the list lock held throughout: for what touches the receivers.
  template <typename Operation>
  ULONG WithReceiverOf(FILE_OBJECT* aFile, Operation aOperation);

  std::mutex mEngineLock;
  Fifo mDetectQueue;
  PacketEngine* mPacketEngine;
  TransmitQueue mResends;  // the receivers' requests, sent with the list lock released
  RequestManager* mManager;
  Context* mFirst = nullptr;
  KSPIN_LOCK mListLock;  // the chain, the addresses and the detect owner; held by the receive path
  const Context* mDetectOwner = nullptr;
  Ethernet::EthAddress mLocalMac{};
  IP::IPAddress mLocalIp{};
  ULONG mLearned = 0;
};

}  // namespace vidletfilter
