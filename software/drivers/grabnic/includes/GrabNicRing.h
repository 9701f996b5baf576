// The controller's receive and transmit rings and the DMA memory behind them; the device's
// PacketEngine. Receive: a ring of fixed-size buffers the controller fills 12 bytes in, taken
// one by one by the receive pass. Transmit: the TxRing and its recycled packets.
#pragma once

#include <memory>
#include <vector>

#include "Card.h"
#include "KDmaAdapter.h"
#include "KMemoryRange.h"
#include "KernelSpinLock.h"
#include "PacketEngine.h"
#include "TxRing.h"

// The ring group of the registry, after clamping.
struct RingParameters {
  bool mDma64KProtect = false;
  ULONG mIntThreshold = 2;     // 0 to 2
  ULONG mRxBufferQty = 256;    // 16 to 1024
  ULONG mRxBufferSize = 8192;  // 256 to 16384 bytes
  ULONG mTxBufferSize = 4096;  // 1024 to 16384 bytes

  // Brings every value into its range; false when one was out of range.
  bool Clamp();
};

class GrabNicRing : public PacketEngine {
 public:
  // The controller stores each frame this far into its receive buffer.
  static constexpr ULONG RX_FRAME_OFFSET = 12;
  static constexpr ULONG RCTL_BASE = 0x04408022;  // EN, LPE, BAM, DPF, SECRC
  static constexpr ULONG RXDCTL_VALUE = 0x01011010;

  GrabNicRing(KDmaAdapter* aAdapter, KMemoryRange* aRegisters, Card* aCard);
  ~GrabNicRing() override;

  void InitDevice(void* aDevice) { mTxRing.InitDevice(aDevice); }
  // The values of the ring group as read from the registry by the device; false when one
  // had to be clamped (the device reports the group).
  bool LoadParameters(const RingParameters& aParameters);
  ULONG AllocMemory();
  void FreeMemory();
  void ConfigDevice();

  const UCHAR* LockRxBuffer();
  // The received length of the buffer LockRxBuffer handed out.
  ULONG GetRxLength() const;
  void ReleaseRxBuffer();

  void* LockTxBuffer(bool aUnused) override;
  ULONG ReleaseTxBuffer(void* aBuffer, ULONG aLength, bool aUnused) override;
  ULONG GetTxBufferSize() const override { return mParameters.mTxBufferSize; }

  TxRing& GetTxRing() { return mTxRing; }
  const RingParameters& GetParameters() const { return mParameters; }
  // RCTL as ConfigDevice writes it, and the controller buffer size it selects.
  ULONG GetReceiveControl() const;
  ULONG GetControllerBufferSize() const;
  ULONG GetSetAsideBuffers() const { return mSetAside; }
  ULONG GetRxErrors() const { return mRxErrors; }
  USHORT GetRxIndex() const { return mRxIndex; }
  const KCommonBuffer* GetRxBuffer(ULONG aIndex) const;

 private:
  void ReleaseDescriptor();

  TxRing mTxRing;
  RingParameters mParameters;
  KDmaAdapter* mAdapter;
  KMemoryRange* mRegisters;
  Card* mCard;
  KSPIN_LOCK mTxLock;
  KIRQL mTxOldIrql = PASSIVE_LEVEL;
  TxPacket* mCurrent = nullptr;

  // Receive ring: descriptor vector, buffers, current index.
  std::unique_ptr<KCommonBuffer> mRxDescriptors;
  std::vector<std::unique_ptr<KCommonBuffer>> mRxBuffers;
  USHORT mRxIndex = 0;
  bool mDiscardUntilEop = false;
  ULONG mSetAside = 0;
  ULONG mRxErrors = 0;
};
