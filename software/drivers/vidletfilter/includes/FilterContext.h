// One open handle of a filter control device: the device it is connected to, the sender of
// its resend requests and its data channels. Its lock guards the channels and the addresses.
#pragma once

#include "ChannelList.h"
#include "Ethernet.h"
#include "IP.h"
#include "KWaitObjects.h"
#include "KernelIo.h"
#include "KernelSpinLock.h"
#include "PacketEngine.h"
#include "RetryEngineKernel.h"
#include "TbDriverRecords.h"
#include "UDP.h"

namespace vidletfilter {

class Context {
 public:
  static constexpr USHORT DATA_PORT_BASE = 20202;
  // The filter's own packets to a device's data port leave from (channel - 7968) mod 65536.
  static constexpr USHORT SOURCE_PORT_BASE = 57568;
  // Ethernet, IP and UDP headers in front of a datagram's payload.
  static constexpr ULONG UDP_FRAME_HEADERS = 42;
  static_assert(UDP_FRAME_HEADERS == ETH_HEADER_SIZE + IP_HEADER_SIZE + UDP_HEADER_SIZE);
  static constexpr ULONG ARP_TRIES = 4;
  static constexpr LONGLONG ARP_WAIT_MS = 1000;

  // aResends carries the receivers' resend requests, aEngine the connection's other frames.
  Context(FILE_OBJECT* aFileObject, const Ethernet::EthAddress& aLocalMac, const IP::IPAddress& aLocalIp,
          PacketEngine* aEngine, PacketEngine* aResends, RequestManager* aManager);
  virtual ~Context() = default;
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  ULONG Connect(const IoctlConnectInput& aInput);
  ULONG SetTimeout(const IoctlSetTimeoutInput& aInput);
  ULONG AbortRequests(ULONG aChannel);
  ULONG ReceiveData(ULONG aChannel, UCHAR* aBuffer, ULONG aSize, PVOID aToken);
  ULONG ReceiveData(ULONG aChannel, DriverSharedMemory* aStatus, UCHAR* aBuffer, ULONG aSize, PVOID aToken,
                    bool aAcceptImageErrors);
  ULONG ReceiveData(ULONG aChannel, DriverSharedMemory* aStatus, UCHAR* aBuffer, ULONG aSize, PVOID aToken,
                    const DataReceiverSetting& aSetting);
  ULONG SendDataPacket(ULONG aChannel, const UCHAR* aData, ULONG aLength);

  // The receive path: true when the frame is taken.
  bool ProcessEthernet(const Ethernet& aFrame);
  bool ProcessARP(const Ethernet& aFrame);
  void SendResendRequest();
  void VerifyTimeout();

  bool IsConnected() const { return mConnected; }
  bool HasDeviceMac(const Ethernet::EthAddress& aMac) const { return mMacKnown && mDeviceMac == aMac; }
  bool HasDeviceIp(const IP::IPAddress& aIp) const { return mIpKnown && mDeviceIp == aIp; }
  bool IsDeviceIpKnown() const { return mIpKnown; }
  bool IsDeviceMacKnown() const { return mMacKnown; }
  FILE_OBJECT* GetFileObject() const { return mFileObject; }
  USHORT GetResendSourcePort() const { return mRetryEngine.mLocalPortBase; }
  ChannelList& GetChannels() { return mChannels; }

  Context* mNext = nullptr;

 private:
  template <typename Push>
  ULONG Receive(ULONG aChannel, PVOID aToken, Push aPush);
  ULONG VerifyDeviceEthernetAddress();
  void SetDeviceMac(const Ethernet::EthAddress& aMac);

  FILE_OBJECT* mFileObject;
  bool mConnected = false;
  bool mMacKnown = false;
  bool mIpKnown = false;
  Ethernet::EthAddress mDeviceMac{};
  IP::IPAddress mDeviceIp{};
  Ethernet::EthAddress mLocalMac;
  IP::IPAddress mLocalIp;
  KEVENT mArpEvent;
  PacketEngine* mPacketEngine;
  RequestManager* mManager;
  RetryEngineKernel mRetryEngine;
  ChannelList mChannels;
  KSPIN_LOCK mLock;
};

}  // namespace vidletfilter
