#include "TbSICommand.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "TbAnswerReader.h"
#include "TbDevice.h"
#include "TbResultCodes.h"
#include "Win32Clock.h"

namespace tbsi {

namespace {

// The words for 15, 20, ... 110 MHz.
constexpr const char* CLOCK_WORDS[] = {
    "lc328E90\r", "lc306886\r", "lc30B689\r", "lc37CB8F\r", "lc35D40B\r", "lc306882\r", "lc35E709\r",
    "lc34B689\r", "lc34B688\r", "lc36CB8F\r", "lc367307\r", "lc36EE0F\r", "lc34AE05\r", "lc346882\r",
    "lc31C00F\r", "lc31CB8F\r", "lc31A38B\r", "lc336882\r", "lc36E709\r", "lc365582\r"};
constexpr const char* CLOCK_WORD_10_MHZ = "lc30688E\r";
// The SI6600's words for 25, 30, ... 60 MHz, and for 20 MHz.
constexpr const char* SI6600_CLOCK_WORDS[] = {"lc30b689\r", "lc37cb8f\r", "lc35d40b\r", "lc306882\r",
                                              "lc35e709\r", "lc34b689\r", "lc34b688\r", "lc36cb8f\r"};
constexpr const char* SI6600_CLOCK_WORD_20_MHZ = "lc306886\r";
// The SI-640's words for 25, 30, ... 80 MHz.
constexpr const char* SI640_CLOCK_WORDS[] = {"lc30b689\r", "lc37cb8f\r", "lc35d40b\r", "lc306882\r",
                                             "lc35e709\r", "lc34b689\r", "lc34b688\r", "lc36cb8f\r",
                                             "lc367307\r", "lc36ee0f\r", "lc34ae05\r", "lc346882\r"};

// The word of a table in 5-MHz steps from 25 MHz, chosen by the rate's whole MHz; aOther for a
// rate between the steps or outside them.
template <size_t N>
const char* WordByWholeMegahertz(float aRate, const char* const (&aWords)[N], const char* aOther) {
  const int lIndex = static_cast<int>(aRate) - 25;
  if (lIndex < 0 || lIndex % 5 != 0 || lIndex / 5 >= static_cast<int>(N)) return aOther;
  return aWords[lIndex / 5];
}

// Any byte makes an answer whole: the lenient and strict transactions only ask whether one came.
tbcamlib::AnswerRule AnyAnswer() {
  tbcamlib::AnswerRule lRule;
  lRule.mWhole = [](const UCHAR*, UINT aSize) { return aSize; };
  return lRule;
}

// Sends and waits for any answer: the reader's result, or the device's code as it failed.
ULONG SendAndLook(const TbErrorInterface& aCamera, TbDevice& aDevice, const char* aCommand, size_t aSize,
                  tbcamlib::AnswerResult& aAnswer) {
  aDevice.ResetAnswerQueue(PORT);
  if (aDevice.SendCommand(PORT, aCommand, static_cast<UINT>(aSize), 0) != TB_RESULT_OK) {
    return aCamera.SetErrorInfo(aDevice);
  }
  UCHAR lAnswer[ANSWER_BUFFER_SIZE];
  aAnswer = tbcamlib::ReadAnswerWithin(aDevice, PORT, lAnswer, sizeof lAnswer, AnyAnswer(),
                                       ANSWER_LOOKS * ANSWER_LOOK_MS);
  if (aAnswer.mEnd == tbcamlib::AnswerEnd::DeviceFailed) {
    return tbcamlib::CopyDeviceError(aCamera, aDevice, aAnswer.mDeviceCode);
  }
  return TB_RESULT_OK;
}

}  // namespace

ULONG SetupPort(const TbErrorInterface& aCamera, TbDevice& aDevice) {
  if (aDevice.ConfigPort(PORT, PORT_SETTINGS) != TB_RESULT_OK) return aCamera.SetErrorInfo(aDevice);
  if (aDevice.ResetAnswerQueue(PORT) != TB_RESULT_OK) return aCamera.SetErrorInfo(aDevice);
  return TB_RESULT_OK;
}

const char* ClockWord(float aRate) {
  const int lIndex = static_cast<int>(aRate / 5.0) - 3;
  if (lIndex < 0 || lIndex >= static_cast<int>(std::size(CLOCK_WORDS))) return CLOCK_WORD_10_MHZ;
  return CLOCK_WORDS[lIndex];
}

const char* ClockWordSI6600(float aRate) {
  return WordByWholeMegahertz(aRate, SI6600_CLOCK_WORDS, SI6600_CLOCK_WORD_20_MHZ);
}

const char* ClockWordSI640(float aRate) {
  return WordByWholeMegahertz(aRate, SI640_CLOCK_WORDS, SI6600_CLOCK_WORD_20_MHZ);
}

ULONG SendLenient(const TbErrorInterface& aCamera, TbDevice& aDevice, const char* aCommand, size_t aSize) {
  tbcamlib::AnswerResult lAnswer;
  return SendAndLook(aCamera, aDevice, aCommand, aSize, lAnswer);
}

ULONG SendStrict(const TbErrorInterface& aCamera, TbDevice& aDevice, const char* aCommand, size_t aSize) {
  tbcamlib::AnswerResult lAnswer;
  const ULONG lResult = SendAndLook(aCamera, aDevice, aCommand, aSize, lAnswer);
  if (lResult != TB_RESULT_OK) return lResult;
  if (lAnswer.mSize == 0) {
    return aCamera.SetErrorInfo("Invalid response from camera", TB_RESULT_NETWORK_ERROR, __FILE__, __LINE__, 0);
  }
  return TB_RESULT_OK;
}

ULONG SendBlankLine(TbDevice& aDevice, const char* aCommand, size_t aSize) {
  aDevice.ResetAnswerQueue(PORT);
  if (aDevice.SendCommand(PORT, aCommand, static_cast<UINT>(aSize), 0) != TB_RESULT_OK) {
    return aDevice.GetErrorInfo(nullptr);
  }
  // Monotonic time: a change of the calendar clock neither ends nor stretches the wait.
  const tbplatform::Nanoseconds lDeadline = tbplatform::Clock::DeadlineAfterMs(BLANK_LINE_WAIT_MS);
  UCHAR lAnswer[BLANK_LINE_CAPACITY];
  const tbcamlib::AnswerResult lRead = tbcamlib::ReadAnswer(aDevice, PORT, lAnswer, sizeof lAnswer,
                                                            tbcamlib::TerminatedBy("\r\n\r\n"), lDeadline);
  if (lRead.IsWhole()) return TB_RESULT_OK;
  if (lRead.mEnd == tbcamlib::AnswerEnd::DeviceFailed) return lRead.mDeviceCode;
  // A full buffer without the blank line waits out the deadline as silence does: the camera is
  // still talking, and the next command must not start inside its answer.
  const tbplatform::Nanoseconds lLeft = lDeadline - tbplatform::Clock::Now();
  if (lLeft > 0) tbplatform::Clock::SleepFor(lLeft);
  return aDevice.SetErrorInfo("Timeout while waiting for response from camera!", TB_RESULT_TIMEOUT, __FILE__,
                              __LINE__, 0);
}

Command Format(const char* aFormat, ...) {
  Command lCommand{};
  va_list lArguments;
  va_start(lArguments, aFormat);
  const int lLength = std::vsnprintf(lCommand.mText, sizeof lCommand.mText, aFormat, lArguments);
  va_end(lArguments);
  lCommand.mSize = lLength < 0 ? 0 : std::strlen(lCommand.mText);
  return lCommand;
}

}  // namespace tbsi
