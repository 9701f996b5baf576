// The command idiom every Silicon Imaging camera shares, on the device's camera serial port
// (port 1): ASCII commands ended by a carriage return, sensor register writes "ly...", clock
// words "lc......" and a closing mode letter.
//
// The cameras answer each command, but what they answer is never examined; what differs is how
// long a transaction waits and whether an answer must come:
// - SendLenient (the SI1280): sends, then waits up to 10 looks of 25 ms for any answer; a
//   camera that stays silent is not an error.
// - SendStrict (the SI-1300 and SI-3300): the same wait, but no answer bytes at all give 19
//   "Invalid response from camera".
// - SendBlankLine (the SI3170, SI6600, SI-1920, SI-640): waits up to 10 s of the clock seam's
//   monotonic time for an answer holding a blank line ("\r\n\r\n"); without one it records
//   "Timeout while waiting for response from camera!" (30) in the device, not the camera.
// The first two copy a device's failure into the camera.
#pragma once

#include <cstddef>

#include "TbErrorInterface.h"
#include "Win32Types.h"

class TbDevice;

namespace tbsi {

inline constexpr ULONG PORT = 1;
inline constexpr const char* PORT_SETTINGS = "8N1-9600";
inline constexpr UINT ANSWER_BUFFER_SIZE = 1024;
// The lenient and strict transactions look this often, this far apart, for an answer.
inline constexpr UINT ANSWER_LOOKS = 10;
inline constexpr ULONG ANSWER_LOOK_MS = 25;
// The blank-line transaction's wait and the most of its answer it keeps.
inline constexpr ULONG BLANK_LINE_WAIT_MS = 10000;
inline constexpr UINT BLANK_LINE_CAPACITY = 255;

// Sets the camera port to the cameras' line and empties its answer queue: 0, or the device's
// code with its error copied into aCamera.
ULONG SetupPort(const TbErrorInterface& aCamera, TbDevice& aDevice);

// The clock word of the SI1280, SI-1300, SI-1920 and SI3170 for a pixel clock in MHz, with its
// carriage return: steps of 5 MHz from 15 to 110, a rate between two steps taking the lower;
// 10 MHz and every rate outside the steps take the 10-MHz word.
const char* ClockWord(float aRate);
// The SI6600's: 25, 30, ... 60 MHz by the rate's whole MHz; every other rate (20 MHz, a whole
// MHz between the steps, a rate outside 25 to 60) takes the 20-MHz word.
const char* ClockWordSI6600(float aRate);
// The SI-640's: 25, 30, ... 80 MHz by the rate's whole MHz; every other rate takes the 20-MHz
// word.
const char* ClockWordSI640(float aRate);

ULONG SendLenient(const TbErrorInterface& aCamera, TbDevice& aDevice, const char* aCommand, size_t aSize);
ULONG SendStrict(const TbErrorInterface& aCamera, TbDevice& aDevice, const char* aCommand, size_t aSize);
ULONG SendBlankLine(TbDevice& aDevice, const char* aCommand, size_t aSize);

// A command made with printf's format (at most 63 characters).
struct Command {
  char mText[64];
  size_t mSize;
};
Command Format(const char* aFormat, ...) __attribute__((format(printf, 1, 2)));

}  // namespace tbsi
