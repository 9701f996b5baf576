// The register-level view of the Intel PRO/1000 controller the grabber driver owns: chip
// identification, reset and set-up (flow control, packet-buffer split), station address, the
// PHY over MDIC, link state, interrupt mask and delay, and the transmit inter-packet gap that
// the engine's bandwidth limit uses.
//
// PHY access runs through Synchronize of the interrupt object, so it never overlaps the
// interrupt service routine. An MDIC operation that does not become ready within
// MDIC_POLL_LIMIT reads counts as an MDI error (a read then gives 0xFFFF).
#pragma once

#include "KInterrupt.h"
#include "KMemoryRange.h"
#include "KPciConfiguration.h"
#include "TbChipTable.h"
#include "Win32Types.h"

class Card : public KInterrupt {
 public:
  using ChipRecord = TbChipRecord;
  static constexpr ULONG CHIP_COUNT = TB_CHIP_COUNT;
  static constexpr const auto& sChipTable = TB_CHIP_TABLE;

  static constexpr ULONG FAMILY_UNKNOWN = 0xFF;
  static constexpr ULONG MDIC_POLL_LIMIT = 10000;
  static constexpr UCHAR PHY_ADDRESS = 1;
  // Interrupt causes: TXQE, RXDMT0, RXT0, and SRPD for small packets.
  static constexpr ULONG INTERRUPT_MASK = 0x92;
  static constexpr ULONG INTERRUPT_SMALL_PACKETS = 0x10000;

  // aDevice: the PCI function the device object stands for (configuration space and
  // interrupt line).
  explicit Card(KPciFunction* aDevice);
  ~Card() override = default;

  // The register window the device mapped.
  void InitRegisters(KMemoryRange* aRegisters) { mRegisters = aRegisters; }

  LONG Init0();
  void Init1(UINT aSpeedMax, ULONG aFifoMode);
  void GetEthernetAddress(UCHAR* aAddress);
  bool IsLinkPresent();
  void SetInterruptMask(bool aSmallPackets);
  ULONG DisableInterrupt();
  void EnableInterrupt();
  void SetRxIntDelay(ULONG aDelay);
  void SetInterPacketDelay(ULONG aNanoseconds);
  void SendXOn();
  void Clean();
  USHORT ReadPhyRegister(UCHAR aRegister, UCHAR aPhyAddress);
  // True when the controller flagged an MDI error.
  bool WritePhyRegister(UCHAR aRegister, USHORT aValue, UCHAR aPhyAddress);
  void ForceAutoDetect();
  void SetPhySpeedMax(UINT aMaximum);

  // One 32-bit access of the register window.
  ULONG ReadRegister(ULONG aOffset) const { return mRegisters->ReadUlong(aOffset); }
  void WriteRegister(ULONG aOffset, ULONG aValue) const { mRegisters->WriteUlong(aOffset, aValue); }

  ULONG GetControl() const { return mControl; }
  ULONG GetFamily() const { return mFamily; }
  bool IsSmallPacketBuffer() const { return mSmallPacketBuffer; }
  bool GetSecondFlag() const { return mSecondFlag; }
  ULONG GetInterruptMask() const { return mInterruptMask; }
  const ChipRecord* GetChip() const { return mChip; }
  KPciConfiguration& GetPciConfiguration() { return mPci; }

 private:
  // The MDIC operation word's final value (ready, error and data bits).
  ULONG MdiOperation(ULONG aOperation);

  KMemoryRange* mRegisters = nullptr;
  KPciConfiguration mPci;
  ULONG mControl = 0;
  ULONG mFamily = 0;
  bool mSmallPacketBuffer = true;
  bool mSecondFlag = false;
  ULONG mInterruptMask = 0;
  const ChipRecord* mChip = nullptr;
};
