/*
 * Talks to cameras over a serial port in short text lines: a command goes out, one answer line
 * comes back, and a number, a text or the word COMPLETE is taken from it. Two paths share the line
 * reader and the parsers. Exchange sends byte by byte and records device errors and timeouts in
 * the camera object, while WholeExchange sends the command in one piece and only returns codes.
 * Both empty the answer queue before sending, so that a late answer to an earlier command is not
 * taken for the new one. OpenPort sets the line parameters they rely on.
 */
#include "TbJAIAscii.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "TbAnswerReader.h"
#include "TbDevice.h"
#include "TbResultCodes.h"
#include "Win32Clock.h"

namespace tbjai {

// Configures first and empties the queue second, which also drops bytes received under the earlier
// port settings.
void OpenPort(TbDevice& aDevice) {
  aDevice.ConfigPort(PORT, "8N1-9600");
  aDevice.ResetAnswerQueue(PORT);
}

namespace {

// How long a camera may take to start answering, and to finish an answer once begun.
constexpr tbplatform::Nanoseconds ANSWER_WAIT = 10 * tbplatform::kSecond;
// Pause between two looks at the answer queue while waiting for the first byte.
constexpr DWORD POLL_MS = 10;
// Pause after each byte sent by SendBytes, so a six-byte command takes at least 6 ms to go out.
constexpr DWORD BYTE_GAP_MS = 1;
// Pause between the first byte of an answer and the reading of its line.
constexpr DWORD ANSWER_SETTLE_MS = 10;

// Reads one answer line into aAnswer (at most aCapacity - 1 bytes, terminated), read on until
// its line end or aDeadline; aWhole says whether the line end came. 0 with what came (nothing
// when the camera stayed silent), another code from the device (nothing recorded).
ULONG ReadLine(TbDevice& aDevice, char* aAnswer, UINT aCapacity, UINT& aLength, bool& aWhole,
               tbplatform::Nanoseconds aDeadline) {
  // One byte of the buffer is held back for the terminator, so aCapacity must be at least 1; with
  // 0 the unsigned subtraction would wrap.
  const tbcamlib::AnswerResult lAnswer = tbcamlib::ReadAnswer(aDevice, PORT, reinterpret_cast<UCHAR*>(aAnswer),
                                                              aCapacity - 1, tbcamlib::TerminatedBy("\r\n"), aDeadline);
  aLength = lAnswer.mSize;
  aAnswer[aLength] = '\0';
  aWhole = lAnswer.IsWhole();
  // A missed deadline is not an error here. It returns TB_RESULT_OK with aWhole false, so callers
  // have to check both.
  return lAnswer.mEnd == tbcamlib::AnswerEnd::DeviceFailed ? lAnswer.mDeviceCode : TB_RESULT_OK;
}

// A decimal number at aText[aAt...] (blanks before it, a sign, anything after it); false for
// none or one outside the range of int.
bool ParseNumber(const char* aText, size_t aSize, size_t aAt, int& aValue) {
  while (aAt < aSize && (aText[aAt] == ' ' || aText[aAt] == '\t' || aText[aAt] == '\r' || aText[aAt] == '\n')) ++aAt;
  bool lNegative = false;
  // Takes one sign at most: "-5" is read as -5, while "+-5" fails at the digit test below.
  if (aAt < aSize && (aText[aAt] == '-' || aText[aAt] == '+')) lNegative = aText[aAt++] == '-';
  if (aAt >= aSize || aText[aAt] < '0' || aText[aAt] > '9') return false;
  LONGLONG lValue = 0;
  for (; aAt < aSize && aText[aAt] >= '0' && aText[aAt] <= '9'; ++aAt) {
    lValue = lValue * 10 + (aText[aAt] - '0');
    // Stops long before the 64-bit value could overflow. One more than INT_MAX is let through
    // because "-2147483648" needs that magnitude; the same digits without the minus are refused
    // after the sign is applied.
    if (lValue > LONGLONG{INT_MAX} + 1) return false;
  }
  if (lNegative) lValue = -lValue;
  if (lValue > INT_MAX || lValue < INT_MIN) return false;
  aValue = static_cast<int>(lValue);
  return true;
}

}  // namespace

// Accepts only an answer that repeats the two letters of the query: for 'G' and 'A', "GA=5" gives
// 5 and "BL=5" fails. Four characters are the shortest possible match. On failure aValue keeps its
// old content.
bool ParseQueryAnswer(const char* aText, size_t aSize, char aFirst, char aSecond, int& aValue) {
  if (aText == nullptr || aSize < 4 || aText[0] != aFirst || aText[1] != aSecond || aText[2] != '=') {
    return false;
  }
  return ParseNumber(aText, aSize, 3, aValue);
}

// Takes the number after the first '=' whatever the name before it, provided there is one:
// "GAIN=7" gives 7, "=7" fails. The search is bounded by aSize and needs no terminator.
bool ParseNamedAnswer(const char* aText, size_t aSize, int& aValue) {
  if (aText == nullptr) return false;
  const void* lMark = std::memchr(aText, '=', aSize);
  if (lMark == nullptr || lMark == aText) return false;
  return ParseNumber(aText, aSize, static_cast<size_t>(static_cast<const char*>(lMark) - aText) + 1, aValue);
}

// Returns as soon as the first answer byte is queued, leaving the answer there for the caller to
// read. Device failures and silence are recorded in aCamera.
ULONG SendBytes(const TbErrorInterface& aCamera, TbDevice& aDevice, const char* aText, UINT aCount) {
  if (aDevice.ResetAnswerQueue(PORT) != TB_RESULT_OK) return aCamera.SetErrorInfo(aDevice);
  for (UINT lAt = 0; lAt < aCount; ++lAt) {
    if (aDevice.SendCommand(PORT, aText + lAt, 1, 0) != TB_RESULT_OK) return aCamera.SetErrorInfo(aDevice);
    Sleep(BYTE_GAP_MS);
  }
  // The wait is counted from the end of sending, so the pauses between bytes do not shorten it.
  const tbplatform::Nanoseconds lDeadline = tbplatform::Clock::Now() + ANSWER_WAIT;
  while (tbplatform::Clock::Now() < lDeadline) {
    if (aDevice.GetAnswerQueueSize(PORT) != 0) return TB_RESULT_OK;
    Sleep(POLL_MS);
  }
  // Looks once more, because a byte may have arrived during the last sleep, after which the loop
  // ends on the clock alone.
  if (aDevice.GetAnswerQueueSize(PORT) != 0) return TB_RESULT_OK;
  return aCamera.SetErrorInfo("No response from camera", TB_RESULT_TIMEOUT, __FILE__, __LINE__, 0);
}

namespace {

// Sends a command and reads the answer line it gets. A camera whose answer never ends (its line
// end lost) is as silent as one that never answers: 30 "No response from camera".
ULONG Exchange(const TbErrorInterface& aCamera, TbDevice& aDevice, const char* aText, UINT aCount, char* aAnswer,
               UINT aCapacity, UINT& aSize) {
  const ULONG lResult = SendBytes(aCamera, aDevice, aText, aCount);
  if (lResult != TB_RESULT_OK) return lResult;
  Sleep(ANSWER_SETTLE_MS);
  bool lWhole = false;
  // Starts a fresh deadline for the line itself. A camera that begins to answer late and never
  // finishes can therefore hold the caller for about twice ANSWER_WAIT.
  if (ReadLine(aDevice, aAnswer, aCapacity, aSize, lWhole, tbplatform::Clock::Now() + ANSWER_WAIT) != TB_RESULT_OK) {
    return aCamera.SetErrorInfo(aDevice);
  }
  if (!lWhole) return aCamera.SetErrorInfo("No response from camera", TB_RESULT_TIMEOUT, __FILE__, __LINE__, 0);
  return TB_RESULT_OK;
}

// Sends a whole command with the queue emptied first, and reads its answer line.
ULONG WholeExchange(TbDevice& aDevice, const char* aText, UINT aCount, DWORD aSettleMs, char* aAnswer, UINT aCapacity,
                    UINT& aSize, bool& aWhole) {
  // Set before anything can fail, so an early return never leaves the caller with an undefined
  // flag.
  aWhole = false;
  ULONG lResult = aDevice.ResetAnswerQueue(PORT);
  if (lResult == TB_RESULT_OK) lResult = aDevice.SendCommand(PORT, aText, aCount, 0);
  if (lResult != TB_RESULT_OK) return lResult;
  // Taken before the settling sleep, so aSettleMs is part of WHOLE_ANSWER_MS and not added to it.
  const tbplatform::Nanoseconds lDeadline = tbplatform::Clock::Now() + WHOLE_ANSWER_MS * tbplatform::kMillisecond;
  Sleep(aSettleMs);
  return ReadLine(aDevice, aAnswer, aCapacity, aSize, aWhole, lDeadline);
}

}  // namespace

// Succeeds only if a whole line containing "COMPLETE" comes back. A cut-off or different answer
// gives TB_RESULT_NETWORK_ERROR; nothing is recorded in a camera object.
ULONG WriteSetting(TbDevice& aDevice, const char* aText, UINT aCount, DWORD aSettleMs) {
  char lAnswer[ANSWER_BUFFER_SIZE];
  UINT lSize = 0;
  bool lWhole = false;
  const ULONG lResult = WholeExchange(aDevice, aText, aCount, aSettleMs, lAnswer, sizeof lAnswer, lSize, lWhole);
  if (lResult != TB_RESULT_OK) return lResult;
  return lWhole && std::strstr(lAnswer, "COMPLETE") != nullptr ? TB_RESULT_OK : TB_RESULT_NETWORK_ERROR;
}

ULONG ReadSetting(TbDevice& aDevice, const char* aText, UINT aCount, DWORD aSettleMs, int& aValue) {
  char lAnswer[ANSWER_BUFFER_SIZE];
  UINT lSize = 0;
  bool lWhole = false;
  const ULONG lResult = WholeExchange(aDevice, aText, aCount, aSettleMs, lAnswer, sizeof lAnswer, lSize, lWhole);
  if (lResult != TB_RESULT_OK) return lResult;
  if (!lWhole) return TB_RESULT_TIMEOUT;
  // The length is tested first because the two letters expected in the answer are read from the
  // command itself.
  if (aCount < 2 || !ParseQueryAnswer(lAnswer, lSize, aText[0], aText[1], aValue)) return TB_RESULT_NETWORK_ERROR;
  return TB_RESULT_OK;
}

// The recording counterpart of WriteSetting. An answer without "COMPLETE" yields only the returned
// code, whereas silence and device errors are also recorded.
ULONG SendSetCommand(const TbErrorInterface& aCamera, TbDevice& aDevice, const char* aText, UINT aCount) {
  char lAnswer[ANSWER_BUFFER_SIZE];
  UINT lSize = 0;
  const ULONG lResult = Exchange(aCamera, aDevice, aText, aCount, lAnswer, sizeof lAnswer, lSize);
  if (lResult != TB_RESULT_OK) return lResult;
  return std::strstr(lAnswer, "COMPLETE") != nullptr ? TB_RESULT_OK : TB_RESULT_NETWORK_ERROR;
}

ULONG SendQueryCommand(const TbErrorInterface& aCamera, TbDevice& aDevice, const char* aText, UINT aCount,
                       int& aValue) {
  char lAnswer[ANSWER_BUFFER_SIZE];
  UINT lSize = 0;
  const ULONG lResult = Exchange(aCamera, aDevice, aText, aCount, lAnswer, sizeof lAnswer, lSize);
  if (lResult != TB_RESULT_OK) return lResult;
  if (aCount < 2 || !ParseQueryAnswer(lAnswer, lSize, aText[0], aText[1], aValue)) {
    return TB_RESULT_NETWORK_ERROR;
  }
  return TB_RESULT_OK;
}

ULONG WriteValue(TbDevice& aDevice, const char* aMnemonic, LONGLONG aValue, DWORD aSettleMs) {
  char lCommand[32];
  const int lLength = std::snprintf(lCommand, sizeof lCommand, "%s=%lld\r\n", aMnemonic, static_cast<long long>(aValue));
  // A length of 32 or more means the text was cut, so nothing is sent. A two-letter mnemonic fits
  // with any value: at most 2 + 1 + 20 + 2 = 25 characters.
  if (lLength <= 0 || lLength >= static_cast<int>(sizeof lCommand)) return TB_RESULT_INVALID_ARGUMENT;
  return WriteSetting(aDevice, lCommand, static_cast<UINT>(lLength), aSettleMs);
}

ULONG ReadValue(TbDevice& aDevice, const char* aMnemonic, DWORD aSettleMs, int& aValue) {
  char lCommand[32];
  const int lLength = std::snprintf(lCommand, sizeof lCommand, "%s?\r\n", aMnemonic);
  if (lLength <= 0 || lLength >= static_cast<int>(sizeof lCommand)) return TB_RESULT_INVALID_ARGUMENT;
  return ReadSetting(aDevice, lCommand, static_cast<UINT>(lLength), aSettleMs, aValue);
}

// For answers whose name differs from the letters sent: the name is not compared, only the number
// after '=' counts.
ULONG SendNamedQueryCommand(const TbErrorInterface& aCamera, TbDevice& aDevice, const char* aText, UINT aCount,
                            int& aValue) {
  char lAnswer[ANSWER_BUFFER_SIZE];
  UINT lSize = 0;
  const ULONG lResult = Exchange(aCamera, aDevice, aText, aCount, lAnswer, sizeof lAnswer, lSize);
  if (lResult != TB_RESULT_OK) return lResult;
  return ParseNamedAnswer(lAnswer, lSize, aValue) ? TB_RESULT_OK : TB_RESULT_NETWORK_ERROR;
}

// Uses the caller's buffer for the raw answer and then trims it in place, so after a failure the
// buffer may hold leftovers.
ULONG SendTextQuery(const TbErrorInterface& aCamera, TbDevice& aDevice, const char* aText, UINT aCount,
                    char* aAnswer, UINT aCapacity) {
  UINT lLength = 0;
  const ULONG lResult = Exchange(aCamera, aDevice, aText, aCount, aAnswer, aCapacity, lLength);
  if (lResult != TB_RESULT_OK) return lResult;
  while (lLength > 0 && (aAnswer[lLength - 1] == '\r' || aAnswer[lLength - 1] == '\n')) aAnswer[--lLength] = '\0';
  // The camera answers "MD=<text>" to "MD?": the text is what follows the command's letters.
  if (aCount >= 2 && lLength >= 3 && aAnswer[0] == aText[0] && aAnswer[1] == aText[1] && aAnswer[2] == '=') {
    // The ranges overlap, hence memmove. For "MD=ABC" the length is 6 and 4 bytes move: the three
    // letters and the terminator.
    std::memmove(aAnswer, aAnswer + 3, lLength - 2);
    lLength -= 3;
  }
  if (lLength == 0) {
    return aCamera.SetErrorInfo("The camera gave no text", TB_RESULT_NOT_FOUND, __FILE__, __LINE__, 0);
  }
  return TB_RESULT_OK;
}

}  // namespace tbjai
