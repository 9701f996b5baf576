// The TM-4000 family: constructor, the colon protocol's transactions, setters and the update.
#include "TbPulnixTM4000.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "TbAnswerReader.h"
#include "TbAnswerScan.h"
#include "TbDevice.h"
#include "TbGrabber.h"
#include "TbPulnixKeys.h"
#include "TbPulnixVendor.h"
#include "TbResultCodes.h"
#include "Win32Clock.h"

namespace {

// The acknowledgement is first looked for after ACK_FIRST_LOOK_MS and may take ACK_WAIT_MS
// more; the answer line that follows it may take ANSWER_WAIT_MS.
constexpr DWORD ACK_FIRST_LOOK_MS = 100;
constexpr DWORD ACK_WAIT_MS = 1100;
constexpr DWORD ANSWER_WAIT_MS = 300;
constexpr UINT ANSWER_CAPACITY = 1023;
// Q5=1 is the line that the information page tells users to add when grabbing fails.
constexpr const char* LOOK_UP_PROGRAM = "Q0=I4\r\nQ5=1\r\n";

}  // namespace

// Registers the parameters, prepares the device and then reads the camera's present settings into
// the members. A constructor has no result, so the recorded error is the outcome: early returns on
// failure leave it set, and the successful ends clear it.
TbPulnixTM4000::TbPulnixTM4000(TbGrabber* aGrabber, const TbString& aName, const TbCameraLimits& aLimits)
    : TbCameraLink(aGrabber, aLimits, false, true, 1, true, false, true, false, true, false, true, false, true,
                   true, true, true, 0, true, 0, true),
      mName(aName),
      mAutoGainChannelBalance(false),
      mAutoCalibration(false),
      mDirectShutterMode(false),
      mShutterValue(0),
      mScanMode(SM_FULL),
      mNegativeLUT(false),
      mLookUpTableMode(LUT_LINEAR),
      mKneeX1(0),
      mKneeY1(0),
      mKneeX2(255),
      mKneeY2(255),
      mPage(nullptr) {
  // A failure in the base constructor ends the work here with its error kept.
  if (GetErrorInfo(nullptr) != TB_RESULT_OK) return;
  AddParameter(sKeyAutoGainChannelBalance, TB_PARAMETER_BOOL, DEFAULT_AUTOMATIC_ID, TbString());
  AddParameter(sKeyAutoCalibration, TB_PARAMETER_BOOL, DEFAULT_AUTOMATIC_ID, TbString());
  AddParameter(sKeyDirectShutterMode, TB_PARAMETER_BOOL, DEFAULT_AUTOMATIC_ID, TbString());
  AddParameter(sKeyNegativeLUT, TB_PARAMETER_BOOL, DEFAULT_AUTOMATIC_ID, TbString());
  AddParameter(sKeyShutterValue, TB_PARAMETER_UCHAR, LONGLONG{0}, LONGLONG{9}, DEFAULT_AUTOMATIC_ID, LONGLONG{0});
  // 65 to 68 are the character codes of 'A' to 'D'. The scan mode is kept as the character that
  // the camera's answers and commands carry.
  AddParameter(sKeyScanMode, TB_PARAMETER_UCHAR, LONGLONG{65}, LONGLONG{68}, DEFAULT_AUTOMATIC_ID, LONGLONG{0});
  AddParameter(sKeyLUTMode, TB_PARAMETER_UCHAR, LONGLONG{0}, LONGLONG{2}, DEFAULT_AUTOMATIC_ID, LONGLONG{0});
  for (const TbString* lKey : {&sKeyKneeX1, &sKeyKneeY1, &sKeyKneeX2, &sKeyKneeY2}) {
    AddParameter(*lKey, TB_PARAMETER_UCHAR, LONGLONG{0}, LONGLONG{255}, DEFAULT_AUTOMATIC_ID, LONGLONG{0});
  }
  SetImageType(1);
  // The model's own tap count: two taps would be refused by a one-tap model's limits.
  SetTapQuantity(GetLimits().mMaxTapQuantity);
  TbDevice& lDevice = GetGrabber().GetDevice();
  if (lDevice.HasExtension(0x1000)) lDevice.SetGPIOLookUpTable(TbString(LOOK_UP_PROGRAM));
  // A multicast slave sends nothing to the camera and so keeps the initial values above.
  if (GetGrabber().IsMulticastSlave()) {
    ClearErrorInfo();
    return;
  }
  lDevice.ConfigPort(tbpulnix::PORT, tbpulnix::PORT_SETTINGS);
  // The result of this first send is not looked at. A two-tap camera gets the command again and
  // must acknowledge it; a one-tap camera goes straight on to the queries.
  SendCameraCommand(":VDOC\r", 6);
  if (!IsSingleTap() && SendCameraCommand(":VDOC\r", 6) != TB_RESULT_OK) return;
  if (ReadCamera() != TB_RESULT_OK) return;
  // Also removes an error left by the first send, which would otherwise make the finished camera
  // look failed.
  ClearErrorInfo();
}

TbPulnixTM4000::~TbPulnixTM4000() = default;

// One complete transaction: clear the queue, send, wait for ":o". The command must bring its own
// carriage return, and the size counts it but not the terminating zero: ":VDOC\r" is 6.
ULONG TbPulnixTM4000::SendCameraCommand(const char* aCommand, UINT aCommandSize) const {
  if (aCommand == nullptr || aCommandSize == 0) {
    return SetErrorInfo("Invalid camera command", TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  }
  TbDevice& lDevice = GetGrabber().GetDevice();
  // Bytes left from an earlier exchange would otherwise be taken for this command's
  // acknowledgement.
  if (lDevice.ResetAnswerQueue(tbpulnix::PORT) != TB_RESULT_OK) return SetErrorInfo(lDevice);
  if (lDevice.SendCommand(tbpulnix::PORT, aCommand, aCommandSize, 0) != TB_RESULT_OK) return SetErrorInfo(lDevice);
  // The acknowledgement is looked for 100 ms after sending and for about a second; its two
  // bytes may come in two reads.
  UCHAR lAck[2] = {};
  UINT lReceived = 0;
  Sleep(ACK_FIRST_LOOK_MS);
  const ULONG lResult = tbcamlib::ReceiveJoined(lDevice, tbpulnix::PORT, lAck, 2, lReceived, ACK_WAIT_MS);
  if (lResult != TB_RESULT_OK) return tbcamlib::CopyDeviceError(*this, lDevice, lResult);
  // A single byte counts as a refusal too, since ReceiveJoined can succeed with fewer bytes than
  // asked for.
  if (lReceived != 2 || lAck[0] != ':' || lAck[1] != 'o') {
    const std::string lText = "Camera indicates an error with command: " + std::string(aCommand, aCommandSize);
    return SetErrorInfo(lText.c_str(), TB_RESULT_NETWORK_ERROR, __FILE__, __LINE__, 0);
  }
  return TB_RESULT_OK;
}

// Sends the query like any command, then reads the answer line. The acknowledgement step asks for
// just two bytes, which leaves the line to be read here; clearing the queue in between would lose
// it.
ULONG TbPulnixTM4000::SendQueryCommand(const char* aCommand, UINT aCommandSize, TbString& aAnswer) const {
  const ULONG lResult = SendCameraCommand(aCommand, aCommandSize);
  if (lResult != TB_RESULT_OK) return lResult;
  TbDevice& lDevice = GetGrabber().GetDevice();
  // The answer follows the acknowledgement and ends with a carriage return; a piece of it
  // that came in one read is read on.
  char lAnswer[ANSWER_CAPACITY];
  const tbcamlib::AnswerResult lRead =
      tbcamlib::ReadAnswerWithin(lDevice, tbpulnix::PORT, reinterpret_cast<UCHAR*>(lAnswer), sizeof lAnswer,
                                 tbcamlib::TerminatedBy("\r"), ANSWER_WAIT_MS);
  if (lRead.mEnd == tbcamlib::AnswerEnd::DeviceFailed) return SetErrorInfo(lDevice);
  // An empty answer is the one form refused here. A line cut short by the time limit is handed on,
  // so callers must check its form.
  if (lRead.mSize == 0) return InvalidResponse();
  const UINT lLength = lRead.mSize;
  aAnswer = TbString(lAnswer, lLength);
  return TB_RESULT_OK;
}

ULONG TbPulnixTM4000::InvalidResponse() const {
  return SetErrorInfo("Invalid response from camera", TB_RESULT_NETWORK_ERROR, __FILE__, __LINE__, 0);
}

// Builds prefix, number and carriage return: ":MGA=" with 255 in hex gives ":MGA=0FF\r", ":MSH="
// with 5 in decimal gives ":MSH=5\r". Three hex digits are a minimum, so larger values get longer.
// The prefixes in use have five characters; with ten digits at most, the text stays well inside
// the buffer.
ULONG TbPulnixTM4000::SendValue(const char* aPrefix, ULONG aValue, bool aHex) const {
  char lCommand[32];
  const int lLength = aHex ? std::snprintf(lCommand, sizeof lCommand, "%s%03X\r", aPrefix, static_cast<unsigned>(aValue))
                           : std::snprintf(lCommand, sizeof lCommand, "%s%u\r", aPrefix, static_cast<unsigned>(aValue));
  return SendCameraCommand(lCommand, static_cast<UINT>(lLength));
}

// The queries of the constructor; the first that fails, or whose answer does not scan, ends
// the reading with its error left recorded.
ULONG TbPulnixTM4000::ReadCamera() {
  TbString lAnswer;
  std::vector<LONG> lValues;
  // Sends one query and scans its answer into lValues, which the next query reuses, so the numbers
  // must be taken out before that. After a success the vector holds one number per conversion in
  // the pattern.
  const auto lQuery = [&](const char* aCommand, const char* aPattern) {
    const ULONG lResult = SendQueryCommand(aCommand, static_cast<UINT>(std::strlen(aCommand)), lAnswer);
    if (lResult != TB_RESULT_OK) return lResult;
    return tbcamlib::ScanAnswer(lAnswer.c_str_ascii(), aPattern, lValues) ? TB_RESULT_OK : InvalidResponse();
  };
  ULONG lResult = TB_RESULT_OK;
  if ((lResult = lQuery(":MGA?\r", "GA%03X\r")) != TB_RESULT_OK) return lResult;
  // "GA0FF\r" gives 255.
  SetGain(sGainChannelAIndex, lValues[0]);
  // The second channel is asked about on two-tap cameras alone, as LocalUpdate also skips it for a
  // single tap.
  if (!IsSingleTap()) {
    if ((lResult = lQuery(":MGB?\r", "GB%03X\r")) != TB_RESULT_OK) return lResult;
    SetGain(sGainChannelBIndex, lValues[0]);
  }
  if ((lResult = lQuery(":VRA?\r", "VA%03X\r")) != TB_RESULT_OK) return lResult;
  SetOffset(sOffsetChannelAIndex, lValues[0]);
  if (!IsSingleTap()) {
    if ((lResult = lQuery(":VRB?\r", "VB%03X\r")) != TB_RESULT_OK) return lResult;
    SetOffset(sOffsetChannelBIndex, lValues[0]);
  }
  if ((lResult = lQuery(":ABL?\r", "AB%d\r")) != TB_RESULT_OK) return lResult;
  mAutoGainChannelBalance = lValues[0] != 0;
  if ((lResult = lQuery(":ACL?\r", "AC%d\r")) != TB_RESULT_OK) return lResult;
  mAutoCalibration = lValues[0] != 0;
  // Delivers a letter's character code and a hex number: "DS1F4\r" gives 'D' and 500, which means
  // direct shutter with an exposure time of 500.
  if ((lResult = lQuery(":SHR?\r", "%cS%X\r")) != TB_RESULT_OK) return lResult;
  // The mode for 'D' and the default case; 'A' replaces it below.
  SetSynchronizationMode(0);
  switch (lValues[0]) {
    case 'A':
      mDirectShutterMode = false;
      SetSynchronizationMode(3);
      // 9 stands for mode 2, for which LocalUpdate sends ":ASH=9". It is not a shutter value here,
      // so mShutterValue keeps what it had. "AS5\r" gives mode 3 with shutter value 5.
      if (lValues[1] == 9) {
        SetSynchronizationMode(2);
      } else {
        mShutterValue = static_cast<UCHAR>(lValues[1]);
      }
      break;
    case 'D':
      mDirectShutterMode = true;
      SetExposureTime(static_cast<ULONG>(lValues[1]));
      break;
    default:
      // Letters other than 'A' and 'D' are taken as the plain shutter, which LocalUpdate sets with
      // ":MSH=".
      mDirectShutterMode = false;
      mShutterValue = static_cast<UCHAR>(lValues[1]);
      break;
  }
  // Not sent through lQuery, because the answer has three possible forms and no single pattern
  // fits them. No query covers mNegativeLUT, which stays false from the constructor.
  if ((lResult = SendQueryCommand(":LUT?\r", 6, lAnswer)) != TB_RESULT_OK) return lResult;
  const std::string lTable(lAnswer.c_str_ascii());
  // Comparing six characters ignores the rest of the line, including the carriage return.
  if (lTable.compare(0, 6, "TBA-LN") == 0) {
    mLookUpTableMode = LUT_LINEAR;
  } else if (lTable.compare(0, 6, "TBA-GM") == 0) {
    mLookUpTableMode = LUT_GM45;
  } else if (tbcamlib::ScanAnswer(lTable, "TBA-KN%02X%02X%02X%02X", lValues)) {
    mLookUpTableMode = LUT_KNEE;
    // Two hex digits per coordinate: "TBA-KN4020C0E0" gives 64, 32, 192 and 224. In the other two
    // modes the knee members keep their values.
    mKneeX1 = static_cast<UCHAR>(lValues[0]);
    mKneeY1 = static_cast<UCHAR>(lValues[1]);
    mKneeX2 = static_cast<UCHAR>(lValues[2]);
    mKneeY2 = static_cast<UCHAR>(lValues[3]);
  } else {
    return InvalidResponse();
  }
  if ((lResult = lQuery(":SMD?\r", "MD%c\r")) != TB_RESULT_OK) return lResult;
  mScanMode = static_cast<ScanMode>(lValues[0]);
  return TB_RESULT_OK;
}

// Unlike most setters here, this one and SetAutoCalibration talk to the camera at once, and
// LocalUpdate does not send their values. The member changes only after the acknowledgement, so it
// keeps the last accepted state.
ULONG TbPulnixTM4000::SetAutoGainChannelBalance(bool aValue) {
  const ULONG lResult = SendCameraCommand(aValue ? ":EABL\r" : ":DABL\r", 6);
  if (lResult == TB_RESULT_OK) mAutoGainChannelBalance = aValue;
  return lResult;
}
// Answers from memory, without asking the camera.
ULONG TbPulnixTM4000::GetAutoGainChannelBalance(bool& aValue) const {
  aValue = mAutoGainChannelBalance;
  return TB_RESULT_OK;
}
ULONG TbPulnixTM4000::SetAutoCalibration(bool aValue) {
  const ULONG lResult = SendCameraCommand(aValue ? ":EACL\r" : ":DACL\r", 6);
  if (lResult == TB_RESULT_OK) mAutoCalibration = aValue;
  return lResult;
}
ULONG TbPulnixTM4000::GetAutoCalibration(bool& aValue) const {
  aValue = mAutoCalibration;
  return TB_RESULT_OK;
}
// Stored here and sent by LocalUpdate, where it matters only if the synchronization mode is
// neither 2 nor 3.
ULONG TbPulnixTM4000::SetDirectShutterMode(bool aValue) {
  mDirectShutterMode = aValue;
  return TB_RESULT_OK;
}
ULONG TbPulnixTM4000::GetDirectShutterMode(bool& aValue) const {
  aValue = mDirectShutterMode;
  return TB_RESULT_OK;
}
ULONG TbPulnixTM4000::SetShutterValue(UCHAR aValue) {
  // The type is unsigned, so the upper end is the only one to test. A refused value leaves the
  // member unchanged.
  if (aValue > 9) {
    return SetErrorInfo("Invalid shutter value, must be between 0 and 9", TB_RESULT_INVALID_ARGUMENT, __FILE__,
                        __LINE__, 0);
  }
  mShutterValue = aValue;
  return TB_RESULT_OK;
}
ULONG TbPulnixTM4000::GetShutterValue(UCHAR& aValue) const {
  aValue = mShutterValue;
  return TB_RESULT_OK;
}
ULONG TbPulnixTM4000::SetScanMode(ScanMode aValue) {
  // The accepted value goes into the command as a character, so values outside the enumeration
  // must stop here.
  if (aValue < SM_FULL || aValue > SM_EIGHT) {
    return SetErrorInfo("Invalid scan mode", TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  }
  mScanMode = aValue;
  return TB_RESULT_OK;
}
ULONG TbPulnixTM4000::GetScanMode(ScanMode& aValue) const {
  aValue = mScanMode;
  return TB_RESULT_OK;
}
ULONG TbPulnixTM4000::SetLookUpTableMode(LookUpTableMode aValue) {
  if (aValue < LUT_LINEAR || aValue > LUT_KNEE) {
    return SetErrorInfo("Invalid LUT mode", TB_RESULT_INVALID_ARGUMENT, __FILE__, __LINE__, 0);
  }
  mLookUpTableMode = aValue;
  return TB_RESULT_OK;
}
ULONG TbPulnixTM4000::GetLookUpTableMode(LookUpTableMode& aValue) const {
  aValue = mLookUpTableMode;
  return TB_RESULT_OK;
}
ULONG TbPulnixTM4000::SetNegativeLUT(bool aValue) {
  mNegativeLUT = aValue;
  return TB_RESULT_OK;
}
ULONG TbPulnixTM4000::GetNegativeLUT(bool& aValue) const {
  aValue = mNegativeLUT;
  return TB_RESULT_OK;
}
// The knee coordinates take the full byte range and reach the camera only while the table mode is
// LUT_KNEE.
ULONG TbPulnixTM4000::SetKneeX1(UCHAR aValue) {
  mKneeX1 = aValue;
  return TB_RESULT_OK;
}
ULONG TbPulnixTM4000::GetKneeX1(UCHAR& aValue) const {
  aValue = mKneeX1;
  return TB_RESULT_OK;
}
ULONG TbPulnixTM4000::SetKneeY1(UCHAR aValue) {
  mKneeY1 = aValue;
  return TB_RESULT_OK;
}
ULONG TbPulnixTM4000::GetKneeY1(UCHAR& aValue) const {
  aValue = mKneeY1;
  return TB_RESULT_OK;
}
ULONG TbPulnixTM4000::SetKneeX2(UCHAR aValue) {
  mKneeX2 = aValue;
  return TB_RESULT_OK;
}
ULONG TbPulnixTM4000::GetKneeX2(UCHAR& aValue) const {
  aValue = mKneeX2;
  return TB_RESULT_OK;
}
ULONG TbPulnixTM4000::SetKneeY2(UCHAR aValue) {
  mKneeY2 = aValue;
  return TB_RESULT_OK;
}
ULONG TbPulnixTM4000::GetKneeY2(UCHAR& aValue) const {
  aValue = mKneeY2;
  return TB_RESULT_OK;
}

// Sends the stored settings in a fixed order: shutter, gains and offsets, test pattern, look-up
// table, scan mode. The first failure ends it, and what was sent before then stays in effect in
// the camera. The argument is not used.
ULONG TbPulnixTM4000::LocalUpdate(bool) const {
  if (GetGrabber().IsMulticastSlave()) return TB_RESULT_OK;
  ULONG lResult = TB_RESULT_OK;
  // Repeats the command that the constructor sends, again needing its acknowledgement with two
  // taps.
  if (!IsSingleTap() && (lResult = SendCameraCommand(":VDOC\r", 6)) != TB_RESULT_OK) return lResult;
  ULONG lMode = 0;
  ULONG lExposure = 0;
  if ((lResult = GetSynchronizationMode(lMode)) != TB_RESULT_OK) return lResult;
  if ((lResult = GetExposureTime(lExposure)) != TB_RESULT_OK) return lResult;
  // The synchronization mode decides first: 2 and 3 use the async command whatever
  // mDirectShutterMode says. This mirrors how ReadCamera interprets the shutter answer.
  if (lMode == 2) {
    lResult = SendCameraCommand(":ASH=9\r", 7);
  } else if (lMode == 3) {
    lResult = SendValue(":ASH=", mShutterValue, false);
  } else if (mDirectShutterMode) {
    // The exposure time goes out in hex; the general limits' maximum of 2079 is 81F and fits the
    // three digits.
    lResult = SendValue(":DSH=", lExposure, true);
  } else {
    lResult = SendValue(":MSH=", mShutterValue, false);
  }
  if (lResult != TB_RESULT_OK) return lResult;
  // Lists the channel settings in sending order; mGain chooses between the gain and the offset
  // getter, since both kinds use channel indices.
  const struct {
    bool mGain;
    USHORT mChannel;
    const char* mPrefix;
  } lChannels[] = {{true, sGainChannelAIndex, ":MGA="},
                   {true, sGainChannelBIndex, ":MGB="},
                   {false, sOffsetChannelAIndex, ":VRA="},
                   {false, sOffsetChannelBIndex, ":VRB="}};
  for (const auto& lChannel : lChannels) {
    // The test is on the number 2, so it relies on the indices of the B channels having that
    // value.
    if (lChannel.mChannel == 2 && IsSingleTap()) continue;
    SHORT lValue = 0;
    lResult = lChannel.mGain ? GetGain(lChannel.mChannel, lValue) : GetOffset(lChannel.mChannel, lValue);
    if (lResult != TB_RESULT_OK) return lResult;
    // Going through USHORT keeps a negative value at four hex digits; widened directly, -1 would
    // become FFFFFFFF instead of FFFF.
    if ((lResult = SendValue(lChannel.mPrefix, static_cast<USHORT>(lValue), true)) != TB_RESULT_OK) return lResult;
  }
  USHORT lPattern = 0;
  if ((lResult = GetTestPattern(lPattern)) != TB_RESULT_OK) return lResult;
  // This prefix and the next have no equals sign: pattern 1 goes out as ":TPTN1\r".
  if ((lResult = SendValue(":TPTN", lPattern, false)) != TB_RESULT_OK) return lResult;
  // Sent for every table mode, separately from the choice of the curve below.
  if ((lResult = SendValue(":SLUT", mNegativeLUT ? 1 : 0, false)) != TB_RESULT_OK) return lResult;
  if (mLookUpTableMode == LUT_GM45) {
    lResult = SendCameraCommand(":GM45\r", 6);
  } else if (mLookUpTableMode == LUT_KNEE) {
    char lCommand[32];
    // The initial knee points 0, 0, 255, 255 give ":KNEE=0000FFFF\r". Two digits per byte fix the
    // length at 15, well within the buffer.
    const int lLength = std::snprintf(lCommand, sizeof lCommand, ":KNEE=%02X%02X%02X%02X\r", mKneeX1, mKneeY1,
                                      mKneeX2, mKneeY2);
    lResult = SendCameraCommand(lCommand, static_cast<UINT>(lLength));
  } else {
    lResult = SendCameraCommand(":LINR\r", 6);
  }
  if (lResult != TB_RESULT_OK) return lResult;
  // An array without a terminating zero, so sizeof is exactly the six bytes to send; mode 65 gives
  // ":SMDA\r".
  const char lScan[] = {':', 'S', 'M', 'D', static_cast<char>(mScanMode), '\r'};
  return SendCameraCommand(lScan, sizeof lScan);
}
