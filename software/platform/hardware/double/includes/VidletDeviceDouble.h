// A TbDevice whose serial ports lead straight to camera peers, without a network: what a
// camera plug-in sees of its grabber's device, for the plug-ins' unit tests.
//
// Both ports run on a VidletSerialLine, so the line settings must match the camera's, bytes
// take their wire time and a reset keeps the bytes still on their way. ReceiveAnswer behaves as
// TbDevice's does: it hands out what has arrived, looking every 5 ms for up to 20 ms of the
// clock seam and going on while more arrives within one look; 30 with a count of 0 when
// nothing came. Run tests on a virtual clock (VirtualAuto), so the waits cost nothing.
//
// It is what a camera plug-in always runs on: a connected device. Its registers keep what is
// written to them (0 until then), so the grabber's share of an update lands there as on a
// device. Set not connected, it answers as a TbDevice that is not connected: every serial and
// register call fails with 23. It has no I2C bus, and its calls can be made to fail with 17 as
// a device whose link broke.
#pragma once

#include <map>
#include <mutex>
#include <string>

#include "TbDevice.h"
#include "VidletSerialLine.h"

namespace tbhardware {

class VidletDeviceDouble : public TbDevice {
 public:
  static constexpr DWORD RECEIVE_WAIT_MS = 20;
  static constexpr DWORD POLL_MS = 5;

  VidletDeviceDouble() = default;
  // A camera on port 1.
  explicit VidletDeviceDouble(VidletSerialPeer& aCamera) { Attach(1, &aCamera); }

  // aCamera (not owned; null detaches) on port 1 or 2.
  void Attach(ULONG aPort, VidletSerialPeer* aCamera);

  bool IsConnected() const override;
  ULONG ConfigPort(ULONG aPort, const TbString& aConfig) override;
  ULONG ResetAnswerQueue(ULONG aPort) override;
  ULONG SendCommand(ULONG aPort, const void* aData, UINT aSize, ULONG aInfo) override;
  ULONG GetAnswerQueueSize(ULONG aPort) override;
  ULONG ReceiveAnswer(ULONG aPort, void* aBuffer, UINT* aSize, ULONG aInfo, UCHAR aFlag) override;
  ULONG ReadRegisters(ULONG aFirst, ULONG* aValues, USHORT aCount, ULONG aInfo = 0) override;
  ULONG WriteRegister(ULONG aAddress, ULONG aValue, ULONG aInfo = 0) override;
  using TbDevice::ConfigPort;

  // A register as the device holds it (0 before the first write).
  ULONG Register(ULONG aAddress) const;

  // The last settings text a port was given ("" before the first ConfigPort).
  std::string GetPortConfig(ULONG aPort) const;
  // Every serial call fails with 17 as long as this is set.
  void SetSerialFailure(bool aFailing);
  // Connected (the default) or not.
  void SetConnected(bool aConnected);
  // A multicast slave (transmission mode 1, not the master) never talks to its camera.
  void SetMulticastSlave(bool aSlave);

 private:
  struct Port {
    VidletSerialLine mLine;
    std::string mConfig;
  };
  // The port's line, or null with the error recorded.
  Port* PortOf(ULONG aPort);
  // 0 while the device can be reached, else the error recorded (23 not connected, 17 broken).
  ULONG Reachable();

  mutable std::mutex mLock;
  Port mPorts[2];
  std::map<ULONG, ULONG> mRegisters;
  bool mFailing = false;
  bool mConnected = true;
};

}  // namespace tbhardware
