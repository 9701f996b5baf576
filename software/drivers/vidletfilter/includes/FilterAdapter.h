// One binding of the filter to an adapter: the NDIS edge's filter handlers over a wire port.
// Frames the adapter receives reach the engine in one of two forms (the whole frame, or the
// header and a look-ahead with the rest fetched by a transfer); a frame the engine does not
// take is indicated up to the system's stack, and every frame the stack sends is shown to
// the engine and sent. The engine's own frames leave through the transmit buffer.
//
// Units: the control devices are numbered 0, 1, 2 ... as adapters bind; a number is given
// again only once every adapter is gone, so at most ten can be bound between such moments.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <vector>

#include "FilterDevice.h"
#include "NdisFilterEdge.h"
#include "PacketEngine.h"
#include "TbWirePort.h"

namespace vidletfilter {

class Adapter : public KNdisFilterAdapter, public PacketEngine {
 public:
  static constexpr ULONG TX_BUFFER_SIZE = 1500;
  static constexpr ULONG COPY_LIMIT = 1536;
  static constexpr ULONG MAX_UNITS = 10;

  Adapter();
  ~Adapter() override;
  Adapter(const Adapter&) = delete;
  Adapter& operator=(const Adapter&) = delete;

  // The NDIS edge.
  ULONG OnInitialize(ULONG aMedium, DRIVER_OBJECT* aDriver) override;
  void OnHalt() override;
  ULONG OnSend(const UCHAR* aFrame, ULONG aLength) override;
  ULONG OnReceive(UCHAR* aFrame, ULONG aLength) override;
  ULONG OnReceive(const UCHAR* aHeader, ULONG aHeaderSize, const UCHAR* aLookAhead, ULONG aLookAheadSize,
                  ULONG aPacketSize, const TransferData& aTransfer) override;

  // PacketEngine: the engine's own frames.
  void* LockTxBuffer(bool aUnused) override;
  ULONG ReleaseTxBuffer(void* aBuffer, ULONG aLength, bool aUnused) override;
  ULONG GetTxBufferSize() const override { return TX_BUFFER_SIZE; }

  // The one-second pass of the control device's timer.
  void VerifyTimeout();

  Device* GetDevice() { return mDevice.get(); }
  static ULONG GetCount();
  static ULONG GetNextUnit();

 private:
  std::unique_ptr<Device> mDevice;
  PacketReceiver* mReceiver = nullptr;
  std::shared_mutex mBindLock;  // the receive and send paths against a halt
  std::mutex mTransmitLock;
};

}  // namespace vidletfilter
