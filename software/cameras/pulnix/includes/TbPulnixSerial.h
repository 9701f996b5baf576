// Reading a short answer of known length from the camera's serial port. A UART hands out what
// has arrived, so an answer may come in pieces: the pieces are joined until aCount bytes are
// there or aTries receives (each after aSleepMs) have been made.
#pragma once

#include "Win32Types.h"

class TbDevice;

namespace tbpulnix {

// 0 with aReceived bytes (at least one) in aBuffer; 30 when nothing came (the device holds its
// time-out); another code of the device as it failed. Nothing is recorded in a camera here.
ULONG ReceiveJoined(TbDevice& aDevice, UCHAR* aBuffer, UINT aCount, UINT& aReceived, ULONG aTries, DWORD aSleepMs);

}  // namespace tbpulnix

class TbErrorInterface;

namespace tbpulnix {

// Copies the device's error into aCamera and returns its code; a device that recorded nothing
// leaves aCode with "No response from camera", so a failure never reads as success.
ULONG CopyDeviceError(const TbErrorInterface& aCamera, TbDevice& aDevice, ULONG aCode);

}  // namespace tbpulnix
