// The SVS Vistek text protocol on the camera's serial port 1 at "8N1-9600": a command is a short
// text ended by a line feed; a setting is answered with a text that begins with "OK"; the
// read-back commands "C" and "I" are answered with "OK" and lines "key: value" ended by a
// carriage return.
#pragma once

#include "TbString.h"
#include "Win32Types.h"

class TbCameraInterface;
class TbDevice;

namespace tbsvsvistek {

inline constexpr ULONG PORT = 1;
inline constexpr const char* LINE = "8N1-9600";
// The camera's channel for gain and offset.
inline constexpr USHORT CHANNEL = 1;

// Sends one setting command and then its line feed, reads the answer once: 0 when it begins
// with "OK", 19 when it does not (none at all included), the device's code when a send or the
// read failed. Nothing is recorded here.
ULONG SendSVSCommand(TbDevice& aDevice, const char* aCommand, ULONG aLength);

// Sends the read-back command aLetter ('C' or 'I') and gathers its reply for as long as reads
// bring bytes (up to 4096): true with the reply when anything came. A "C" is preceded by
// emptying the answer queue. Failures are silent: the camera keeps the values it has.
bool ReadBack(TbDevice& aDevice, char aLetter, TbString& aReply);

// 0 with the value of the field aKey (the text between the ": " behind the key and the carriage
// return behind it) when the reply holds "OK" and the field; else 17, aValue untouched. A key
// line whose carriage return comes before its ": " has no value: 17.
ULONG GetReplyField(const TbString& aReply, const TbString& aKey, TbString& aValue);

// Reads a hexadecimal number of at most four digits from the start of aText, white space
// skipped first: true with aValue, else false with aValue untouched.
bool ParseHexWord(const TbString& aText, USHORT& aValue);

// The field aKey of aReply read as a hexadecimal word: false when it is missing or holds no
// hexadecimal number, so the caller's missing-field value applies.
bool ReadHexField(const TbString& aReply, const char* aKey, USHORT& aValue);

// The mode byte of a synchronisation mode (2: bit 0, 3: bit 1, any other: 0), and the mode of
// a "CamMode" value (bit 0 of its low byte: 2, else bit 1: 3, else 0).
UCHAR ModeByteOf(ULONG aSynchronizationMode);
ULONG SynchronizationModeOf(USHORT aCamMode);

// The four setting commands (offset, gain, exposure counter, mode byte) after the port is set
// and its queue emptied; the first failure ends them, recorded in aCamera as "Cannot send
// configuration to camera" with its code and, with aLastError, the system error of that moment.
ULONG SendConfiguration(const TbCameraInterface& aCamera, LONG aOffset, LONG aGain, ULONG aCounter, UCHAR aModeByte,
                        bool aLastError);

// "R" and a line feed, not answered.
ULONG SendReset(TbDevice& aDevice);

}  // namespace tbsvsvistek
