// The device's master and its transmission mode (docs/device-protocol.md, "Several PCs on one
// device"): one PC at a time holds the device as its master and sets the transmission mode and
// group; in mode 1 the stream goes to the group, and the other PCs (slaves) only receive: their
// triggers are dropped and their writes to a register that shapes the stream are refused.
#pragma once

#include <mutex>

#include "TbEngineExtension.h"
#include "Win32Types.h"

namespace tbhardware {

class VidletDevice;

class VidletMulticast : public TbEngineExtension {
 public:
  static constexpr ULONG MODE_MULTICAST = 1;
  // Answer of a refused take or write: the device has another master.
  static constexpr ULONG RESULT_HAS_MASTER = 28;

  explicit VidletMulticast(VidletDevice& aDevice) : mDevice(aDevice) {}

  // Take (0x3040) and release (0x3041).
  bool OnAction(const UCHAR* aData, ULONG aSize, ULONG aSrcAddr, USHORT aSrcPort) override;

  // Where channel aChannel's stream goes instead of to its trigger's sender: the group's
  // address and port G + c while the master holds mode 1 with a group; false otherwise.
  bool GetGroupTarget(ULONG aChannel, ULONG& aAddress, USHORT& aPort) const;
  // Whether a trigger from that data socket may act: anyone while no master holds the device.
  bool MayTrigger(ULONG aSrcAddr, USHORT aSrcPort) const;
  // Whether a register write from that command socket may act (stream registers are the
  // master's while it holds the device).
  bool MayWrite(ULONG aRegister, ULONG aSrcAddr, USHORT aSrcPort) const;
  // The stream-shaping registers: packet size, image geometry, pixel taking.
  static bool IsStreamRegister(ULONG aRegister);

  // The group address 224.64.(G & 0xFF).(G >> 8), the protocol's layout (first number first).
  static ULONG GroupAddress(USHORT aGroup);

 private:
  VidletDevice& mDevice;
  mutable std::mutex mLock;
  bool mHeld = false;
  ULONG mMasterAddress = 0;
  USHORT mMasterCommandPort = 0;
  USHORT mMasterDataPort = 0;  // 0: triggers from the master's address on any port
  ULONG mMode = 0;
};

}  // namespace tbhardware
