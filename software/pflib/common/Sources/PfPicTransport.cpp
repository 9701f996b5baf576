// The ASCII command exchange in its MV1300 and MV640 forms.
#include "PfPicTransport.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "Win32Clock.h"
#include "pfcam.h"
#include "pfserial.h"

// Sends text commands over a serial port and turns the camera's lines of answer into values and
// result codes. Value and plain commands both start in PfPicSend, which looks for the prompt,
// writes the command and reads the echo; they then read the remaining lines and test the last one
// as a return code. When an answer is refused or cannot be parsed, they drain the port before
// giving the error. The firmware query and the wait for a return code read their lines directly,
// without the prompt. Waits, tries and several error codes come from the form passed in.
const PfPicForm PF_PIC_MV1300 = {200, true, PF_ERR_INVALID_VALUE, 3, PF_ERR_RETURN_CODE, 16, false, true};
// One try of 600 ms gives each byte the same total wait as the MV1300 form's three tries of 200
// ms.
const PfPicForm PF_PIC_MV640 = {600, false, PF_ERR_EEPROM_BUSY, 1, PF_ERR_TIMEOUT, 1, true, false};
const PfPicForm PF_PIC_PROBE = {600, false, PF_ERR_EEPROM_BUSY, 1, PF_ERR_RETURN_CODE, 1, true, false};

namespace {

constexpr int PROMPT_ATTEMPTS = 5;

void Report(int aLine, const char* aWhat) { std::printf("error %s:%d: %s\n", __FILE_NAME__, aLine, aWhat); }

// Adds the closing '\r' itself, so commands are passed without one.
void SendText(intptr_t aSerial, const char* aText) {
  WriteCom(aSerial, aText, static_cast<int>(std::strlen(aText)));
  WriteCom(aSerial, "\r", 1);
}

// Ten read waits: 2000 ms for the MV1300 form and 6000 ms for the other two.
tbplatform::Nanoseconds DeadlineOf(const PfPicForm& aForm) {
  return tbplatform::Clock::DeadlineAfterMs(static_cast<DWORD>(aForm.mWaitMs * PF_PIC_DEADLINE_WAITS));
}

// A refusal or an unreadable answer leaves the rest of the answer on the port: drained, so the
// next command starts clean. A port that never falls silent is the worse news.
int Drained(intptr_t aSerial, const PfPicForm& aForm, int aResult) {
  const int lDrained = PfPicDrain(aSerial, aForm);
  return lDrained != PF_OK ? lDrained : aResult;
}

}  // namespace

// Both numbers must parse: "00/00" gives true with aFirst 0. On false aFirst may still have been
// changed, so use it only after true.
bool PfPicReturnCode(const char* aLine, unsigned& aFirst) {
  unsigned lSecond = 0;
  return std::sscanf(aLine, "%2X/%2X", &aFirst, &lSecond) == 2;
}

// Returns nothing because a missing prompt is not an error here. Each failed round can take three
// bytes off the port, two looked at and one dropped after the carriage return.
void PfPicWaitPrompt(intptr_t aSerial, const PfPicForm& aForm) {
  for (int lAttempt = 0; lAttempt < PROMPT_ATTEMPTS; ++lAttempt) {
    char lPrompt[2];
    if (ReadComWait(aSerial, lPrompt, 2, aForm.mWaitMs) == 2 && lPrompt[0] == '=' && lPrompt[1] == '>') return;
    WriteCom(aSerial, "\r", 1);
    char lDiscard;
    ReadComWait(aSerial, &lDiscard, 1, aForm.mWaitMs);
  }
}

// aLine must have room for aLimit characters plus the zero byte. A line that reaches the limit
// ends with PF_OK and leaves its remaining bytes on the port for the next read; after a timeout
// aLine holds what had arrived.
int PfPicReadLine(intptr_t aSerial, const PfPicForm& aForm, char* aLine, int aLimit) {
  int lLength = 0;
  int lResult = PF_OK;
  while (lLength < aLimit) {
    char lByte = 0;
    bool lArrived = false;
    for (int lTry = 0; lTry < aForm.mTries && !lArrived; ++lTry) {
      lArrived = ReadComWait(aSerial, &lByte, 1, aForm.mWaitMs) == 1;
      if (!lArrived && aForm.mTries > 1) Report(__LINE__, "retry");
    }
    if (!lArrived) {
      lResult = PF_ERR_TIMEOUT;
      break;
    }
    if (lByte == '\r') break;
    aLine[lLength++] = lByte;
  }
  aLine[lLength] = '\0';
  return lResult;
}

int PfPicDrain(intptr_t aSerial, const PfPicForm& aForm) {
  const tbplatform::Nanoseconds lDeadline = DeadlineOf(aForm);
  // Must be at least as large as the largest mDrainChunk, which is 16 in the MV1300 form.
  char lBytes[16];
  while (ReadComWait(aSerial, lBytes, aForm.mDrainChunk, aForm.mWaitMs) > 0) {
    // Checked only after bytes have arrived, so a silent port gives PF_OK however late it is.
    if (tbplatform::Clock::Now() >= lDeadline) return PF_ERR_TIMEOUT;
  }
  return PF_OK;
}

int PfPicSend(intptr_t aSerial, const PfPicForm& aForm, const char* aCommand, char* aEcho) {
  PfPicWaitPrompt(aSerial, aForm);
  SendText(aSerial, aCommand);
  if (PfPicReadLine(aSerial, aForm, aEcho) != PF_OK) return aForm.mLineFailure;
  const size_t lLength = std::strlen(aCommand);
  // The last character is not compared: for "E 1F" only "E 1" must match. The test for zero keeps
  // an empty command from wrapping the unsigned length.
  const size_t lCompared = lLength > 0 ? lLength - 1 : 0;
  return std::strlen(aEcho) >= lCompared && strncasecmp(aEcho, aCommand, lCompared) == 0 ? 1 : 0;
}

int PfPicValue(intptr_t aSerial, const PfPicForm& aForm, const char* aCommand) {
  char lLine[PF_PIC_LINE];
  const int lEcho = PfPicSend(aSerial, aForm, aCommand, lLine);
  if (lEcho < 0) return lEcho;
  bool lHaveValue = false;
  unsigned lValue = 0;
  if (lEcho == 1) {
    if (PfPicReadLine(aSerial, aForm, lLine) != PF_OK) return aForm.mLineFailure;
    // The two-digit form stops after two hex digits, so its value is at most 255; "0x1F" gives 31
    // in either form.
    const int lParsed = aForm.mTwoDigitValue ? std::sscanf(lLine, "0x%2X", &lValue) : std::sscanf(lLine, "0x%X", &lValue);
    if (lParsed != 1) return Drained(aSerial, aForm, PF_ERR_RETURN_CODE);
    lHaveValue = true;
    if (PfPicReadLine(aSerial, aForm, lLine) != PF_OK) return aForm.mLineFailure;
  }
  unsigned lFirst = 0;
  // After an odd echo no further line was read, so lLine still holds that echo, and it is the echo
  // that is tested as a return code.
  if (!PfPicReturnCode(lLine, lFirst)) return Drained(aSerial, aForm, PF_ERR_RETURN_CODE);
  if (lFirst > 0) return Drained(aSerial, aForm, aForm.mValueRefusal);
  // An odd echo that reads as success carried no value line: there is no value to give.
  if (!lHaveValue) return Drained(aSerial, aForm, PF_ERR_RETURN_CODE);
  // Clearing the top bit keeps the value from looking like a negative error code; 0x80000001 would
  // come back as 1.
  return static_cast<int>(lValue & 0x7FFFFFFFu);
}

// Unlike PfPicValue, it reports a refusal as PF_ERR_EEPROM_BUSY in every form. An odd echo is
// itself tested as the return code, since the camera may have answered without echoing.
int PfPicCommand(intptr_t aSerial, const PfPicForm& aForm, const char* aCommand) {
  char lLine[PF_PIC_LINE];
  const int lEcho = PfPicSend(aSerial, aForm, aCommand, lLine);
  if (lEcho < 0) return lEcho;
  if (lEcho == 1) {
    if (PfPicReadLine(aSerial, aForm, lLine) != PF_OK) return aForm.mLineFailure;
  } else if (aForm.mReportWrongEcho) {
    std::printf("wrong echo\n");
  }
  unsigned lFirst = 0;
  if (!PfPicReturnCode(lLine, lFirst)) return Drained(aSerial, aForm, PF_ERR_RETURN_CODE);
  if (lFirst > 0) return Drained(aSerial, aForm, PF_ERR_EEPROM_BUSY);
  return PF_OK;
}

int PfPicWaitReturnCode(intptr_t aSerial, const PfPicForm& aForm, char* aLine) {
  const tbplatform::Nanoseconds lDeadline = DeadlineOf(aForm);
  unsigned lFirst = 0;
  for (;;) {
    // The clock is read after the line, so even a return code that arrives past the deadline
    // counts as a timeout.
    if (PfPicReadLine(aSerial, aForm, aLine) != PF_OK || tbplatform::Clock::Now() >= lDeadline) {
      Report(__LINE__, "timeout");
      return PF_ERR_COMMUNICATION;
    }
    if (PfPicReturnCode(aLine, lFirst)) break;
  }
  if (lFirst > 0) {
    Report(__LINE__, "wrong number of return codes");
    return PF_ERR_RETURN_CODE;
  }
  if (PfPicReadLine(aSerial, aForm, aLine) != PF_OK) {
    Report(__LINE__, "Timeout");
    return PF_ERR_COMMUNICATION;
  }
  return PF_OK;
}

int PfPicFirmware(intptr_t aSerial, const PfPicForm& aForm, float& aVersion) {
  WriteCom(aSerial, "V\r", 2);
  char lLine[PF_PIC_LINE];
  // The second read overwrites the first line, so the version is parsed from the second line of
  // the answer.
  if (PfPicReadLine(aSerial, aForm, lLine) != PF_OK || PfPicReadLine(aSerial, aForm, lLine) != PF_OK) return PF_ERR_COMMUNICATION;
  if (std::sscanf(lLine, "%f", &aVersion) != 1 && aForm.mReportBadVersion) std::printf("##### invalid error return code\n");
  unsigned lFirst = 1;
  if (PfPicReadLine(aSerial, aForm, lLine) != PF_OK || !PfPicReturnCode(lLine, lFirst)) return PF_ERR_COMMUNICATION;
  return lFirst == 0 ? PF_OK : PF_ERR_COMMUNICATION;
}
