// Requests to the device's command port, written out by hand in the wire layout (not by the
// engine's own header writer), for the tests of the engine and of the device stand-in.
#pragma once

#include <vector>

#include "TbByteOrder.h"
#include "Win32Types.h"

// The 10-byte command header (type, flags, request identifier, length, 32-bit address or
// action word), then aPayload.
inline std::vector<UCHAR> Command(UCHAR aType, UCHAR aFlags, USHORT aRequest, USHORT aLength,
                                  ULONG aAddress, const std::vector<UCHAR>& aPayload = {}) {
  std::vector<UCHAR> lPacket(10);
  lPacket[0] = aType;
  lPacket[1] = aFlags;
  TbPutLE16(&lPacket[2], aRequest);
  TbPutLE16(&lPacket[4], aLength);
  TbPutLE32(&lPacket[6], aAddress);
  lPacket.insert(lPacket.end(), aPayload.begin(), aPayload.end());
  return lPacket;
}
