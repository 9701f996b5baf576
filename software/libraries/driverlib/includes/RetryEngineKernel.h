// The drivers' sender of resend requests: each request becomes an Ethernet/IP/UDP frame from
// the adapter to the device, built in a transmit buffer of the driver's packet engine. The
// connection fills the addresses and the port base before any request goes out.
#pragma once

#include "Ethernet.h"
#include "IP.h"
#include "PacketEngine.h"
#include "RetryEngine.h"

class UDP;

class RetryEngineKernel : public RetryEngine {
 public:
  RetryEngineKernel() = default;
  ~RetryEngineKernel() override;

  UCHAR* LockTxBuffer(ULONG aSize, ULONG aChannel) override;
  bool ReleaseTxBuffer(UCHAR* aPayload, ULONG aSize) override;

  Ethernet::EthAddress mDeviceMac{};
  IP::IPAddress mDeviceIp{};
  Ethernet::EthAddress mLocalMac{};
  IP::IPAddress mLocalIp{};
  PacketEngine* mPacketEngine = nullptr;
  USHORT mLocalPortBase = 0;  // the request of channel c leaves from port base + c

 private:
  void* mBuffer = nullptr;
  UDP* mCurrentPacket = nullptr;  // one frame at a time
};
