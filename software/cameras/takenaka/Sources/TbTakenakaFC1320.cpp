/*
 * Drives a camera over serial port 1 with commands framed by STX and ETX. The constructor reads
 * the camera's settings into the object through ReadSettings, and LocalUpdate sends them back as
 * the texts that UpdateCommands builds. Both directions go through ExchangeCommand, which sends
 * one command, waits for its answer, checks the status byte and hands back the data behind it. The
 * first failing exchange ends a read or an update and leaves its error on the object. A multicast
 * slave does neither and leaves the port alone.
 */
#include "TbTakenakaFC1320.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "TbAnswerScan.h"
#include "TbCameraUpdate.h"
#include "TbDevice.h"
#include "TbGrabber.h"
#include "TbModelCreator.h"
#include "TbParameterTypes.h"
#include "TbResultCodes.h"
#include "TbShortAnswer.h"
#include "TbStartingLimits.h"
#include "TbStxEtxFrame.h"
#include "TbTakenakaKeys.h"

namespace tbtakenaka {

const TbString sKeyElement("takenaka_fc1320cl");
const TbString sKeyDirectShutter("direct_shutter");
const TbString sKeyShutterValue("shutter_value");
const TbString sKeyLongTimeShutter("long_time_shutter");
const TbString sKeyDoubleFrameRead("double_frame_read");
// High speed values first, then long time values, ten each: the same order as the 'H' and 'L'
// halves of mShutterSwitchValues.
const TbString sKeySwitchValues[20] = {
    "high_speed_shutter_value_0", "high_speed_shutter_value_1", "high_speed_shutter_value_2",
    "high_speed_shutter_value_3", "high_speed_shutter_value_4", "high_speed_shutter_value_5",
    "high_speed_shutter_value_6", "high_speed_shutter_value_7", "high_speed_shutter_value_8",
    "high_speed_shutter_value_9", "long_time_shutter_value_0",  "long_time_shutter_value_1",
    "long_time_shutter_value_2",  "long_time_shutter_value_3",  "long_time_shutter_value_4",
    "long_time_shutter_value_5",  "long_time_shutter_value_6",  "long_time_shutter_value_7",
    "long_time_shutter_value_8",  "long_time_shutter_value_9"};

}  // namespace tbtakenaka

namespace {

constexpr ULONG PORT = 1;
constexpr UINT ANSWER_CAPACITY = 1024;
constexpr UINT POLLS = 10;
constexpr DWORD POLL_MS = 25;
constexpr UCHAR COMPLETED = 0x06;
// Every caller's answer buffer.
constexpr UINT RESPONSE_CAPACITY = 1024;

const TbModelCreator<> sCreator("Takenaka FC1320CL", "Takenaka Corporation", [](TbGrabber* aGrabber) {
  return new (__FILE__, __LINE__) TbTakenakaFC1320(aGrabber);
});

// Numbers read from aData at aAt against aPattern; none when aAt is at or beyond the end.
bool ScanAt(const std::string& aData, size_t aAt, const char* aPattern, std::vector<LONG>& aValues) {
  // substr throws for a start beyond the end, so a short answer is caught here and counts as a
  // mismatch.
  return aAt < aData.size() && tbcamlib::ScanAnswer(aData.substr(aAt), aPattern, aValues);
}

}  // namespace

// The largest offsets leave room for the smallest window: 1300 - 4 = 1296 across and 1030 - 1 =
// 1029 down.
TbCameraLimits TbTakenakaFC1320::Limits() {
  TbCameraLimits lLimits = tbcamlib::StartingLimits(false);
  lLimits.mMinSizeX = 4;
  lLimits.mMaxSizeX = 1300;
  lLimits.mMinSizeY = 1;
  lLimits.mMaxSizeY = 1030;
  lLimits.mMinOffsetX = 0;
  lLimits.mMaxOffsetX = 1296;
  lLimits.mMinOffsetY = 0;
  lLimits.mMaxOffsetY = 1029;
  lLimits.mGainQuantity = 1;
  lLimits.mMinGain = 0;
  lLimits.mMaxGain = 255;
  lLimits.mMinOffset = 0;
  lLimits.mMaxOffset = 255;
  lLimits.mMinExposureTime = 1;
  lLimits.mMaxExposureTime = 65535;
  lLimits.mMinFrameRate = 0.1;
  lLimits.mMaxFrameRate = 30.0;
  lLimits.ClearPixelTypes();
  lLimits.AddPixelTypeInfo(TbString("Grayscale 10, 1 taps"), 0x10002, 1);
  lLimits.AddPixelTypeInfo(TbString("Grayscale 10 Normalized, 1 taps"), 0x110002, 1);
  lLimits.AddPixelTypeInfo(TbString("Packed Grayscale 10, 1 taps"), 0x410002, 1);
  return lLimits;
}

TbTakenakaFC1320::TbTakenakaFC1320(TbGrabber* aGrabber)
    : TbCameraLink(aGrabber, Limits(), false, true, 1, true, false, true, false, true, false, true, true, true, false,
                   true, true, 0, true, 0, true),
      mDirectShutter(false),
      mShutterValue(0),
      mLongTimeShutterMode(false),
      mDoubleFrameRead(false),
      mShutterSwitchValues{},
      mPage(nullptr) {
  using namespace tbtakenaka;
  AddParameter(sKeyDirectShutter, TB_PARAMETER_BOOL, DEFAULT_AUTOMATIC_ID, TbString());
  AddParameter(sKeyShutterValue, TB_PARAMETER_UCHAR, DEFAULT_AUTOMATIC_ID, TbString());
  AddParameter(sKeyLongTimeShutter, TB_PARAMETER_BOOL, DEFAULT_AUTOMATIC_ID, TbString());
  AddParameter(sKeyDoubleFrameRead, TB_PARAMETER_BOOL, DEFAULT_AUTOMATIC_ID, TbString());
  for (const TbString& lKey : sKeySwitchValues) AddParameter(lKey, TB_PARAMETER_USHORT, DEFAULT_AUTOMATIC_ID, TbString());
  SetImageType(1);
  // A slave keeps the starting values and leaves before the port is configured or anything is
  // sent.
  if (GetGrabber().IsMulticastSlave()) {
    ClearErrorInfo();
    return;
  }
  GetGrabber().GetDevice().ConfigPort(PORT, TbString("8N1-9600"));
  // A failed read does not stop construction; its error stays on the object for the caller to
  // find.
  if (ReadSettings() == TB_RESULT_OK) ClearErrorInfo();
}

TbTakenakaFC1320::~TbTakenakaFC1320() = default;

ULONG TbTakenakaFC1320::InvalidResponse() const {
  return SetErrorInfo("Invalid response from camera", TB_RESULT_NETWORK_ERROR, __FILE__, __LINE__, 0);
}

// The 'e' command, gain and offset, the shutter, then both tables; the first failure stops the
// reading with its error left.
ULONG TbTakenakaFC1320::ReadSettings() {
  char lData[RESPONSE_CAPACITY];
  UINT lSize = sizeof lData;
  // The literal is split because 'e' is a hexadecimal digit and would otherwise be taken into the
  // \x02 escape.
  ULONG lResult = ExchangeCommand("\x02" "e\x03", 3, lData, &lSize);
  if (lResult != TB_RESULT_OK) return lResult;

  // ExchangeCommand takes the capacity in lSize and overwrites it with the data length, so it is
  // set anew before each exchange.
  lSize = sizeof lData;
  if ((lResult = ExchangeCommand("\x02RG\x03", 4, lData, &lSize)) != TB_RESULT_OK) return lResult;
  std::vector<LONG> lGain;
  std::vector<LONG> lOffset;
  const std::string lGainOffset(lData, lSize);
  // Gain is two hexadecimal digits at index 1 and offset two at index 9; "1A" gives 26. Both are
  // scanned before either is set, so a bad answer changes neither.
  if (!ScanAt(lGainOffset, 1, "%2X", lGain) || !ScanAt(lGainOffset, 9, "%2X", lOffset)) return InvalidResponse();
  SetGain(1, lGain[0]);
  SetOffset(1, lOffset[0]);

  lSize = sizeof lData;
  if ((lResult = ExchangeCommand("\x02RS\x03", 4, lData, &lSize)) != TB_RESULT_OK) return lResult;
  const std::string lShutter(lData, lSize);
  // Guards the reads of index 1 to 4 below.
  if (lShutter.size() < 5) return InvalidResponse();
  mLongTimeShutterMode = lShutter[2] == 'L';
  mDoubleFrameRead = lShutter[3] == 'F';
  // Index 4 holds either a letter, with the switch position behind it, or the first digit of a
  // direct time. 'S' and 'I' are not hexadecimal digits, so the two cannot be confused: "SAHNS3"
  // means position 3, "SMHN00FF" a direct time of 255.
  mDirectShutter = lShutter[4] != 'S' && lShutter[4] != 'I';
  std::vector<LONG> lNumber;
  if (mDirectShutter) {
    if (!ScanAt(lShutter, 4, "%4X", lNumber)) return InvalidResponse();
    SetExposureTime(static_cast<ULONG>(lNumber[0]));
  } else {
    if (!ScanAt(lShutter, 5, "%d", lNumber)) return InvalidResponse();
    SetShutterValue(static_cast<UCHAR>(lNumber[0]));
  }
  // Comes after the position is stored because it depends on it: 'M' gives mode 0, otherwise
  // position 9 gives mode 2 and other positions mode 3.
  SetSynchronizationMode(lShutter[1] == 'M' ? 0 : mShutterValue == 9 ? 2 : 3);

  if ((lResult = ReadSwitchValues('H', mShutterSwitchValues)) != TB_RESULT_OK) return lResult;
  return ReadSwitchValues('L', mShutterSwitchValues + SWITCH_VALUES);
}

ULONG TbTakenakaFC1320::ReadSwitchValues(char aTable, ULONG* aValues) {
  const char lCommand[5] = {0x02, 'R', 'T', aTable, 0x03};
  char lData[RESPONSE_CAPACITY];
  UINT lSize = sizeof lData;
  const ULONG lResult = ExchangeCommand(lCommand, sizeof lCommand, lData, &lSize);
  if (lResult != TB_RESULT_OK) return lResult;
  std::vector<LONG> lValues;
  // The first two characters are skipped, then ten values of four hexadecimal digits follow.
  // aValues is written only once the scan has succeeded, so a bad answer leaves the table as it
  // was.
  if (!ScanAt(std::string(lData, lSize), 2, "%4X%4X%4X%4X%4X%4X%4X%4X%4X%4X", lValues)) return InvalidResponse();
  for (UINT lIndex = 0; lIndex < SWITCH_VALUES; ++lIndex) aValues[lIndex] = static_cast<ULONG>(lValues[lIndex]);
  return TB_RESULT_OK;
}

// aResponseSize is the buffer's capacity on entry and the number of data bytes on success; on
// failure it is left unchanged.
ULONG TbTakenakaFC1320::ExchangeCommand(const void* aCommand, UINT aCommandSize, char* aResponse,
                                        UINT* aResponseSize) const {
  if (aCommand == nullptr || aCommandSize == 0 || aResponse == nullptr || aResponseSize == nullptr ||
      *aResponseSize == 0) {
    return SetErrorInfo("Invalid argument", TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  }
  TbDevice& lDevice = GetGrabber().GetDevice();
  // Drops bytes left from an earlier exchange, which would otherwise be read as the answer to this
  // command.
  lDevice.ResetAnswerQueue(PORT);
  const ULONG lSent = lDevice.SendCommand(PORT, aCommand, aCommandSize, 0);
  if (lSent != TB_RESULT_OK) return tbcamlib::CopyDeviceError(*this, lDevice, lSent);
  UCHAR lAnswer[ANSWER_CAPACITY];
  UINT lReceived = 0;
  // An answer that comes in pieces is read on to its ETX within the polls.
  const ULONG lCode = tbcamlib::PollFirstChunk(lDevice, PORT, lAnswer, ANSWER_CAPACITY, POLLS, POLL_MS, lReceived,
                                               tbcamlib::TerminatedBy(std::string(1, static_cast<char>(tbcamlib::ETX))));
  // A timeout is let through so that whatever arrived meets the frame check below; an incomplete
  // frame is then reported as an invalid response and not as a device error.
  if (lCode != TB_RESULT_OK && lCode != TB_RESULT_TIMEOUT) return tbcamlib::CopyDeviceError(*this, lDevice, lCode);
  const UCHAR* lBody = nullptr;
  UINT lBodySize = 0;
  if (!tbcamlib::SplitStxEtx(lAnswer, lReceived, 1, lBody, lBodySize)) return InvalidResponse();
  if (lBody[0] != COMPLETED) {
    return SetErrorInfo("Camera was not able to complete request", TB_RESULT_NETWORK_ERROR, __FILE__, __LINE__, 0);
  }
  // The status byte is not part of the data, so callers' indexes count from the byte behind it.
  const UINT lDataSize = lBodySize - 1;
  // The data and the zero byte behind them.
  if (lDataSize + 1 > *aResponseSize) {
    return SetErrorInfo("Response buffer is too small", TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  }
  std::memcpy(aResponse, lBody + 1, lDataSize);
  // The zero byte is not counted in the returned size.
  aResponse[lDataSize] = '\0';
  *aResponseSize = lDataSize;
  return TB_RESULT_OK;
}

std::vector<std::string> TbTakenakaFC1320::UpdateCommands() const {
  SHORT lGain = 0;
  SHORT lOffset = 0;
  ULONG lMode = 0;
  ULONG lExposure = 0;
  GetGain(1, lGain);
  GetOffset(1, lOffset);
  GetSynchronizationMode(lMode);
  GetExposureTime(lExposure);
  char lText[64];
  std::vector<std::string> lCommands;
  // The dots are sent as they stand: gain 26 and offset 64 give "G1A...40". The cast through
  // USHORT keeps a negative SHORT from being widened to eight digits.
  std::snprintf(lText, sizeof lText, "G%02X...%02X", static_cast<unsigned>(static_cast<USHORT>(lGain)),
                static_cast<unsigned>(static_cast<USHORT>(lOffset)));
  lCommands.emplace_back(lText);
  // One letter per setting, then the time or position. Mode 3 with the flags off and position 4
  // gives "SAHNS4"; mode 0 with a direct time of 1000 gives "SMHN03E8".
  std::string lShutter = "S";
  lShutter += lMode == 2 || lMode == 3 ? 'A' : 'M';
  lShutter += mLongTimeShutterMode ? 'L' : 'H';
  lShutter += mDoubleFrameRead ? 'F' : 'N';
  if (mDirectShutter) {
    std::snprintf(lText, sizeof lText, "%04X", static_cast<unsigned>(lExposure));
  } else {
    // Level-controlled sync is the camera's position 9; the member keeps its own.
    std::snprintf(lText, sizeof lText, "S%d", lMode == 2 ? 9 : int{mShutterValue});
  }
  lShutter += lText;
  lCommands.push_back(lShutter);
  // Both tables are sent on each update, whichever shutter mode is set. Each is one command of
  // forty hexadecimal digits behind its prefix, and the padding to four digits keeps the values at
  // fixed places.
  for (UINT lTable = 0; lTable < 2; ++lTable) {
    std::string lValues = lTable == 0 ? "EH" : "EL";
    for (UINT lIndex = 0; lIndex < SWITCH_VALUES; ++lIndex) {
      std::snprintf(lText, sizeof lText, "%04X", static_cast<unsigned>(mShutterSwitchValues[lTable * SWITCH_VALUES + lIndex]));
      lValues += lText;
    }
    lCommands.push_back(lValues);
  }
  // Framing comes last, so the texts above are built without control bytes.
  for (std::string& lCommand : lCommands) lCommand = '\x02' + lCommand + '\x03';
  return lCommands;
}

// The answer's data is dropped; what counts is that the camera reported completion.
ULONG TbTakenakaFC1320::SendText(const std::string& aCommand) const {
  char lData[RESPONSE_CAPACITY];
  UINT lSize = sizeof lData;
  return ExchangeCommand(aCommand.data(), static_cast<UINT>(aCommand.size()), lData, &lSize);
}

ULONG TbTakenakaFC1320::LocalUpdate(bool) const {
  if (GetGrabber().IsMulticastSlave()) return TB_RESULT_OK;
  // The camera has to confirm each command before the next goes out. After a failure the commands
  // already confirmed are not taken back, so the camera may hold a mix of new and old settings.
  for (const std::string& lCommand : UpdateCommands()) {
    const ULONG lResult = SendText(lCommand);
    if (lResult != TB_RESULT_OK) return lResult;
  }
  return TB_RESULT_OK;
}

// The base class's update runs only after the camera has accepted all its own commands; otherwise
// the camera's error is returned and the base is not called.
ULONG TbTakenakaFC1320::InternalUpdate(bool aFlag) const {
  const ULONG lOwn = LocalUpdate(aFlag);
  if (lOwn != TB_RESULT_OK) return lOwn;
  return TbCameraLink::InternalUpdate(aFlag);
}
