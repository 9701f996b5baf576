// The kit's PCI configuration-space accessor, bound to one PCI function.
#pragma once

#include "KPciFunction.h"

class KPciConfiguration {
 public:
  KPciConfiguration() = default;
  explicit KPciConfiguration(KPciFunction* aFunction) : mFunction(aFunction) {}

  void Initialize(KPciFunction* aFunction) { mFunction = aFunction; }
  bool IsValid() const { return mFunction != nullptr; }

  // Unbound reads give all ones, as an absent function does on the bus.
  void ReadHeader(void* aBuffer, ULONG aOffset, ULONG aLength);
  void WriteHeader(const void* aBuffer, ULONG aOffset, ULONG aLength);

  UCHAR ReadUchar(ULONG aOffset);
  USHORT ReadUshort(ULONG aOffset);
  ULONG ReadUlong(ULONG aOffset);
  void WriteUchar(ULONG aOffset, UCHAR aValue);

 private:
  KPciFunction* mFunction = nullptr;
};
