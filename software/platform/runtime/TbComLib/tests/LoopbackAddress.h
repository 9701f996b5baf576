// Loopback addresses for tests that run a device stand-in: one range per test process, so
// test programs running side by side never share device ports.
#pragma once

#include <unistd.h>

#include <string>

#include "VidletSettings.h"
#include "Win32Types.h"

inline ULONG TestAddress(UCHAR aLast) {
  const ULONG lPid = static_cast<ULONG>(getpid());
  return 127u | ((lPid & 0xFF) << 8) | (((lPid >> 8) & 0xFF) << 16) |
         (static_cast<ULONG>(aLast) << 24);
}

// "[a.b.c.d]", the configuration's form, built in steps (g++ 12 warns wrongly about a chain
// of + on strings when optimising).
inline std::string Bracketed(ULONG aAddress) {
  std::string lText = "[";
  lText += tbhardware::FormatIPv4(aAddress);
  lText += "]";
  return lText;
}
