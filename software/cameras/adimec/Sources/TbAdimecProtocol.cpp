// The Adimec command transactions and their text helpers.
#include <cctype>
#include <climits>
#include <cstring>

#include "TbAdimecCamera.h"
#include "TbAnswerReader.h"
#include "TbPixelTypeID.h"
#include "TbDevice.h"
#include "TbErrorInfo.h"
#include "TbGrabber.h"
#include "TbResultCodes.h"
#include "Win32Clock.h"

namespace tbadimec {

namespace {

// How long the camera may take for its acknowledge, and again for its reply line.
constexpr LONGLONG ANSWER_WAIT = 5 * tbplatform::kSecond;
// Pause after each byte that SendCameraCommand sends.
constexpr DWORD BYTE_GAP_MS = 1;

// One "%d" field at aText: blanks, a sign, digits; false when none convert.
bool ScanOne(const char*& aText, int& aValue) {
  // Works on a copy of the position: aText and aValue change on success only, so the caller can
  // still use both after a failure.
  const char* lAt = aText;
  while (*lAt != '\0' && std::isspace(static_cast<unsigned char>(*lAt))) ++lAt;
  bool lNegative = false;
  // The sign is consumed whichever it is, and just the minus is remembered.
  if (*lAt == '-' || *lAt == '+') lNegative = *lAt++ == '-';
  if (*lAt < '0' || *lAt > '9') return false;
  LONGLONG lValue = 0;
  for (; *lAt >= '0' && *lAt <= '9'; ++lAt) {
    lValue = lValue * 10 + (*lAt - '0');
    // One more than INT_MAX is let through because -2147483648 is a valid int; the check after the
    // sign is applied refuses +2147483648. Leaving the loop here also keeps a long run of digits
    // from overflowing the 64-bit value.
    if (lValue > LONGLONG{INT_MAX} + 1) return false;
  }
  if (lNegative) lValue = -lValue;
  if (lValue > INT_MAX || lValue < INT_MIN) return false;
  aValue = static_cast<int>(lValue);
  aText = lAt;
  return true;
}

}  // namespace

// An absolute time, taken anew for each read. The callers compute it after sending, so the time
// spent on the bytes of a command does not shorten the wait.
LONGLONG Deadline() { return tbplatform::Clock::Now() + ANSWER_WAIT; }

// Returns how many values were converted, and stops at the first that does not fit: "10;20;x" with
// aCount 3 stores 10 and 20 and returns 2. Text behind the last wanted value is ignored.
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

// Joins the values with semicolons and ends with the carriage return: BL with 20 and 30 gives
// "@BL20;30\r". An empty list gives the bare mnemonic.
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

// Drops leading quotation marks and cuts at the serial number mark: "ABC S/N:123" gives the model
// "ABC" and the serial number "123". Without the mark the whole text is the model and the serial
// number is empty.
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
  // 5 is the length of the mark " S/N:", including its leading blank.
  aSerialNumber = lText.substr(lAt + 5);
}

}  // namespace tbadimec

using namespace tbadimec;

TbAdimecCamera::TbAdimecCamera(TbGrabber* aGrabber, const TbCameraLimits& aLimits)
    : TbCameraLink(aGrabber, aLimits, false, true, 1, true, false, true, false, true, false, true, false, true, false,
                   true, false, 0, true, 0, true) {
  // A multicast slave leaves the port settings alone, here as in the later commands.
  if (!GetGrabber().IsMulticastSlave()) GetGrabber().GetDevice().ConfigPort(PORT, PORT_SETTINGS);
  ClearErrorInfo();
}

TbAdimecCamera::~TbAdimecCamera() = default;

// Takes over the device's own error information and puts the prefix before its message, so the
// report names the caller and the command.
ULONG TbAdimecCamera::ReportDeviceFailure(const std::string& aPrefix, ULONG aResult) const {
  TbErrorInfo lInfo;
  GetGrabber().GetDevice().GetErrorInfo(&lInfo);
  // The device may have recorded no error, as can happen on a time-out; aResult then supplies the
  // code, so a failure is not reported as success.
  if (lInfo.mCode == TB_RESULT_OK) lInfo.mCode = aResult;
  std::string lText = aPrefix + lInfo.mMessage;
  // The text is cut before the copy. The message buffer must hold MAX_ERROR_TEXT characters plus
  // the terminator that the + 1 below copies.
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

// Sends a command and waits for its one-byte acknowledge. Three outcomes are kept apart: a device
// failure, no byte before the deadline, and a byte other than ACK.
ULONG TbAdimecCamera::SendCameraCommand(const char* aCommand, const char* aUser) const {
  const std::string lPrefix = ErrorPrefix(aUser, aCommand);
  TbDevice& lDevice = GetGrabber().GetDevice();
  // Bytes left over from an earlier exchange would otherwise be read as this command's
  // acknowledge.
  lDevice.ResetAnswerQueue(PORT);
  for (const char* lAt = aCommand; *lAt != '\0'; ++lAt) {
    const ULONG lResult = lDevice.SendCommand(PORT, lAt, 1, 0);
    if (lResult != TB_RESULT_OK) return ReportDeviceFailure(lPrefix, lResult);
    Sleep(BYTE_GAP_MS);
  }
  // The acknowledge alone: a query's reply behind it stays in the queue.
  UCHAR lAcknowledge = 0;
  const tbcamlib::AnswerResult lAnswer =
      tbcamlib::ReadAnswer(lDevice, PORT, &lAcknowledge, 1, tbcamlib::CountOf(1), Deadline());
  if (lAnswer.mEnd == tbcamlib::AnswerEnd::DeviceFailed) return ReportDeviceFailure(lPrefix, lAnswer.mDeviceCode);
  if (!lAnswer.IsWhole()) return ReportTimeout();
  if (lAcknowledge != ACK) return ReportInvalidResponse(lPrefix);
  return TB_RESULT_OK;
}

ULONG TbAdimecCamera::QueryCamera(const char* aCommand, TbString& aAnswer, const char* aUser) const {
  const std::string lPrefix = ErrorPrefix(aUser, aCommand);
  // Cleared up front, so the caller gets an empty answer on each error return.
  aAnswer = "";
  const ULONG lResult = SendCameraCommand(aCommand, aUser);
  if (lResult != TB_RESULT_OK) return lResult;
  TbDevice& lDevice = GetGrabber().GetDevice();
  char lLine[MAX_REPLY_SIZE];
  const tbcamlib::AnswerResult lAnswer =
      tbcamlib::ReadAnswer(lDevice, PORT, reinterpret_cast<UCHAR*>(lLine), sizeof lLine, tbcamlib::TerminatedBy("\r"),
                           Deadline());
  // A reply that stops before its carriage return is a read the device could not serve: its
  // time-out, with the prefix.
  if (lAnswer.mEnd == tbcamlib::AnswerEnd::DeviceFailed) return ReportDeviceFailure(lPrefix, lAnswer.mDeviceCode);
  if (lAnswer.mEnd == tbcamlib::AnswerEnd::TimedOut) return ReportDeviceFailure(lPrefix, TB_RESULT_TIMEOUT);
  // A line that never ends is no answer.
  if (!lAnswer.IsWhole() || lLine[0] != '@') return ReportInvalidResponse(lPrefix);
  // Strips the leading '@' and the closing carriage return: "@12;3\r" has a size of 6, and the 4
  // characters "12;3" remain.
  aAnswer = TbString(lLine + 1, lAnswer.mSize - 2);
  return TB_RESULT_OK;
}

// Fewer numbers than asked for make the reply invalid; extra ones are ignored. On that error the
// values converted before the bad one are already in aValues.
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
  // Starting from the caller's value means that a failed query gives it back unchanged.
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

// With three values a reply can fail halfway: the caller then gets the converted ones and keeps
// its own for the rest.
ULONG TbAdimecCamera::QueryCamera(const char* aCommand, int& aValue1, int& aValue2, int& aValue3,
                                  const char* aUser) const {
  int lValues[3] = {aValue1, aValue2, aValue3};
  const ULONG lResult = QueryValues(aCommand, lValues, 3, aUser);
  aValue1 = lValues[0];
  aValue2 = lValues[1];
  aValue3 = lValues[2];
  return lResult;
}

// The camera reports the bit depth alone. Whether 10-bit data is normalized or packed comes from
// the grabber, and normalized wins if both are set.
ULONG TbAdimecCamera::ReadPixelType(const char* aUser) {
  int lValue = 0;
  const ULONG lResult = QueryCamera("@OR?\r", lValue, aUser);
  if (lResult != TB_RESULT_OK) return lResult;
  if (lValue != 8 && lValue != 10) {
    return SetErrorInfo("Invalid image resolution from camera", TB_RESULT_NETWORK_ERROR, __FILE__, __LINE__, 0);
  }
  // Only the 10-bit type has a normalised and a packed form, and one of them at a time.
  LONGLONG lPixelType = lValue == 8 ? TbPixelTypeID::GRAYSCALE_8 : TbPixelTypeID::GRAYSCALE_10;
  if (lValue == 10) {
    if (GetGrabber().IsNormalized()) {
      lPixelType += TbPixelTypeID::FLAG_NORMALIZED;
    } else if (GetGrabber().IsPacked()) {
      lPixelType += TbPixelTypeID::FLAG_PACKED;
    }
  }
  return SetPixelType(lPixelType);
}
