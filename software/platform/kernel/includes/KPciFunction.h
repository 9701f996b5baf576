// What a PCI function on the simulated bus offers the kernel: its configuration space, the
// register window of base-address register 0 and its interrupt line. Device models (the
// network controller of the grabber driver) implement it; the kit roles KPciConfiguration,
// KMemoryRange and KInterrupt reach the device only through it.
#pragma once

#include <functional>

#include "Win32Types.h"

class KPciFunction {
 public:
  virtual ~KPciFunction() = default;

  // Configuration space (256 bytes); bytes outside it read as 0xFF and are not written.
  virtual void ReadConfig(ULONG aOffset, void* aBuffer, ULONG aLength) = 0;
  virtual void WriteConfig(ULONG aOffset, const void* aBuffer, ULONG aLength) = 0;

  // One 32-bit access of the register window at a byte offset.
  virtual ULONG ReadRegister(ULONG aOffset) = 0;
  virtual void WriteRegister(ULONG aOffset, ULONG aValue) = 0;

  // The device calls aAssert whenever its interrupt line becomes active; an empty function
  // disconnects. The device never holds a lock of its own while calling it.
  virtual void ConnectInterruptLine(std::function<void()> aAssert) = 0;
};
