// The Aviiva text protocol on the camera serial port (port 1, "8N1-9600"): a command is a
// letter, "=", a decimal value and a carriage return ("G=120\r"); the camera acknowledges it
// with an answer that begins ">OK\r" or ">Ok\r". "!=3\r" asks the camera for a report of its
// settings, in which each stands as a letter, "=" and its decimal value.
#pragma once

#include <cstddef>
#include <string>

#include "TbCameraLimits.h"
#include "TbErrorInterface.h"
#include "Win32Types.h"

class TbDevice;

namespace tbatmel {

inline constexpr ULONG PORT = 1;
inline constexpr const char* PORT_SETTINGS = "8N1-9600";
inline constexpr UINT REPORT_CAPACITY = 1024;
inline constexpr char REPORT_REQUEST[] = "!=3\r";

// Sends the command byte by byte (1 ms apart), waits 50 ms and polls for the acknowledge ten
// times, 25 ms apart: 0 for ">OK\r" or ">Ok\r", 19 for any other answer or none, a failing send
// or read's own code.
ULONG SendAviivaCommand(TbDevice& aDevice, const char* aCommand, ULONG aCount);

bool IsAcknowledge(const char* aAnswer, size_t aSize);

// "<aKey>=<aValue>\r" as SendAviivaCommand sends it.
ULONG SendSetting(TbDevice& aDevice, const char* aKey, LONGLONG aValue);

// Sets the camera port to aSettings and drops what it holds.
void OpenPort(TbDevice& aDevice, const char* aSettings);
// Sends REPORT_REQUEST in one piece: 0, or the send's code with "Could not communicate with camera"
// recorded in aCamera.
ULONG RequestReport(const TbErrorInterface& aCamera, TbDevice& aDevice);

// The value behind the first aKey ("G=") that begins the report or a line of it, converted the
// way strtol does (blanks and a sign allowed, no number reads as 0); false when the key is
// missing. A key inside a longer one ("G=" in "CGG=") is not it.
bool FindSetting(const std::string& aReport, const char* aKey, long& aValue);
// Whether every key of aKeys (a null-ended list) stands in aReport with its number ended, so
// the report needs no more bytes.
bool HasSettings(const std::string& aReport, const char* const* aKeys);
// Collects the settings report the camera has begun to send until every key of aKeys stands in
// it and the line is quiet, for at most 2 s on the clock seam and REPORT_CAPACITY bytes: 0, or
// the code of a read that failed otherwise than with 30.
ULONG CollectReport(TbDevice& aDevice, const char* const* aKeys, std::string& aReport);
// The same, with "Could not communicate with camera" recorded in aCamera on a failure.
ULONG CollectReport(const TbErrorInterface& aCamera, TbDevice& aDevice, const char* const* aKeys,
                    std::string& aReport);

// The limits the Aviiva line-scan cameras start from: line scan; aWidth pixels a line from 1
// (offsets 0 to aWidth), 1 to 16384 lines (offsets to 16383); decimation 1, decimation blocks
// 1 to 16, one tap at the least; black level and digital shift 0; the synchronisation modes 0,
// 2 and 3; line rates 0.1 to 1.0; no flip; limit flags 1 and 1; no pixel types.
TbCameraLimits LineScanLimits(ULONG aWidth);

}  // namespace tbatmel
