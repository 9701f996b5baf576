// The Vidlet stand-in: the system's engine on UDP sockets of the host.
//
// A VidletDevice binds the device's three ports on its own address (loopback, or an interface
// of a network namespace), answers the command protocol as the engine does, answers discovery
// broadcasts with its name, and takes the address a set-IP answer (BOOTP, port 68) gives it.
// What a real Vidlet has beyond that (serial ports, I2C, GPIO, image streaming) joins as
// extensions of their own, connected in the constructor as the identity is.
//
// The device's Ethernet address is what the engine reports as its adapter's; a device started
// without one gets 02:56 followed by its four address numbers.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>

#include "TbEngine.h"
#include "VidletHostAddress.h"
#include "VidletIdentity.h"
#include "VidletSettings.h"
#include "VidletSockets.h"

namespace tbhardware {

class VidletDevice : public TbEngine {
 public:
  explicit VidletDevice(const VidletSettings& aSettings);
  ~VidletDevice() override;

  using TbEngine::Connect;
  // Index 0 is the device's own address (the only adapter it has): binds the ports, then
  // starts the engine thread. 25 for any other index, 19 when a port cannot be bound.
  ULONG Connect(ULONG aIndex) override;
  // The adapter whose identity is the device's Ethernet address.
  ULONG Connect(const TbAdapterID& aId) override;
  ULONG Disconnect() override;
  // Also ends the receive wait, so a stop takes effect at once.
  ULONG StopThread() override;
  // Image streaming joins with its own issue.
  ULONG SendData(const void* aBuffer, ULONG aSize, ULONG aAddress, USHORT aPort,
                 TbResultEvent* aEvent, TbEngineSharedMemory* aShared, bool aConcurrent) override;

  // The device's current address (the protocol's layout: first number in the lowest byte).
  ULONG GetAddress() const { return mAddress; }
  const UCHAR* GetMAC() const { return mSettings.mMAC; }
  const std::string& GetName() const { return mSettings.mName; }
  // What Connect could not set up but the device runs without (the set-IP listener).
  const std::string& GetWarning() const { return mWarning; }

  // Called on the engine thread once the device has taken an address from a set-IP answer.
  void SetAddressObserver(std::function<void(ULONG aAddress)> aObserver);

  // One datagram from a device port: the way the device's extensions answer.
  ULONG SendFromDevice(const UCHAR* aData, ULONG aSize, ULONG aDstAddr, USHORT aDstPort,
                       USHORT aSrcPort) {
    return SendPacket(aData, aSize, aDstAddr, aDstPort, aSrcPort);
  }
  // Datagrams from a device port in one batch: the image stream's way. Returns those sent.
  ULONG SendBatchFromDevice(const VidletDatagram* aDatagrams, ULONG aCount, USHORT aSrcPort) {
    return mSockets.SendBatch(aDatagrams, aCount, aSrcPort);
  }

 protected:
  ULONG GetAddresses(UCHAR* aEth, UCHAR* aIp) override;
  ULONG ReceivePacket(UCHAR* aData, ULONG* aDataSize, USHORT* aDstPort, ULONG* aSrcAddr,
                      USHORT* aSrcPort) override;
  ULONG SendPacket(const UCHAR* aData, ULONG aSize, ULONG aDstAddr, USHORT aDstPort,
                   USHORT aSrcPort) override;

 private:
  void TakeAddress(const UCHAR* aData, ULONG aSize);

  VidletSettings mSettings;
  std::atomic<ULONG> mAddress;
  std::string mWarning;
  VidletSockets mSockets;
  VidletHostAddress mHostAddress;
  std::mutex mObserverLock;
  std::function<void(ULONG)> mObserver;
  // Last, so it is disconnected before the rest of the device goes.
  VidletIdentity mIdentity;
};

}  // namespace tbhardware
