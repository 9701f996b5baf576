// The Adimec command transactions and their text helpers.
#include <cctype>
#include <climits>
#include <cstring>

#include "TbAdimecCamera.h"
#include "TbDevice.h"
#include "TbErrorInfo.h"
#include "TbGrabber.h"
#include "TbResultCodes.h"
#include "Win32Clock.h"

namespace tbadimec {

namespace {

// How long the camera may take for its acknowledge, and again for its reply line.
constexpr LONGLONG ANSWER_WAIT = 5 * tbplatform::kSecond;
constexpr DWORD POLL_MS = 5;
constexpr DWORD BYTE_GAP_MS = 1;

// One "%d" field at aText: blanks, a sign, digits; false when none convert.
bool ScanOne(const char*& aText, int& aValue) {
  const char* lAt = aText;
  while (*lAt != '\0' && std::isspace(static_cast<unsigned char>(*lAt))) ++lAt;
  bool lNegative = false;
  if (*lAt == '-' || *lAt == '+') lNegative = *lAt++ == '-';
  if (*lAt < '0' || *lAt > '9') return false;
  LONGLONG lValue = 0;
  for (; *lAt >= '0' && *lAt <= '9'; ++lAt) {
    lValue = lValue * 10 + (*lAt - '0');
    if (lValue > LONGLONG{INT_MAX} + 1) return false;
  }
  if (lNegative) lValue = -lValue;
  if (lValue > INT_MAX || lValue < INT_MIN) return false;
  aValue = static_cast<int>(lValue);
  aText = lAt;
  return true;
}

}  // namespace

LONGLONG Deadline() { return tbplatform::Clock::Now() + ANSWER_WAIT; }

int ScanValues(const char* aText, int* aValues, int aCount) {
  int lCount = 0;
  const char* lAt = aText;
  while (lCount < aCount) {
    if (lCount > 0) {
      if (*lAt != ';') break;
      ++lAt;
    }
    if (!ScanOne(lAt, aValues[lCount])) break;
    ++lCount;
  }
  return lCount;
}

std::string Command(const char* aMnemonic, std::initializer_list<LONGLONG> aValues) {
  std::string lText = std::string("@") + aMnemonic;
  bool lFirst = true;
  for (LONGLONG lValue : aValues) {
    if (!lFirst) lText += ';';
    lText += std::to_string(lValue);
    lFirst = false;
  }
  return lText + "\r";
}

std::string ErrorPrefix(const char* aUser, const char* aCommand) {
  return std::string(aUser) + " (" + aCommand + "): ";
}

void SplitIdentification(const std::string& aReply, std::string& aModel, std::string& aSerialNumber) {
  std::string lText = aReply;
  while (!lText.empty() && lText.front() == '"') lText.erase(0, 1);
  const size_t lAt = lText.find(" S/N:");
  if (lAt == std::string::npos) {
    aModel = lText;
    aSerialNumber.clear();
    return;
  }
  aModel = lText.substr(0, lAt);
  aSerialNumber = lText.substr(lAt + 5);
}

}  // namespace tbadimec

using namespace tbadimec;

TbAdimecCamera::TbAdimecCamera(TbGrabber* aGrabber, const TbCameraLimits& aLimits)
    : TbCameraLink(aGrabber, aLimits, false, true, 1, true, false, true, false, true, false, true, false, true, false,
                   true, false, 0, true, 0, true) {
  if (!GetGrabber().IsMulticastSlave()) GetGrabber().GetDevice().ConfigPort(PORT, PORT_SETTINGS);
  ClearErrorInfo();
}

TbAdimecCamera::~TbAdimecCamera() = default;

ULONG TbAdimecCamera::ReportDeviceFailure(const std::string& aPrefix, ULONG aResult) const {
  TbErrorInfo lInfo;
  GetGrabber().GetDevice().GetErrorInfo(&lInfo);
  if (lInfo.mCode == TB_RESULT_OK) lInfo.mCode = aResult;
  std::string lText = aPrefix + lInfo.mMessage;
  if (lText.size() > MAX_ERROR_TEXT) lText.resize(MAX_ERROR_TEXT);
  std::memcpy(lInfo.mMessage, lText.c_str(), lText.size() + 1);
  return SetErrorInfo(lInfo);
}

ULONG TbAdimecCamera::ReportInvalidResponse(const std::string& aPrefix) const {
  return SetErrorInfo((aPrefix + "Invalid response from camera").c_str(), TB_RESULT_NETWORK_ERROR, __FILE__,
                      __LINE__, 0);
}

ULONG TbAdimecCamera::ReportTimeout() const {
  return SetErrorInfo("Timeout while waiting for serial data from the camera", TB_RESULT_NETWORK_ERROR, __FILE__,
                      __LINE__, 0);
}

ULONG TbAdimecCamera::ReadByte(LONGLONG aDeadline, UCHAR& aByte) const {
  TbDevice& lDevice = GetGrabber().GetDevice();
  for (;;) {
    UINT lSize = 1;
    const ULONG lResult = lDevice.ReceiveAnswer(PORT, &aByte, &lSize, 0, 0);
    if (lResult == TB_RESULT_OK && lSize == 1) return TB_RESULT_OK;
    if (lResult != TB_RESULT_OK && lResult != TB_RESULT_TIMEOUT) return lResult;
    if (tbplatform::Clock::Now() >= aDeadline) return TB_RESULT_TIMEOUT;
    Sleep(POLL_MS);
  }
}

ULONG TbAdimecCamera::SendCameraCommand(const char* aCommand, const char* aUser) const {
  const std::string lPrefix = ErrorPrefix(aUser, aCommand);
  TbDevice& lDevice = GetGrabber().GetDevice();
  lDevice.ResetAnswerQueue(PORT);
  for (const char* lAt = aCommand; *lAt != '\0'; ++lAt) {
    const ULONG lResult = lDevice.SendCommand(PORT, lAt, 1, 0);
    if (lResult != TB_RESULT_OK) return ReportDeviceFailure(lPrefix, lResult);
    Sleep(BYTE_GAP_MS);
  }
  // The acknowledge: on the monotonic clock, pausing between polls.
  const LONGLONG lDeadline = Deadline();
  while (lDevice.GetAnswerQueueSize(PORT) == 0) {
    if (tbplatform::Clock::Now() >= lDeadline) return ReportTimeout();
    Sleep(POLL_MS);
  }
  UCHAR lAcknowledge = 0;
  UINT lSize = 1;
  const ULONG lResult = lDevice.ReceiveAnswer(PORT, &lAcknowledge, &lSize, 0, 0);
  if (lResult != TB_RESULT_OK || lSize != 1) {
    return ReportDeviceFailure(lPrefix, lResult != TB_RESULT_OK ? lResult : TB_RESULT_TIMEOUT);
  }
  if (lAcknowledge != ACK) return ReportInvalidResponse(lPrefix);
  return TB_RESULT_OK;
}

ULONG TbAdimecCamera::QueryCamera(const char* aCommand, TbString& aAnswer, const char* aUser) const {
  const std::string lPrefix = ErrorPrefix(aUser, aCommand);
  aAnswer = "";
  ULONG lResult = SendCameraCommand(aCommand, aUser);
  if (lResult != TB_RESULT_OK) return lResult;
  std::string lLine;
  const LONGLONG lDeadline = Deadline();
  for (;;) {
    UCHAR lByte = 0;
    lResult = ReadByte(lDeadline, lByte);
    if (lResult == TB_RESULT_TIMEOUT) return ReportTimeout();
    if (lResult != TB_RESULT_OK) return ReportDeviceFailure(lPrefix, lResult);
    lLine.push_back(static_cast<char>(lByte));
    if (lByte == '\r') break;
    // A line that never ends is no answer.
    if (lLine.size() >= MAX_REPLY_SIZE) return ReportInvalidResponse(lPrefix);
  }
  if (lLine.front() != '@') return ReportInvalidResponse(lPrefix);
  aAnswer = TbString(lLine.c_str() + 1, static_cast<UINT>(lLine.size() - 2));
  return TB_RESULT_OK;
}

ULONG TbAdimecCamera::QueryValues(const char* aCommand, int* aValues, int aCount, const char* aUser) const {
  TbString lAnswer;
  const ULONG lResult = QueryCamera(aCommand, lAnswer, aUser);
  if (lResult != TB_RESULT_OK) return lResult;
  if (ScanValues(lAnswer.c_str_ascii(), aValues, aCount) < aCount) {
    return ReportInvalidResponse(ErrorPrefix(aUser, aCommand));
  }
  return TB_RESULT_OK;
}

ULONG TbAdimecCamera::QueryCamera(const char* aCommand, int& aValue, const char* aUser) const {
  int lValues[1] = {aValue};
  const ULONG lResult = QueryValues(aCommand, lValues, 1, aUser);
  aValue = lValues[0];
  return lResult;
}

ULONG TbAdimecCamera::QueryCamera(const char* aCommand, int& aValue1, int& aValue2, const char* aUser) const {
  int lValues[2] = {aValue1, aValue2};
  const ULONG lResult = QueryValues(aCommand, lValues, 2, aUser);
  aValue1 = lValues[0];
  aValue2 = lValues[1];
  return lResult;
}

ULONG TbAdimecCamera::QueryCamera(const char* aCommand, int& aValue1, int& aValue2, int& aValue3,
                                  const char* aUser) const {
  int lValues[3] = {aValue1, aValue2, aValue3};
  const ULONG lResult = QueryValues(aCommand, lValues, 3, aUser);
  aValue1 = lValues[0];
  aValue2 = lValues[1];
  aValue3 = lValues[2];
  return lResult;
}
