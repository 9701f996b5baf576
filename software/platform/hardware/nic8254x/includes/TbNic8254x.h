// A model of one Intel 8254x Gigabit Ethernet controller on the simulated PCI bus.
//
// It offers what the grabber driver's adapter layer and rings use, with the side effects the
// hardware has: ICR cleared by reading, IMS/IMC setting and clearing the mask, CTRL.RST
// resetting the registers and reloading the station address from the EEPROM, STATUS.LU
// following the wire (once CTRL.SLU is set), MDIC reaching a PHY register file at PHY
// address 1, EERD reading the EEPROM. The descriptor rings are read and written by DMA in
// the simulated physical memory at the addresses the rings hold; a descriptor or buffer
// address outside the driver's memory is never followed (the frame is dropped and counted).
//
// Receive: the station address and the other receive-address slots (AV set), broadcast with
// RCTL.BAM, multicast through the slots, the MTA hash or RCTL.MPE, everything with
// RCTL.UPE. Accepted frames wait in the on-chip packet buffer (PBA kilobytes) until the ring
// has descriptors for them; a full buffer drops the frame (MPC). Causes RXT0 (at once; the
// receive delay timer is not modelled), RXDMT0 (free descriptors fell below the RDMTS share),
// SRPD (shorter than RSRPD), RXO (dropped).
// Transmit: writing TDT sends every complete frame between TDH and TDT, gathered from its
// descriptors, padded to 60 bytes with TCTL.PSP; descriptors with RS get DD. Causes TXDW and,
// when the ring runs empty, TXQE.
// The interrupt line is asserted whenever (ICR & IMS) becomes non-zero; it is called on the
// thread that caused it, with no lock of the model held. On a port that delivers frames in
// batches, a receive holds the line until the batch's end, as a controller's interrupt
// moderation does, so the driver's work runs once for the batch: at most BATCH_FRAMES frames,
// and not once the ring runs short of descriptors (RXDMT0) or a frame was dropped (RXO).
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "KPciFunction.h"
#include "KPhysicalMemory.h"
#include "TbNic8254xRegisters.h"
#include "TbWirePort.h"

struct TbNic8254xStatistics {
  std::uint64_t mReceived = 0;          // frames written to the ring
  std::uint64_t mFiltered = 0;          // frames for other stations
  std::uint64_t mMissed = 0;            // dropped: packet buffer full, or receiver off
  std::uint64_t mOversize = 0;          // longer than the receiver accepts
  std::uint64_t mTransmitted = 0;       // frames put on the wire
  std::uint64_t mTransmitDropped = 0;   // complete frames not sent (link down, bad length)
  std::uint64_t mDmaErrors = 0;         // descriptor or buffer address outside memory
  std::uint64_t mAutoNegotiations = 0;  // restarts through PHY control bit 9
  std::uint64_t mInterrupts = 0;        // line assertions
};

class TbNic8254x : public KPciFunction {
 public:
  static constexpr unsigned BATCH_FRAMES = 16;

  TbNic8254x(KPhysicalMemory& aMemory, USHORT aDeviceId, const std::array<UCHAR, 6>& aMac);
  ~TbNic8254x() override;
  TbNic8254x(const TbNic8254x&) = delete;
  TbNic8254x& operator=(const TbNic8254x&) = delete;

  // Plugs the controller into a port (nullptr unplugs); frames arriving there are received.
  void AttachPort(TbWirePort* aPort);

  // KPciFunction
  void ReadConfig(ULONG aOffset, void* aBuffer, ULONG aLength) override;
  void WriteConfig(ULONG aOffset, const void* aBuffer, ULONG aLength) override;
  ULONG ReadRegister(ULONG aOffset) override;
  void WriteRegister(ULONG aOffset, ULONG aValue) override;
  void ConnectInterruptLine(std::function<void()> aAssert) override;

  // A frame from the wire (also callable directly by tests).
  void ReceiveFrame(const std::uint8_t* aFrame, std::size_t aLength);

  // Test views, without the side effects of a bus read.
  ULONG PeekRegister(ULONG aOffset) const;
  USHORT PhyRegister(ULONG aRegister) const;
  void SetPhyRegister(ULONG aRegister, USHORT aValue);
  // MDIC reads that still show "not ready" after each operation (default 0).
  void SetMdicBusyReads(ULONG aReads);
  TbNic8254xStatistics Statistics() const;
  std::size_t PacketBufferFrames() const;

 private:
  void ResetLocked();
  void ResetPhyLocked();
  bool LinkUpLocked() const;
  void MdicLocked(ULONG aValue);
  bool AcceptLocked(const std::uint8_t* aFrame) const;
  void DrainReceiveLocked();
  void TransmitLocked(std::vector<std::vector<std::uint8_t>>& aOut);
  ULONG ReceiveBufferSizeLocked() const;
  // True when the line must be asserted now (call RaiseLine after unlocking).
  bool UpdateLineLocked();
  // Within a port's batch: whether a receive that would raise the line (aRaise) raises it now.
  bool HoldLineLocked(bool aRaise);
  // Ends a hold: true when the line must be asserted now.
  bool ReleaseLineLocked();
  void EndBatch();
  void RaiseLine();

  KPhysicalMemory& mMemory;
  mutable std::mutex mLock;
  std::vector<ULONG> mRegisters;
  std::array<UCHAR, 256> mConfig{};
  std::array<USHORT, 64> mEeprom{};
  std::array<USHORT, 32> mPhy{};
  ULONG mIms = 0;
  ULONG mMdicBusyReads = 0;
  ULONG mMdicBusyLeft = 0;
  bool mLineActive = false;
  bool mBatched = false;    // the port delivers in batches
  bool mLineHeld = false;   // active, but asserted only at the batch's end
  unsigned mHeldFrames = 0;
  bool mLinkWasUp = false;
  std::shared_ptr<std::function<void()>> mLine;
  std::mutex mLineLock;
  TbWirePort* mPort = nullptr;
  std::deque<std::vector<std::uint8_t>> mPacketBuffer;
  std::size_t mPacketBufferBytes = 0;
  std::vector<std::uint8_t> mTxFrame;
  bool mTxFrameBad = false;
  TbNic8254xStatistics mStatistics;
};
