/*
 * Reads short device answers through the shared answer reader, either within a time limit or with
 * one look after a fixed wait.
 */
#include "TbShortAnswer.h"

#include <algorithm>
#include <cstring>

#include "TbDevice.h"
#include "TbResultCodes.h"
#include "Win32Clock.h"

namespace tbcamlib {

AnswerRule FirstChunk() {
  AnswerRule lRule;
  // Whatever has arrived counts as a whole answer.
  lRule.mWhole = [](const UCHAR*, UINT aSize) { return aSize; };
  return lRule;
}

ULONG PollFirstChunk(TbDevice& aDevice, ULONG aPort, UCHAR* aBuffer, UINT aCapacity, UINT aPolls, DWORD aPollMs,
                     UINT& aReceived, const AnswerRule& aRule) {
  // The polls only set the total time: 10 polls of 50 ms allow 500 ms.
  const AnswerResult lAnswer = ReadAnswerWithin(aDevice, aPort, aBuffer, aCapacity, aRule, aPolls * aPollMs);
  aReceived = lAnswer.mSize;
  if (lAnswer.mEnd == AnswerEnd::DeviceFailed) return lAnswer.mDeviceCode;
  return aReceived == 0 ? TB_RESULT_TIMEOUT : TB_RESULT_OK;
}

ULONG SendWaitReceive(TbDevice& aDevice, ULONG aPort, const char* aCommand, UINT aLength, DWORD aWaitMs,
                      UCHAR* aBuffer, UINT aCapacity, UINT& aReceived, const AnswerRule& aRule) {
  // Set first, so a failed send also reports no bytes.
  aReceived = 0;
  const ULONG lSent = aDevice.SendCommand(aPort, aCommand, aLength, 0);
  if (lSent != TB_RESULT_OK) return lSent;
  Sleep(aWaitMs);
  // A deadline already past: the reader looks once.
  const AnswerResult lAnswer = ReadAnswer(aDevice, aPort, aBuffer, aCapacity, aRule, tbplatform::Clock::Now());
  aReceived = lAnswer.mSize;
  // Silence is not an error here, unlike in PollFirstChunk; callers must check aReceived.
  return lAnswer.mEnd == AnswerEnd::DeviceFailed ? lAnswer.mDeviceCode : TB_RESULT_OK;
}

bool ContainsOK(const UCHAR* aBytes, UINT aSize) {
  static const char OK[] = "OK";
  // OK + 2 leaves out the terminating zero. An empty answer gives false.
  return std::search(aBytes, aBytes + aSize, OK, OK + 2,
                     [](UCHAR aByte, char aChar) { return aByte == static_cast<UCHAR>(aChar); }) != aBytes + aSize;
}

}  // namespace tbcamlib
