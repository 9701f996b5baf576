// The Teli cameras' 8-bit registers on the camera serial port (port 1): a read is
// 02, the register as two hex digits, 'R', 'Q', 03 and is answered with 02, the value as two hex
// digits, 03; a write is 02, register and value as hex digits, 03 and is answered with 02, ACK
// (06), 03. The camera classes differ only in the waits around a request.
#pragma once

#include <array>

#include "Win32Types.h"

class TbDevice;

namespace tbteli {

struct TbTeliWaits {
  DWORD mBeforeSendMs;
  DWORD mAfterSendMs;
};

// The CS 6910CL: straight out, then 50 ms for the camera. The CSB cameras: 25 ms each side.
inline constexpr TbTeliWaits WAITS_CS6910CL{0, 50};
inline constexpr TbTeliWaits WAITS_CSB{25, 25};
// The answer is looked for at most this many times, this long apart.
inline constexpr UINT POLLS = 10;
inline constexpr DWORD POLL_MS = 25;

std::array<UCHAR, 6> ReadFrame(UCHAR aRegister);
std::array<UCHAR, 6> WriteFrame(UCHAR aRegister, UCHAR aValue);

// 0 with the register's value; the device's code when the send or a poll failed, 30 when the
// camera stayed silent, 19 for an answer of the wrong length, framing or digits.
ULONG ReadRegister(TbDevice& aDevice, UCHAR aRegister, UCHAR& aValue, const TbTeliWaits& aWaits);
// 0 when the camera acknowledged; 19 for any other answer (a NAK among them), the device's code
// or 30 as for a read.
ULONG WriteRegister(TbDevice& aDevice, UCHAR aRegister, UCHAR aValue, const TbTeliWaits& aWaits);

}  // namespace tbteli
