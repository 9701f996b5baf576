#include "TbJAIAscii.h"

#include <climits>
#include <cstring>

#include "TbDevice.h"
#include "TbResultCodes.h"
#include "Win32Clock.h"

namespace tbjai {

namespace {

// How long a camera may take to start answering: the deadline is the current second plus
// this, so the wait lasts 9 to 10 seconds.
constexpr LONGLONG ANSWER_WAIT_SECONDS = 10;
constexpr DWORD POLL_MS = 10;
constexpr DWORD BYTE_GAP_MS = 1;
constexpr DWORD ANSWER_SETTLE_MS = 10;

LONGLONG NowSeconds() { return tbplatform::Clock::Now() / tbplatform::kSecond; }

// One read of the answer into aBuffer (capacity less one, for the terminator); 0 or 30 with the
// text terminated, another code copied from the device.
ULONG ReadAnswer(const TbErrorInterface& aCamera, TbDevice& aDevice, char* aBuffer, UINT aCapacity,
                 UINT& aSize) {
  aSize = aCapacity - 1;
  const ULONG lResult = aDevice.ReceiveAnswer(PORT, aBuffer, &aSize, 0, 0);
  if (lResult != TB_RESULT_OK && lResult != TB_RESULT_TIMEOUT) {
    aSize = 0;
    aBuffer[0] = '\0';
    return aCamera.SetErrorInfo(aDevice);
  }
  if (aSize > aCapacity - 1) aSize = aCapacity - 1;
  aBuffer[aSize] = '\0';
  return lResult;
}

}  // namespace

bool ParseQueryAnswer(const char* aText, size_t aSize, char aFirst, char aSecond, int& aValue) {
  if (aText == nullptr || aSize < 4 || aText[0] != aFirst || aText[1] != aSecond || aText[2] != '=') {
    return false;
  }
  size_t lAt = 3;
  while (lAt < aSize && (aText[lAt] == ' ' || aText[lAt] == '\t' || aText[lAt] == '\r' || aText[lAt] == '\n')) ++lAt;
  bool lNegative = false;
  if (lAt < aSize && (aText[lAt] == '-' || aText[lAt] == '+')) lNegative = aText[lAt++] == '-';
  if (lAt >= aSize || aText[lAt] < '0' || aText[lAt] > '9') return false;
  LONGLONG lValue = 0;
  for (; lAt < aSize && aText[lAt] >= '0' && aText[lAt] <= '9'; ++lAt) {
    lValue = lValue * 10 + (aText[lAt] - '0');
    if (lValue > LONGLONG{INT_MAX} + 1) return false;
  }
  if (lNegative) lValue = -lValue;
  if (lValue > INT_MAX || lValue < INT_MIN) return false;
  aValue = static_cast<int>(lValue);
  return true;
}

ULONG SendBytes(const TbErrorInterface& aCamera, TbDevice& aDevice, const char* aText, UINT aCount) {
  if (aDevice.ResetAnswerQueue(PORT) != TB_RESULT_OK) return aCamera.SetErrorInfo(aDevice);
  for (UINT lAt = 0; lAt < aCount; ++lAt) {
    if (aDevice.SendCommand(PORT, aText + lAt, 1, 0) != TB_RESULT_OK) return aCamera.SetErrorInfo(aDevice);
    Sleep(BYTE_GAP_MS);
  }
  const LONGLONG lDeadline = NowSeconds() + ANSWER_WAIT_SECONDS;
  while (NowSeconds() < lDeadline) {
    if (aDevice.GetAnswerQueueSize(PORT) != 0) return TB_RESULT_OK;
    Sleep(POLL_MS);
  }
  if (aDevice.GetAnswerQueueSize(PORT) != 0) return TB_RESULT_OK;
  return aCamera.SetErrorInfo("No response from camera", TB_RESULT_TIMEOUT, __FILE__, __LINE__, 0);
}

namespace {

// Reads one answer line: a UART hands out what has arrived, so an answer cut by a read (its
// line end not there yet) is read on until the line end comes, within the same wait as for the
// answer's first byte. 0 with what came (nothing when the camera stayed silent), another code
// copied from the device.
ULONG ReadAnswerLine(const TbErrorInterface& aCamera, TbDevice& aDevice, char* aAnswer, UINT aCapacity,
                     UINT& aLength) {
  aLength = 0;
  aAnswer[0] = '\0';
  const LONGLONG lDeadline = NowSeconds() + ANSWER_WAIT_SECONDS;
  while (aLength + 1 < aCapacity && std::strstr(aAnswer, "\r\n") == nullptr) {
    UINT lSize = 0;
    const ULONG lResult = ReadAnswer(aCamera, aDevice, aAnswer + aLength, aCapacity - aLength, lSize);
    if (lResult != TB_RESULT_OK && lResult != TB_RESULT_TIMEOUT) return lResult;
    aLength += lSize;
    if (lSize != 0) continue;
    if (aLength == 0 || NowSeconds() >= lDeadline) break;
    Sleep(POLL_MS);
  }
  return TB_RESULT_OK;
}

// Sends a command and reads the answer it gets; a camera that stays silent leaves the answer
// empty and is not an error here (the caller judges the answer).
ULONG Exchange(const TbErrorInterface& aCamera, TbDevice& aDevice, const char* aText, UINT aCount,
               char (&aAnswer)[ANSWER_BUFFER_SIZE], UINT& aSize) {
  const ULONG lResult = SendBytes(aCamera, aDevice, aText, aCount);
  if (lResult != TB_RESULT_OK) return lResult;
  Sleep(ANSWER_SETTLE_MS);
  return ReadAnswerLine(aCamera, aDevice, aAnswer, sizeof aAnswer, aSize);
}

}  // namespace

ULONG SendSetCommand(const TbErrorInterface& aCamera, TbDevice& aDevice, const char* aText, UINT aCount) {
  char lAnswer[ANSWER_BUFFER_SIZE];
  UINT lSize = 0;
  const ULONG lResult = Exchange(aCamera, aDevice, aText, aCount, lAnswer, lSize);
  if (lResult != TB_RESULT_OK) return lResult;
  return std::strstr(lAnswer, "COMPLETE") != nullptr ? TB_RESULT_OK : TB_RESULT_NETWORK_ERROR;
}

ULONG SendQueryCommand(const TbErrorInterface& aCamera, TbDevice& aDevice, const char* aText, UINT aCount,
                       int& aValue) {
  char lAnswer[ANSWER_BUFFER_SIZE];
  UINT lSize = 0;
  const ULONG lResult = Exchange(aCamera, aDevice, aText, aCount, lAnswer, lSize);
  if (lResult != TB_RESULT_OK) return lResult;
  if (aCount < 2 || !ParseQueryAnswer(lAnswer, lSize, aText[0], aText[1], aValue)) {
    return TB_RESULT_NETWORK_ERROR;
  }
  return TB_RESULT_OK;
}

ULONG SendTextQuery(const TbErrorInterface& aCamera, TbDevice& aDevice, const char* aText, UINT aCount,
                    char* aAnswer, UINT aCapacity) {
  ULONG lResult = SendBytes(aCamera, aDevice, aText, aCount);
  if (lResult != TB_RESULT_OK) return lResult;
  Sleep(ANSWER_SETTLE_MS);
  UINT lLength = 0;
  if ((lResult = ReadAnswerLine(aCamera, aDevice, aAnswer, aCapacity, lLength)) != TB_RESULT_OK) return lResult;
  while (lLength > 0 && (aAnswer[lLength - 1] == '\r' || aAnswer[lLength - 1] == '\n')) aAnswer[--lLength] = '\0';
  // The camera answers "MD=<text>" to "MD?": the text is what follows the command's letters.
  if (aCount >= 2 && lLength >= 3 && aAnswer[0] == aText[0] && aAnswer[1] == aText[1] && aAnswer[2] == '=') {
    std::memmove(aAnswer, aAnswer + 3, lLength - 2);
    lLength -= 3;
  }
  if (lLength == 0) {
    return aCamera.SetErrorInfo("The camera gave no text", TB_RESULT_NOT_FOUND, __FILE__, __LINE__, 0);
  }
  return TB_RESULT_OK;
}

}  // namespace tbjai
