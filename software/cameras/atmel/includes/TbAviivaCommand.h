// The Aviiva text protocol on the camera serial port (port 1, "8N1-9600"): a command is a
// letter, "=", a decimal value and a carriage return ("G=120\r"); the camera acknowledges it
// with an answer that begins ">OK\r" or ">Ok\r". "!=3\r" asks the camera for a report of its
// settings, in which each stands as a letter, "=" and its decimal value.
#pragma once

#include <cstddef>
#include <string>

#include "Win32Types.h"

class TbDevice;

namespace tbatmel {

inline constexpr ULONG PORT = 1;
inline constexpr const char* PORT_SETTINGS = "8N1-9600";
inline constexpr UINT REPORT_CAPACITY = 1024;

// Sends the command byte by byte (1 ms apart), waits 50 ms and polls for the acknowledge ten
// times, 25 ms apart: 0 for ">OK\r" or ">Ok\r", 19 for any other answer or none, a failing send
// or read's own code.
ULONG SendAviivaCommand(TbDevice& aDevice, const char* aCommand, ULONG aCount);

bool IsAcknowledge(const char* aAnswer, size_t aSize);

// The value behind the first aKey ("G=") in aReport, converted the way strtol does (blanks and
// a sign allowed, no number reads as 0); false when the key is missing.
bool FindSetting(const std::string& aReport, const char* aKey, long& aValue);
// Whether every key of aKeys (a null-ended list) stands in aReport with its number ended, so
// the report needs no more bytes.
bool HasSettings(const std::string& aReport, const char* const* aKeys);

}  // namespace tbatmel
