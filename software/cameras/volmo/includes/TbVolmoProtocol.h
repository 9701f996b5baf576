// The Volmo ASCII command protocol on the camera serial port (port 1, 8N1 9600 baud): commands
// are text ending in a carriage return; every answer ends with the camera's prompt '>', and an
// answer that holds "OK>" reports success. The camera's parameter dump ("gcp") is a series of
// lines "<key>: <value>\r\n" ending with the status.
//
// What every Volmo model shares: the answer readers, the dump lookup, the one-line queries, and
// the conversions of gains and exposure times into what the commands carry.
#pragma once

#include <string>

#include "TbErrorInterface.h"
#include "TbString.h"
#include "Win32Types.h"

class TbCameraInterface;
class TbDevice;

namespace tbvolmo {

inline constexpr ULONG PORT = 1;
inline constexpr const char* LINE = "8N1-9600";
// How much longer than its time-out an answer may take to end with its prompt: a camera that
// keeps talking without ever ending, or a port that keeps handing out nothing, gives 30 then.
inline constexpr DWORD ANSWER_MARGIN_MS = 1000;

// Reads one answer into aAnswer (cleared first) until a read ends with the prompt, within
// aTimeoutMs plus the margin. 0 when the prompt came; 30 "Timeout while waiting for camera
// data" recorded in aCamera when it did not (the text so far stays in aAnswer); a device
// failure copies the device's error. With aSkipStatusCheck false an answer without "OK>"
// records 19 "Error communicating with camera " and the answer.
ULONG ReadPromptedAnswer(const TbErrorInterface& aCamera, TbDevice& aDevice, std::string& aAnswer, ULONG aTimeoutMs,
                         bool aSkipStatusCheck);

// The reader of the cameras that look for the prompt anywhere in what came: it polls the port
// until a '>' has come, then takes what follows it in the same burst. The deadline is whole
// seconds on the clock seam's monotonic time: aTimeoutMs / 1000, at least 1. 30 "Timeout
// while waiting for camera data" when no '>' came by then; the device's error copied when it
// fails; with aSkipStatusCheck false an answer without "OK>" (anywhere in it) records 19.
ULONG ReadPolledAnswer(const TbErrorInterface& aCamera, TbDevice& aDevice, std::string& aAnswer, ULONG aTimeoutMs,
                       bool aSkipStatusCheck);

// The value of aKey in a parameter dump: the text between the ": " and the line end that follow
// the key's first place, without surrounding blanks, tabs and line ends. 17 for an answer
// without "OK", a missing key, or a key without ": " or a line end after it; nothing recorded.
ULONG GetAnswerValue(const TbString& aAnswer, const TbString& aKey, TbString& aValue);

// A one-line query ("gcm\r"): port set up, queue emptied, the query sent and its answer taken
// when it begins within the device's own answer time (no retry; an answer begun is read to its
// prompt within the margin). The value is the text between the first ':'
// (and the blanks after it) and the next carriage return. 26 for a multicast slave; a device
// failure or 30 unchanged (nothing recorded); 17 "Invalid response from camera" for an answer
// without "OK>", ':' or a carriage return.
ULONG QueryLine(const TbErrorInterface& aCamera, TbDevice& aDevice, bool aMulticastSlave, const char* aQuery,
                std::string& aValue);

// The queries and the reset every Volmo ASCII camera takes, for the camera object aCamera on
// its grabber: the model ("gcm") and serial number ("gcs") texts, the temperature ("vt") in
// degrees, each as QueryLine; the reset ("rc") sent without reading an answer. 26 for a
// multicast slave, a failed port set-up or send returned unchanged.
ULONG QueryCameraModel(const TbCameraInterface& aCamera, TbString& aModel);
ULONG QuerySerialNumber(const TbCameraInterface& aCamera, TbString& aSerialNumber);
ULONG QueryTemperature(const TbCameraInterface& aCamera, float& aValue);
ULONG SendReset(const TbCameraInterface& aCamera);

// A gain in dB as the tenths the cameras count in: the nearest tenth, an exact half toward zero
// (0.7 gives 7, 0.75 gives 7, -1.25 gives -12).
LONG GainTenths(double aDecibels);

// An exposure time in microseconds as the whole microseconds and the thousandths the commands
// send ("<whole>.<thousandths>"): the nearest thousandth, 1000 carried into the whole part.
void SplitExposure(double aMicroseconds, ULONG& aWhole, ULONG& aThousandths);

}  // namespace tbvolmo
