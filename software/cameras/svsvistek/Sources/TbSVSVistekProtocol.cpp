/*
 * Turns settings into short text commands and camera replies back into numbers for both camera
 * classes. SendConfiguration prepares the port, formats four commands and passes them to
 * SendSVSCommand, which waits for an "OK" after each. In the other direction ReadBack gathers a
 * whole reply as text, from which GetReplyField cuts a field and ParseHexWord reads its number.
 * The port must have been configured before ReadBack, which does not do it itself.
 */
#include "TbSVSVistekProtocol.h"

#include <cstdio>
#include <string>
#include <vector>

#include "TbAnswerReader.h"
#include "TbAnswerScan.h"
#include "TbCameraInterface.h"
#include "TbDevice.h"
#include "TbGrabber.h"
#include "TbResultCodes.h"
#include "Win32Clock.h"
#include "Win32Error.h"

namespace tbsvsvistek {

namespace {

constexpr UINT ANSWER_CAPACITY = 1024;
constexpr UINT REPLY_CAPACITY = 4096;
constexpr UINT COMMAND_CAPACITY = 1024;
const char LINE_FEED = '\n';
// The code of a field the reply does not hold.
constexpr ULONG FIELD_MISSING = TB_RESULT_INTERNAL_ERROR;

// A setting's answer is read through its line feed, so none of it is left for the next
// command's read; one that comes in pieces within the device's read is gathered, and one
// without a line feed is judged on what came.
tbcamlib::AnswerRule SettingAnswer() { return tbcamlib::TerminatedBy("\n"); }

// A read-back reply has no end of its own: whatever the first read brings, read on while the
// port still hands out bytes.
tbcamlib::AnswerRule ReadBackReply() {
  tbcamlib::AnswerRule lRule;
  // Declares whatever has arrived as belonging to the reply, so no byte is held to be beyond its
  // end.
  lRule.mWhole = [](const UCHAR*, UINT aSize) { return aSize; };
  lRule.mUntilQuiet = true;
  return lRule;
}

}  // namespace

ULONG SendSVSCommand(TbDevice& aDevice, const char* aCommand, ULONG aLength) {
  ULONG lResult = aDevice.SendCommand(PORT, aCommand, static_cast<UINT>(aLength), 0);
  if (lResult != TB_RESULT_OK) return lResult;
  // The callers' texts carry no line feed, so it follows as a send of its own; without it the
  // command is not ended.
  lResult = aDevice.SendCommand(PORT, &LINE_FEED, 1, 0);
  if (lResult != TB_RESULT_OK) return lResult;
  UCHAR lAnswer[ANSWER_CAPACITY];
  // The protocol reads once: the deadline is that read.
  const tbcamlib::AnswerResult lRead =
      tbcamlib::ReadAnswer(aDevice, PORT, lAnswer, ANSWER_CAPACITY, SettingAnswer(), tbplatform::Clock::Now());
  if (lRead.mEnd == tbcamlib::AnswerEnd::DeviceFailed) return lRead.mDeviceCode;
  // The size is tested first because only the received bytes of lAnswer are initialised.
  return lRead.mSize >= 2 && lAnswer[0] == 'O' && lAnswer[1] == 'K' ? TB_RESULT_OK : TB_RESULT_NETWORK_ERROR;
}

bool ReadBack(TbDevice& aDevice, char aLetter, TbString& aReply) {
  // Drops leftovers of earlier traffic. "I" goes without this, as the camera classes send it right
  // after "C", whose reply is read until the port is quiet.
  if (aLetter == 'C') aDevice.ResetAnswerQueue(PORT);
  const char lCommand[2] = {aLetter, LINE_FEED};
  if (aDevice.SendCommand(PORT, lCommand, 2, 0) != TB_RESULT_OK) return false;
  std::vector<UCHAR> lReply(REPLY_CAPACITY);
  const tbcamlib::AnswerResult lRead =
      tbcamlib::ReadAnswer(aDevice, PORT, lReply.data(), REPLY_CAPACITY, ReadBackReply(), tbplatform::Clock::Now());
  // Bytes that came before a device failure are discarded, and aReply stays untouched. Whether the
  // reply holds "OK" is left to GetReplyField.
  if (lRead.mSize == 0 || lRead.mEnd == tbcamlib::AnswerEnd::DeviceFailed) return false;
  // Built with an explicit length, since a full buffer has no terminating zero.
  aReply = TbString(std::string(reinterpret_cast<const char*>(lReply.data()), lRead.mSize));
  return true;
}

ULONG GetReplyField(const TbString& aReply, const TbString& aKey, TbString& aValue) {
  if (aReply.find("OK", 0) == TbString::npos) return FIELD_MISSING;
  const UINT lKey = aReply.find(aKey, 0);
  if (lKey == TbString::npos) return FIELD_MISSING;
  const UINT lEnd = aReply.find('\r', lKey);
  const UINT lColon = aReply.find(": ", lKey);
  // The last test rejects a ": " that belongs to a later line and keeps the unsigned length below
  // from wrapping.
  if (lEnd == TbString::npos || lColon == TbString::npos || lColon + 2 > lEnd) return FIELD_MISSING;
  // In "OK\rGain1: 030\r" the colon is at 8 and the carriage return at 13, so three characters
  // from 10 are taken: "030". An empty value is accepted.
  aValue = aReply.substr(lColon + 2, lEnd - lColon - 2);
  return TB_RESULT_OK;
}

bool ParseHexWord(const TbString& aText, USHORT& aValue) {
  std::vector<LONG> lValues;
  // At most four digits are read, so the number fits a USHORT: "030" gives 48.
  if (!tbcamlib::ScanAnswer(aText.c_str_ascii(), "%04X", lValues)) return false;
  aValue = static_cast<USHORT>(lValues[0]);
  return true;
}

bool ReadHexField(const TbString& aReply, const char* aKey, USHORT& aValue) {
  TbString lText;
  return GetReplyField(aReply, TbString(aKey), lText) == TB_RESULT_OK && ParseHexWord(lText, aValue);
}

UCHAR ModeByteOf(ULONG aSynchronizationMode) {
  if (aSynchronizationMode == 2) return 0x01;
  if (aSynchronizationMode == 3) return 0x02;
  return 0x00;
}

ULONG SynchronizationModeOf(USHORT aCamMode) {
  // Bit 0 is tested first and wins when both are set: 0x03 gives mode 2.
  if ((aCamMode & 0x01) != 0) return 2;
  if ((aCamMode & 0x02) != 0) return 3;
  return 0;
}

ULONG SendConfiguration(const TbCameraInterface& aCamera, LONG aOffset, LONG aGain, ULONG aCounter, UCHAR aModeByte,
                        bool aLastError) {
  TbDevice& lDevice = aCamera.GetGrabber().GetDevice();
  lDevice.ConfigPort(PORT, TbString(LINE));
  lDevice.ResetAnswerQueue(PORT);
  char lCommands[4][COMMAND_CAPACITY];
  // The width pads but does not cut: gain 48 becomes "G1,030" and offset 1023 "O1,3FF". Larger
  // values would lengthen the command, so the callers' limits must hold.
  std::snprintf(lCommands[0], COMMAND_CAPACITY, "O%d,%03X", int{CHANNEL}, static_cast<unsigned>(aOffset));
  std::snprintf(lCommands[1], COMMAND_CAPACITY, "G%d,%03X", int{CHANNEL}, static_cast<unsigned>(aGain));
  std::snprintf(lCommands[2], COMMAND_CAPACITY, "T%04X", static_cast<unsigned>(aCounter));
  std::snprintf(lCommands[3], COMMAND_CAPACITY, "M%02X", static_cast<unsigned>(aModeByte));
  // Nothing is rolled back: if the gain is refused, the camera already has the new offset, while
  // counter and mode are not sent.
  for (const char* lCommand : lCommands) {
    const ULONG lResult = SendSVSCommand(lDevice, lCommand, static_cast<ULONG>(std::string(lCommand).size()));
    if (lResult != TB_RESULT_OK) {
      return aCamera.SetErrorInfo("Cannot send configuration to camera", lResult, __FILE__, __LINE__,
                                  aLastError ? GetLastError() : 0);
    }
  }
  return TB_RESULT_OK;
}

// Does not use SendSVSCommand, which would wait for an "OK" and report the unanswered reset as a
// network error.
ULONG SendReset(TbDevice& aDevice) {
  const char lCommand[2] = {'R', LINE_FEED};
  return aDevice.SendCommand(PORT, lCommand, 2, 0);
}

}  // namespace tbsvsvistek
