/*
 * Controls a camera over one serial port with short frames: start byte, address, group, a command
 * letter, ASCII data, a checksum and an end byte. Setters format their data and pass it to Send,
 * which adds the checksum and transmits without reading an answer, so their OK means only that the
 * device accepted the bytes. Getters use Query, which sends a lower-case letter without data,
 * collects and verifies one answer and returns its data text for them to take apart. No camera
 * setting is kept here; each getter asks again. m7700 selects the number formats and the windowing
 * scheme.
 */
#include "CohuCam.h"

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "TbAnswerReader.h"
#include "TbAnswerScan.h"
#include "TbChecksum.h"
#include "TbDevice.h"
#include "TbResultCodes.h"
#include "Win32Clock.h"

namespace {

constexpr ULONG PORT = 1;
// VerifyCommand insists on both bytes, and ETX is also what ends the gathering of an answer.
constexpr UCHAR STX = 0x02;
constexpr UCHAR ETX = 0x03;
// A whole answer of the longest form takes about 133 ms at 9600 baud.
constexpr DWORD ANSWER_WAIT_MS = 150;

// The decimal number at the start of aText, leniently: no digits give 0.
ULONG LenientNumber(const std::string& aText) { return static_cast<ULONG>(std::strtoul(aText.c_str(), nullptr, 10)); }

// aCount decimal numbers separated by commas, every one present.
bool Numbers(const std::string& aData, UINT aCount, std::vector<LONG>& aValues) {
  // A count of 3 gives the pattern "%d,%d,%d".
  std::string lPattern = "%d";
  for (UINT lAt = 1; lAt < aCount; ++lAt) lPattern += ",%d";
  if (!tbcamlib::ScanAnswer(aData, lPattern.c_str(), aValues) || aValues.size() != aCount) return false;
  // %d accepts a minus sign, so negative numbers have to be turned away separately.
  for (LONG lValue : aValues) {
    if (lValue < 0) return false;
  }
  return true;
}

}  // namespace

// A constructor returns no result, so mPortReady records whether the port was configured and its
// answer queue then emptied. Emptying it keeps old bytes from being read as the first answer.
CohuCam::CohuCam(TbDevice& aDevice, const TbString& aLine, bool a7700)
    : mDevice(aDevice), mPortReady(false), m7700(a7700) {
  if (mDevice.ConfigPort(PORT, aLine) == TB_RESULT_OK && mDevice.ResetAnswerQueue(PORT) == TB_RESULT_OK) {
    mPortReady = true;
  }
}

CohuCam::~CohuCam() = default;

// The sum covers address, group, letter and data, in the order they are sent. Start, end and the
// checksum field itself stay out, which lets VerifyCommand recompute it on a received frame.
void CohuCam::ComputeChecksum(Cohu_Command& aCommand) {
  std::vector<UCHAR> lBytes = {aCommand.mAddress, aCommand.mGroup, aCommand.mLetter};
  const std::string lData = aCommand.mData.c_str_ascii();
  lBytes.insert(lBytes.end(), lData.begin(), lData.end());
  aCommand.mChecksum = TbXorBcc4High(lBytes.data(), static_cast<ULONG>(lBytes.size()));
}

// On success the caller owns the frame and must release it with delete[]; on failure aFrame is
// left unset. Six bytes surround the data, so "2,5" makes a frame of nine, with the checksum at
// index 7 and the end byte at index 8.
ULONG CohuCam::BuildCommand(UCHAR** aFrame, USHORT& aSize, const Cohu_Command& aCommand) const {
  const std::string lData = aCommand.mData.c_str_ascii();
  aSize = static_cast<USHORT>(lData.size() + 6);
  auto* lFrame = new (std::nothrow) UCHAR[aSize];
  if (lFrame == nullptr) return TB_RESULT_NOT_ENOUGH_MEMORY;
  lFrame[0] = aCommand.mStart;
  lFrame[1] = aCommand.mAddress;
  lFrame[2] = aCommand.mGroup;
  lFrame[3] = aCommand.mLetter;
  for (size_t lAt = 0; lAt < lData.size(); ++lAt) lFrame[4 + lAt] = static_cast<UCHAR>(lData[lAt]);
  lFrame[aSize - 2] = aCommand.mChecksum;
  lFrame[aSize - 1] = aCommand.mEnd;
  *aFrame = lFrame;
  return TB_RESULT_OK;
}

ULONG CohuCam::SendCommand(const Cohu_Command& aCommand) const {
  UCHAR* lFrame = nullptr;
  USHORT lSize = 0;
  ULONG lResult = BuildCommand(&lFrame, lSize, aCommand);
  if (lResult != TB_RESULT_OK) return lResult;
  lResult = mDevice.SendCommand(PORT, lFrame, lSize, 0);
  delete[] lFrame;
  // The camera needs the time after every command, sent or not.
  Sleep(COMMAND_WAIT_MS);
  return lResult;
}

// The answer is gathered to its ETX within the time a whole answer takes; no 128th byte is
// followed by a 129th read.
ULONG CohuCam::ReceiveAnswer(Cohu_Command& aAnswer) const {
  UCHAR lBuffer[ANSWER_CAPACITY];
  const tbcamlib::AnswerResult lRead = tbcamlib::ReadAnswerWithin(
      mDevice, PORT, lBuffer, ANSWER_CAPACITY, tbcamlib::TerminatedBy(std::string(1, static_cast<char>(ETX))),
      ANSWER_WAIT_MS);
  // The order sorts the failures: the device's own code first, then a timeout when nothing came,
  // then a network error for an answer that broke off.
  if (lRead.mEnd == tbcamlib::AnswerEnd::DeviceFailed) return lRead.mDeviceCode;
  if (lRead.IsSilent()) return TB_RESULT_TIMEOUT;
  if (!lRead.IsWhole()) return TB_RESULT_NETWORK_ERROR;
  const UINT lSize = lRead.mSize;
  // Four bytes before the data and two after it are the least a frame can have. The check also
  // keeps the unsigned lSize - 6 below from wrapping around.
  if (lSize < 6) return TB_RESULT_UNKNOWN_ERROR;
  Cohu_Command lAnswer;
  lAnswer.mStart = lBuffer[0];
  lAnswer.mAddress = lBuffer[1];
  lAnswer.mGroup = lBuffer[2];
  lAnswer.mLetter = lBuffer[3];
  lAnswer.mData = TbString(std::string(reinterpret_cast<const char*>(lBuffer + 4), lSize - 6).c_str());
  lAnswer.mChecksum = lBuffer[lSize - 2];
  lAnswer.mEnd = lBuffer[lSize - 1];
  const ULONG lResult = VerifyCommand(lAnswer);
  // The caller's answer is replaced only by a verified one.
  if (lResult == TB_RESULT_OK) aAnswer = lAnswer;
  return lResult;
}

// Recomputes the checksum on a copy, so the received value remains available for the comparison.
ULONG CohuCam::VerifyCommand(const Cohu_Command& aCommand) const {
  if (aCommand.mStart != STX || aCommand.mEnd != ETX) return TB_RESULT_INVALID_ARGUMENT;
  Cohu_Command lCheck = aCommand;
  ComputeChecksum(lCheck);
  return lCheck.mChecksum == aCommand.mChecksum ? TB_RESULT_OK : TB_RESULT_INVALID_ARGUMENT;
}

// Start, address, group and end keep the values a new Cohu_Command has. The checksum must come
// last, once letter and data are in place.
ULONG CohuCam::Send(char aLetter, const char* aData) const {
  Cohu_Command lCommand;
  lCommand.mLetter = static_cast<UCHAR>(aLetter);
  lCommand.mData = TbString(aData);
  ComputeChecksum(lCommand);
  return SendCommand(lCommand);
}

// The answer must repeat the letter that was sent; otherwise it belongs to another command and is
// refused. aData changes only on success.
ULONG CohuCam::Query(char aLetter, std::string& aData) const {
  ULONG lResult = Send(aLetter, "");
  if (lResult != TB_RESULT_OK) return lResult;
  Cohu_Command lAnswer;
  if ((lResult = ReceiveAnswer(lAnswer)) != TB_RESULT_OK) return lResult;
  if (lAnswer.mLetter != static_cast<UCHAR>(aLetter)) return TB_RESULT_UNKNOWN_ERROR;
  aData = lAnswer.mData.c_str_ascii();
  return TB_RESULT_OK;
}

ULONG CohuCam::SetContinuous(bool aContinuous) const { return Send('C', aContinuous ? "0" : "1"); }

ULONG CohuCam::GetContinuous(bool& aContinuous) const {
  std::string lData;
  const ULONG lResult = Query('c', lData);
  if (lResult != TB_RESULT_OK) return lResult;
  std::vector<LONG> lValues;
  // The 7700 answers this query with three numbers, the other cameras with four; any other count
  // is an error.
  if (!Numbers(lData, m7700 ? 3 : 4, lValues)) return TB_RESULT_UNKNOWN_ERROR;
  aContinuous = lValues[0] != 1;
  return TB_RESULT_OK;
}

ULONG CohuCam::SetExposureTime(UCHAR aIndex) const {
  char lData[16];
  std::snprintf(lData, sizeof lData, "2,%u", static_cast<unsigned>(aIndex));
  return Send('E', lData);
}

// The data must begin with "002,". For "002,0012" the text from the sixth character is "012",
// giving index 12; with five characters or fewer the index is 0.
ULONG CohuCam::GetExposureTime(UCHAR& aIndex) const {
  std::string lData;
  const ULONG lResult = Query('e', lData);
  if (lResult != TB_RESULT_OK) return lResult;
  if (lData.compare(0, 4, "002,") != 0) return TB_RESULT_UNKNOWN_ERROR;
  // The number starts at the sixth character; the fifth is the camera's own.
  aIndex = static_cast<UCHAR>(lData.size() > 5 ? LenientNumber(lData.substr(5)) : 0);
  return TB_RESULT_OK;
}

// aFirst wins over aSecond: when both are set, "0,1" is sent just as for aFirst alone.
ULONG CohuCam::SetTrigger(bool aFirst, bool aSecond) const {
  return Send('T', aFirst ? "0,1" : aSecond ? "1,1" : "1,0");
}

ULONG CohuCam::GetTrigger(bool& aFirst, bool& aSecond) const {
  std::string lData;
  const ULONG lResult = Query('c', lData);
  if (lResult != TB_RESULT_OK) return lResult;
  std::vector<LONG> lValues;
  if (!Numbers(lData, 4, lValues)) return TB_RESULT_UNKNOWN_ERROR;
  // The two flags come from different numbers and do not exclude each other: "0,1,0,5" sets both.
  aFirst = lValues[2] == 0;
  aSecond = lValues[1] != 0;
  return TB_RESULT_OK;
}

// The 7700 is sent only its first and last line, counted from 1: offset 10 and height 100 become
// "0,11" and "1,110", and the horizontal arguments are ignored. Other cameras get inclusive edges
// counted from 0, so offset 100 and width 640 give 100 and 739, followed by "4,1". The full 1280 x
// 1024 image needs only "4,0".
ULONG CohuCam::SetWindowing(USHORT aOffsetX, USHORT aOffsetY, USHORT aWidth, USHORT aHeight) const {
  std::vector<std::string> lCommands;
  char lData[24];
  auto lAdd = [&](unsigned aLine, unsigned long aValue) {
    std::snprintf(lData, sizeof lData, "%u,%lu", aLine, aValue);
    lCommands.emplace_back(lData);
  };
  if (m7700) {
    lAdd(0, aOffsetY + 1UL);
    lAdd(1, static_cast<unsigned long>(aOffsetY) + aHeight);
  } else if (aOffsetX == 0 && aOffsetY == 0 && aWidth == 1280 && aHeight == 1024) {
    lCommands.emplace_back("4,0");
  } else {
    lAdd(0, aOffsetX);
    lAdd(1, static_cast<unsigned long>(aOffsetX) + aWidth - 1);
    lAdd(2, aOffsetY);
    lAdd(3, static_cast<unsigned long>(aOffsetY) + aHeight - 1);
    lCommands.emplace_back("4,1");
  }
  // Sending stops at the first failure; the commands before it have already gone out and are not
  // undone.
  for (const std::string& lCommand : lCommands) {
    const ULONG lResult = Send('F', lCommand.c_str());
    if (lResult != TB_RESULT_OK) return lResult;
  }
  return TB_RESULT_OK;
}

// The 7700 reports the lines it was sent: the first is the offset plus one. A window that ends
// before it begins is not the camera's: nothing is taken.
ULONG CohuCam::GetWindowing(USHORT& aOffsetX, USHORT& aOffsetY, USHORT& aWidth, USHORT& aHeight) const {
  std::string lData;
  const ULONG lResult = Query('f', lData);
  if (lResult != TB_RESULT_OK) return lResult;
  std::vector<LONG> lValues;
  if (m7700) {
    if (!Numbers(lData, 2, lValues)) return TB_RESULT_UNKNOWN_ERROR;
    const LONG lFirst = lValues[0];
    // A last line reported as 0 stands for LAST_LINE_7700.
    const LONG lLast = lValues[1] == 0 ? LAST_LINE_7700 : lValues[1];
    if (lFirst == 0 || lLast < lFirst) return TB_RESULT_UNKNOWN_ERROR;
    aOffsetY = static_cast<USHORT>(lFirst - 1);
    aHeight = static_cast<USHORT>(lLast - lFirst);
    return TB_RESULT_OK;
  }
  if (!Numbers(lData, 4, lValues)) return TB_RESULT_UNKNOWN_ERROR;
  // Both edges are inclusive, hence the plus one below: "100,739,0,479" gives offset 100, width
  // 640, offset 0 and height 480.
  if (lValues[1] < lValues[0] || lValues[3] < lValues[2]) return TB_RESULT_UNKNOWN_ERROR;
  aOffsetX = static_cast<USHORT>(lValues[0]);
  aWidth = static_cast<USHORT>(lValues[1] - lValues[0] + 1);
  aOffsetY = static_cast<USHORT>(lValues[2]);
  aHeight = static_cast<USHORT>(lValues[3] - lValues[2] + 1);
  return TB_RESULT_OK;
}

// The leading "1," selects the gain, where SetOffset sends "0," under the same letter. Cameras
// other than the 7700 get the low byte only, so 300 goes out as 44.
ULONG CohuCam::SetGain(USHORT aGain) const {
  char lData[16];
  std::snprintf(lData, sizeof lData, m7700 ? "1,%03u" : "1,%u", static_cast<unsigned>(m7700 ? aGain : aGain & 0xFF));
  return Send('B', lData);
}

// One answer carries both values, offset before the comma and gain after it: "0016,200" gives a
// gain of 200 here and an offset of 16 in GetOffset.
ULONG CohuCam::GetGain(USHORT& aGain) const {
  std::string lData;
  const ULONG lResult = Query('b', lData);
  if (lResult != TB_RESULT_OK) return lResult;
  const size_t lComma = lData.find(',');
  if (lComma == std::string::npos) return TB_RESULT_UNKNOWN_ERROR;
  const ULONG lGain = LenientNumber(lData.substr(lComma + 1));
  aGain = static_cast<USHORT>(m7700 ? lGain & 0xFFFF : lGain & 0xFF);
  return TB_RESULT_OK;
}

ULONG CohuCam::SetOffset(USHORT aOffset) const {
  char lData[16];
  std::snprintf(lData, sizeof lData, m7700 ? "0,%04u" : "0,%u",
                static_cast<unsigned>(m7700 ? aOffset : aOffset & 0xFF));
  return Send('B', lData);
}

ULONG CohuCam::GetOffset(USHORT& aOffset) const {
  std::string lData;
  const ULONG lResult = Query('b', lData);
  if (lResult != TB_RESULT_OK) return lResult;
  // The number would end at the comma anyway; requiring one keeps an answer with a single number
  // from passing as an offset.
  if (lData.find(',') == std::string::npos) return TB_RESULT_UNKNOWN_ERROR;
  const ULONG lOffset = LenientNumber(lData);
  aOffset = static_cast<USHORT>(m7700 ? lOffset & 0xFFFF : lOffset & 0xFF);
  return TB_RESULT_OK;
}

// The identifier is whatever follows the first lower-case 'v', so "x v12" gives "12"; an answer
// without that letter is an error.
ULONG CohuCam::GetProductID(TbString& aProductID) const {
  std::string lData;
  const ULONG lResult = Query('r', lData);
  if (lResult != TB_RESULT_OK) return lResult;
  const size_t lV = lData.find('v');
  if (lV == std::string::npos) return TB_RESULT_UNKNOWN_ERROR;
  aProductID = TbString(lData.substr(lV + 1).c_str());
  return TB_RESULT_OK;
}

ULONG CohuCam::ResetCamera() const { return Send('D', ""); }

// Uses the same letter as SetTrigger, but with a single number instead of two.
ULONG CohuCam::ApplyChanges() const { return Send('T', "0"); }
