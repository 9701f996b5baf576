// The device's serial ports 1 and 2, bridged to camera peers (docs/device-protocol.md).
//
// Each direction is a byte stream numbered by a 32-bit offset: repeated write requests send no
// byte twice, repeated read requests get the same bytes again. The receive side keeps at most
// 64 KiB per port and drops the oldest bytes beyond that; a peer's reply bytes become readable
// when their delay (on the clock seam) has passed.
#pragma once

#include <deque>
#include <mutex>

#include "TbEngineExtension.h"
#include "VidletActions.h"
#include "VidletSerialPeer.h"
#include "Win32Clock.h"

namespace tbhardware {

class VidletSerialBridge : public TbEngineExtension {
 public:
  static constexpr ULONG RECEIVE_CAPACITY = 64 * 1024;

  explicit VidletSerialBridge(VidletDevice& aDevice);
  ~VidletSerialBridge() override;

  // Attaches aPeer (not owned; null detaches) to port 1 or 2.
  void SetPeer(ULONG aPort, VidletSerialPeer* aPeer);
  bool HasPort(ULONG aPort) const;

  bool OnAction(const UCHAR* aData, ULONG aSize, ULONG aSrcAddr, USHORT aSrcPort) override;

 private:
  struct Byte {
    tbplatform::Nanoseconds mDue;
    UCHAR mValue;
  };
  struct Port {
    VidletSerialPeer* mPeer = nullptr;
    tbprotocol::SerialLine mLine;
    ULONG mTxNext = 0;       // offset of the next byte the PC sends
    ULONG mRxBase = 0;       // offset of mReceived.front()
    std::deque<Byte> mReceived;
  };
  class Reply;

  Port* PortOf(UCHAR aPort);
  ULONG Line(const VidletAction& aAction);
  ULONG Write(const VidletAction& aAction);
  void Read(const VidletAction& aAction);
  ULONG Reset(const VidletAction& aAction);

  VidletDevice& mDevice;
  std::mutex mLock;
  Port mPorts[2];
};

}  // namespace tbhardware
