// The Fairchild line-scan cameras' serial protocol at 8N1, 38400 baud: a command goes out as
// two lines, the three-letter mnemonic and then its argument or arguments, each ended by a
// carriage return and followed by a 50 ms pause; the answer queue is emptied before every line.
// Settings are not answered; the one query ("GDN") is answered by a decimal line.
#pragma once

#include "TbString.h"
#include "Win32Types.h"

class TbCameraInterface;

namespace tbfairchild {

inline constexpr const char* LINE = "8N1-38400";
inline constexpr const char* VENDOR = "Fairchild Imaging, Inc.";

// One line as it stands: 0, or the device's code with its error copied into aCamera.
ULONG SendRawCommand(const TbCameraInterface& aCamera, const char* aLine);
// The mnemonic line, then "%d\r" (or "%d %d\r"); the argument line only after the first went out.
ULONG SendCommandWithValue(const TbCameraInterface& aCamera, const char* aCommand, int aValue);
ULONG SendCommandWithValues(const TbCameraInterface& aCamera, const char* aCommand, int aFirst, int aSecond);
// The command as SendCommandWithValue, then its answer line gathered up to its carriage return
// within 10 polls of 10 ms: 0 with the line (carriage return included) in aAnswer; 19 "Error
// communicating with camera" when no whole line came; the device's code as it failed.
ULONG QueryWithValue(const TbCameraInterface& aCamera, const char* aCommand, int aValue, TbString& aAnswer);
// "RSS\r" in one write, whatever the grabber is: the device's result.
ULONG SendReset(const TbCameraInterface& aCamera);
// The "SSM" code of a synchronisation mode: 1 for free run (0), "ExSync Mode" + 2 for external
// sync (2); any other mode is sent as 1.
int SyncModeCode(ULONG aSynchronizationMode, UCHAR aExSyncMode);
// Opens the port at the cameras' line: the device's result.
ULONG OpenPort(const TbCameraInterface& aCamera);

}  // namespace tbfairchild
