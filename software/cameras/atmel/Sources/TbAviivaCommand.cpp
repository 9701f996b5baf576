/*
 * Exchanges text with an Aviiva camera over one port of the device: settings go out as key=value
 * commands that must be acknowledged, and the camera's state comes back as one report of such
 * lines. SendSetting builds a command and SendAviivaCommand sends it and judges the answer. For a
 * report, RequestReport asks, CollectReport appends what arrives to the caller's string, and
 * FindSetting then reads single values from it. Both kinds of answer arrive on the same port, so a
 * report has to be drained before the next command goes out.
 */
#include "TbAviivaCommand.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "TbAnswerReader.h"
#include "TbDevice.h"
#include "TbErrorInterface.h"
#include "TbResultCodes.h"
#include "TbStartingLimits.h"
#include "Win32Clock.h"

namespace tbatmel {

namespace {

// Slept after each byte, the last included, so a ten-byte command spends about 10 ms here before
// SETTLE_MS starts.
constexpr DWORD BYTE_GAP_MS = 1;
constexpr DWORD SETTLE_MS = 50;
// How long the acknowledge may take after the settling time; only its first four bytes count.
constexpr DWORD ACKNOWLEDGE_WAIT_MS = 450;
constexpr UINT ACKNOWLEDGE_SIZE = 4;
// How long the whole settings report may take: 1024 bytes at 9600 baud and some.
constexpr DWORD REPORT_WAIT_MS = 2000;

}  // namespace

bool IsAcknowledge(const char* aAnswer, size_t aSize) {
  // The size test comes first so that a short answer never has its unread bytes compared.
  return aSize >= 4 && (std::memcmp(aAnswer, ">OK\r", 4) == 0 || std::memcmp(aAnswer, ">Ok\r", 4) == 0);
}

ULONG SendSetting(TbDevice& aDevice, const char* aKey, LONGLONG aValue) {
  // The key is given without "=", unlike the report keys: "G" and -5 become "G=-5\r".
  const std::string lCommand = std::string(aKey) + "=" + std::to_string(aValue) + "\r";
  return SendAviivaCommand(aDevice, lCommand.c_str(), static_cast<ULONG>(lCommand.size()));
}

void OpenPort(TbDevice& aDevice, const char* aSettings) {
  aDevice.ConfigPort(PORT, aSettings);
  aDevice.ResetAnswerQueue(PORT);
}

ULONG RequestReport(const TbErrorInterface& aCamera, TbDevice& aDevice) {
  // The "- 1" keeps the terminating zero off the line; sizeof gives the text's length only while
  // REPORT_REQUEST is an array, not a pointer.
  const ULONG lResult = aDevice.SendCommand(PORT, REPORT_REQUEST, sizeof REPORT_REQUEST - 1, 0);
  if (lResult != TB_RESULT_OK) {
    return aCamera.SetErrorInfo("Could not communicate with camera", lResult, __FILE__, __LINE__, 0);
  }
  return TB_RESULT_OK;
}

ULONG CollectReport(const TbErrorInterface& aCamera, TbDevice& aDevice, const char* const* aKeys,
                    std::string& aReport) {
  // The overload without a camera does the reading; this one only adds the error text. Bytes
  // received before a failure stay in aReport.
  const ULONG lResult = CollectReport(aDevice, aKeys, aReport);
  if (lResult != TB_RESULT_OK) {
    return aCamera.SetErrorInfo("Could not communicate with camera", lResult, __FILE__, __LINE__, 0);
  }
  return TB_RESULT_OK;
}

TbCameraLimits LineScanLimits(ULONG aWidth) {
  TbCameraLimits lLimits = tbcamlib::StartingLimits(true);
  lLimits.mMinSizeX = 1;
  lLimits.mMaxSizeX = aWidth;
  lLimits.mMinSizeY = 1;
  lLimits.mMaxSizeY = 16384;
  lLimits.mMaxOffsetX = aWidth;
  lLimits.mMaxOffsetY = 16383;
  lLimits.mMinFrameRate = 0.1;
  lLimits.mMaxFrameRate = 1.0;
  return lLimits;
}

ULONG SendAviivaCommand(TbDevice& aDevice, const char* aCommand, ULONG aCount) {
  // Emptied before sending, so a late answer to an earlier command is not taken for this one's.
  aDevice.ResetAnswerQueue(PORT);
  for (ULONG lAt = 0; lAt < aCount; ++lAt) {
    const ULONG lResult = aDevice.SendCommand(PORT, aCommand + lAt, 1, 0);
    // Stopping here leaves the camera with the beginning of a command and no carriage return.
    if (lResult != TB_RESULT_OK) return lResult;
    Sleep(BYTE_GAP_MS);
  }
  Sleep(SETTLE_MS);
  char lAnswer[ACKNOWLEDGE_SIZE];
  const tbcamlib::AnswerResult lRead =
      tbcamlib::ReadAnswerWithin(aDevice, PORT, reinterpret_cast<UCHAR*>(lAnswer), sizeof lAnswer,
                                 tbcamlib::CountOf(ACKNOWLEDGE_SIZE), ACKNOWLEDGE_WAIT_MS);
  if (lRead.mEnd == tbcamlib::AnswerEnd::DeviceFailed) return lRead.mDeviceCode;
  // A refusal, a short answer and silence all end as TB_RESULT_NETWORK_ERROR; only a device
  // failure keeps its own code.
  return IsAcknowledge(lAnswer, lRead.mSize) ? TB_RESULT_OK : TB_RESULT_NETWORK_ERROR;
}

namespace {

// Where aKey begins the report or one of its lines.
size_t FindKey(const std::string& aReport, const char* aKey) {
  // Searching on from lAt + 1 passes over hits inside longer keys: in "CGG=10\rG=5\r" the key "G="
  // is first found at 2, after a 'G', and accepted at 7, after the '\r'.
  for (size_t lAt = aReport.find(aKey); lAt != std::string::npos; lAt = aReport.find(aKey, lAt + 1)) {
    if (lAt == 0 || aReport[lAt - 1] == '\r') return lAt;
  }
  return std::string::npos;
}

}  // namespace

bool FindSetting(const std::string& aReport, const char* aKey, long& aValue) {
  const size_t lAt = FindKey(aReport, aKey);
  if (lAt == std::string::npos) return false;
  // The key must include its "=", because the number is read from right behind it. strtol stops at
  // the carriage return, and a key without digits yields 0 with true.
  aValue = std::strtol(aReport.c_str() + lAt + std::strlen(aKey), nullptr, 10);
  return true;
}

bool HasSettings(const std::string& aReport, const char* const* aKeys) {
  // The key list has no count and must end with a null pointer.
  for (const char* const* lKey = aKeys; *lKey != nullptr; ++lKey) {
    const size_t lAt = FindKey(aReport, *lKey);
    if (lAt == std::string::npos) return false;
    size_t lEnd = lAt + std::strlen(*lKey);
    while (lEnd < aReport.size() && (aReport[lEnd] == ' ' || aReport[lEnd] == '-' || aReport[lEnd] == '+')) ++lEnd;
    while (lEnd < aReport.size() && std::isdigit(static_cast<unsigned char>(aReport[lEnd]))) ++lEnd;
    // A number is complete only when another byte follows it: "G=12" may still become "G=123",
    // while "G=12\r" cannot.
    if (lEnd >= aReport.size()) return false;
  }
  return true;
}

ULONG CollectReport(TbDevice& aDevice, const char* const* aKeys, std::string& aReport) {
  // Whole once every setting is in, so nothing of the report is left to spoil the next
  // command's answer.
  tbcamlib::AnswerRule lRule;
  lRule.mUntilQuiet = true;
  lRule.mWhole = [aKeys](const UCHAR* aBytes, UINT aSize) {
    return HasSettings(std::string(reinterpret_cast<const char*>(aBytes), aSize), aKeys) ? aSize : 0;
  };
  const size_t lHad = aReport.size();
  if (lHad >= REPORT_CAPACITY) return TB_RESULT_OK;
  // Grown to full capacity so the reader can write straight into the string behind the lHad bytes
  // already there; the second resize cuts it to what arrived, 100 held and 300 read leaving 400.
  aReport.resize(REPORT_CAPACITY);
  const tbcamlib::AnswerResult lRead =
      tbcamlib::ReadAnswerWithin(aDevice, PORT, reinterpret_cast<UCHAR*>(aReport.data() + lHad),
                                 static_cast<UINT>(REPORT_CAPACITY - lHad), lRule, REPORT_WAIT_MS);
  aReport.resize(lHad + lRead.mSize);
  // Running out of time is no error here, so a caller learns of a missing setting only when
  // FindSetting returns false.
  return lRead.mEnd == tbcamlib::AnswerEnd::DeviceFailed ? lRead.mDeviceCode : TB_RESULT_OK;
}

}  // namespace tbatmel
