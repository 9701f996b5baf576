// The ASCII command exchange of the cameras whose controller takes text commands (MV1300,
// MV640): prompt "=>", the command and '\r', its echo, a value line for the value commands
// ("E %02X", "G %03X %02X") and a return-code line "%02X/%02X" whose first number is 0 when the
// camera did the command. The MV1300 and MV640 libraries speak it in two forms that differ in
// their waits, how they read lines and some codes; the dispatcher asks a camera for its type in
// the MV640 form. Internal to the libraries that compile it in.
#pragma once

#include <cstdint>

struct PfPicForm {
  int mWaitMs;               // the wait of one serial read
  bool mTwoDigitValue;       // a value line is "0x%02X" (else "0x%X")
  int mValueRefusal;         // a value command the camera refused
  int mTries;                // tries of each byte of a line (a failed try prints "retry")
  int mLineFailure;          // a line of a command's answer that never came
  int mDrainChunk;           // bytes asked for by each read of a drain
  bool mReportWrongEcho;     // prints "wrong echo\n" for a plain command's odd echo
  bool mReportBadVersion;    // prints "##### invalid error return code\n" for an odd "V" answer
};

extern const PfPicForm PF_PIC_MV1300;
extern const PfPicForm PF_PIC_MV640;
// The MV640 form as the dispatcher's type probe speaks it: an answer that does not arrive is
// one that does not parse.
extern const PfPicForm PF_PIC_PROBE;

// A line buffer: at most 63 characters and the zero byte.
inline constexpr int PF_PIC_LINE = 64;
// How long a drain or a wait for a return code may last before the port counts as never
// falling silent: this many read waits.
inline constexpr int PF_PIC_DEADLINE_WAITS = 10;

// Up to five looks for the prompt, each after a carriage return; the exchange goes on without it.
void PfPicWaitPrompt(intptr_t aSerial, const PfPicForm& aForm);
// One line without its '\r', at most aLimit characters: 0, or -1018 when a byte never came.
int PfPicReadLine(intptr_t aSerial, const PfPicForm& aForm, char* aLine, int aLimit = PF_PIC_LINE - 1);
// Reads until the port is silent: 0, or -1018 when it still talks after the deadline.
int PfPicDrain(intptr_t aSerial, const PfPicForm& aForm);
// A value command: the value (0 or more) or an error.
int PfPicValue(intptr_t aSerial, const PfPicForm& aForm, const char* aCommand);
// A plain command: 0 or an error.
int PfPicCommand(intptr_t aSerial, const PfPicForm& aForm, const char* aCommand);
// Sends aCommand after the prompt and reads its echo into aEcho: 1 when the echo matches (its
// first length - 1 characters, ignoring case), 0 when not, or the form's failed-line code.
int PfPicSend(intptr_t aSerial, const PfPicForm& aForm, const char* aCommand, char* aEcho);
// Reads lines up to a return code and the line after it (left in aLine): 0, -1020 for a
// refusal, -1023 when the line never comes.
int PfPicWaitReturnCode(intptr_t aSerial, const PfPicForm& aForm, char* aLine);
// The controller's firmware version ("V"): 0 with aVersion set, or -1023.
int PfPicFirmware(intptr_t aSerial, const PfPicForm& aForm, float& aVersion);
// Whether aLine is a return-code line; its first number in aFirst.
bool PfPicReturnCode(const char* aLine, unsigned& aFirst);
