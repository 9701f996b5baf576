/*
 * Carries out one request and answer with the camera over a serial port. ExecuteCommand builds the
 * request with RequestFrame, clears old input, sends, and lets ReadAnswer collect bytes under
 * FrameRule until a frame is whole or the deadline passes. It then checks length, command,
 * checksum and status in that order and hands only the data bytes to the caller. No state is kept
 * here between calls.
 */
#include "TbDuncanTechProtocol.h"

#include <cstring>

#include "TbAnswerReader.h"
#include "TbChecksum.h"
#include "TbDevice.h"
#include "TbErrorInterface.h"
#include "TbResultCodes.h"
#include "TbString.h"
#include "Win32Clock.h"

namespace tbredlake {

namespace {

constexpr ULONG PORT = 1;
constexpr DWORD FIRST_POLL_MS = 25;
constexpr ULONG HEADER = 3;

// LEN is stored low byte first and counts the bytes between header and checksum. All three header
// bytes must already be present.
ULONG LengthOf(const UCHAR* aBuffer) { return ULONG{aBuffer[1]} | (ULONG{aBuffer[2]} << 8); }

// The answer's frame, never read beyond: the header first, then what LEN announces.
tbcamlib::AnswerRule FrameRule() {
  tbcamlib::AnswerRule lRule;
  lRule.mWhole = [](const UCHAR* aBytes, UINT aSize) -> UINT {
    return IsResponseComplete(aBytes, aSize) ? aSize : 0;
  };
  lRule.mMostNext = [](const UCHAR* aBytes, UINT aSize) -> UINT {
    if (aSize < HEADER) return HEADER - aSize;
    const ULONG lWhole = LengthOf(aBytes) + 4;
    // A header announcing LEN 5 means a frame of 9 bytes, so with 3 read, 6 more are asked for.
    // The fallback of 1 keeps the unsigned subtraction from wrapping.
    return lWhole > aSize ? static_cast<UINT>(lWhole - aSize) : 1;
  };
  return lRule;
}

// The end of a wait of whole seconds counted from the second now running: it passes once the
// seconds count is past the start's plus the wait, so after aSeconds to aSeconds + 1 seconds.
tbplatform::Nanoseconds DeadlineOfSeconds(ULONG aSeconds) {
  const tbplatform::Nanoseconds lSecond = 1000 * tbplatform::kMillisecond;
  const tbplatform::Nanoseconds lNow = tbplatform::Clock::Now();
  // At 12.3 s with a wait of 1 this gives 14 s, so the real wait is 1.7 s.
  return (lNow / lSecond + static_cast<tbplatform::Nanoseconds>(aSeconds) + 1) * lSecond;
}

#define TB_MS4100_FAIL(aText, aCode) aCamera.SetErrorInfo((aText), (aCode), __FILE__, __LINE__, 0)

}  // namespace

// LEN counts the command byte too, so aSize + 1 must fit in 16 bits: 2 data bytes give LEN 3 and a
// frame of 7 bytes. The checksum leaves out the header.
std::vector<UCHAR> RequestFrame(UCHAR aCommandID, const UCHAR* aData, ULONG aSize) {
  std::vector<UCHAR> lFrame;
  lFrame.reserve(aSize + 5);
  const ULONG lLength = aSize + 1;
  lFrame.push_back(0x02);
  lFrame.push_back(static_cast<UCHAR>(lLength & 0xFF));
  lFrame.push_back(static_cast<UCHAR>((lLength >> 8) & 0xFF));
  lFrame.push_back(aCommandID);
  if (aSize != 0) lFrame.insert(lFrame.end(), aData, aData + aSize);
  lFrame.push_back(TbComplementSum8(lFrame.data() + HEADER, lLength));
  return lFrame;
}

// The size test must come first, or LengthOf could read header bytes that have not arrived.
bool IsResponseComplete(const UCHAR* aBuffer, ULONG aCount) {
  return aCount >= HEADER && aCount == LengthOf(aBuffer) + 4;
}

// aResponseSize brings in the buffer's capacity and takes out the count of data bytes; it is
// written only on success. A capacity of 0 is refused whatever the command.
ULONG ExecuteCommand(const TbErrorInterface& aCamera, TbDevice& aDevice, UCHAR aCommandID, const void* aMessage,
                     ULONG aMessageSize, void* aResponse, ULONG* aResponseSize, ULONG aTimeoutMs) {
  if ((aMessage == nullptr && aMessageSize != 0) || aMessageSize > MAX_REQUEST_DATA || aResponse == nullptr ||
      aResponseSize == nullptr || *aResponseSize == 0) {
    return TB_MS4100_FAIL("Invalid parameters", TB_RESULT_INVALID_ARGUMENT);
  }
  // Whole seconds, rounded down but at least 1: 2999 ms becomes 2 s and 500 ms becomes 1 s.
  const ULONG lSeconds = aTimeoutMs / 1000 == 0 ? 1 : aTimeoutMs / 1000;
  // The request is framed before the caller's buffer, which may hold it, is written.
  const std::vector<UCHAR> lRequest = RequestFrame(aCommandID, static_cast<const UCHAR*>(aMessage), aMessageSize);
  aDevice.ConfigPort(PORT, TbString("8N1-9600"));
  // Must precede the send, or bytes left from an earlier exchange would be taken for the start of
  // this answer.
  aDevice.ResetAnswerQueue(PORT);
  const ULONG lSent = aDevice.SendCommand(PORT, lRequest.data(), static_cast<UINT>(lRequest.size()), 0);
  if (lSent != TB_RESULT_OK) return tbcamlib::CopyDeviceError(aCamera, aDevice, lSent);
  const tbplatform::Nanoseconds lDeadline = DeadlineOfSeconds(lSeconds);
  Sleep(FIRST_POLL_MS);
  UCHAR lAnswer[FRAME_CAPACITY];
  const tbcamlib::AnswerResult lRead =
      tbcamlib::ReadAnswer(aDevice, PORT, lAnswer, FRAME_CAPACITY, FrameRule(), lDeadline);
  switch (lRead.mEnd) {
    case tbcamlib::AnswerEnd::Whole: break;
    case tbcamlib::AnswerEnd::Overlong:
      return TB_MS4100_FAIL("Internal buffer is too small for camera response", TB_RESULT_BUFFER_TOO_SMALL);
    case tbcamlib::AnswerEnd::DeviceFailed: return tbcamlib::CopyDeviceError(aCamera, aDevice, lRead.mDeviceCode);
    case tbcamlib::AnswerEnd::TimedOut:
      return TB_MS4100_FAIL("Timeout while waiting for camera data", TB_RESULT_TIMEOUT);
  }
  // With LEN 5 the command is at index 3, the data at 4 to 6, the status at 7 and the checksum at
  // 8.
  const ULONG lLength = LengthOf(lAnswer);
  // An answer too short to hold its identifier and status is no answer.
  if (lLength < 2) return TB_MS4100_FAIL("Invalid response from camera", TB_RESULT_NETWORK_ERROR);
  if (lAnswer[HEADER] != aCommandID) {
    return TB_MS4100_FAIL("Command ID from response does not match the command ID from the request",
                          TB_RESULT_NETWORK_ERROR);
  }
  if (lAnswer[lRead.mSize - 1] != TbComplementSum8(lAnswer + HEADER, lLength)) {
    return TB_MS4100_FAIL("Checksum from camera response does not match!", TB_RESULT_NETWORK_ERROR);
  }
  switch (lAnswer[lRead.mSize - 2]) {
    case 0: break;
    case 1: return TB_MS4100_FAIL("Camera could not execute command", TB_RESULT_NETWORK_ERROR);
    case 2: return TB_MS4100_FAIL("Camera indicates that request checksum is invalid", TB_RESULT_NETWORK_ERROR);
    case 3: return TB_MS4100_FAIL("Request is unrecognized by camera", TB_RESULT_NETWORK_ERROR);
    default: return TB_MS4100_FAIL("Invalid status in response from camera", TB_RESULT_NETWORK_ERROR);
  }
  // The command and status bytes are not data; the check for LEN below 2 keeps this from wrapping.
  const ULONG lData = lLength - 2;
  if (lData > *aResponseSize) return TB_MS4100_FAIL("Invalid response from camera", TB_RESULT_NETWORK_ERROR);
  std::memcpy(aResponse, lAnswer + HEADER + 1, lData);
  *aResponseSize = lData;
  return TB_RESULT_OK;
}

}  // namespace tbredlake
