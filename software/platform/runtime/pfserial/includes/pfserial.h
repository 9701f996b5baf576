// The serial bridge that the Photonfocus camera libraries talk through. A port identifier is a
// TbDevice*: the bytes go over the device's camera serial port (port 1). Flat C functions, the
// caller cleaning the stack.
//
// - OpenCom: a serial handle, or -1 (a null port, or a port whose line cannot be set). The
//   line is "8E1-9600" after SetParity(0) and "8N1-9600" after any other code (the default);
//   the code applies to the ports opened after it.
// - CloseCom: non-zero when the handle was open and is now closed, 0 for any other value.
// - WriteCom: the number of bytes sent (0 when the device refused them).
// - ReadComWait: the bytes stored, at most aCount; 0 when none arrived within aWaitMs of the
//   clock seam, which a look at the device asked once the wait is over tells (an earlier look's
//   answer may come back late); -1 for a handle that is not open or a device that failed. Bytes
//   that arrived while no read was pending, or beyond a read's count, are kept for the next read.
// - PortList: a list of port names, each ended by a zero byte, the list by an empty name.
#pragma once

#include <cstdint>

#define PF_SERIAL_API extern "C" __attribute__((visibility("default")))

PF_SERIAL_API intptr_t OpenCom(intptr_t aPort);
PF_SERIAL_API int CloseCom(intptr_t aSerial);
PF_SERIAL_API int WriteCom(intptr_t aSerial, const void* aBytes, int aCount);
PF_SERIAL_API int ReadComWait(intptr_t aSerial, void* aBuffer, int aCount, int aWaitMs);
PF_SERIAL_API const char* PortList(void* aUnused);
PF_SERIAL_API void SetParity(int aParity);

// The line texts of the two parity codes.
inline constexpr const char* PF_SERIAL_LINE_EVEN = "8E1-9600";
inline constexpr const char* PF_SERIAL_LINE_NONE = "8N1-9600";
