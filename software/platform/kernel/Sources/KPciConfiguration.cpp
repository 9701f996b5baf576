/*
 * Gives typed access to a device's PCI configuration space. The typed reads go through ReadHeader
 * and the typed write through WriteHeader, so the check for a missing function sits in those two
 * places.
 */
#include "KPciConfiguration.h"

#include <cstring>

void KPciConfiguration::ReadHeader(void* aBuffer, ULONG aOffset, ULONG aLength) {
  if (mFunction == nullptr) {
    // A read with no function attached yields all ones, so ReadUshort gives 0xFFFF and ReadUlong
    // 0xFFFFFFFF; a write is dropped silently.
    std::memset(aBuffer, 0xFF, aLength);
    return;
  }
  mFunction->ReadConfig(aOffset, aBuffer, aLength);
}

void KPciConfiguration::WriteHeader(const void* aBuffer, ULONG aOffset, ULONG aLength) {
  if (mFunction != nullptr) mFunction->WriteConfig(aOffset, aBuffer, aLength);
}

UCHAR KPciConfiguration::ReadUchar(ULONG aOffset) {
  UCHAR lValue;
  ReadHeader(&lValue, aOffset, 1);
  return lValue;
}

// Configuration space is little-endian; assemble byte by byte.
USHORT KPciConfiguration::ReadUshort(ULONG aOffset) {
  UCHAR lBytes[2];
  ReadHeader(lBytes, aOffset, 2);
  return static_cast<USHORT>(lBytes[0] | (lBytes[1] << 8));
}

ULONG KPciConfiguration::ReadUlong(ULONG aOffset) {
  UCHAR lBytes[4];
  ReadHeader(lBytes, aOffset, 4);
  // Each byte is widened before its shift: left as a promoted signed int, a top byte of 0x80 or
  // more would reach the sign bit.
  return static_cast<ULONG>(lBytes[0]) | (static_cast<ULONG>(lBytes[1]) << 8) |
         (static_cast<ULONG>(lBytes[2]) << 16) | (static_cast<ULONG>(lBytes[3]) << 24);
}

void KPciConfiguration::WriteUchar(ULONG aOffset, UCHAR aValue) {
  WriteHeader(&aValue, aOffset, 1);
}
