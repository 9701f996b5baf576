// The MS4100's framed serial protocol. A request is 0x02, LEN (16 bits, low byte first: the
// identifier and the data), the command identifier, the data and a checksum; the answer is a
// start byte, LEN (identifier, data and status), the identifier echoed, the data, a status byte
// and a checksum. The checksum makes the bytes from the identifier on add up to 0 modulo 256.
//
// The transaction empties the answer queue, sends the request and reads the answer through the
// answer reader within a deadline of whole seconds (aTimeoutMs / 1000, at least one) on the
// clock seam's monotonic time, then checks, in this order, the answer's length, identifier,
// checksum and status, and copies no more data than the caller's buffer holds.
#pragma once

#include <vector>

#include "Win32Types.h"

class TbDevice;
class TbErrorInterface;

namespace tbredlake {

constexpr ULONG FRAME_CAPACITY = 4096;
constexpr ULONG MAX_REQUEST_DATA = FRAME_CAPACITY - 5;
constexpr ULONG DEFAULT_TIMEOUT_MS = 10000;
constexpr ULONG WHITE_BALANCE_TIMEOUT_MS = 60000;

enum Command : UCHAR {
  SET_GAIN = 2,
  GET_GAIN = 3,
  SET_OFFSET = 4,
  GET_OFFSET = 5,
  SET_INTEGRATION = 20,
  GET_INTEGRATION = 21,
  SET_TRIGGER = 22,
  GET_TRIGGER = 23,
  SET_OUTPUTS = 26,
  GET_OUTPUTS = 27,
  SET_AUTO_EXPOSURE = 44,
  GET_AUTO_EXPOSURE = 45,
  SET_WHITE_BALANCE = 46,
  GET_WHITE_BALANCE = 47,
  SET_CROSSHAIRS = 63,
  GET_CROSSHAIRS = 64,
  GET_AVERAGES = 65,
};

// The request frame of a command.
std::vector<UCHAR> RequestFrame(UCHAR aCommandID, const UCHAR* aData, ULONG aSize);

// Whole once the bytes so far hold the frame its LEN announces (LEN + 4 bytes).
bool IsResponseComplete(const UCHAR* aBuffer, ULONG aCount);

// One transaction; the failures are recorded in aCamera (see the header comment).
ULONG ExecuteCommand(const TbErrorInterface& aCamera, TbDevice& aDevice, UCHAR aCommandID, const void* aMessage,
                     ULONG aMessageSize, void* aResponse, ULONG* aResponseSize, ULONG aTimeoutMs);

}  // namespace tbredlake
