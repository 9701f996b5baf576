/*
 * Speaks the cameras' text protocol over one port of the grabber's device. A command goes out as
 * two lines, the name and then its decimal arguments, each ended by a carriage return. The value
 * and query functions pass through SendLines to SendRawCommand, which empties the answer queue,
 * sends and pauses. OpenPort configures the port and comes before any of this. Most failures are
 * recorded on the camera, but OpenPort and SendReset only return the device's code.
 */
#include "TbFairchildProtocol.h"

#include <cassert>
#include <cstdio>
#include <cstring>
#include <vector>

#include "TbAnswerReader.h"
#include "TbCameraInterface.h"
#include "TbDevice.h"
#include "TbGrabber.h"
#include "TbResultCodes.h"
#include "TbShortAnswer.h"
#include "Win32Clock.h"

namespace tbfairchild {

namespace {

constexpr ULONG PORT = 1;
constexpr DWORD LINE_PAUSE_MS = 50;
constexpr UINT LINE_CAPACITY = 2048;
constexpr UINT ANSWER_CAPACITY = 4096;
constexpr UINT ANSWER_POLLS = 10;
constexpr DWORD ANSWER_POLL_MS = 10;

// The arguments must already end in a carriage return. "SGN" with 0 and 400 becomes "SGN\r", then
// "0 400\r"; if the first line fails, the second is not sent.
ULONG SendLines(const TbCameraInterface& aCamera, const char* aCommand, const char* aArguments) {
  char lLine[LINE_CAPACITY];
  std::snprintf(lLine, sizeof lLine, "%s\r", aCommand);
  const ULONG lResult = SendRawCommand(aCamera, lLine);
  if (lResult != TB_RESULT_OK) return lResult;
  return SendRawCommand(aCamera, aArguments);
}

}  // namespace

ULONG SendRawCommand(const TbCameraInterface& aCamera, const char* aLine) {
  TbDevice& lDevice = aCamera.GetGrabber().GetDevice();
  // Emptied before every line, so a query sees only what arrives after its arguments went out, not
  // a leftover of an earlier command.
  lDevice.ResetAnswerQueue(PORT);
  const ULONG lResult = lDevice.SendCommand(PORT, aLine, static_cast<UINT>(std::strlen(aLine)), 0);
  if (lResult != TB_RESULT_OK) return tbcamlib::CopyDeviceError(aCamera, lDevice, lResult);
  Sleep(LINE_PAUSE_MS);
  return TB_RESULT_OK;
}

ULONG SendCommandWithValue(const TbCameraInterface& aCamera, const char* aCommand, int aValue) {
  // Debug builds stop here; with asserts disabled, the check below returns an error instead.
  assert(aCommand != 0);
  if (aCommand == nullptr) return aCamera.SetErrorInfo("No command", TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  char lArguments[LINE_CAPACITY];
  std::snprintf(lArguments, sizeof lArguments, "%d\r", aValue);
  return SendLines(aCamera, aCommand, lArguments);
}

ULONG SendCommandWithValues(const TbCameraInterface& aCamera, const char* aCommand, int aFirst, int aSecond) {
  assert(aCommand != 0);
  if (aCommand == nullptr) return aCamera.SetErrorInfo("No command", TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  char lArguments[LINE_CAPACITY];
  std::snprintf(lArguments, sizeof lArguments, "%d %d\r", aFirst, aSecond);
  return SendLines(aCamera, aCommand, lArguments);
}

// The answer is gathered to its carriage return, so a line that comes in pieces is read whole,
// and no answer at all is a failure rather than an empty value.
ULONG QueryWithValue(const TbCameraInterface& aCamera, const char* aCommand, int aValue, TbString& aAnswer) {
  const ULONG lSent = SendCommandWithValue(aCamera, aCommand, aValue);
  if (lSent != TB_RESULT_OK) return lSent;
  TbDevice& lDevice = aCamera.GetGrabber().GetDevice();
  // The extra byte leaves room for the terminating zero even when the answer fills the whole
  // capacity.
  std::vector<UCHAR> lBuffer(ANSWER_CAPACITY + 1, 0);
  UINT lReceived = 0;
  const ULONG lCode = tbcamlib::PollFirstChunk(lDevice, PORT, lBuffer.data(), ANSWER_CAPACITY, ANSWER_POLLS,
                                               ANSWER_POLL_MS, lReceived, tbcamlib::TerminatedBy("\r"));
  // A timeout is let through, because the check below decides by what was received.
  if (lCode != TB_RESULT_OK && lCode != TB_RESULT_TIMEOUT) return tbcamlib::CopyDeviceError(aCamera, lDevice, lCode);
  if (lReceived == 0 || std::memchr(lBuffer.data(), '\r', lReceived) == nullptr) {
    return aCamera.SetErrorInfo("Error communicating with camera", TB_RESULT_NETWORK_ERROR, __FILE__, __LINE__, 0);
  }
  lBuffer[lReceived] = 0;
  // The carriage return stays in the answer, so callers have to cope with it.
  aAnswer = TbString(reinterpret_cast<const char*>(lBuffer.data()));
  return TB_RESULT_OK;
}

ULONG SendReset(const TbCameraInterface& aCamera) {
  // 4 is the length of "RSS\r". Unlike the other commands it is a single line, with no pause after
  // it.
  return aCamera.GetGrabber().GetDevice().SendCommand(PORT, "RSS\r", 4, 0);
}

// ExSync modes 0 to 2 become codes 2 to 4, leaving 1 for synchronisation mode 0. Other modes trip
// the assert, or count as mode 0 where asserts are disabled.
int SyncModeCode(ULONG aSynchronizationMode, UCHAR aExSyncMode) {
  if (aSynchronizationMode == 0) return 1;
  if (aSynchronizationMode == 2) return aExSyncMode + 2;
  assert(false);
  return 1;
}

ULONG OpenPort(const TbCameraInterface& aCamera) {
  return aCamera.GetGrabber().GetDevice().ConfigPort(PORT, TbString(LINE));
}

}  // namespace tbfairchild
