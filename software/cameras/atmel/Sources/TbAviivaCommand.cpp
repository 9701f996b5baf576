#include "TbAviivaCommand.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "TbDevice.h"
#include "TbResultCodes.h"
#include "Win32Clock.h"

namespace tbatmel {

namespace {

constexpr DWORD BYTE_GAP_MS = 1;
constexpr DWORD SETTLE_MS = 50;
constexpr DWORD POLL_MS = 25;
constexpr int POLLS = 10;

}  // namespace

bool IsAcknowledge(const char* aAnswer, size_t aSize) {
  return aSize >= 4 && (std::memcmp(aAnswer, ">OK\r", 4) == 0 || std::memcmp(aAnswer, ">Ok\r", 4) == 0);
}

ULONG SendAviivaCommand(TbDevice& aDevice, const char* aCommand, ULONG aCount) {
  aDevice.ResetAnswerQueue(PORT);
  for (ULONG lAt = 0; lAt < aCount; ++lAt) {
    const ULONG lResult = aDevice.SendCommand(PORT, aCommand + lAt, 1, 0);
    if (lResult != TB_RESULT_OK) return lResult;
    Sleep(BYTE_GAP_MS);
  }
  Sleep(SETTLE_MS);
  char lAnswer[REPORT_CAPACITY];
  UINT lSize = 0;
  ULONG lResult = TB_RESULT_TIMEOUT;
  for (int lPoll = 0; lPoll < POLLS && lResult == TB_RESULT_TIMEOUT && lSize == 0; ++lPoll) {
    Sleep(POLL_MS);
    lSize = sizeof lAnswer;
    lResult = aDevice.ReceiveAnswer(PORT, lAnswer, &lSize, 0, 0);
    if (lResult != TB_RESULT_OK) lSize = 0;
  }
  if (lResult != TB_RESULT_OK && lResult != TB_RESULT_TIMEOUT) return lResult;
  return IsAcknowledge(lAnswer, lSize) ? TB_RESULT_OK : TB_RESULT_NETWORK_ERROR;
}

bool FindSetting(const std::string& aReport, const char* aKey, long& aValue) {
  const size_t lAt = aReport.find(aKey);
  if (lAt == std::string::npos) return false;
  aValue = std::strtol(aReport.c_str() + lAt + std::strlen(aKey), nullptr, 10);
  return true;
}

bool HasSettings(const std::string& aReport, const char* const* aKeys) {
  for (const char* const* lKey = aKeys; *lKey != nullptr; ++lKey) {
    const size_t lAt = aReport.find(*lKey);
    if (lAt == std::string::npos) return false;
    size_t lEnd = lAt + std::strlen(*lKey);
    while (lEnd < aReport.size() && (aReport[lEnd] == ' ' || aReport[lEnd] == '-' || aReport[lEnd] == '+')) ++lEnd;
    while (lEnd < aReport.size() && std::isdigit(static_cast<unsigned char>(aReport[lEnd]))) ++lEnd;
    if (lEnd >= aReport.size()) return false;
  }
  return true;
}

}  // namespace tbatmel
