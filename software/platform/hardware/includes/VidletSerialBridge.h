// The device's serial ports 1 and 2, bridged to camera peers (docs/device-protocol.md).
//
// Each direction is a byte stream numbered by a 32-bit offset: repeated write requests send no
// byte twice, repeated read requests get the same bytes again. The receive side keeps at most
// 64 KiB per port and drops the oldest bytes beyond that. The streams run on across PC
// connections: a reset and the offsets request tell a PC where they stand. Each port is a
// VidletSerialLine: bytes take their wire time, the camera hears only its own line settings,
// and a reset drops only the bytes that have arrived.
#pragma once

#include <mutex>

#include "TbEngineExtension.h"
#include "VidletActions.h"
#include "VidletSerialLine.h"

namespace tbhardware {

class VidletSerialBridge : public TbEngineExtension {
 public:
  static constexpr ULONG RECEIVE_CAPACITY = VidletSerialLine::RECEIVE_CAPACITY;

  explicit VidletSerialBridge(VidletDevice& aDevice);
  ~VidletSerialBridge() override;

  // Attaches aPeer (not owned; null detaches) to port 1 or 2.
  void SetPeer(ULONG aPort, VidletSerialPeer* aPeer);
  bool HasPort(ULONG aPort) const;

  bool OnAction(const UCHAR* aData, ULONG aSize, ULONG aSrcAddr, USHORT aSrcPort) override;

 private:
  struct Port {
    VidletSerialLine mLine;
    ULONG mTxNext = 0;  // offset of the next byte the PC sends
  };

  Port* PortOf(UCHAR aPort);
  ULONG Line(const VidletAction& aAction);
  ULONG Write(const VidletAction& aAction);
  void Read(const VidletAction& aAction);
  // The port a reset or offsets request names; null once the refusal is answered.
  Port* NamedPort(const VidletAction& aAction);
  void Reset(const VidletAction& aAction);
  // Where the port's streams stand: the next byte to arrive and the next the PC sends.
  void AnswerOffsets(const VidletAction& aAction, Port& aPort);

  VidletDevice& mDevice;
  mutable std::mutex mLock;
  Port mPorts[2];
};

}  // namespace tbhardware
