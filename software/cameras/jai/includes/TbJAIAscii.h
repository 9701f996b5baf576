// The JAI ASCII command protocol on the device's camera serial port (port 1): commands are two
// letters followed by "?\r\n" (queries) or "=", the value and "\r\n" (settings). A setting is
// acknowledged with an answer holding "COMPLETE"; a query is answered "XX=<number>\r\n".
//
// The camera's transactions send byte by byte (1 ms apart), wait up to 10 s of the clock
// seam's monotonic time for the first answer byte, then read the answer up to its line end: an
// answer that comes in pieces is read on until its "\r\n" comes, within a wait as long again.
// Failures are recorded in the camera: a device failure as the device's error, silence as 30
// "No response from camera"; an answer without "COMPLETE", or a query answer that does not
// parse, gives 19 with nothing recorded.
//
// An answer whose line end never comes (garbled, or cut short) is silence: 30 "No response
// from camera" from the recording transactions.
//
// The whole-command settings (WriteSetting, ReadSetting) empty the answer queue, send the
// command in one piece, pause, and read the answer line until WHOLE_ANSWER_MS after the send;
// they record nothing. Silence gives 19 from WriteSetting and 30 from ReadSetting, so a reading
// that skips refused queries can stop at a silent camera. Answers are read with room for the
// terminator.
#pragma once

#include <cstddef>

#include "TbErrorInterface.h"
#include "Win32Types.h"

class TbDevice;

namespace tbjai {

inline constexpr ULONG PORT = 1;
inline constexpr ULONG ANSWER_BUFFER_SIZE = 1024;
// How long a whole-command setting's answer may take, from the send to its line end.
inline constexpr ULONG WHOLE_ANSWER_MS = 500;

// Sets the camera port to the cameras' 8N1-9600 and drops what it holds.
void OpenPort(TbDevice& aDevice);

// Reads "<aFirst><aSecond>=<decimal number>" from the start of aText (aSize bytes; blanks may
// precede the number and anything may follow it). False for a short or different text and for
// a number outside the range of int.
bool ParseQueryAnswer(const char* aText, size_t aSize, char aFirst, char aSecond, int& aValue);

// Reads "<name>=<decimal number>", where the name is one or more characters other than "="
// (the command is not compared); false without a name, "=" or a number in the range of int.
bool ParseNamedAnswer(const char* aText, size_t aSize, int& aValue);

// The three transactions, recording in aCamera.
ULONG SendBytes(const TbErrorInterface& aCamera, TbDevice& aDevice, const char* aText, UINT aCount);
ULONG SendSetCommand(const TbErrorInterface& aCamera, TbDevice& aDevice, const char* aText, UINT aCount);
ULONG SendQueryCommand(const TbErrorInterface& aCamera, TbDevice& aDevice, const char* aText, UINT aCount,
                       int& aValue);
// A query whose answer is "<any name>=<number>".
ULONG SendNamedQueryCommand(const TbErrorInterface& aCamera, TbDevice& aDevice, const char* aText, UINT aCount,
                            int& aValue);
// Whole-command settings on aDevice, pausing aSettleMs after the send; nothing recorded.
ULONG WriteSetting(TbDevice& aDevice, const char* aText, UINT aCount, DWORD aSettleMs);
ULONG ReadSetting(TbDevice& aDevice, const char* aText, UINT aCount, DWORD aSettleMs, int& aValue);
// "<aMnemonic>=<aValue>\r\n" and "<aMnemonic>?\r\n" as whole-command settings.
ULONG WriteValue(TbDevice& aDevice, const char* aMnemonic, LONGLONG aValue, DWORD aSettleMs);
ULONG ReadValue(TbDevice& aDevice, const char* aMnemonic, DWORD aSettleMs, int& aValue);
// A query whose answer is text (model name, version, serial number): the answer's text without
// the line end and without the command's letters and "=" before it; 25 when that leaves
// nothing.
ULONG SendTextQuery(const TbErrorInterface& aCamera, TbDevice& aDevice, const char* aText, UINT aCount,
                    char* aAnswer, UINT aCapacity);

}  // namespace tbjai
