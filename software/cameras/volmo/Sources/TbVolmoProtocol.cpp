/*
 * Talks to a camera in short text commands over the device's serial port and cuts values out of
 * the text that comes back. Two readers gather an answer up to its '>' prompt and map failures to
 * result codes; they expect the caller to have set up the port and sent the command. The query
 * path does the whole round trip itself: configure, empty the queue, send, read, cut out one
 * value. Dumps with many keys are searched by key instead. No state is kept between calls, so a
 * stale byte in the device's queue is the one thing that can link two exchanges.
 */
#include "TbVolmoProtocol.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "TbAnswerReader.h"
#include "TbCameraInterface.h"
#include "TbDevice.h"
#include "TbGrabber.h"
#include "TbResultCodes.h"
#include "Win32Error.h"

namespace tbvolmo {

namespace {

// Room for the longest answer a Volmo camera gives, its parameter dump.
constexpr UINT ANSWER_CAPACITY = 8192;
constexpr UINT QUERY_CAPACITY = 4096;

// An answer is whole when what has come so far ends with the prompt: a prompt inside the text
// ("OK>" and more behind it) is not the end.
tbcamlib::AnswerRule EndsWithPrompt() {
  tbcamlib::AnswerRule lRule;
  // Returns the full size once the last byte is '>', and 0 while the answer is unfinished. "OK>"
  // gives 3, "OK>\r" gives 0.
  lRule.mWhole = [](const UCHAR* aBytes, UINT aSize) { return aSize > 0 && aBytes[aSize - 1] == '>' ? aSize : 0u; };
  return lRule;
}

bool IsBlank(char aChar) { return aChar == ' ' || aChar == '\t' || aChar == '\r' || aChar == '\n'; }

}  // namespace

ULONG ReadPromptedAnswer(const TbErrorInterface& aCamera, TbDevice& aDevice, std::string& aAnswer, ULONG aTimeoutMs,
                         bool aSkipStatusCheck) {
  aAnswer.clear();
  std::vector<UCHAR> lBuffer(ANSWER_CAPACITY);
  const tbcamlib::AnswerResult lRead = tbcamlib::ReadAnswerWithin(aDevice, PORT, lBuffer.data(), ANSWER_CAPACITY,
                                                                  EndsWithPrompt(), aTimeoutMs + ANSWER_MARGIN_MS);
  // Filled before the outcome is judged, so the caller also gets the partial text of a timed out
  // or failed read.
  aAnswer.assign(reinterpret_cast<const char*>(lBuffer.data()), lRead.mSize);
  if (lRead.mEnd == tbcamlib::AnswerEnd::DeviceFailed) {
    return tbcamlib::CopyDeviceError(aCamera, aDevice, lRead.mDeviceCode);
  }
  if (!lRead.IsWhole()) {
    return aCamera.SetErrorInfo("Timeout while waiting for camera data", TB_RESULT_TIMEOUT, __FILE__, __LINE__, 0);
  }
  // Reaching the prompt proves only that the answer ended. Success needs "OK>" somewhere in it,
  // unless the caller skips that test.
  if (aSkipStatusCheck || aAnswer.find("OK>") != std::string::npos) return TB_RESULT_OK;
  return aCamera.SetErrorInfo(("Error communicating with camera " + aAnswer).c_str(), TB_RESULT_NETWORK_ERROR,
                              __FILE__, __LINE__, GetLastError());
}

ULONG ReadPolledAnswer(const TbErrorInterface& aCamera, TbDevice& aDevice, std::string& aAnswer, ULONG aTimeoutMs,
                       bool aSkipStatusCheck) {
  aAnswer.clear();
  // Whole seconds, at least one: 10000 gives 10, 2500 gives 2 and 500 gives 1.
  const DWORD lSeconds = aTimeoutMs / 1000 > 1 ? aTimeoutMs / 1000 : 1;
  std::vector<UCHAR> lBuffer(ANSWER_CAPACITY);
  tbcamlib::AnswerRule lRule = tbcamlib::TerminatedBy(">");
  lRule.mUntilQuiet = true;
  const tbcamlib::AnswerResult lRead =
      tbcamlib::ReadAnswerWithin(aDevice, PORT, lBuffer.data(), ANSWER_CAPACITY, lRule, lSeconds * 1000);
  aAnswer.assign(reinterpret_cast<const char*>(lBuffer.data()), lRead.mSize);
  if (lRead.mEnd == tbcamlib::AnswerEnd::DeviceFailed) {
    return tbcamlib::CopyDeviceError(aCamera, aDevice, lRead.mDeviceCode);
  }
  if (!lRead.IsWhole()) {
    return aCamera.SetErrorInfo("Timeout while waiting for camera data", TB_RESULT_TIMEOUT, __FILE__, __LINE__, 0);
  }
  if (aSkipStatusCheck || aAnswer.find("OK>") != std::string::npos) return TB_RESULT_OK;
  return aCamera.SetErrorInfo(("Error communicating with camera " + aAnswer).c_str(), TB_RESULT_NETWORK_ERROR,
                              __FILE__, __LINE__, GetLastError());
}

// Takes the first place where the key's text occurs, even inside a longer key, and returns what
// stands between the next ": " and the next carriage return, without blanks at either end.
// "Binning Mode:  2x2\r" gives "2x2". On failure aValue keeps its old content.
ULONG GetAnswerValue(const TbString& aAnswer, const TbString& aKey, TbString& aValue) {
  const std::string lAnswer(aAnswer.c_str_ascii(), aAnswer.size());
  const std::string lKey(aKey.c_str_ascii(), aKey.size());
  if (lAnswer.find("OK") == std::string::npos) return TB_RESULT_INTERNAL_ERROR;
  const size_t lAt = lAnswer.find(lKey);
  if (lAt == std::string::npos) return TB_RESULT_INTERNAL_ERROR;
  const size_t lEnd = lAnswer.find('\r', lAt);
  const size_t lMark = lAnswer.find(": ", lAt);
  // The mark must lie on the key's own line. In "Data Mode\rGain: 1\r" the line ends at 9 but the
  // mark is at 14, so the key counts as having no value. "Key: \r" passes with an empty value,
  // since 3 + 2 equals the end at 5.
  if (lEnd == std::string::npos || lMark == std::string::npos || lMark + 2 > lEnd) return TB_RESULT_INTERNAL_ERROR;
  size_t lFrom = lMark + 2;
  size_t lTo = lEnd;
  while (lFrom < lTo && IsBlank(lAnswer[lFrom])) ++lFrom;
  while (lTo > lFrom && IsBlank(lAnswer[lTo - 1])) --lTo;
  aValue = TbString(lAnswer.substr(lFrom, lTo - lFrom));
  return TB_RESULT_OK;
}

ULONG QueryLine(const TbErrorInterface& aCamera, TbDevice& aDevice, bool aMulticastSlave, const char* aQuery,
                std::string& aValue) {
  if (aMulticastSlave) return TB_RESULT_NOT_SUPPORTED;
  ULONG lResult = aDevice.ConfigPort(PORT, LINE);
  // Leftover bytes of an earlier exchange would otherwise be read as the start of this answer.
  if (lResult == TB_RESULT_OK) lResult = aDevice.ResetAnswerQueue(PORT);
  if (lResult == TB_RESULT_OK) {
    lResult = aDevice.SendCommand(PORT, aQuery, static_cast<UINT>(std::char_traits<char>::length(aQuery)), 0);
  }
  if (lResult != TB_RESULT_OK) return lResult;
  // One look, as long as the device's own answer time: the bytes of an answer that is still
  // coming in are gathered, a camera that has not begun answering by then gives 30.
  std::vector<UCHAR> lBuffer(QUERY_CAPACITY);
  tbcamlib::AnswerResult lRead =
      tbcamlib::ReadAnswer(aDevice, PORT, lBuffer.data(), QUERY_CAPACITY, EndsWithPrompt(), tbplatform::Clock::Now());
  if (lRead.mEnd == tbcamlib::AnswerEnd::DeviceFailed) return lRead.mDeviceCode;
  if (lRead.IsSilent()) return TB_RESULT_TIMEOUT;
  if (lRead.mEnd == tbcamlib::AnswerEnd::TimedOut) {
    // An answer begun in time is read to its prompt, however its pieces come.
    const tbcamlib::AnswerResult lRest =
        tbcamlib::ReadAnswerWithin(aDevice, PORT, lBuffer.data() + lRead.mSize, QUERY_CAPACITY - lRead.mSize,
                                   EndsWithPrompt(), ANSWER_MARGIN_MS);
    if (lRest.mEnd == tbcamlib::AnswerEnd::DeviceFailed) return lRest.mDeviceCode;
    // The rest was written right behind the first bytes, so adding the sizes gives one continuous
    // answer. If the prompt still has not come, the "OK>" test below rejects it.
    lRead.mSize += lRest.mSize;
  }
  const std::string lAnswer(reinterpret_cast<const char*>(lBuffer.data()), lRead.mSize);
  const auto lInvalid = [&] {
    return aCamera.SetErrorInfo("Invalid response from camera", TB_RESULT_INTERNAL_ERROR, __FILE__, __LINE__, 0);
  };
  if (lAnswer.find("OK>") == std::string::npos) return lInvalid();
  // The value runs from the first colon to the next carriage return: "Temp: 41.5\r\nOK>" gives
  // "41.5". Leading spaces are dropped, trailing ones stay.
  size_t lFrom = lAnswer.find(':');
  if (lFrom == std::string::npos) return lInvalid();
  ++lFrom;
  while (lFrom < lAnswer.size() && lAnswer[lFrom] == ' ') ++lFrom;
  const size_t lEnd = lAnswer.find('\r', lFrom);
  if (lEnd == std::string::npos) return lInvalid();
  aValue = lAnswer.substr(lFrom, lEnd - lFrom);
  return TB_RESULT_OK;
}

namespace {

ULONG QueryText(const TbCameraInterface& aCamera, const char* aQuery, std::string& aValue) {
  TbGrabber& lGrabber = aCamera.GetGrabber();
  return QueryLine(aCamera, lGrabber.GetDevice(), lGrabber.IsMulticastSlave(), aQuery, aValue);
}

}  // namespace

ULONG QueryCameraModel(const TbCameraInterface& aCamera, TbString& aModel) {
  std::string lValue;
  const ULONG lResult = QueryText(aCamera, "gcm\r", lValue);
  if (lResult == TB_RESULT_OK) aModel = TbString(lValue);
  return lResult;
}

ULONG QuerySerialNumber(const TbCameraInterface& aCamera, TbString& aSerialNumber) {
  std::string lValue;
  const ULONG lResult = QueryText(aCamera, "gcs\r", lValue);
  if (lResult == TB_RESULT_OK) aSerialNumber = TbString(lValue);
  return lResult;
}

ULONG QueryTemperature(const TbCameraInterface& aCamera, float& aValue) {
  std::string lValue;
  const ULONG lResult = QueryText(aCamera, "vt\r", lValue);
  // std::atof gives 0 for text that does not start with a number, and the result code is still OK.
  if (lResult == TB_RESULT_OK) aValue = static_cast<float>(std::atof(lValue.c_str()));
  return lResult;
}

// Sends the command and returns without reading an answer, so OK means that the device took the
// bytes, not that the camera has restarted.
ULONG SendReset(const TbCameraInterface& aCamera) {
  TbGrabber& lGrabber = aCamera.GetGrabber();
  if (lGrabber.IsMulticastSlave()) return TB_RESULT_NOT_SUPPORTED;
  TbDevice& lDevice = lGrabber.GetDevice();
  ULONG lResult = lDevice.ConfigPort(PORT, LINE);
  if (lResult == TB_RESULT_OK) lResult = lDevice.ResetAnswerQueue(PORT);
  if (lResult == TB_RESULT_OK) lResult = lDevice.SendCommand(PORT, "rc\r", 3, 0);
  return lResult;
}

// Rounds to the nearest tenth, but an exact half goes towards zero, where std::lround alone would
// go away from it: 1.25 gives 12.5 and then 12, -1.25 gives -12, 1.26 gives 13.
LONG GainTenths(double aDecibels) {
  const double lTenths = aDecibels * 10.0;
  const double lWhole = std::trunc(lTenths);
  if (std::fabs(lTenths - lWhole) == 0.5) return static_cast<LONG>(lWhole);
  return static_cast<LONG>(std::lround(lTenths));
}

// Rounds to thousandths before splitting, so a carry reaches the whole part: 1.9996 becomes 2000
// thousandths, thus 2 and 0, and 1234.5678 becomes 1234 and 568. Zero, negative and NaN input give
// 0 and 0.
void SplitExposure(double aMicroseconds, ULONG& aWhole, ULONG& aThousandths) {
  const long long lThousandths = aMicroseconds > 0.0 ? std::llround(aMicroseconds * 1000.0) : 0;
  aWhole = static_cast<ULONG>(lThousandths / 1000);
  aThousandths = static_cast<ULONG>(lThousandths % 1000);
}

}  // namespace tbvolmo
